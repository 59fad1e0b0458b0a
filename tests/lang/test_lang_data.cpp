// Checks on the language data itself: every text present in every language,
// the same shape as the English one, printable by the code page the program
// mails and uploads in, and really translated.
#include "base/codepage.h"
#include "lang/lang_data.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <vector>

using lang::Language;

namespace {

const Language kLanguages[] = {Language::EN, Language::FR, Language::NL, Language::DE};
// The languages measured against English; kLanguages is for checks that the English text must pass
// as well.
const Language kTranslations[] = {Language::FR, Language::NL, Language::DE};

struct Entry {
    QString id;            // "TxtTotal" or "frmMain.mMonthItem_3:Caption"
    // Points into the language tables and copies nothing, so an entry is usable only while the
    // tables stay where they are.
    const lang::Texts *texts;
    bool menuOrLink;       // read by the owner-drawn menu layer
    bool provider;         // holds the provider mark
};

// Supplies the property part of entry ids and of the uniqueness keys. The switch has no default,
// so a compiler can warn when a new property is not handled.
QString PropName(lang::Prop prop) {
    switch (prop) {
    case lang::Prop::Caption: return "Caption";
    case lang::Prop::CaptionAfterProvider: return "CaptionAfterProvider";
    case lang::Prop::ToolTip: return "ToolTip";
    case lang::Prop::Tag: return "Tag";
    case lang::Prop::Item: return "Item";
    case lang::Prop::Entry: return "Entry";
    }
    return QString();
}

bool IsMenuWindow(const QString &window) {
    return window == "frmMain" || window == "frmGraph" || window == "FrmSysTray" || window == "frmDiskInfo";
}

// Flattens the variable table and the caption table into one list, so the checks on the texts
// themselves can treat both alike. The ids built here must match those written out in
// SameAsEnglish and LineCountMayDiffer.
std::vector<Entry> AllEntries() {
    std::vector<Entry> entries;
    for (const lang::VarRow &row : lang::VariableRows()) {
        const QString name = QString::fromLatin1(row.name.c_str());
        entries.push_back({name, &row.texts, name.startsWith("TxtLink"), row.kind == lang::VarKind::Provider});
    }
    for (const lang::CaptionRow &row : lang::CaptionRows()) {
        const QString window = QString::fromLatin1(row.window.c_str());
        const QString control = QString::fromLatin1(row.control.c_str());
        QString id = window + "." + control;
        // Index 3 of mMonthItem gives "frmMain.mMonthItem_3:Caption", while all items of cmbUpdate
        // share "frmUpdate.cmbUpdate:Item". Entry rows keep their number, as in
        // "lstSignature_0:Entry".
        if (row.index >= 0 && row.prop != lang::Prop::Item)
            id += "_" + QString::number(row.index);   // a list's items share one entry
        id += ":" + PropName(row.prop);
        // Three kinds count: captions of m-named controls and Showfrm in the four menu windows,
        // Tag texts in any window, and every text of a hyp control. A tool tip on a menu item does
        // not count, as it fails the property test.
        const bool menu = (IsMenuWindow(window) && (control.startsWith('m') || control == "Showfrm") &&
                           (row.prop == lang::Prop::Caption || row.prop == lang::Prop::CaptionAfterProvider)) ||
                          row.prop == lang::Prop::Tag || control.startsWith("hyp");
        entries.push_back({id, &row.texts, menu, false});
    }
    return entries;
}

QString Code(Language l) { return lang::LanguageCode(l); }

// Texts that read the same as the English one, by entry and language. Each
// is a name, a word the language uses as it is, or a text the program keeps
// in English there.
const QSet<QString> &SameAsEnglish() {
    // Filled once, on the first call, by the lambda called at the end of the initializer; later
    // calls return the same set.
    static const QSet<QString> set = [] {
        QSet<QString> s;
        // Adds one key per language, so "TxtTotal" with FR becomes "TxtTotal@FR".
        // TranslationsDifferFromEnglishExceptListedOnes builds its keys the same way, and a
        // misspelled id or code fails there as an unused key.
        auto add = [&s](const QString &id, const QStringList &languages) {
            for (const QString &l : languages)
                s.insert(id + "@" + l);
        };
        const QStringList all = {"FR", "NL", "DE"};
        // Names of products, features, services and units.
        for (const char *id : {"TxtNodeNetwork", "TxtNodeDiskMonitor", "TxtNodeMirc", "TxtLinkTelenetGames",
                               "TxtLinkTelemeter", "TxtLinkPip", "frmMain.imgMenu_12:Tag", "frmMain.imgMenu_15:Tag",
                               "FrmSysTray.mShowDUMeter:Caption"})
            add(id, all);
        // A language left out matters too: French is not listed here, so its text must differ from
        // the English one.
        add("TxtLinkWebmail", {"NL", "DE"});
        add("TxtDiskMbPerSec", {"NL", "DE"});
        // Words the language writes as English does.
        add("TxtNodeAccount", {"NL"});
        add("TxtNodeMailActions", {"FR"});
        add("TxtMinutesSuffix", {"FR"});
        add("TxtTotal", {"FR"});
        add("TxtColTotal", {"FR"});
        add("TxtDiskTotal", {"FR"});
        add("TxtColDate", {"FR"});
        add("TxtDiskVolume", {"FR", "NL"});
        add("TxtUpstream", {"NL", "DE"});
        add("TxtColUpstream", {"NL", "DE"});
        add("TxtDownstream", {"NL", "DE"});
        add("TxtUpload", {"NL", "DE"});
        add("TxtDownload", {"NL", "DE"});
        add("frmUserData.lblProvider:Caption", {"NL"});
        add("frmUserData.lblMailPort:Caption", {"FR", "DE"});
        add("frmUserData.lblSMTPPort:Caption", {"FR", "DE"});
        // Captions the program shows as they are in every language, or keeps
        // in English in some.
        const QStringList keptEverywhere = {
            "frmMain.mOptionsLanguage:Caption", "frmMain.staStatus_1:ToolTip", "frmSpeedTest.cmdOK:Caption",
            "frmUserData.cmbGraphOverHead:Item", "frmUserData.cmbDriveTrayIconType:Item",
            "frmUserData.cmbMailIcon:Item", "frmUserData.cmbMailPopup:Item", "frmUserData.cmbGraphScaleSize:Item",
            "frmUserData.lstSignature_0:Entry", "frmUserData.lstSignature_2:Entry", "frmUserData.lstSignature_3:Entry",
            "frmUserData.lstSignature_4:Entry", "frmUserData.lstSignature_5:Entry", "frmUserData.lstSignature_6:Entry",
            "frmUserData.lstSignature_7:Entry"};
        for (const QString &id : keptEverywhere)
            add(id, all);
        add("frmMain.imgMenu_1:Tag", {"NL"});
        add("frmMain.imgMenu_2:Tag", {"FR", "NL"});
        add("frmMain.imgMenu_7:Tag", {"NL", "DE"});
        add("frmGraph.imgMenu_3:Tag", {"FR", "DE"});
        add("frmMain.mOptions:Caption", {"FR"});
        add("frmMain.mHelp:Caption", {"NL"});
        add("frmMain.mHelpForum:Caption", {"NL", "DE"});
        add("frmMain.mHelpUpdate:Caption", {"NL"});
        add("frmMain.mHelpSMS:Caption", {"FR", "NL"});
        // Months count from 0, so item 3 is April, 7 August, 8 September, 10 November and 11
        // December.
        add("frmMain.mMonthItem_3:Caption", {"NL", "DE"});
        add("frmMain.mMonthItem_7:Caption", {"DE"});
        add("frmMain.mMonthItem_8:Caption", {"NL", "DE"});
        add("frmMain.mMonthItem_10:Caption", {"NL", "DE"});
        add("frmMain.mMonthItem_11:Caption", {"NL"});
        add("frmMain.mLogSize_2:Caption", {"FR", "DE"});
        add("frmMain.mLogWindow:Caption", {"FR"});
        add("frmMain.fraDetails:Caption", {"NL", "DE"});
        add("frmGraph.mTray:Caption", {"FR", "DE"});
        add("frmGraph.mTrayIcon_1:Caption", {"FR", "NL"});
        add("frmGraph.mTrayIcon_2:Caption", {"NL", "DE"});
        add("frmDiskInfo.lblDiskInfo_0:Caption", {"FR", "NL"});
        add("frmDiskInfo.lblDiskInfo_2:Caption", {"FR", "DE"});
        add("frmUserData.cmbTrayIcon:Item", {"FR", "NL", "DE"});
        add("frmUserData.cmbDUTrayIcon:Item", {"FR", "NL", "DE"});
        // An Item key covers the whole list: one item that reads as in English is enough to need
        // it, and the other items may well be translated.
        add("frmUserData.cmbGraphShow:Item", {"NL", "DE"});
        add("frmUserData.cmbTrayHist:Item", {"NL", "DE"});
        add("frmUserData.cmbWarningWarn:Item", {"FR"});
        add("frmUserData.lstSignature_1:Entry", {"FR"});
        add("frmUserData.cmdMailTest:Caption", {"FR", "NL"});
        add("frmUpdate.cmbUpdate:Item", {"NL"});
        add("frmUserData.cmdFeeds_0:Caption", {"FR"});
        add("frmUserData.cmdFeeds_1:Caption", {"FR"});
        add("frmUserData.cmdFeeds_2:Caption", {"FR"});
        add("frmUserData.lblGraph_0:Caption", {"NL"});
        // Labels and tool tips of a control array have an id for each element, so each number
        // needs its own key, unlike the items of a list.
        for (int i = 0; i <= 5; ++i)
            add(QString("frmUserData.lblNewsFeed_%1:Caption").arg(i), {"FR"});
        for (int i = 0; i <= 6; ++i)
            add(QString("frmUserData.txtNewsFeed_%1:ToolTip").arg(i), {"FR"});
        add("frmUserData.lblUpdateMinutes_0:Caption", {"FR"});
        add("frmUserData.lblUpdateMinutes_1:Caption", {"FR"});
        add("frmUserData.lblMinutes_0:Caption", {"FR"});
        add("frmUserData.lblMinutes_1:Caption", {"FR"});
        return s;
    }();
    return set;
}

// Texts whose line count differs from the English one on purpose.
bool LineCountMayDiffer(const QString &id, Language l) {
    // Exempts three German texts from the general comparison of line counts.
    // FewerLinesOnlyWhereTheGermanTextJoinsSentences pins the counts they have instead.
    return l == Language::DE &&
           (id == "TxtErrorFileList" || id == "TxtErrorFileTransfer" || id == "frmSpeedTest.lblSpeed_0:Caption");
}

} // namespace

