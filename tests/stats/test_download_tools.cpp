// The download tools' totals read from fixture files in a temporary folder:
// size and date texts, the Base64 lines of NewsLeecher, FlashFXP's
// statistics file and its signature, NewsBin's file named in a real store.
// The tables run under an English and a Belgian Dutch locale.
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "platform/registry.h"
#include "stats/download_tools.h"
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using stats::FlashFxpRecord;

namespace {

// Writes small statistics files, points a setting or a registry value at them and compares the
// text the stats functions build. The fixture gives each test its own temporary folder and a
// context, and the tests reach settings and registry through core::ctx(). The expected texts of
// the file tests rest on the rounding and day counting checked first. A loop over the locales
// keeps one folder and context, so what one pass leaves behind is still there in the next.
const QLocale kLocales[] = {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Dutch, QLocale::Belgium)};

class DownloadTools : public ::testing::Test {
public:
    // The context takes its registry path from env, so env must stay declared above it: members
    // are built in declaration order. Teardown runs the other way, so the context goes before the
    // folder.
    DownloadTools() : context(env.registryPath()) {}

    // Writes a file under the test's folder; returns its path.
    QString write(const QString &relative, const QByteArray &content) {
        const QString path = env.root() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // EXPECT, because ASSERT returns without a value and does not compile in a function
        // returning QString. Truncate lets a second write to the same path replace the content, as
        // later tests do.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }

    testsupport::TempEnv env;
    core::ScopedContext context;
};

QString flashText(const FlashFxpRecord &r) {
    return QStringLiteral("Download: %1 / Upload: %2 / FxP: %3 / Since: %4").arg(r.downloaded, r.uploaded, r.fxp, r.since);
}

} // namespace

// Up to 1000 bytes the answer is a flat 0 KB. Above that, 1000000 and 1000000000 are the last
// values of KB and MB, but the division is by 1024, 1048576 or 1073741824: 1000000 gives 976.6, so
// 977 KB, and 1000001 gives 0.95, so 1 MB. A leading number is enough; negative or unreadable text
// counts as 0.
TEST_F(DownloadTools, FormatKBytesUsesDecimalThresholdsAndBinaryUnits) {
    const struct {
        const char *bytes;
        const char *text;
    } cases[] = {
        {"0", "0 KB"},
        {"1000", "0 KB"},
        {"1001", "1 KB"},
        {"1536", "2 KB"},            // 1.5 to even
        {"2560", "2 KB"},            // 2.5 to even
        {"1000000", "977 KB"},
        {"1000001", "1 MB"},
        {"12582912", "12 MB"},
        {"1000000000", "954 MB"},
        {"1000000001", "1 GB"},
        {"5000000000000000000000", "4656612873077 GB"},
        {"  2048 bytes", "2 KB"},
        {"1500.7", "1 KB"},
        {"-5000", "0 KB"},
        {"abc", "0 KB"},
        {"", "0 KB"},
    };
    // Belgian Dutch uses a comma as decimal sign and a dot between thousands, so "1500.7" gives 1
    // KB in both passes only if the locale plays no part in reading it.
    for (const QLocale &locale : kLocales) {
        testsupport::ScopedLocale scoped(locale);
        for (const auto &c : cases) {
            SCOPED_TRACE(QString(locale.name() + " " + c.bytes).toStdString());
            EXPECT_EQ(stats::FormatKBytes(QString::fromLatin1(c.bytes)), QString::fromLatin1(c.text));
        }
    }
}

// Serial 25569 is 1 January 1970 and the text is day/month/year: 39146 - 25569 = 13577 days later
// is 5 March 2007. A fraction is cut, not rounded. Earlier or unreadable serials become
// 01/01/1970.
TEST_F(DownloadTools, DateSerialToTextCountsPast2038) {
    const struct {
        const char *serial;
        const char *text;
    } cases[] = {
        {"25569", "01/01/1970"},
        {"39146", "05/03/2007"},
        {"39146.99", "05/03/2007"},
        {"50000", "21/11/2036"},
        {"50424.1", "19/01/2038"},   // the last day a 32-bit count reaches
        {"65000", "16/12/2077"},
        {"2958465", "31/12/9999"},
        {"2958466", ""},
        {"1e300", ""},
        {"20000", "01/01/1970"},     // before 1970
        {"-5", "01/01/1970"},
        {"abc", "01/01/1970"},
    };
    for (const QLocale &locale : kLocales) {
        testsupport::ScopedLocale scoped(locale);
        for (const auto &c : cases) {
            SCOPED_TRACE(QString(locale.name() + " " + c.serial).toStdString());
            EXPECT_EQ(stats::DateSerialToText(QString::fromLatin1(c.serial)), QString::fromLatin1(c.text));
        }
    }
}

