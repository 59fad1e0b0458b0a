// The program's tray icons in a real tray host: trayer on a private X server.
#include "core/version.h"
#include "platform/registry.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "support/xserver.h"
#include "tray_desktop.h"

#include <QFile>
#include <QImage>
#include <QPoint>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The main window's title as xdotool's pattern.
const QByteArray kMainTitlePattern = "^" + QByteArray(core::kProgramTitle).replace(".", "\\.") + "$";
const char *kMainTitle = kMainTitlePattern.constData();

class TrayHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XServer::Available() || QStandardPaths::findExecutable("trayer").isEmpty() ||
            QStandardPaths::findExecutable("xwininfo").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "Xvfb, trayer, xwininfo or xdotool is not installed";
        x = std::make_unique<XServer>();
        ASSERT_TRUE(x->isRunning());
        if (windowManager) {
            if (QStandardPaths::findExecutable("openbox").isEmpty() || QStandardPaths::findExecutable("xprop").isEmpty())
                GTEST_SKIP() << "openbox or xprop is not installed";
            programs.start("openbox", {}, environment());
            ASSERT_TRUE(x->waitForWindowManager()) << "the window manager does not answer";
        }
        startTrayer();
    }
    void TearDown() override {
        programs.stopAll();
        x.reset();
    }

    QProcessEnvironment environment() const {
        // A provider is stored: without one the program opens its first-run wizard.
        platform::Registry store(env.registryPath());
        if (!store.getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Provider"))
            store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Provider", "Other");
        return traytest::ProgramEnvironment(*x, env);
    }

    void startTrayer() {
        trayer = traytest::StartTrayer(programs, *x, environment());
        ASSERT_NE(trayer, nullptr) << "trayer did not come up";
    }

    // The program's icon windows embedded in the tray panel.
    QStringList embeddedIcons() const { return traytest::EmbeddedIcons(*x); }

    static void pause(int ms) { WaitUntil([] { return false; }, ms); }

    // Clicks each icon until one hides the main window; that one is the usage
    // icon. The other, the speed icon, turns the graph window on or off.
    QString findUsageIcon() {
        for (const QString &icon : embeddedIcons()) {
            const QString id = icon.section(' ', 0, 0);
            const bool graphBefore = graphWindowVisible();
            x->run("xdotool", {"mousemove", "--window", id, "5", "5", "click", "1"});
            WaitUntil([&] { return !mainWindowVisible() || graphWindowVisible() != graphBefore; }, 30000);
            if (!mainWindowVisible())
                return id;
            pause(800);   // past the double-click time
        }
        return QString();
    }
    // The embedded icons, once the tray host shows them all.
    bool iconsViewable() const {
        QStringList ids;
        for (const QString &icon : embeddedIcons())
            ids << icon.section(' ', 0, 0);
        return traytest::Viewable(*x, ids);
    }

    bool mainWindowVisible() const {
        return !x->run("xdotool", {"search", "--onlyvisible", "--name", kMainTitle}).trimmed().isEmpty();
    }
    bool graphWindowVisible() const {
        return !x->run("xdotool", {"search", "--onlyvisible", "--name", "^Vondrel$"}).trimmed().isEmpty();
    }
    QString mainWindowId() const {
        return x->run("xdotool", {"search", "--onlyvisible", "--name", kMainTitle}).trimmed().section('\n', 0, 0);
    }

    // The program's visible windows (icons, main window, menus).
    QStringList visibleWindows() const {
        return x->run("xdotool", {"search", "--onlyvisible", "--class", "pellor"}).split('\n', Qt::SkipEmptyParts);
    }
    // The window that became visible after before was taken (a popped-up menu).
    QString newWindow(const QStringList &before) const {
        QString found;
        WaitUntil([&] {
            for (const QString &id : visibleWindows())
                if (!before.contains(id)) {
                    found = id;
                    return true;
                }
            return false;
        }, 30000);
        return found;
    }
    QImage grab(const QString &window) const {
        const QString file = env.root() + "/grab.png";
        QFile::remove(file);
        x->run("import", {"-window", window, file});
        return QImage(file);
    }
    // Centres of the menu-bar items of a window picture: runs of columns with
    // text in the bar's strip, apart by at least four empty columns.
    static QList<int> barItemCenters(const QImage &img) {
        QList<int> centers;
        const QRgb ground = img.pixel(img.width() - 1, 2);
        int start = -1, lastInk = -10;
        for (int x = 0; x < img.width(); ++x) {
            bool ink = false;
            for (int y = 3; y < 16 && y < img.height(); ++y)
                ink = ink || qGray(img.pixel(x, y)) + 40 < qGray(ground);
            if (!ink)
                continue;
            if (x - lastInk > 4) {
                if (start >= 0)
                    centers << (start + lastInk) / 2;
                start = x;
            }
            lastInk = x;
        }
        if (start >= 0)
            centers << (start + lastInk) / 2;
        return centers;
    }
    // True once the window shows more than one colour: the program has painted it.
    bool painted(const QString &window) const {
        const QImage img = grab(window);
        if (img.isNull())
            return false;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != img.pixel(0, 0))
                    return true;
        return false;
    }
    // Opens the main window's menu-bar item (0-based) with a click, once the
    // bar is painted; true when its menu popped up.
    bool openBarMenu(int index) {
        const QString id = mainWindowId();
        QList<int> centers;
        if (!WaitUntil([&] { return (centers = barItemCenters(grab(id))).size() > index; }, 30000))
            return false;
        const QStringList before = visibleWindows();
        x->run("xdotool", {"mousemove", "--window", id, QString::number(centers[index]), "9", "click", "1"});
        return !newWindow(before).isEmpty();
    }
    QString stored(const QString &name) const {
        platform::Registry store(env.registryPath());
        return store.getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", name).value_or("<none>");
    }

    TempEnv env;
    std::unique_ptr<XServer> x;
    Programs programs;
    QProcess *trayer = nullptr;
    // openbox runs before the tray host.
    bool windowManager = false;
};