TEST(LangData, EveryTextIsPresentInEveryLanguage) {
    for (const Entry &e : AllEntries()) {
        for (Language l : kLanguages) {
            // TxtBlank is the one text that has to be empty, in every language; anywhere else an
            // empty text means a missing translation.
            if (e.id == "TxtBlank") {
                EXPECT_TRUE(e.texts->get(l).isEmpty()) << "TxtBlank@" << qPrintable(Code(l));
            } else {
                EXPECT_FALSE(e.texts->get(l).isEmpty()) << qPrintable(e.id) << "@" << qPrintable(Code(l));
            }
        }
    }
}

TEST(LangData, BlanksAtTheEndsAndLineBreaksFollowTheEnglishText) {
    for (const Entry &e : AllEntries()) {
        const QString en = e.texts->get(Language::EN);
        for (Language l : kTranslations) {
            const QString t = e.texts->get(l);
            const QString where = e.id + "@" + Code(l);
            // Blanks at the ends count because texts are joined with others: without its leading
            // blank, the part behind a provider name would give "VondrelStatistics".
            EXPECT_EQ(en.startsWith(' '), t.startsWith(' ')) << qPrintable(where) << ": leading blank";
            EXPECT_EQ(en.endsWith(' '), t.endsWith(' ')) << qPrintable(where) << ": trailing blank";
            // Line breaks are CR LF pairs only.
            EXPECT_EQ(t.count('\r'), t.count("\r\n")) << qPrintable(where);
            // Together with the line above, this requires each CR and each LF to belong to a pair.
            // A text such as "a\r\nb\nc" has two LF but one pair, and fails.
            EXPECT_EQ(t.count('\n'), t.count("\r\n")) << qPrintable(where);
            if (!LineCountMayDiffer(e.id, l)) {
                EXPECT_EQ(en.count("\r\n"), t.count("\r\n")) << qPrintable(where) << ": line count";
            }
        }
    }
}