// Decoded bytes are read as Windows-1252, where 0x80 is € and 0xA7 is §. One bad character or
// misplaced = rejects the whole text with nullopt; no partial result comes back.
TEST_F(DownloadTools, Base64DecodeTakesOnlyWellFormedText) {
    // The literal is split after \xA7 because a hex escape swallows all hex digits that follow,
    // here 1234.
    const struct {
        QString text;
        std::optional<QString> decoded;
    } cases[] = {
        {"YWJj", QString("abc")},
        {"YQ==", QString("a")},
        {"YWI=", QString("ab")},
        {"", QString("")},
        {QString::fromLatin1(QByteArray("bytesReceived\xA7" "1234").toBase64()), QString::fromUtf8("bytesReceived§1234")},
        {QString::fromLatin1(QByteArray("\x80\xE9").toBase64()), QString::fromUtf8("€é")},
        {"YWJ", std::nullopt},                // length not a multiple of four
        {"YWJjZ", std::nullopt},
        {"YW J", std::nullopt},               // outside the alphabet
        {"YWJj\r", std::nullopt},
        {"YWJ-", std::nullopt},
        {QString::fromUtf8("YWJé"), std::nullopt},   // code 233, in the table but no Base64
        {QString::fromUtf8("YWJê"), std::nullopt},   // code 234, beyond the table
        {QString::fromUtf8("YWJ€"), std::nullopt},
        {"YQ=a", std::nullopt},               // padding not at the end
        {"Y===", std::nullopt},
        {"YQ==YWJj", std::nullopt},
        {"=QQQ", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(stats::Base64Decode(c.text), c.decoded);
    }
}

// The search starts at the first [#Total#] line, in either letter case, or at the top if there is
// none, and runs on past later section headers. The first line starting with a key decides: FD is
// downloaded, FU uploaded, X fxp, LR since. A key not found gives -1, an unreadable value 0 KB or
// 01/01/1970.
TEST_F(DownloadTools, FlashFxpTotalsComeFromKeysAtLineStartsFromTheTotalsSection) {
    const QByteArray totals = "[#Total#]\r\nFU=3145728\r\nFD=12582912\r\nX=0\r\nLR=39146.5\r\n";
    QByteArray longLine(10 * 1024 * 1024, 'a');
    longLine.prepend("Note=");
    QByteArray manyLines;
    // The loop ends on size, not on i. Each section holds all four keys, so a reader taking the
    // first FD of the whole file would give 0 KB instead of 12 MB.
    for (int i = 0; manyLines.size() < 10 * 1024 * 1024; ++i)
        manyLines += "[site" + QByteArray::number(i) + "]\nFU=1\nFD=1\nX=1\nLR=1\n";
    const struct {
        const char *name;
        QByteArray content;
        FlashFxpRecord record;
    } cases[] = {
        {"totals only, CR LF", totals, {"12 MB", "3 MB", "0 KB", "05/03/2007"}},
        {"LF only", QByteArray(totals).replace("\r\n", "\n"), {"12 MB", "3 MB", "0 KB", "05/03/2007"}},
        {"site sections first",
         "[ftp.example.com]\nFU=1\nFD=2\nX=3\nLR=25569\n" + totals + "[other]\nFD=99999999\n",
         {"12 MB", "3 MB", "0 KB", "05/03/2007"}},
        {"no totals section: first key lines anywhere",
         "[a]\nFD=2048\nFU=4096\n[b]\nFD=99999999\nX=5000000\nLR=65000\n",
         {"2 KB", "4 KB", "5 MB", "16/12/2077"}},
        {"keys in lower case", "[#total#]\nfu=3145728\nfd=12582912\nx=0\nlr=39146\n", {"12 MB", "3 MB", "0 KB", "05/03/2007"}},
        {"keys mid-line do not count",
         "[#Total#]\nIndex=7\nMyFD=5000\n FU=5000\nFD=12582912\nLastLR=1\n",
         {"12 MB", "-1", "-1", "-1"}},
        {"two of each key: the first", "[#Total#]\nFD=2048\nFU=3072\nFD=999999999\nFU=999999999\n", {"2 KB", "3 KB", "-1", "-1"}},
        {"two totals lines: from the first on",
         "[#Total#]\nFD=2048\n[#Total#]\nFD=4096\nFU=3072\n", {"2 KB", "3 KB", "-1", "-1"}},
        {"values that are no number", "[#Total#]\nFD=lots\nFU=\nX=-5\nLR=never\n", {"0 KB", "0 KB", "0 KB", "01/01/1970"}},
        {"date before 1970 and after 2038", "[#Total#]\nLR=20000\n[#Total#]\nLR=65000\n", {"-1", "-1", "-1", "01/01/1970"}},
        {"empty", "", {"-1", "-1", "-1", "-1"}},
        {"10 MB line before the totals", longLine + "\n" + totals, {"12 MB", "3 MB", "0 KB", "05/03/2007"}},
        {"10 MB of sections before the totals", manyLines + totals, {"12 MB", "3 MB", "0 KB", "05/03/2007"}},
    };
    for (const QLocale &locale : kLocales) {
        testsupport::ScopedLocale scoped(locale);
        for (const auto &c : cases) {
            SCOPED_TRACE(QString(locale.name() + " " + c.name).toStdString());
            const QString path = write(QString::fromUtf8("Mijn Programma's/FlashFXP é/Stats.dat"), c.content);
            // A successful read must replace all four fields; an x left over would not match the
            // expected text.
            FlashFxpRecord r{"x", "x", "x", "x"};
            EXPECT_TRUE(stats::ReadFlashFXPStats(r, path));
            EXPECT_EQ(flashText(r), flashText(c.record));
            core::ctx().settings.FlashFxpPath = path;
            EXPECT_EQ(stats::GetFlashFXPText(), flashText(c.record));
        }
    }
}

// A failed read returns false and leaves the record as the caller filled it, whereas a readable
// file without keys returns true with -1 in each field. GetFlashFXPText shows the failure as
// blanks after its labels.
TEST_F(DownloadTools, FlashFxpFileThatCannotBeReadGivesEmptyValues) {
    QDir().mkpath(env.root() + "/folder.dat");
    const QString paths[] = {env.root() + "/missing/Stats.dat", env.root() + "/folder.dat", QString(),
                             "C:\\Program Files\\FlashFXP\\Stats.dat"};
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        FlashFxpRecord r{"kept", "kept", "kept", "kept"};
        EXPECT_FALSE(stats::ReadFlashFXPStats(r, path));
        // The extra parentheses keep the preprocessor from splitting the braced list into macro
        // arguments at its commas.
        EXPECT_EQ(r, (FlashFxpRecord{"kept", "kept", "kept", "kept"}));
        core::ctx().settings.FlashFxpPath = path;
        EXPECT_EQ(stats::GetFlashFXPText(), "Download:  / Upload:  / FxP:  / Since: ");
    }
}

