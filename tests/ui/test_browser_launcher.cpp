// The default-browser launcher against a fake desktop (fakebrowser.h).
#include "core/context.h"
#include "core/debuglog.h"
#include "core/interfaces.h"
#include "core/lang_texts.h"
#include "fakebrowser.h"
#include "lang/language.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "ui/defaultbrowser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Drives the default-browser launcher against a scripted browser and checks what that browser
// really received. A test sets a handler and an entry, calls OpenUrlInBrowser or
// FindDefaultBrowser, then reads the recorded arguments, or makes sure that there are none. The
// members depend on their order: env comes first, desktop changes its environment variables, and
// the context is made last. Parsing of desktop entries is tested apart from this fixture, without
// starting a program.
class BrowserLauncher : public ::testing::Test {
protected:
    void SetUp() override { root = desktop.root(); }

    QString log() const { return desktop.log(); }
    QString browser() const { return root + QStringLiteral("/bin/fakebrowser"); }
    static void writeFile(const QString &path, const QByteArray &text, bool executable = false) {
        // In a helper a failed assertion leaves only the helper; the test is marked as failed but
        // runs on.
        ASSERT_TRUE(fakebrowser::FakeDesktop::writeFile(path, text, executable));
    }
    void writeEntry(const QString &execLine, const QString &name = QStringLiteral("fakebrowser.desktop")) {
        desktop.writeEntry(execLine, name);
    }
    void setHandler(const QString &desktopId) { desktop.setHandler(desktopId); }
    void removeHandler() { desktop.removeHandler(); }
    // Waits for the log and removes it after reading, so each call answers for one start of the
    // browser and the next call cannot see old arguments.
    std::optional<QStringList> browserArguments() { return desktop.browserArguments(); }

    testsupport::TempEnv env;
    fakebrowser::FakeDesktop desktop{env};
    core::ScopedContext context{env.registryPath()};
    QString root;
};

} // namespace