TEST(LangData, FewerLinesOnlyWhereTheGermanTextJoinsSentences) {
    // Counts lines as breaks plus one, so two CR LF pairs give 3. An unknown name gives -1, which
    // matches none of the expected counts, so a renamed variable fails here.
    auto lines = [](const char *name, Language l) {
        for (const lang::VarRow &row : lang::VariableRows())
            if (QString(row.name) == name)
                return row.texts.get(l).count("\r\n") + 1;
        return qsizetype(-1);
    };
    EXPECT_EQ(3, lines("TxtErrorFileList", Language::DE));
    EXPECT_EQ(3, lines("TxtErrorFileTransfer", Language::DE));
    EXPECT_EQ(4, lines("TxtErrorCrc", Language::DE));
    EXPECT_EQ(4, lines("TxtErrorCrc", Language::FR));
    for (const lang::CaptionRow &row : lang::CaptionRows()) {
        if (QString(row.control) == "lblSpeed") {
            // The English caption takes two lines and the German one a single line, which is why
            // lblSpeed_0 stands among the exceptions.
            EXPECT_EQ(1, row.texts.get(Language::EN).count("\r\n"));
            EXPECT_EQ(0, row.texts.get(Language::DE).count("\r\n"));
        }
    }
}

TEST(LangData, TextsAreComposedAndFitTheWindowsCodePage) {
    for (const Entry &e : AllEntries()) {
        for (Language l : kLanguages) {
            const QString t = e.texts->get(l);
            const QString where = e.id + "@" + Code(l);
            // In composed form an accented letter is one character, which Windows-1252 can hold.
            // Written as a letter plus a combining accent it would look the same but not fit the
            // code page.
            EXPECT_EQ(t.normalized(QString::NormalizationForm_C), t) << qPrintable(where) << ": not NFC";
            EXPECT_TRUE(vb::FitsWindows1252(t)) << qPrintable(where) << ": outside Windows-1252";
            // U+FFFD is what decoding puts in place of invalid UTF-8, so finding it means the
            // source literal was damaged.
            EXPECT_FALSE(t.contains(QChar(0xFFFD))) << qPrintable(where) << ": broken UTF-8 literal";
        }
    }
}

