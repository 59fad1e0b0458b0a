// The XML export: exact bytes per display type, escaped texts and declared
// encoding, stored figures whatever the locale, and the file written whole
// into the data folder.
#include "core/context.h"
#include "core/lang_texts.h"
#include "mainwindow/xml_export.h"
#include "support/tempenv.h"
#include "usage_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace mainwindow;
using namespace usagefixture;

namespace {

// Checks the usage export in two ways: as the bytes UsageXmlBytes returns, compared with a
// document put together here by hand, and as the file WriteUsageXml leaves in the data folder. The
// expected text is built from kHead, block, file and kTail, so a changed tab, line ending or
// element order fails a comparison. Figures come from xmlStats, and labels from English() or a
// changed copy of it. The file tests run in a temporary environment whose context is created
// before a path is asked for.
const char *const kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                          "<Vondrel>\r\n"
                          "\t<Statistics>\r\n"
                          "\t<Provider>\r\n";
const char *const kTail = "\t</Statistics>\r\n"
                          "</Vondrel>\r\n";

// The label fills both ID and Name, so a translated text changes both. Nothing is escaped here;
// pass only text without markup characters.
QByteArray block(const char *label, const char *value, const char *max) {
    return QByteArray("\t<Stats>\r\n\t\t<ID>") + label + "</ID>\r\n\t\t<Name>" + label + "</Name>\r\n\t\t<Value>" + value +
           "</Value>\r\n\t\t<Max>" + max + "</Max>\r\n\t</Stats>\r\n";
}

// kHead ends inside the open Provider element. This adds the name and closes it, and the Stats
// blocks then follow as its siblings. With no blocks the result is still a complete document.
QByteArray file(const char *name, const QByteArray &blocks) {
    return QByteArray(kHead) + "\t\t<Name>" + name + "</Name>\r\n\t</Provider>\r\n" + blocks + kTail;
}

core::UsageStats xmlStats() {
    core::UsageStats s = Stats();
    s.UsedTotal = "1234.5";
    s.MaxTotal = "10240";
    s.UsedUpstream = "460";
    s.MaxUpstream = "1536";
    s.UsedDownstream = "774.5";
    s.MaxDownstream = "20480";
    s.UsedPack = "100";
    // MaxPack appears in no expected block: type 2 expects 5120 for Pack, so this 9999 would show
    // up if the field were used.
    s.MaxPack = "9999";
    return s;
}

TEST(UsageXml, TotalOnlyProvider) {
    core::UsageStats s = xmlStats();
    s.UsedTotal = "1234";
    EXPECT_EQ(UsageXmlBytes(s, "XS4ALL", "3", English()), file("XS4ALL", block("Total", "1234", "-1")));
}

TEST(UsageXml, BlocksPerDisplayType) {
    // Types 4 and 5 show the same 460, once as Upstream with -1 as the maximum and once as Upload
    // with 1536. A type that is not known gives no blocks, yet the provider's name is still
    // written.
    const struct {
        const char *type;
        QByteArray blocks;
    } cases[] = {
        {"0", block("Total", "1234.5", "10240")},
        {"6", block("Total", "1234.5", "10240")},
        {"2", block("Total", "1234.5", "10240") + block("Pack", "100", "5120")},
        {"3", block("Total", "1234.5", "-1")},
        {"7", block("Total", "1234.5", "-1")},
        {"4", block("Total", "1234.5", "-1") + block("Upstream", "460", "-1")},
        {"5", block("Total", "1234.5", "-1") + block("Upload", "460", "1536")},
        {"9", block("Download", "774.5", "20480")},
        {"", QByteArray()},
        {"8", QByteArray()},
        {"x", QByteArray()},
    };
    // Figures are the stored texts under every locale.
    for (const QLocale &locale : kLocales) {
        // Belgian Dutch writes a decimal comma, so a figure formatted through the locale would
        // read 1234,5 instead of the stored 1234.5.
        testsupport::ScopedLocale scoped(locale);
        for (const auto &c : cases)
            EXPECT_EQ(UsageXmlBytes(xmlStats(), "Telenet", c.type, English()), file("Telenet", c.blocks))
                << c.type << " " << locale.name().toStdString();
    }
}

TEST(UsageXml, LabelsFollowTheLanguage) {
    core::LangTexts dutch = English();
    dutch.TxtTotal = "Totaal";
    dutch.TxtPack = "Pakket";
    EXPECT_EQ(UsageXmlBytes(xmlStats(), "Skynet", "2", dutch),
              file("Skynet", block("Totaal", "1234.5", "10240") + block("Pakket", "100", "5120")));
}

TEST(UsageXml, TextsAreEscapedAndReadBackUnchanged) {
    core::UsageStats s = xmlStats();
    s.UsedTotal = "<1&2>";
    // The last three characters take two, three and two bytes in UTF-8, which the byte check below
    // spells out. Both kinds of quote are expected as entities.
    const QString name = QString::fromUtf8("A&B <Net> \"x\" 'y' \u00E9\u20AC\u03A9");
    core::LangTexts texts = English();
    texts.TxtTotal = "T&<";
    const QByteArray bytes = UsageXmlBytes(s, name, "0", texts);
    EXPECT_TRUE(bytes.contains("<Name>A&amp;B &lt;Net&gt; &quot;x&quot; &apos;y&apos; \xC3\xA9\xE2\x82\xAC\xCE\xA9</Name>"));
    EXPECT_TRUE(bytes.contains("<Value>&lt;1&amp;2&gt;</Value>"));

    // A conforming reader gets the texts back.
    QXmlStreamReader xml(bytes);
    QStringList names, values;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("Name"))
            names << xml.readElementText();
        else if (xml.name() == QLatin1String("Value"))
            values << xml.readElementText();
    }
    // An error also ends the loop above and would leave the lists short, so it is ruled out before
    // they are compared.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(names, QStringList({name, "T&<"}));
    EXPECT_EQ(values, QStringList({"<1&2>"}));
}