// The same with a window manager framing the windows.
class TrayUnderWindowManager : public TrayHostTest {
protected:
    TrayUnderWindowManager() { windowManager = true; }

    // The client area's top-left corner on the screen and the frame's
    // extents (left, right, top, bottom) the window manager gave it.
    struct Placed {
        QPoint client;
        QList<int> extents;
    };
    Placed placed(const QString &window) const {
        Placed p;
        const QString info = x->run("xwininfo", {"-id", window});
        auto field = [&](const char *name) {
            return QRegularExpression(QString::fromLatin1(name) + R"(:\s+(-?\d+))").match(info).captured(1).toInt();
        };
        p.client = QPoint(field("Absolute upper-left X"), field("Absolute upper-left Y"));
        const auto m = QRegularExpression(R"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))")
                           .match(x->run("xprop", {"-id", window, "_NET_FRAME_EXTENTS"}));
        if (m.hasMatch())
            p.extents = {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()};
        return p;
    }
    // Where the shown main window rests once framed and no longer moving.
    bool settled(Placed *out) {
        int still = 0;
        QPoint last(-100000, -100000);
        return WaitUntil([&] {
            const QString id = mainWindowId();
            if (id.isEmpty())
                return false;
            *out = placed(id);
            still = out->extents.size() == 4 && out->client == last ? still + 1 : 0;
            last = out->client;
            return still >= 8;
        }, 30000);
    }
};

} // namespace