TEST(LangData, TranslationsDifferFromEnglishExceptListedOnes) {
    const QSet<QString> &allowed = SameAsEnglish();
    // Collects the keys that really matched English, so the loop at the end can find list entries
    // that are no longer needed. The check therefore works both ways: an unlisted match fails, and
    // so does a listed text that has since been translated.
    QSet<QString> used;
    for (const Entry &e : AllEntries()) {
        if (e.id == "TxtBlank")
            continue;
        const QString en = e.texts->get(Language::EN);
        for (Language l : kTranslations) {
            const QString key = e.id + "@" + Code(l);
            if (e.texts->get(l) != en)
                continue;
            used.insert(key);
            // Lists: one entry covers the whole list; an item may match.
            EXPECT_TRUE(allowed.contains(key)) << qPrintable(key) << " reads the same as English: \""
                                               << qPrintable(en) << "\"";
        }
    }
    // The list names only texts that really read the same.
    for (const QString &key : allowed)
        EXPECT_TRUE(used.contains(key)) << qPrintable(key) << " is listed but translated";
}

TEST(LangData, MenuCaptionsAndLinkTextsCarryNoMenuMarks) {
    int checked = 0;
    for (const Entry &e : AllEntries()) {
        if (!e.menuOrLink)
            continue;
        for (Language l : kLanguages) {
            const QString t = e.texts->get(l);
            const QString where = e.id + "@" + Code(l);
            ++checked;
            // Has to be an ASSERT: the next check reads the first character, which an empty text
            // does not have.
            ASSERT_FALSE(t.isEmpty()) << qPrintable(where);
            EXPECT_FALSE(QString("-#*!").contains(t.at(0))) << qPrintable(where) << " starts with a mark";
            EXPECT_FALSE(t.contains('|')) << qPrintable(where) << " holds a |";
        }
    }
    // Each entry is counted once per language, so this asks for more than 100 entries. Without it,
    // a change to the menu rule that selected nothing would let the test pass unnoticed.
    EXPECT_GT(checked, 4 * 100);
}

TEST(LangData, ProviderTextsHoldTheProviderMarkOnce) {
    int rows = 0;
    for (const lang::VarRow &row : lang::VariableRows()) {
        // The rule holds both ways: a provider text carries the mark exactly once, and any other
        // text not at all.
        const bool provider = row.kind == lang::VarKind::Provider;
        rows += provider ? 1 : 0;
        for (Language l : kLanguages)
            EXPECT_EQ(provider ? 1 : 0, row.texts.get(l).count(lang::kProviderMark))
                << row.name << "@" << qPrintable(Code(l));
    }
    // Pins the number of provider texts, so a row that gains or loses that kind has to be
    // accounted for here.
    EXPECT_EQ(3, rows);
}