TEST_F(DownloadTools, FlashFxpSignatureIsSentWhenOnAndOnlyWhenItsTextChanged) {
    const QString path = write("Stats.dat", "[#Total#]\nFD=2048\nFU=0\nX=0\nLR=39146\n");
    core::ctx().settings.FlashFxpPath = path;
    QStringList sent;
    const auto send = [&](const QString &kind, const QString &text) { sent.append(kind + ": " + text); };
    stats::FlashFxpSignature signature;

    core::ctx().settings.PremiumFlashFxpSignature = "0";
    signature.UpdateFlashFXPStats(send);
    EXPECT_TRUE(sent.isEmpty());
    // While the setting is "0" no text is remembered either, so the first call after the switch to
    // "1" still counts as a change although the file is the same.
    EXPECT_EQ(signature.LastFlashFXPText, "");

    core::ctx().settings.PremiumFlashFxpSignature = "1";
    const QString first = "flashfxp: Download: 2 KB / Upload: 0 KB / FxP: 0 KB / Since: 05/03/2007";
    signature.UpdateFlashFXPStats(send);
    signature.UpdateFlashFXPStats(send);
    EXPECT_EQ(sent, QStringList{first});

    // The file is read again on every call.
    write("Stats.dat", "[#Total#]\nFD=4096\nFU=0\nX=0\nLR=39146\n");
    signature.UpdateFlashFXPStats(send);
    signature.UpdateFlashFXPStats(send);
    const QString second = "flashfxp: Download: 4 KB / Upload: 0 KB / FxP: 0 KB / Since: 05/03/2007";
    EXPECT_EQ(sent, (QStringList{first, second}));

    // A file gone is a change too: the empty values go out once.
    QFile::remove(path);
    signature.UpdateFlashFXPStats(send);
    signature.UpdateFlashFXPStats(send);
    EXPECT_EQ(sent.size(), 3);
    EXPECT_EQ(sent.value(2), "flashfxp: Download:  / Upload:  / FxP:  / Since: ");
}

