// The default-browser launcher against a fake desktop: a mimeapps.list
// naming a desktop entry, and a browser script on PATH that records the
// arguments it was started with.
#include "core/context.h"
#include "core/debuglog.h"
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

class BrowserLauncher : public ::testing::Test {
protected:
    void SetUp() override {
        root = env.root();
        QDir(root).mkpath(QStringLiteral("bin"));
        QDir(root).mkpath(QStringLiteral("systemdata"));
        QDir(root).mkpath(QStringLiteral("systemconfig"));
        QDir(env.dataHome()).mkpath(QStringLiteral("applications"));
        env.setEnv("PATH", root + QStringLiteral("/bin:") + qEnvironmentVariable("PATH"));
        env.setEnv("XDG_DATA_DIRS", root + QStringLiteral("/systemdata"));
        env.setEnv("XDG_CONFIG_DIRS", root + QStringLiteral("/systemconfig"));
        for (const char *v : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                              "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "DISPLAY", "BROWSER"})
            env.setEnv(v, QString());
        env.setEnv("FAKE_BROWSER_LOG", log());
        // The browser writes its arguments, each ended by a NUL, then renames
        // the file into place so that the test sees it whole.
        writeFile(root + QStringLiteral("/bin/fakebrowser"),
                  "#!/bin/sh\n"
                  ": > \"$FAKE_BROWSER_LOG.part\"\n"
                  "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$FAKE_BROWSER_LOG.part\"; done\n"
                  "mv \"$FAKE_BROWSER_LOG.part\" \"$FAKE_BROWSER_LOG\"\n",
                  true);
        writeEntry(QStringLiteral("Exec=fakebrowser --new-window %u"));
        setHandler(QStringLiteral("fakebrowser.desktop"));
    }

    QString log() const { return root + QStringLiteral("/browser-args"); }

    static void writeFile(const QString &path, const QByteArray &text, bool executable = false) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
    }
    void writeEntry(const QString &execLine, const QString &name = QStringLiteral("fakebrowser.desktop")) {
        writeFile(env.dataHome() + QStringLiteral("/applications/") + name,
                  ("[Desktop Entry]\nType=Application\nName=Fake Browser\n" + execLine + "\n").toUtf8());
    }
    void setHandler(const QString &desktopId) {
        writeFile(env.configHome() + QStringLiteral("/mimeapps.list"),
                  ("[Default Applications]\ntext/html=" + desktopId + "\n").toUtf8());
    }
    void removeHandler() { QFile::remove(env.configHome() + QStringLiteral("/mimeapps.list")); }

    // The arguments the browser was started with; nothing when it did not run.
    std::optional<QStringList> browserArguments() {
        if (!QTest::qWaitFor([&] { return QFile::exists(log()); }, 10000))
            return std::nullopt;
        QFile f(log());
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        QStringList args;
        for (const QByteArray &part : f.readAll().split('\0'))
            args << QString::fromUtf8(part);
        args.removeLast(); // after the last NUL
        f.close();
        QFile::remove(log());
        return args;
    }

    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    QString root;
};

} // namespace

TEST_F(BrowserLauncher, AnAddressReachesTheBrowserAsOneArgumentAndNothingElseRuns) {
    const QString marker = root + QStringLiteral("/ran");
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
        EXPECT_EQ(*args, QStringList({QStringLiteral("--new-window"), url})) << url.toStdString();
    }
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(BrowserLauncher, TheBrowserIsLookedUpOncePerRun) {
    long code = 0;
    const QString path = ui::FindDefaultBrowser(code);
    EXPECT_EQ(path, root + QStringLiteral("/bin/fakebrowser"));
    EXPECT_GE(code, 32);
    // Another handler afterwards changes nothing for this run.
    writeEntry(QStringLiteral("Exec=otherbrowser %u"), QStringLiteral("other.desktop"));
    writeFile(root + QStringLiteral("/bin/otherbrowser"), "#!/bin/sh\n", true);
    setHandler(QStringLiteral("other.desktop"));
    EXPECT_EQ(ui::FindDefaultBrowser(code), path);
    EXPECT_TRUE(ui::OpenUrlInBrowser(QStringLiteral("http://example.test/")));
    EXPECT_TRUE(browserArguments().has_value());
}

TEST_F(BrowserLauncher, WithoutAHandlerNothingStartsNothingShowsAndTheLookupIsRepeated) {
    removeHandler();
    EXPECT_FALSE(ui::OpenUrlInBrowser(QStringLiteral("http://example.test/")));
    long code = 0;
    EXPECT_TRUE(ui::FindDefaultBrowser(code).isEmpty());
    EXPECT_LT(code, 32);
    EXPECT_FALSE(QTest::qWaitFor([&] { return QFile::exists(log()); }, 300));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();

    // The handler installed later is found by the next call.
    setHandler(QStringLiteral("fakebrowser.desktop"));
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
        ui::FindDefaultBrowser(code);
        EXPECT_LT(code, 32) << c.what;
    }
    EXPECT_FALSE(QTest::qWaitFor([&] { return QFile::exists(log()); }, 300));
}

TEST_F(BrowserLauncher, TheDebugLogNamesTheBrowser) {
    QDir().mkpath(env.dataFolder());
    core::ctx().app.DebugMode = true;
    ui::OpenUrlInBrowser(QStringLiteral("http://example.test/"));
    ASSERT_TRUE(browserArguments().has_value());
    QFile f(core::DebugLogPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(("Browser: " + root + "/bin/fakebrowser").toUtf8()));
}

TEST(BrowserCommandLine, FieldCodesOfTheDesktopEntryBecomeArguments) {
    struct Case {
        const char *what;
        QString exec;
        QStringList expected;
    };
    const QString url = QStringLiteral("http://example.test/a b");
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
        f.write(("[Desktop Entry]\nExec=" + c.exec + "\n[Other Group]\nExec=wrong %u\n").toUtf8());
        f.close();
        const std::optional<ui::DesktopCommand> cmd = ui::ReadDesktopEntryCommand(file);
        ASSERT_TRUE(cmd.has_value()) << c.what;
        EXPECT_EQ(cmd->program, QStringLiteral("browser")) << c.what;
        EXPECT_EQ(ui::BrowserArguments(cmd->arguments, url, QStringLiteral("web"), QStringLiteral("Fake"),
                                       QStringLiteral("/e.desktop")),
                  c.expected)
            << c.what;
    }
}