TEST_F(TrayHostTest, UsageAndSpeedIconsAreEmbeddedAndComeBackAfterTheHostRestarts) {
    {
        platform::Registry store(env.registryPath());
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Graph", "DUTrayIcon", "1");
    }
    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment());
    ASSERT_TRUE(WaitUntil([&] { return embeddedIcons().size() == 2; }, 30000)) << embeddedIcons().join("|").toStdString();

    // A left click on the usage icon hides the shown window and shows it again.
    ASSERT_TRUE(WaitUntil([&] { return mainWindowVisible(); }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return iconsViewable(); }, 30000)) << "the icons are not shown";
    // The speed icon's click belongs to the graph window, so exactly one
    // of the two icons toggles the main window: the usage icon.
    const QString usageIcon = findUsageIcon();
    ASSERT_FALSE(usageIcon.isEmpty()) << "no icon hid the main window";
    pause(800);   // past the double-click time
    x->run("xdotool", {"mousemove", "--window", usageIcon, "5", "5", "click", "1"});
    EXPECT_TRUE(WaitUntil([&] { return mainWindowVisible(); }, 30000));

    // The tray host goes and comes back: both icons return.
    trayer->kill();
    ASSERT_TRUE(trayer->waitForFinished(30000));
    EXPECT_EQ(trayer->exitStatus(), QProcess::CrashExit) << "the tray host ended otherwise than by the kill";
    ASSERT_TRUE(WaitUntil([&] { return embeddedIcons().isEmpty(); }, 30000));
    startTrayer();
    EXPECT_TRUE(WaitUntil([&] { return embeddedIcons().size() == 2; }, 30000)) << embeddedIcons().join("|").toStdString();

    // Exit from the tray menu: the last item.
    ASSERT_TRUE(WaitUntil([&] { return iconsViewable(); }, 30000)) << "the returned icons are not shown";
    const QString icon = findUsageIcon();
    ASSERT_FALSE(icon.isEmpty());
    pause(800);   // past the double-click time
    const QStringList before = visibleWindows();
    x->run("xdotool", {"mousemove", "--window", icon, "5", "5", "click", "3"});
    ASSERT_FALSE(newWindow(before).isEmpty()) << "the tray menu did not pop up";
    x->run("xdotool", {"key", "Up", "Return"});
    ASSERT_TRUE(pellor->waitForFinished(30000));
    EXPECT_EQ(pellor->exitStatus(), QProcess::NormalExit) << "ended by a signal (a crash)";
    EXPECT_EQ(pellor->exitCode(), 0);
    EXPECT_TRUE(embeddedIcons().isEmpty());
}

TEST_F(TrayHostTest, ARightClickOnTheIconPopsOurDrawnMenuWhoseShowWindowShowsTheWindow) {
    {
        platform::Registry store(env.registryPath());
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "MinToTray", "1");
    }
    programs.start(PELLOR_PATH, {}, environment());
    ASSERT_TRUE(WaitUntil([&] { return embeddedIcons().size() == 1; }, 30000));
    ASSERT_FALSE(mainWindowVisible());
    const QString icon = embeddedIcons().first().section(' ', 0, 0);
    const QStringList before = visibleWindows();
    x->run("xdotool", {"mousemove", "--window", icon, "5", "5", "click", "3"});
    const QString menu = newWindow(before);
    ASSERT_FALSE(menu.isEmpty()) << "no menu popped up";
    // Our drawing: the "Show Window" row carries its picture (a blue square)
    // in the image column, once the menu is painted.
    int row = -1;
    WaitUntil([&] {
        const QImage img = grab(menu);
        if (img.isNull() || !painted(menu))
            return false;
        for (int y = 0; y < img.height() && row < 0; ++y)
            for (int x = 0; x < 24 && x < img.width(); ++x)
                if (img.pixel(x, y) == qRgb(60, 110, 180)) {
                    row = y;
                    break;
                }
        return true;
    }, 30000);
    ASSERT_GE(row, 0) << "the menu shows no picture of ours";
    x->run("xdotool", {"mousemove", "--window", menu, "40", QString::number(row + 3), "click", "1"});
    EXPECT_TRUE(WaitUntil([&] { return mainWindowVisible(); }, 30000));
}

TEST_F(TrayHostTest, TheViewMenuDrivenByTheMouseAndKeysTogglesAndStoresABlock) {
    programs.start(PELLOR_PATH, {}, environment());
    ASSERT_TRUE(WaitUntil([&] { return mainWindowVisible(); }, 30000));
    // Its start is over once the program paints its menu bar.
    ASSERT_TRUE(WaitUntil([&] { return barItemCenters(grab(mainWindowId())).size() >= 2; }, 30000));
    const QString statistics = stored("Statistics");
    ASSERT_NE(stored("Details"), QString("0"));
    ASSERT_TRUE(openBarMenu(1));   // View
    // Always On Top, Show Traffic Monitor, Show Disk Monitor, then Show
    // Details (the local traffic has no statistics item).
    x->run("xdotool", {"key", "Down", "Down", "Down", "Down", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return stored("Details") == "0"; }, 30000)) << stored("Details").toStdString();
    EXPECT_EQ(stored("Statistics"), statistics);
    // Once more: shown again.
    ASSERT_TRUE(openBarMenu(1));
    x->run("xdotool", {"key", "Down", "Down", "Down", "Down", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return stored("Details") == "1"; }, 30000)) << stored("Details").toStdString();
}