TEST_F(BrowserLauncher, AnAddressReachesTheBrowserAsOneArgumentAndNothingElseRuns) {
    // This file would appear if a shell ever interpreted one of the addresses, since several of
    // them contain a touch command for it.
    const QString marker = root + QStringLiteral("/ran");
    // Blanks, quotes, shell syntax, leading dashes, field codes and accented letters: each address
    // must arrive unchanged. In particular "%u%%u" inside an address is not expanded again.
    const QString cases[] = {
        QStringLiteral("http://example.test/a b c"),
        QStringLiteral("http://example.test/?q=\"quoted\"&r='single'"),
        QStringLiteral("http://example.test/;touch ") + marker,
        QStringLiteral("http://example.test/$(touch ") + marker + QStringLiteral(")"),
        QStringLiteral("http://example.test/`touch ") + marker + QStringLiteral("`"),
        QStringLiteral("http://example.test/|touch ") + marker + QStringLiteral(" &"),
        QStringLiteral("-remote-debugging-port=9"),
        QStringLiteral("--new-window http://example.test/"),
        QStringLiteral("http://example.test/%u%%u"),
        QStringLiteral("http://example.test/\u00e9t\u00e9"),
    };
    for (const QString &url : cases) {
        EXPECT_TRUE(ui::OpenUrlInBrowser(url)) << url.toStdString();
        const std::optional<QStringList> args = browserArguments();
        ASSERT_TRUE(args.has_value()) << url.toStdString();
        // The entry's "--new-window %u" must give exactly two arguments; an address split at its
        // blanks would give more.
        EXPECT_EQ(*args, QStringList({QStringLiteral("--new-window"), url})) << url.toStdString();
    }
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(BrowserLauncher, TheBrowserIsLookedUpOncePerRun) {
    long code = 0;
    const QString path = ui::FindDefaultBrowser(code);
    // The entry only says "fakebrowser"; the full path comes from the search of PATH, where the
    // fake bin folder stands first.
    EXPECT_EQ(path, root + QStringLiteral("/bin/fakebrowser"));
    // A code of 32 or more means that a browser was found, and a lower one that none was.
    EXPECT_GE(code, 32);
    // Another handler afterwards changes nothing for this run.
    writeEntry(QStringLiteral("Exec=otherbrowser %u"), QStringLiteral("other.desktop"));
    // The second browser is complete and executable, so a repeated lookup would really find it.
    writeFile(root + QStringLiteral("/bin/otherbrowser"), "#!/bin/sh\n", true);
    setHandler(QStringLiteral("other.desktop"));
    EXPECT_EQ(ui::FindDefaultBrowser(code), path);
    EXPECT_TRUE(ui::OpenUrlInBrowser(QStringLiteral("http://example.test/")));
    // The other script writes no log, so having arguments at all proves that the first browser was
    // started.
    EXPECT_TRUE(browserArguments().has_value());
}

TEST_F(BrowserLauncher, WithoutAHandlerNothingStartsNothingShowsAndTheLookupIsRepeated) {
    removeHandler();
    EXPECT_FALSE(ui::OpenUrlInBrowser(QStringLiteral("http://example.test/")));
    long code = 0;
    EXPECT_TRUE(ui::FindDefaultBrowser(code).isEmpty());
    EXPECT_LT(code, 32);
    // A browser started would have written its log once it has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !testsupport::ProgramRunning(browser()); }, 30000));
    // Checked only after the wait above, because a browser still running could write its log
    // later.
    EXPECT_FALSE(QFile::exists(log()));
    // No message box or other window may appear when the browser is missing.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();

    // The handler installed later is found by the next call.
    setHandler(QStringLiteral("fakebrowser.desktop"));
    // A failed lookup is not kept, unlike a successful one, so a handler set during the run takes
    // effect without a restart.
    EXPECT_TRUE(ui::OpenUrlInBrowser(QStringLiteral("http://example.test/later")));
    const std::optional<QStringList> args = browserArguments();
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(args->last(), QStringLiteral("http://example.test/later"));
}

TEST_F(BrowserLauncher, BrokenHandlersStartNothing) {
    struct Case {
        const char *what;
        QString desktopId;
        QString exec; // empty: no entry written
    };
    // An exec text is written as the last line of the entry just as it stands, which is how
    // "Comment=none" makes an entry that has no Exec key.
    const Case cases[] = {
        {"a handler id that leaves the applications folder", QStringLiteral("../fakebrowser.desktop"), QString()},
        {"an entry without Exec", QStringLiteral("noexec.desktop"), QStringLiteral("Comment=none")},
        {"an entry whose program is not installed", QStringLiteral("missing.desktop"),
         QStringLiteral("Exec=no-such-browser-here %u")},
    };
    for (const Case &c : cases) {
        core::ScopedContext fresh(env.registryPath());
        if (!c.exec.isEmpty())
            writeEntry(c.exec, c.desktopId);
        setHandler(c.desktopId);
        EXPECT_FALSE(ui::OpenUrlInBrowser(QStringLiteral("http://example.test/"))) << c.what;
        long code = 0;
        // The path is ignored here; only the code matters, and it must be below 32 as for a
        // missing handler.
        ui::FindDefaultBrowser(code);
        EXPECT_LT(code, 32) << c.what;
    }
    // A browser started would have written its log once it has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !testsupport::ProgramRunning(browser()); }, 30000));
    EXPECT_FALSE(QFile::exists(log()));
}

TEST_F(BrowserLauncher, TheDebugLogNamesTheBrowser) {
    QDir().mkpath(env.dataFolder());
    core::ctx().app.DebugMode = true;
    // The result is not checked here; the arguments awaited on the next line prove that the
    // browser started.
    ui::OpenUrlInBrowser(QStringLiteral("http://example.test/"));
    ASSERT_TRUE(browserArguments().has_value());
    QFile f(core::DebugLogPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Looks for the text within the whole log, so other lines and anything before the entry do not
    // matter.
    EXPECT_TRUE(f.readAll().contains(("Browser: " + root + "/bin/fakebrowser").toUtf8()));
}

// Two steps are tested together: ReadDesktopEntryCommand splits the Exec line into program and
// arguments, then BrowserArguments fills in the field codes.
TEST(BrowserCommandLine, FieldCodesOfTheDesktopEntryBecomeArguments) {
    struct Case {
        const char *what;
        QString exec;
        QStringList expected;
    };
    // The blank shows that the address is put in after the line was split, so it stays one
    // argument.
    const QString url = QStringLiteral("http://example.test/a b");
    // In the escapes row the file holds four backslashes before the c. The rules for entry values
    // halve them to two and those for quoted words to one, giving \c. A dropped code inside a word
    // leaves the rest, so "--x=%d" becomes "--x=", and "%i" becomes two arguments, "--icon" and
    // the icon name.
    const Case cases[] = {
        {"%u is the address", QStringLiteral("browser %u"), {url}},
        {"no field code: the address comes last", QStringLiteral("browser --private"),
         {QStringLiteral("--private"), url}},
        {"only the first address code is used", QStringLiteral("browser %U --x %F"), {url, QStringLiteral("--x")}},
        {"quoted words keep their blanks", QStringLiteral("browser \"--profile=My Profile\" %u"),
         {QStringLiteral("--profile=My Profile"), url}},
        {"escapes inside quotes", QStringLiteral("browser \"a \\\"b\\\" \\\\\\\\c\" %u"),
         {QStringLiteral("a \"b\" \\c"), url}},
        {"%% is a percent sign, other codes go", QStringLiteral("browser --rate=50%% --x=%d %u"),
         {QStringLiteral("--rate=50%"), QStringLiteral("--x="), url}},
        {"%i, %c and %k", QStringLiteral("browser %i %c %k %u"),
         {QStringLiteral("--icon"), QStringLiteral("web"), QStringLiteral("Fake"), QStringLiteral("/e.desktop"), url}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString file = dir.filePath(QStringLiteral("e.desktop"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The second group has an Exec of its own, which must not replace the one under [Desktop
        // Entry].
        f.write(("[Desktop Entry]\nExec=" + c.exec + "\n[Other Group]\nExec=wrong %u\n").toUtf8());
        f.close();
        const std::optional<ui::DesktopCommand> cmd = ui::ReadDesktopEntryCommand(file);
        ASSERT_TRUE(cmd.has_value()) << c.what;
        // The program stays as written in the entry; reading the command does not search PATH, so
        // no such program has to exist.
        EXPECT_EQ(cmd->program, QStringLiteral("browser")) << c.what;
        EXPECT_EQ(ui::BrowserArguments(cmd->arguments, url, QStringLiteral("web"), QStringLiteral("Fake"),
                                       QStringLiteral("/e.desktop")),
                  c.expected)
            << c.what;
    }
}

namespace {
// Keeps every status text in order, so a test can tell one message from several or from none.
struct StatusLine : core::StatusSink {
    void SetStatusText(const QString &text) override { texts << text; }
    QStringList texts;
};
} // namespace

TEST_F(BrowserLauncher, ALinkWithoutABrowserSaysSoInTheStatusBarInEveryLanguage) {
    StatusLine status;
    core::ctx().status = &status;
    const std::pair<lang::Language, const char *> languages[] = {
        {lang::Language::EN, "No web browser was found to open the link."},
        {lang::Language::FR, "Aucun navigateur web trouvé pour ouvrir le lien."},
        {lang::Language::NL, "Geen webbrowser gevonden om de link te openen."},
        {lang::Language::DE, "Kein Webbrowser gefunden, um den Link zu öffnen."},
    };
    removeHandler();
    for (const auto &[language, text] : languages) {
        SCOPED_TRACE(text);
        lang::ApplyLanguageTo(language, QString());
        // Cleared after the language change, so the list holds only what the failed call reports;
        // it must be exactly one message.
        status.texts.clear();
        EXPECT_FALSE(ui::OpenUrlInBrowser(QStringLiteral("http://example.test/")));
        EXPECT_EQ(status.texts, QStringList({QString::fromUtf8(text)}));
    }
    // A browser that is there: nothing to say.
    setHandler(QStringLiteral("fakebrowser.desktop"));
    status.texts.clear();
    EXPECT_TRUE(ui::OpenUrlInBrowser(QStringLiteral("http://example.test/")));
    EXPECT_TRUE(status.texts.isEmpty());
    // The context outlives the local status object, so its pointer is reset before that object
    // goes.
    core::ctx().status = nullptr;
}