// Lines count only if they start with BytesDownloaded= in exactly this case: 1048576 + 2097152.5 =
// 3145728.5, shown as 3 MB. Had the indented or the lower-case line counted, the sum would pass
// 1000000000 and read 1 GB.
TEST_F(DownloadTools, NewsBinSumsTheDownloadedLinesOfTheFileItsStoreValueNames) {
    const QString key = QString::fromLatin1(stats::kNewsBinKey);
    const QString value = QString::fromLatin1(stats::kNewsBinValue);
    const auto setValue = [&](const QString &path) {
        core::ctx().registry().setString(platform::HKEY_CURRENT_USER, key, value, path);
    };
    for (const QLocale &locale : kLocales) {
        testsupport::ScopedLocale scoped(locale);
        // The first locale's pass leaves its value in the registry, so the second must delete it
        // to start without one.
        core::ctx().registry().deleteValue(platform::HKEY_CURRENT_USER, key, value);
        EXPECT_EQ(stats::GetNewsBinStats(), "NewsBin / Received: 0 KB");
        setValue(env.root() + "/nothing.nbi");
        EXPECT_EQ(stats::GetNewsBinStats(), "NewsBin / Received: 0 KB");
        setValue(env.root());
        EXPECT_EQ(stats::GetNewsBinStats(), "NewsBin / Received: 0 KB");

        const QString path = write(QString::fromUtf8("Nieuws groepen/Über.nbi"),
                                   "[Stats]\r\nBytesDownloaded=1048576\r\nBytesDownloaded=2097152.5\n"
                                   " BytesDownloaded=999999999\r\nbytesdownloaded=999999999\r\nBytesDownloaded=abc\r\n"
                                   "BytesDownloaded=BytesDownloaded=1000\r\nOther=5\r\n");
        setValue(path);
        EXPECT_EQ(stats::GetNewsBinStats(), "NewsBin / Received: 3 MB");
        write(QString::fromUtf8("Nieuws groepen/Über.nbi"), "");
        EXPECT_EQ(stats::GetNewsBinStats(), "NewsBin / Received: 0 KB");
    }
}

TEST_F(DownloadTools, NewsLeecherSumsTheDecodedReceivedLinesOfItsTenServerFiles) {
    const auto line = [](const QByteArray &plain) { return plain.toBase64() + "\r\n"; };
    const QString folder = QString::fromUtf8("News Leecher/dàta/servers/");
    for (const QLocale &locale : kLocales) {
        testsupport::ScopedLocale scoped(locale);
        // Files of the previous locale's pass would otherwise be summed, and the 0 KB check would
        // fail.
        QDir(env.root() + "/News Leecher").removeRecursively();
        core::ctx().settings.NewsLeecherPath = env.root() + "/" + folder + "000000.DAT";
        EXPECT_EQ(stats::GetNewsLeecherStats(), "NewsLeecher / Received: 0 KB");

        // Only the fourth file exists.
        write(folder + "000003.dat", line("name\xA7Server") + line("bytesReceived\xA7" "1048576"));
        EXPECT_EQ(stats::GetNewsLeecherStats(), "NewsLeecher / Received: 1 MB");

        // The capital B and the leading x keep two of these lines out of the sum, the undecodable
        // lines are passed over, and the last one has no number to add.
        write(folder + "000000.dat",
              line("bytesReceived\xA7" "2097152") + line("BytesReceived\xA7" "999999999") +
                  "bytesReceived\xA7" "1048576\r\n"   // no Base64: read as it stands
                  "not base64!\r\nYWJ\r\nYW\xEA" "J\r\n" +
                  line("xbytesReceived\xA7" "999999999") + line("bytesReceived\xA7"));
        write(folder + "000009.dat", line("bytesReceived\xA7" "1048576"));
        write(folder + "000010.dat", line("bytesReceived\xA7" "999999999"));
        // 2097152 + 1048576 from the first file, 1048576 from the fourth and 1048576 from the
        // tenth make 5242880, or 5 MB. 000010.dat would be an eleventh file and is not read.
        EXPECT_EQ(stats::GetNewsLeecherStats(), "NewsLeecher / Received: 5 MB");
    }
}