TEST_F(TrayHostTest, ExitFromTheFileMenuEndsTheProgramWithStatusZero) {
    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment());
    ASSERT_TRUE(WaitUntil([&] { return mainWindowVisible(); }, 30000));
    ASSERT_TRUE(openBarMenu(0));   // File
    x->run("xdotool", {"key", "Up", "Return"});   // the last item: Exit
    ASSERT_TRUE(pellor->waitForFinished(30000));
    EXPECT_EQ(pellor->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pellor->exitCode(), 0);
}

TEST_F(TrayHostTest, ExitFromTheTrayMenuEndsTheProgramWithStatusZero) {
    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment());
    ASSERT_TRUE(WaitUntil([&] { return embeddedIcons().size() == 1; }, 30000));
    const QString icon = embeddedIcons().first().section(' ', 0, 0);
    const QStringList before = visibleWindows();
    x->run("xdotool", {"mousemove", "--window", icon, "5", "5", "click", "3"});
    const QString menu = newWindow(before);
    ASSERT_FALSE(menu.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return painted(menu); }, 30000)) << "the tray menu was not painted";
    x->run("xdotool", {"key", "Up", "Return"});   // the last item: Exit
    ASSERT_TRUE(pellor->waitForFinished(30000));
    EXPECT_EQ(pellor->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pellor->exitCode(), 0);
}

// Started hidden in the tray, the main window that a left click on the usage
// icon shows comes as the tray menu's "Show Window" brings it: its frame on
// its stored place, the title bar on the screen, the client area below it.
// A stored place with the title bar above the screen (as earlier runs could
// leave) is corrected, and no such place is stored at the end.
TEST_F(TrayUnderWindowManager, ALeftClickAfterAStartInTheTrayShowsTheWindowWithItsTitleBarOnTheScreen) {
    for (const char *top : {"0", "-195"}) {
        SCOPED_TRACE(top);
        {
            platform::Registry store(env.registryPath());
            store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "MinToTray", "1");
            store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "AutoUpdate", "0");
            store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "FormLeftfrmMain", "0");
            store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "FormTopfrmMain", top);
        }
        QProcess *pellor = programs.start(PELLOR_PATH, {}, environment());
        ASSERT_TRUE(WaitUntil([&] { return embeddedIcons().size() == 1; }, 30000));
        ASSERT_TRUE(WaitUntil([&] { return iconsViewable(); }, 30000)) << "the icon is not shown";
        ASSERT_FALSE(mainWindowVisible());
        const QString icon = embeddedIcons().first().section(' ', 0, 0);
        x->run("xdotool", {"mousemove", "--window", icon, "5", "5", "click", "1"});
        ASSERT_TRUE(WaitUntil([&] { return mainWindowVisible(); }, 30000)) << "the click showed no window";

        Placed p;
        ASSERT_TRUE(settled(&p)) << "the window did not come to rest";
        // The frame at the screen's top-left corner: the client area below
        // the title bar and beside the border.
        EXPECT_EQ(p.client, QPoint(p.extents[0], p.extents[2]));
        EXPECT_GT(p.extents[2], 0) << "no title bar";
        EXPECT_TRUE(WaitUntil([&] { return stored("FormTopfrmMain") == "0"; }, 30000))
            << stored("FormTopfrmMain").toStdString();

        // Exit from the tray menu, its last item: the place stored at the end.
        pause(800);   // past the double-click time
        const QStringList before = visibleWindows();
        x->run("xdotool", {"mousemove", "--window", icon, "5", "5", "click", "3"});
        const QString menu = newWindow(before);
        ASSERT_FALSE(menu.isEmpty()) << "the tray menu did not pop up";
        ASSERT_TRUE(WaitUntil([&] { return painted(menu); }, 30000)) << "the tray menu was not painted";
        x->run("xdotool", {"key", "Up", "Return"});
        ASSERT_TRUE(pellor->waitForFinished(30000));
        EXPECT_EQ(pellor->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(pellor->exitCode(), 0);
        EXPECT_EQ(stored("FormTopfrmMain"), "0");
        EXPECT_EQ(stored("FormLeftfrmMain"), "0");
    }
}
