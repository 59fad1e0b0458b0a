// Size texts, the narrow URL encoder, the address test, file lookups, the
// random code, the name encoder and the data folder.
#include "core/context.h"
#include "core/datafolder.h"
#include "core/interfaces.h"
#include "core/names.h"
#include "core/utils.h"
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <gtest/gtest.h>

using namespace core;
using testsupport::ScopedLocale;
using testsupport::TempEnv;

namespace {

// The two locales differ in the decimal mark these tests look at: a point in US English, a comma
// in Belgian Dutch.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kFlemish(QLocale::Dutch, QLocale::Belgium);

// Opening for writing creates an empty file, and the destructor closes it on return. A failed
// ASSERT leaves only this helper, so the calling test is marked failed but goes on.
void touch(const QString &path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

TEST(FormatSize, GigabytesRoundHalfToEvenInTheUsersLocale) {
    struct Case { const char *mb; const char *english; const char *flemish; };
    // FormatSize divides the figure by 1024 and drops trailing zeros: 10240 gives "10 GB", not
    // "10.00 GB". The digits kept depend on the size: 2176 / 1024 = 2.125 keeps two decimals and
    // becomes 2.12, while 1024460.8 / 1024 = 1000.45 keeps one and becomes 1000.4. Text that does
    // not start with a number counts as zero.
    const Case cases[] = {
        {"1536", "1.5 GB", "1,5 GB"},
        {"10240", "10 GB", "10 GB"},
        {"1048576", "1024 GB", "1024 GB"},
        {"2176", "2.12 GB", "2,12 GB"},          // 2.125 GB: the even neighbour is below
        {"2186.24", "2.14 GB", "2,14 GB"},       // 2.135 GB: the even neighbour is above
        {"1024000", "1000 GB", "1000 GB"},       // exactly 1000 GB keeps two decimals
        {"1023994.88", "1000 GB", "1000 GB"},    // 999.995 GB rounds up to 1000
        {"1025024", "1001 GB", "1001 GB"},       // above 1000 GB: one decimal
        {"1024460.8", "1000.4 GB", "1000,4 GB"}, // 1000.45 GB: half to even on one decimal
        {"1024563.2", "1000.6 GB", "1000,6 GB"}, // 1000.55 GB: half to even, upwards
        {"", "0 GB", "0 GB"},
        {"abc", "0 GB", "0 GB"},
        {"12,5", "0.01 GB", "0,01 GB"},          // the comma ends the number: 12 MB
        {"  512", "0.5 GB", "0,5 GB"},
        {"-1536", "-1.5 GB", "-1,5 GB"},
    };
    for (const Case &c : cases) {
        {
            // The inner braces end the English locale's scope before the Flemish one begins, so
            // the two never overlap.
            ScopedLocale locale(kEnglish);
            // The second argument picks the unit as text: "1" for GB, "0" for MB.
            EXPECT_EQ(FormatSize(c.mb, "1"), QString(c.english)) << c.mb;
        }
        {
            ScopedLocale locale(kFlemish);
            EXPECT_EQ(FormatSize(c.mb, "1"), QString(c.flemish)) << c.mb;
        }
    }
}

// A figure in MB is given as kept ("." decimals, as in the files) and shown
// with the user's decimal mark, digits as kept; a text that is no kept
// figure is shown as it is.
TEST(FormatSize, MegabytesShowTheKeptFigureWithTheUsersDecimalMark) {
    // One column serves both comma locales, because no grouping mark is expected and only the
    // decimal mark could set them apart from English.
    struct Case { const char *mb; const char *english; const char *comma; };
    const Case cases[] = {
        {"1536", "1536 MB", "1536 MB"},
        {"143.06", "143.06 MB", "143,06 MB"},
        {"55013.57", "55013.57 MB", "55013,57 MB"},
        {"12.50", "12.50 MB", "12,50 MB"},          // no rounding, no trimming
        {"-12345.67", "-12345.67 MB", "-12345,67 MB"},
        {"1234567.5", "1234567.5 MB", "1234567,5 MB"}, // no grouping
        {"", " MB", " MB"},
        {"Error", "Error MB", "Error MB"},
        {"12,5", "12,5 MB", "12,5 MB"},             // not a kept figure
        {"1.2.3", "1.2.3 MB", "1.2.3 MB"},
    };
    const QLocale kFrenchBelgian(QLocale::French, QLocale::Belgium);
    for (const Case &c : cases) {
        {
            ScopedLocale locale(kEnglish);
            EXPECT_EQ(FormatSize(c.mb, "0"), QString(c.english)) << c.mb;
        }
        for (const QLocale &comma : {kFlemish, kFrenchBelgian}) {
            ScopedLocale locale(comma);   // the C library's locale too
            EXPECT_EQ(FormatSize(c.mb, "0"), QString(c.comma)) << c.mb << " " << comma.name().toStdString();
        }
    }
    // The program's locale decides, not the C library's alone.
    ScopedLocale english(kEnglish);
    // This must come after the English ScopedLocale, which sets the C library's locale as well and
    // would otherwise undo the Flemish one. With the two now in disagreement, a point in the
    // result shows which of them was followed.
    testsupport::ScopedCLocale flemishC("nl_BE.UTF-8");
    EXPECT_EQ(FormatSize("143.06", "0"), "143.06 MB");
}

TEST(FormatSize, OtherUnitsGiveEmptyText) {
    ScopedLocale locale(kFlemish);
    EXPECT_EQ(FormatSize("1536", "2"), "");
    EXPECT_EQ(FormatSize("1536", ""), "");
    // The unit has to match exactly; a leading blank is not trimmed away.
    EXPECT_EQ(FormatSize("1536", " 1"), "");
}

TEST(UrlEncode, ReplacesOnlySlashBlankQuestionMarkAndAmpersand) {
    // Characters outside the four pass through unchanged, including percent, plus, hash, tab,
    // control characters and accented letters. In the second row the kept "%" is followed by an
    // encoded blank, hence "%%20".
    const std::pair<QString, QString> cases[] = {
        {"a b/c?d&e", "a%20b%2Fc%3Fd%26e"},
        {"100% = 5+5 #x", "100%%20=%205+5%20#x"},
        {"  ", "%20%20"},
        {QString::fromUtf8("caf\xc3\xa9\t\x01"), QString::fromUtf8("caf\xc3\xa9\t\x01")},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(UrlEncode(in), out) << in.toStdString();
}

TEST(UrlEncode, KeepsPercentSigns) {
    // The encoding cannot be undone without doubt: a literal "%2F" and a slash come out the same.
    // EncodeName escapes the percent sign and so avoids this.
    EXPECT_EQ(UrlEncode("%2F/"), "%2F%2F");
}

TEST(IsRoutableAddress, PrivateLoopbackLinkLocalAndMalformedAddressesAreNotRoutable) {
    const std::pair<const char *, bool> cases[] = {
        {"192.168.1.10", false}, {"10.0.0.1", false},   {"10.a.b.c", false},    {" 10.1.1.1", false},
        {"010.1.1.1", false},    {"172.16.0.1", false}, {"172.20.0.1", false}, {"172.31.255.255", false},
        {"172.15.0.1", true},    {"172.32.0.1", true},  {"169.254.3.4", false}, {"169.253.3.4", true},
        {"127.0.0.1", false},    {"127.0.0.2", false},  {"127.255.1.1", false}, {"0.0.0.0", false},
        {"0.0.0.1", true},       {"10.0.0", false},     {"1.2.3.4.5", false},  {"", false},
        {"8.8.8.8", true},       {"300.1.1.1", true},   {"192.169.1.1", true},  {"81.82.83.84", true},
    };
    for (const auto &[ip, routable] : cases)
        EXPECT_EQ(IsRoutableAddress(ip), routable) << ip;
}

TEST(TrimAtNul, CutsAtTheFirstNul) {
    // The NUL is a separate QChar because one inside a plain C string literal would end the text
    // there during conversion to QString.
    const QChar nul(0);
    EXPECT_EQ(TrimAtNul("abc"), "abc");
    EXPECT_EQ(TrimAtNul(QString("/tmp/") + nul + "rest" + nul), "/tmp/");
    EXPECT_EQ(TrimAtNul(QString(nul) + "abc"), "");
    EXPECT_EQ(TrimAtNul(""), "");
}

TEST(GetTempFolder, FollowsTheSystemTemporaryFolderWithATrailingSlash) {
    TempEnv env;
    const QString tmp = env.root() + "/tmp";
    // The folder has to exist first: canonicalPath() returns an empty string for a missing path,
    // and the expected value would shrink to "/".
    ASSERT_TRUE(QDir().mkpath(tmp));
    env.setEnv("TMPDIR", tmp);
    EXPECT_EQ(GetTempFolder(), QDir(tmp).canonicalPath() + "/");
}

TEST(RandomString, GivesCapitalsOfTheAskedLength) {
    EXPECT_EQ(RandomString(0), "");
    EXPECT_EQ(RandomString(-3), "");
    QSet<QChar> seen;
    for (int i = 0; i < 200; ++i) {
        const QString s = RandomString(10);
        ASSERT_EQ(s.size(), 10);
        for (QChar c : s) {
            ASSERT_TRUE(c >= QLatin1Char('A') && c <= QLatin1Char('Z')) << s.toStdString();
            seen.insert(c);
        }
    }
    // The 200 strings hold 2000 letters, about 77 of each if the draw is even, so a missing letter
    // points to a wrong range and not to bad luck.
    EXPECT_EQ(seen.size(), 26);
}

TEST(RandomString, NeverRepeatsWithinOneClockTick) {
    // A generator reseeded from the clock repeats itself for calls made
    // within the same tick; a few thousand calls take well under a tick.
    QSet<QString> seen;
    for (int i = 0; i < 5000; ++i)
        seen.insert(RandomString(10));
    // There are 26^10, about 1.4e14, possible strings. Among 5000 even draws the chance of any
    // repeat is roughly one in ten million, so this check does not fail by chance in practice.
    EXPECT_EQ(seen.size(), 5000);
}

TEST(FileLookups, FilesFoldersHiddenFilesAndWildcards) {
    TempEnv env;
    const QString root = env.root() + "/look";
    ASSERT_TRUE(QDir().mkpath(root + "/sub"));
    touch(root + "/usage.log");
    touch(root + "/.hidden");

    // FileExistsText answers with the words "True" or "False", FolderExists with a bool, so the
    // expected columns differ in type.
    struct Case { QString path; const char *fileText; bool folder; };
    // A folder never counts as a file, not even through a wildcard: "s?b" matches only "sub" and
    // gives "False" and true. An empty path matches nothing.
    const Case cases[] = {
        {root + "/usage.log", "True", true},  // a file also counts as a folder
        {root + "/.hidden", "True", true},
        {root + "/sub", "False", true},
        {root + "/sub/", "False", true},
        {root + "/missing.log", "False", false},
        {root + "/*.log", "True", true},
        {root + "/usage.???", "True", true},
        {root + "/*.txt", "False", false},
        {root + "/s?b", "False", true},
        {root + "/missing/*.log", "False", false},
        {"", "False", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FileExistsText(c.path), QString(c.fileText)) << c.path.toStdString();
        EXPECT_EQ(FolderExists(c.path), c.folder) << c.path.toStdString();
    }
}

namespace {
// Stands in for the window registry and reports one loaded window, whatever the case of the asked
// name.
class ListedForms : public FormRegistry {
public:
    int countLoaded(const QString &formName) const override {
        return formName.compare("frmSettings", Qt::CaseInsensitive) == 0 ? 1 : 0;
    }
};
} // namespace

TEST(CountLoadedForms, AsksTheWindowRegistryAndIsZeroWithoutOne) {
    TempEnv env;
    ScopedContext context;
    // Has to run before a registry is set below, as it covers the context that has none.
    EXPECT_EQ(CountLoadedForms("frmSettings"), 0);
    ListedForms forms;
    // The context gets the address of a local object, which must stay alive for both calls that
    // follow.
    context->forms = &forms;
    EXPECT_EQ(CountLoadedForms("FRMSETTINGS"), 1);
    EXPECT_EQ(CountLoadedForms("frmAbout"), 0);
}

TEST(EncodeName, KeepsOrdinaryLoginsAndEscapesWhatCouldLeaveAFolderOrKey) {
    const QChar nul(0);
    // Escaped are slash, backslash, percent, control characters and a dot in first place only. So
    // ".." becomes "%2E.", which no longer means the parent folder, while "a.b." stays. Escapes
    // are written per UTF-8 byte: the single character U+0085 turns into "%C2%85".
    const std::pair<QString, QString> cases[] = {
        {"jan.peeters", "jan.peeters"},
        {"user@isp.be", "user@isp.be"},
        {QString::fromUtf8("Jos\xc3\xa9 M\xc3\xbcller-2"), QString::fromUtf8("Jos\xc3\xa9 M\xc3\xbcller-2")},
        {"a.b.", "a.b."},
        {"..", "%2E."},
        {".hidden", "%2Ehidden"},
        {"../../etc/passwd", "%2E.%2F..%2Fetc%2Fpasswd"},
        {"dom\\user", "dom%5Cuser"},
        {"50%", "50%25"},
        {QString("a") + nul + "b", "a%00b"},
        {"tab\there\n", "tab%09here%0A"},
        {QString::fromUtf8("x\xc2\x85y"), "x%C2%85y"},   // a C1 control character
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(EncodeName(in), out) << in.toStdString();
}

TEST(EncodeName, DifferentNamesNeverMeet) {
    // Several names are what another one encodes to: "a/b" gives "a%2Fb", which is itself in the
    // list and must give "a%252Fb". If the percent sign were left alone, these would collide.
    const QStringList names = {"a/b", "a%2Fb", "a%252Fb", "a\\b", "a%5Cb", ".x", "%2Ex", "x"};
    QSet<QString> encoded;
    for (const QString &n : names) {
        const QString e = EncodeName(n);
        EXPECT_FALSE(e.contains('/') || e.contains('\\') || e.startsWith('.')) << e.toStdString();
        encoded.insert(e);
    }
    // The set drops duplicates, so equal sizes mean that no two names share an encoding.
    EXPECT_EQ(encoded.size(), names.size());
}

TEST(DataFolder, FollowsXdgDataHomeOrTheGivenAppDataPath) {
    TempEnv env;
    {
        ScopedContext context;
        EXPECT_EQ(DataFolder(), env.dataHome() + "/Vondrel");
        // After the call the context holds the base folder, without the program's own subfolder.
        EXPECT_EQ(context->app.AppDataPath, env.dataHome());
    }
    {
        ScopedContext context;
        // A path already in the context wins over XDG_DATA_HOME. This is why each block uses a
        // fresh context: a value kept from an earlier one would hide the environment.
        context->app.AppDataPath = env.root() + "/elsewhere";
        EXPECT_EQ(DataFolder(), env.root() + "/elsewhere/Vondrel");
    }
    {
        // An empty variable counts as unset and leads to the default under the home folder.
        env.setEnv("XDG_DATA_HOME", "");
        ScopedContext context;
        EXPECT_EQ(DataFolder(), QDir::homePath() + "/.local/share/Vondrel");
    }
    {
        // The XDG rules require an absolute path, so a relative one is ignored and the same
        // default applies.
        env.setEnv("XDG_DATA_HOME", "relative/path");
        ScopedContext context;
        EXPECT_EQ(DataFolder(), QDir::homePath() + "/.local/share/Vondrel");
    }
}
