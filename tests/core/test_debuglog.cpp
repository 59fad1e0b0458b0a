// The debug log: entry format, separators, page dump, append over runs,
// masked passwords, owner-only file.
#include "core/context.h"
#include "core/datafolder.h"
#include "core/debuglog.h"
#include "core/settings_values.h"
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace core;
using testsupport::ScopedLocale;
using testsupport::TempEnv;

namespace {

// Holds the time still so the expected bytes can be written out in full. An entry shows seconds
// since midnight: 13 * 3600 + 25 * 60 + 45.5 = 48345.5. The half second makes the decimal mark
// visible.
class FixedClock : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 15), QTime(13, 25, 45, 500)); }
};

// The separator line, without its line end; the expected texts add "\r\n" themselves.
const QByteArray kDashes(53, '-');

// Each test gets its own data folder and a context with debug mode already on, so a test of the
// silent case has to switch it off itself.
class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log does not create its folder, so without this step each write would be lost.
        ASSERT_TRUE(QDir().mkpath(env.dataFolder()));
        context->clock = &clock;
        context->app.DebugMode = true;
    }
    // A file that is missing or cannot be opened reads as empty; logExists() tells a missing file
    // from an empty one.
    QByteArray logBytes() const {
        QFile f(env.dataFolder() + "/pellor-debug.log");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool logExists() const { return QFile::exists(env.dataFolder() + "/pellor-debug.log"); }

    // Declared before the context, so the temporary environment is in place when the context is
    // built and outlasts it.
    TempEnv env;
    ScopedContext context;
    FixedClock clock;
};

} // namespace

TEST_F(DebugLogTest, NothingIsWrittenOrCreatedOutsideDebugMode) {
    context->app.DebugMode = false;
    WriteDebugLog("START Load Settings", true, true);
    WriteDebugLogLines({"\"Check for: x\""});
    EXPECT_FALSE(logExists());
}

// The switch is found as a plain, case-sensitive piece of the line, not as a separate word:
// "x/debugy" counts, "/Debug" does not.
TEST(DebugModeFromCommandLine, OnlyTheLowerCaseSwitchAnywhereTurnsItOn) {
    const std::pair<const char *, bool> cases[] = {
        {"/debug", true}, {"edpnet jan secret /debug", true}, {"x/debugy", true},
        {"/DEBUG", false}, {"/Debug", false}, {"", false}, {"/firstrun", false},
    };
    for (const auto &[line, on] : cases)
        EXPECT_EQ(DebugModeFromCommandLine(line), on) << line;
}

// The second argument adds a separator and the page after the entry, the third puts a separator
// before it. The page's own line ends stay as they are, a lone "\n" too, and one "\r\n" closes the
// dump.
TEST_F(DebugLogTest, EntryWithSeparatorBeforeAndTrailerDumpsThePage) {
    context->PageBuffer = "<html>\r\n<body>usage</body>\nlast";
    WriteDebugLog("Edpnet Step 1", true, true);
    EXPECT_EQ(logBytes(), kDashes + "\r\n\"Edpnet Step 1 Time: 48345.5\"\r\n" + kDashes +
                              "\r\n<html>\r\n<body>usage</body>\nlast\r\n");
}

TEST_F(DebugLogTest, TimeUsesTheLocalesDecimalMark) {
    ScopedLocale locale(QLocale(QLocale::Dutch, QLocale::Belgium));
    WriteDebugLog("Set Language...", false, false);
    EXPECT_EQ(logBytes(), "\"Set Language... Time: 48345,5\"\r\n");
}

// Inner quotes are neither doubled nor escaped. With an empty page, the "\r\n" that closes the
// dump directly follows the separator's own, which leaves the empty line.
TEST_F(DebugLogTest, QuotesInTheTextAreKeptAndEmptyPageGivesAnEmptyLine) {
    WriteDebugLog("He said \"hi\"", true, false);
    EXPECT_EQ(logBytes(), "\"He said \"hi\" Time: 48345.5\"\r\n" + kDashes + "\r\n\r\n");
}

TEST_F(DebugLogTest, CallsAndRunsAppendToTheSameFile) {
    WriteDebugLog("first run", false, true);
    {
        ScopedContext secondRun;   // a new process state on the same data folder
        secondRun->clock = &clock;
        secondRun->app.DebugMode = true;
        WriteDebugLog("second run", false, true);
    }
    const QByteArray entry1 = kDashes + "\r\n\"first run Time: 48345.5\"\r\n";
    const QByteArray entry2 = kDashes + "\r\n\"second run Time: 48345.5\"\r\n";
    EXPECT_EQ(logBytes(), entry1 + entry2);
}

// The euro sign tells Windows-1252 from Latin-1: it becomes the single byte 0x80, a place where
// Latin-1 has no euro sign.
TEST_F(DebugLogTest, TextIsWrittenInWindows1252) {
    WriteDebugLog(QString::fromUtf8("Ge\xc3\xabxporteerd \xe2\x82\xac"), false, false);
    EXPECT_EQ(logBytes(), "\"Ge\xebxporteerd \x80 Time: 48345.5\"\r\n");
}