TEST(UsageXml, CharactersXmlCannotHoldAreLeftOut) {
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, \x01b
    // would be read as one character. Tab is one of the few control characters XML 1.0 allows, so
    // it stays.
    EXPECT_EQ(XmlEscaped(QString::fromUtf8("a\x01" "b\x1F" "c\td")), "abc\td");
    const QByteArray bytes = UsageXmlBytes(xmlStats(), QString("Net\x02work"), "", English());
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(bytes.contains("<Name>Network</Name>"));
}

// ---- The file ------------------------------------------------------------------------

TEST(UsageXmlFile, WrittenWholeIntoTheDataFolder) {
    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());
    ASSERT_TRUE(QDir().mkpath(env.dataFolder()));
    EXPECT_EQ(UsageXmlPath(), env.dataFolder() + "/Vondrel.xml");

    const QByteArray first = UsageXmlBytes(xmlStats(), "Telenet", "2", English());
    ASSERT_TRUE(WriteUsageXml(first));
    QFile f(env.dataFolder() + "/Vondrel.xml");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), first);
    f.close();

    // Rewritten whole: a shorter text leaves nothing of the longer one.
    const QByteArray second = UsageXmlBytes(xmlStats(), "Telenet", "", English());
    ASSERT_TRUE(WriteUsageXml(second));
    // Opening by name again reads whatever file now has the path, even if the old one was replaced
    // rather than rewritten.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), second);
    f.close();
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(env.dataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList({"Vondrel.xml"}));
}

TEST(UsageXmlFile, MissingFolderFailsWithoutCreatingIt) {
    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());
    EXPECT_FALSE(WriteUsageXml("x"));
    EXPECT_FALSE(QDir(env.dataFolder()).exists());
}

TEST(UsageXmlFile, WriteThatCannotTakeThePlaceFailsAndLeavesNoTemporaryFile) {
    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());
    ASSERT_TRUE(QDir().mkpath(env.dataFolder()));
    ASSERT_TRUE(WriteUsageXml("old"));
    // A folder in the place of the file: the finished text cannot be renamed there.
    const QString blocked = env.dataFolder() + "/blocked.xml";
    // The inner folder keeps blocked.xml from being empty, so a plain rmdir could not clear it out
    // of the way.
    ASSERT_TRUE(QDir().mkpath(blocked + "/inside"));
    EXPECT_FALSE(WriteUsageXml("new", blocked));
    EXPECT_TRUE(QDir(blocked + "/inside").exists());
    // Sorting without regard to case puts blocked.xml first; by character code the capital V would
    // come before it.
    EXPECT_EQ(QDir(env.dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase),
              QStringList({"blocked.xml", "Vondrel.xml"}));
    QFile f(UsageXmlPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
}

TEST(UsageXmlFile, ALinkAtThePathIsReplacedNotFollowed) {
    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());
    ASSERT_TRUE(QDir().mkpath(env.dataFolder()));
    const testsupport::PlantedLink link(UsageXmlPath(), env.root() + "/victim");
    ASSERT_TRUE(link.planted());

    // Opening the path for writing would go through the link and put this text into the victim
    // file.
    ASSERT_TRUE(WriteUsageXml("new"));
    EXPECT_TRUE(link.linkReplaced());
    QFile f(UsageXmlPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "new");
    EXPECT_TRUE(link.victimUntouched());
}

} // namespace