TEST(LangData, TablesHoldEveryVariableAndTheSectionsSplitAsDeclared) {
    QSet<QString> names;
    int settings = 0;
    for (const lang::VarRow &row : lang::VariableRows()) {
        EXPECT_FALSE(names.contains(QString(row.name))) << row.name << " twice";
        names.insert(QString(row.name));
        const bool node = QString(row.name).startsWith("TxtNode");
        // The name prefix and the section must agree in both directions: a TxtNode text belongs to
        // Settings, and nothing else does.
        EXPECT_EQ(node, row.section == lang::Section::Settings) << row.name;
        settings += node ? 1 : 0;
    }
    // Both totals change whenever a variable is added or removed. Of the 182 names 22 are settings
    // texts, which leaves 160 outside that section.
    EXPECT_EQ(182, names.size()); // the shared variables and the program's own additions
    EXPECT_EQ(22, settings);

    // One caption per control and property; lists numbered 0, 1, 2... in order.
    QSet<QString> seen;
    // Holds the index expected next for each list; a list not seen yet starts at 0.
    QMap<QString, int> nextItem;
    int settingsPageTexts = 0;
    for (const lang::CaptionRow &row : lang::CaptionRows()) {
        // Unlike the entry ids, this key always includes the index, so the items of one list stay
        // distinct and a repeated item is caught. The first arg call fills places 1 and 2
        // together, and the later calls fill 3 and then 4.
        const QString key = QString("%1.%2_%3:%4")
                                .arg(QString(row.window), QString(row.control))
                                .arg(row.index)
                                .arg(PropName(row.prop));
        EXPECT_FALSE(seen.contains(key)) << qPrintable(key) << " twice";
        seen.insert(key);
        if (row.prop == lang::Prop::Item) {
            const QString list = QString(row.window) + "." + row.control;
            // Items numbered 0, 1, 3 fail at the third, where 2 was expected. Counting then
            // resumes from the index found, so one gap gives one failure.
            EXPECT_EQ(nextItem.value(list, 0), row.index) << qPrintable(list);
            nextItem[list] = row.index + 1;
        }
        const QString control(row.control);
        if (QString(row.window) == "frmUserData" && row.prop == lang::Prop::Caption &&
            (control.startsWith("lbl") || control.startsWith("chk")))
            ++settingsPageTexts;
    }
    EXPECT_EQ(155, settingsPageTexts);
    // With the numbering checked above, the next expected index equals the number of items in the
    // list.
    EXPECT_EQ(3, nextItem.value("frmUpdate.cmbUpdate"));
    EXPECT_EQ(25, nextItem.value("frmUserData.cmbGraphScaleSize"));
}

// Texts the program relies on elsewhere: the list item named in the speed-test
// page, the product name, the page names that share a text.
TEST(LangData, TextsThatOtherTextsNameAgree) {
    // Indexed by the numeric value of the language, so the four enumerators have to lie within 0
    // to 3. It must be filled by the first loop before the second one reads it.
    QString other[4];
    for (const lang::VarRow &row : lang::VariableRows()) {
        if (QString(row.name) == "TxtSubscriptionOther") {
            for (Language l : kLanguages)
                other[int(l)] = row.texts.get(l);
        }
    }
    for (const lang::CaptionRow &row : lang::CaptionRows()) {
        if (QString(row.control) != "lblSpeedTestSubscription")
            continue;
        // The speed-test text quotes the list item by name, so renaming the item in one language
        // means changing this text in the same language.
        for (Language l : kLanguages)
            EXPECT_TRUE(row.texts.get(l).contains("\"" + other[int(l)] + "\"")) << qPrintable(Code(l));
    }
    for (const lang::VarRow &row : lang::VariableRows()) {
        const QString name(row.name);
        if (name == "TxtUpdateRestartNotice") {
            for (Language l : kLanguages)
                EXPECT_TRUE(row.texts.get(l).startsWith("Vondrel")) << qPrintable(Code(l));
        }
        // Picks the address a text must contain: the site for the download notice, the mail
        // address for the three error texts, and null for the rest, which are skipped.
        const char *address = name == "TxtWarnMailDownloadAt"                              ? lang::kMakerSite
                              : name == "TxtErrorFileList" || name == "TxtErrorFileTransfer" ||
                                        name == "TxtErrorCrc"                              ? lang::kMakerMail
                                                                                           : nullptr;
        if (address) {
            for (Language l : kLanguages)
                EXPECT_TRUE(row.texts.get(l).contains(address)) << qPrintable(name) << "@" << qPrintable(Code(l));
        }
    }
}

// The German caption of the internet-address option reads as the language
// table has it, though the English one speaks of internet addresses.
TEST(LangData, GermanInternetAddressOptionKeepsItsTableCaption) {
    // Counts the rows met, because the checks inside the loop would pass silently if the control
    // were renamed or dropped from the table.
    int found = 0;
    for (const lang::CaptionRow &row : lang::CaptionRows()) {
        if (QString(row.control) == "chkInternetIP") {
            ++found;
            EXPECT_EQ(row.texts.get(Language::DE), QString::fromUtf8("Nur interne IP's überwachen"));
            EXPECT_EQ(row.texts.get(Language::EN), QString("Only monitor internet IP's"));
        }
    }
    EXPECT_EQ(found, 1);
}