// Two sources of secrets are masked: the password in the settings and text handed to
// RegisterDebugSecret. Both must be caught in the entry, in the page dump and in
// WriteDebugLogLines.
TEST_F(DebugLogTest, PasswordsNeverReachTheLogInAnyForm) {
    const QString password = QString::fromUtf8("p&ss w+rd#\xc3\xa9");
    const QString typedOnCommandLine = "Cmd=Secret/1";
    context->settings.Password = password;
    RegisterDebugSecret(typedOnCommandLine);

    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(password));
    // Mixes upper and lower case hex digits, a blank as "%20" or "+", and text in which only some
    // of the special characters are encoded.
    context->PageBuffer = "login=jan&password=" + encoded + "\n" + encoded.toLower() + "\n" +
                          "form: p%26ss+w%2Brd%23%C3%A9\nnarrow: p%26ss%20w+rd#" + QString::fromUtf8("\xc3\xa9") +
                          "\ncmd: Cmd%3DSecret%2F1 and Cmd=Secret%2F1";
    WriteDebugLog("Logging in with " + password + " and " + typedOnCommandLine, true, true);
    WriteDebugLogLines({"\"Check for: " + password + "\""});

    const QString log = QString::fromLatin1(logBytes());
    for (const QString &leak : {QString("p&ss"), QString("p%26ss"), QString("w%2Brd"), QString("w%2brd"),
                                QString("Secret")})
        EXPECT_FALSE(log.contains(leak, Qt::CaseSensitive)) << leak.toStdString() << "\n" << log.toStdString();
    // Six masks come from the page (one each for the login, lower case, form and narrow lines, two
    // for cmd), two from the entry and one from the "Check for" line.
    EXPECT_EQ(log.count("********"), 9) << log.toStdString();
    EXPECT_TRUE(log.contains("login=jan&password=********\n")) << log.toStdString();

    // With the registered text and the settings' password both gone, the same words are written as
    // they stand.
    ClearDebugSecrets();
    context->settings.Password.clear();
    WriteDebugLog("Cmd=Secret/1", false, false);
    EXPECT_TRUE(QString::fromLatin1(logBytes()).contains("\"Cmd=Secret/1 Time:"));
}

TEST_F(DebugLogTest, EveryEncodedFormOfThePasswordIsMasked) {
    // The login is needed for the Base64 case, where login and password are encoded together as
    // "jan:password" and masked as one piece.
    context->settings.Login = "jan";
    context->settings.Password = QString::fromUtf8("a<b>&c'd\" e");
    const struct {
        const char *name;
        QString sent;
    } cases[] = {
        {"typed", QString::fromUtf8("a<b>&c'd\" e")},
        {"percent-encoded, blank as %20", "a%3Cb%3E%26c%27d%22%20e"},
        {"percent-encoded, blank as +", "a%3Cb%3E%26c%27d%22+e"},
        {"XML-escaped", "a&lt;b&gt;&amp;c'd&quot; e"},
        {"XML-escaped with &apos;", "a&lt;b&gt;&amp;c&apos;d&quot; e"},
        {"XML-escaped with &#39;", "a&lt;b&gt;&amp;c&#39;d&quot; e"},
        {"Base64 in a basic authorization", QString::fromLatin1(QByteArray("jan:a<b>&c'd\" e").toBase64())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The log appends, so an earlier case's masked line would otherwise satisfy the check for
        // this one.
        QFile::remove(DebugLogPath());
        context->PageBuffer = "<string0>" + c.sent + "</string0>";
        WriteDebugLog("sent " + c.sent, true, false);
        const QString log = QString::fromLatin1(logBytes());
        EXPECT_FALSE(log.contains(c.sent)) << log.toStdString();
        EXPECT_TRUE(log.contains("<string0>********</string0>")) << log.toStdString();
    }
}

TEST_F(DebugLogTest, ALinkAtThePathIsReplacedNotFollowed) {
    const testsupport::PlantedLink link(DebugLogPath(), env.root() + "/victim");
    ASSERT_TRUE(link.planted());

    WriteDebugLog("line", false, false);
    EXPECT_TRUE(link.linkReplaced());
    EXPECT_TRUE(logBytes().startsWith("\"line Time: "));
    EXPECT_TRUE(link.victimUntouched());
}

TEST_F(DebugLogTest, FileIsReadableByItsOwnerOnly) {
    WriteDebugLog("one", false, false);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(env.dataFolder() + "/pellor-debug.log").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Widens the mode of the existing file: the next write must narrow it again, not only set it
    // on creation.
    ASSERT_EQ(::chmod(QFile::encodeName(env.dataFolder() + "/pellor-debug.log").constData(), 0644), 0);
    WriteDebugLog("two", false, false);
    ASSERT_EQ(::stat(QFile::encodeName(env.dataFolder() + "/pellor-debug.log").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DebugLogTest, MissingDataFolderLosesTheLineQuietly) {
    ASSERT_TRUE(QDir(env.dataFolder()).removeRecursively());
    WriteDebugLog("lost", true, true);
    EXPECT_FALSE(QDir(env.dataFolder()).exists());
}

// Debug mode is on here, so the missing file is the tracer's own doing. The inner block ends
// first, so the check also covers its destructor.
TEST_F(DebugLogTest, TracerKeepsNameAndTimeAndWritesNothing) {
    {
        clsTracer tracer;
        tracer.Enter("BuildMenu");
        EXPECT_EQ(tracer.procName(), "BuildMenu");
        EXPECT_FLOAT_EQ(tracer.startTime(), 48345.5f);
    }
    EXPECT_FALSE(logExists());
}
