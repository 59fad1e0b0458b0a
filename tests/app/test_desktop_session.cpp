// The program as a real process on a private X server with openbox, with and
// without a tray host (trayer): where its window goes when it is closed, what
// a second start on the same store does, and where the window comes back
// after starts and quits.
#include "core/version.h"
#include "platform/registry.h"
#include "support/httpserver.h"
#include "frame_maps.h"
#include "tray_desktop.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "support/xserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

using namespace testsupport;

namespace {

// The main window's title as xdotool's pattern; started with /debug, the
// caption says so.
const QByteArray kMainTitlePattern = "^" + QByteArray(core::kProgramTitle).replace(".", "\\.") + "( Debug)?$";
const char *kMainTitle = kMainTitlePattern.constData();

class DesktopSession : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *p : {"openbox", "xdotool", "xprop", "xwininfo"})
            if (QStandardPaths::findExecutable(p).isEmpty())
                GTEST_SKIP() << p << " is not installed";
        if (!XServer::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        x = std::make_unique<XServer>();
        ASSERT_TRUE(x->isRunning());
        platform::Registry store(env.registryPath());
        // A provider is stored: without one the program opens its first-run wizard.
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Provider", "Other");
        // Topmost windows are raised by the program itself; keep the window manager's say.
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "AlwaysOnTop", "0");
        programs.start("openbox", openboxArguments(), environment());
        ASSERT_TRUE(x->waitForWindowManager()) << "the window manager does not answer";
    }
    virtual QStringList openboxArguments() { return {}; }
    void TearDown() override {
        programs.stopAll();
        x.reset();
    }

    QProcessEnvironment environment() const {
        return traytest::ProgramEnvironment(*x, env);
    }

    void startTrayHost() {
        if (QStandardPaths::findExecutable("trayer").isEmpty())
            GTEST_SKIP() << "trayer is not installed";
        trayer = programs.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "22"},
                       environment());
        ASSERT_TRUE(WaitUntil([&] { return x->run("xwininfo", {"-root", "-tree"}).contains("\"panel\""); }, 30000));
    }

    void setStored(const char *name, const char *value) {
        platform::Registry store(env.registryPath());
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", name, value);
    }

    QString visibleMainWindow() const {
        return x->run("xdotool", {"search", "--onlyvisible", "--name", kMainTitle}).section('\n', 0, 0).trimmed();
    }
    QStringList mainWindows() const {
        return x->run("xdotool", {"search", "--name", kMainTitle}).split('\n', Qt::SkipEmptyParts);
    }
    // "Iconic", "Normal", "Withdrawn" or empty (no state set).
    QString wmState(const QString &id) const {
        static const QRegularExpression state(R"(window state: (\w+))");
        return state.match(x->run("xprop", {"-id", id, "WM_STATE"})).captured(1);
    }
    // The window's client area on the screen and the frame's extents (left, right, top, bottom).
    QPoint clientCorner(const QString &id) const {
        const QString info = x->run("xwininfo", {"-id", id});
        static const QRegularExpression ax(R"(Absolute upper-left X:\s+(-?\d+))"), ay(R"(Absolute upper-left Y:\s+(-?\d+))");
        return QPoint(ax.match(info).captured(1).toInt(), ay.match(info).captured(1).toInt());
    }
    // Waits until the program, started with /debug, has traced that it is done
    // placing the window: from then on only the user moves it.
    bool placingDone(const char *window) const {
        const QByteArray trace = QByteArray("\"Place Window ") + window + " done Time: ";
        return WaitUntil([&] {
            QFile log(env.dataFolder() + "/pellor-debug.log");
            return log.open(QIODevice::ReadOnly) && log.readAll().contains(trace);
        }, 30000);
    }
    // What the window manager and the server say of a window, for a failure's message.
    std::string report(const QString &id) const {
        const QString active = x->run("xdotool", {"getactivewindow"}).trimmed();
        const QString map = x->run("xwininfo", {"-id", id}).section("Map State:", 1).section('\n', 0, 0).trimmed();
        return QStringLiteral("window %1: state %2, map %3, active window %4")
            .arg(id, wmState(id), map, active)
            .toStdString();
    }
    // The frame's corner: the client area's less the frame's left and top extents.
    QPoint frameCorner(const QString &id) const {
        static const QRegularExpression ext(R"(= (\d+), (\d+), (\d+), (\d+))");
        const QRegularExpressionMatch m = ext.match(x->run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}));
        return clientCorner(id) - QPoint(m.captured(1).toInt(), m.captured(3).toInt());
    }
    int frameTop(const QString &id) const {
        static const QRegularExpression ext(R"(= (\d+), (\d+), (\d+), (\d+))");
        return ext.match(x->run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"})).captured(3).toInt();
    }

    // Waits for the program to end by itself with status 0.
    static void expectCleanEnd(QProcess *p) {
        ASSERT_TRUE(p->state() == QProcess::NotRunning || p->waitForFinished(30000)) << "the program did not end";
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << "ended by a signal (a crash)";
        EXPECT_EQ(p->exitCode(), 0);
    }

    void closeBox(const QString &id) {
        x->run("xdotool", {"windowactivate", "--sync", id});
        x->run("xdotool", {"key", "--clearmodifiers", "alt+F4"});
    }

    // True when one of the program's icons sits in the tray host's panel.
    bool iconInTray() const {
        bool inPanel = false;
        static const QRegularExpression topLevel(R"(^\s{5}0x)");
        for (const QString &line : x->run("xwininfo", {"-root", "-tree"}).split('\n')) {
            if (line.contains("\"panel\""))
                inPanel = true;
            else if (topLevel.match(line).hasMatch())
                inPanel = false;
            else if (inPanel && line.contains("\"pellor\""))
                return true;
        }
        return false;
    }

    TempEnv env;
    std::unique_ptr<XServer> x;
    Programs programs;
    QProcess *trayer = nullptr;
};

struct CloseCase {
    const char *name;
    bool trayHost;
    bool startMinimized;   // MinToTray "1"
};

class CloseAndSecondStart : public DesktopSession, public ::testing::WithParamInterface<CloseCase> {};

} // namespace

// Without a tray host the closed (or started-minimized) window is minimized,
// never out of reach, and a second start brings it back and ends with status 0;
// with a tray host the close box hides it and a second start only ends.
TEST_P(CloseAndSecondStart, TheWindowStaysWithinReach) {
    const CloseCase c = GetParam();
    if (c.trayHost)
        startTrayHost();
    if (HasFatalFailure() || IsSkipped())
        return;
    setStored("MinToTray", c.startMinimized ? "1" : "0");
    QProcess *first = programs.start(PELLOR_PATH, {}, environment());
    QString id;
    if (c.startMinimized) {
        ASSERT_TRUE(WaitUntil([&] { return !mainWindows().isEmpty() && wmState(mainWindows().first()) == "Iconic"; },
                              30000))
            << wmState(mainWindows().value(0)).toStdString();
        id = mainWindows().first();
        EXPECT_TRUE(visibleMainWindow().isEmpty());
    } else {
        ASSERT_TRUE(WaitUntil([&] { return !(id = visibleMainWindow()).isEmpty(); }, 30000));
        // The tray host's panel comes before it takes the tray: the program
        // knows its host once its icon is embedded there.
        if (c.trayHost) {
            ASSERT_TRUE(WaitUntil([&] { return iconInTray(); }, 30000)) << "no icon in the tray";
        }
        closeBox(id);
        ASSERT_TRUE(WaitUntil([&] { return visibleMainWindow().isEmpty(); }, 30000))
            << "the close box left the window; " << report(id);
        EXPECT_EQ(wmState(id) == "Iconic", !c.trayHost) << wmState(id).toStdString();
    }
    EXPECT_EQ(first->state(), QProcess::Running) << "the close box ended the program";

    QProcess *second = programs.start(PELLOR_PATH, {}, environment());
    expectCleanEnd(second);
    if (c.trayHost) {
        EXPECT_TRUE(visibleMainWindow().isEmpty()) << "the running program was told";
    } else {
        EXPECT_TRUE(WaitUntil([&] { return visibleMainWindow() == id; }, 30000))
            << "the window did not come back; " << report(id);
        EXPECT_EQ(wmState(id), QString("Normal"));
    }
    EXPECT_EQ(mainWindows().size(), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
    first->terminate();
    expectCleanEnd(first);
}

INSTANTIATE_TEST_SUITE_P(Desktops, CloseAndSecondStart,
                         ::testing::Values(CloseCase{"NoTrayHost", false, false},
                                           CloseCase{"NoTrayHostStartMinimized", false, true},
                                           CloseCase{"TrayHost", true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A tray host that goes and comes back: without it the close box minimizes
// and a second start brings the window back; with it back the icon returns,
// the close box hides the window and a second start says nothing.
TEST_F(DesktopSession, TheCloseBoxFollowsATrayHostThatGoesAndComesBack) {
    startTrayHost();
    if (HasFatalFailure() || IsSkipped())
        return;
    QProcess *first = programs.start(PELLOR_PATH, {}, environment());
    QString id;
    ASSERT_TRUE(WaitUntil([&] { return !(id = visibleMainWindow()).isEmpty(); }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return iconInTray(); }, 30000)) << "no icon in the tray";
    closeBox(id);
    ASSERT_TRUE(WaitUntil([&] { return visibleMainWindow().isEmpty(); }, 30000)) << report(id);
    EXPECT_NE(wmState(id), QString("Iconic")) << "minimized although a tray host holds the icon";

    // The tray host goes.
    trayer->kill();
    ASSERT_TRUE(trayer->waitForFinished(30000));
    EXPECT_EQ(trayer->exitStatus(), QProcess::CrashExit) << "the tray host ended otherwise than by the kill";
    ASSERT_TRUE(WaitUntil([&] { return !x->run("xwininfo", {"-root", "-tree"}).contains("\"panel\""); }, 30000));
    QProcess *second = programs.start(PELLOR_PATH, {}, environment());
    expectCleanEnd(second);
    ASSERT_TRUE(WaitUntil([&] { return visibleMainWindow() == id; }, 30000))
        << "the hidden window did not come back; " << report(id);
    closeBox(id);
    ASSERT_TRUE(WaitUntil([&] { return visibleMainWindow().isEmpty(); }, 30000)) << report(id);
    EXPECT_TRUE(WaitUntil([&] { return wmState(id) == "Iconic"; }, 30000)) << wmState(id).toStdString();

    // The tray host comes back: the icon returns and hiding is hiding again.
    startTrayHost();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitUntil([&] { return iconInTray(); }, 30000)) << "the icon did not return";
    x->run("xdotool", {"windowactivate", "--sync", id});
    ASSERT_TRUE(WaitUntil([&] { return visibleMainWindow() == id; }, 30000)) << report(id);
    closeBox(id);
    ASSERT_TRUE(WaitUntil([&] { return visibleMainWindow().isEmpty(); }, 30000)) << report(id);
    EXPECT_NE(wmState(id), QString("Iconic"));
    QProcess *third = programs.start(PELLOR_PATH, {}, environment());
    expectCleanEnd(third);
    EXPECT_TRUE(visibleMainWindow().isEmpty()) << "the running program was told";
    EXPECT_EQ(mainWindows().size(), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
    first->terminate();
    expectCleanEnd(first);
}

// The program started in the tray before any tray host (an autostart),
// whatever its always-on-top setting: its window minimized start after start,
// never put up by the start; once an embedded-icon tray comes, the window
// goes to the tray (hidden), a click on the icon brings it up, and the close
// box hides it again.
class StartInTheTrayWithoutAHost : public DesktopSession, public ::testing::WithParamInterface<const char *> {};

TEST_P(StartInTheTrayWithoutAHost, TheWindowStaysMinimizedAndGoesToTheTrayWhenATrayComes) {
    if (const char *onTop = GetParam()) {
        setStored("AlwaysOnTop", onTop);
    } else {
        platform::Registry store(env.registryPath());
        store.deleteValue(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "AlwaysOnTop");
    }
    setStored("MinToTray", "1");
    const QString log = env.dataFolder() + "/pellor-debug.log";
    // Nothing comes up on the screen meanwhile, not even for a moment.
    traytest::FrameMaps shown(x->display());
    ASSERT_TRUE(shown.watching());
    QProcess *pellor = nullptr;
    QString id;
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        if (pellor) {
            pellor->terminate();
            expectCleanEnd(pellor);
            // The server may name the next start's window as it named this
            // one: the window found next is the new program's.
            ASSERT_TRUE(WaitUntil([&] { return mainWindows().isEmpty(); }, 30000)) << report(id);
        }
        QFile::remove(log);
        pellor = programs.start(PELLOR_PATH, {"/debug"}, environment());
        ASSERT_TRUE(WaitUntil([&] { return !mainWindows().isEmpty() && wmState(id = mainWindows().first()) == "Iconic"; },
                              30000))
            << wmState(mainWindows().value(0)).toStdString();
        // Minimized once the program is done with its window's start.
        ASSERT_TRUE(placingDone("frmMain")) << report(id);
        const auto minimized = [&] {
            return wmState(id) == "Iconic" &&
                   x->run("xprop", {"-id", id, "_NET_WM_STATE"}).contains("_NET_WM_STATE_HIDDEN") &&
                   visibleMainWindow().isEmpty();
        };
        EXPECT_TRUE(WaitUntil(minimized, 30000)) << report(id);
        EXPECT_EQ(shown.mapped(), 0) << "the window came up before it was minimized";
    }
    startTrayHost();
    if (HasFatalFailure() || IsSkipped())
        return;
    ASSERT_TRUE(WaitUntil([&] { return iconInTray(); }, 30000)) << "no icon in the tray";
    EXPECT_TRUE(WaitUntil([&] { return wmState(id) != "Iconic"; }, 30000)) << "the window stayed minimized; " << report(id);
    EXPECT_TRUE(visibleMainWindow().isEmpty()) << report(id);
    // A click on the icons (the usage icon's brings the window up).
    QStringList ids;
    for (const QString &icon : traytest::EmbeddedIcons(*x))
        ids << icon.section(' ', 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return traytest::Viewable(*x, ids); }, 30000));
    for (const QString &icon : ids)
        x->run("xdotool", {"mousemove", "--window", icon, "5", "5", "click", "1"});
    ASSERT_TRUE(WaitUntil([&] { return visibleMainWindow() == id; }, 30000)) << report(id);
    EXPECT_TRUE(WaitUntil([&] { return wmState(id) == "Normal"; }, 30000)) << report(id);
    closeBox(id);
    ASSERT_TRUE(WaitUntil([&] { return visibleMainWindow().isEmpty(); }, 30000)) << report(id);
    EXPECT_NE(wmState(id), QString("Iconic")) << "minimized although a tray host holds the icon";
    pellor->terminate();
    expectCleanEnd(pellor);
}

INSTANTIATE_TEST_SUITE_P(AlwaysOnTop, StartInTheTrayWithoutAHost, ::testing::Values("0", nullptr),
                         [](const auto &info) { return std::string(info.param ? "Off" : "Default"); });

namespace {

// What a task bar sends when its button of a minimized window is clicked:
// the window manager's activate request (_NET_ACTIVE_WINDOW, source 2: a
// pager or task bar), on a connection of the test's own.
bool AskWindowManagerToActivate(const QString &display, const QString &id) {
    xcb_connection_t *c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    bool sent = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const char name[] = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        bool ok = false;
        const uint32_t window = id.toUInt(&ok, 0);
        if (screen && atom && ok) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = atom->atom;
            event.data.data32[0] = 2;   // source indication: a pager or task bar
            event.data.data32[1] = XCB_CURRENT_TIME;
            const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
            xcb_void_cookie_t cookie = xcb_send_event_checked(c, 0, screen->root, mask,
                                                              reinterpret_cast<const char *>(&event));
            xcb_generic_error_t *error = xcb_request_check(c, cookie);
            sent = !error;
            std::free(error);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return sent;
}

} // namespace

// After a start in the tray without a tray host, the user's first try to
// bring the window up (a click on its task-bar button: the window manager's
// activate request), early or late, brings it up for good; a tray host that
// comes afterwards leaves it up. Nothing comes up before the request.
class ActivatedAfterAStartInTheTray : public DesktopSession, public ::testing::WithParamInterface<int> {};

TEST_P(ActivatedAfterAStartInTheTray, TheWindowStaysUpAlsoWhenATrayHostComes) {
    const int atMs = GetParam() * 1000;
    setStored("MinToTray", "1");
    traytest::FrameMaps shown(x->display());
    ASSERT_TRUE(shown.watching());
    QElapsedTimer sinceStart;
    sinceStart.start();
    QProcess *pellor = programs.start(PELLOR_PATH, {"/debug"}, environment());
    QString id;
    ASSERT_TRUE(WaitUntil([&] { return !mainWindows().isEmpty() && wmState(id = mainWindows().first()) == "Iconic"; },
                          30000))
        << wmState(mainWindows().value(0)).toStdString();
    ASSERT_TRUE(placingDone("frmMain")) << report(id);
    // The user asks at the given time after the start (at once on a machine
    // so busy that the start took longer).
    WaitUntil([&] { return sinceStart.elapsed() >= atMs; }, atMs + 5000);
    EXPECT_EQ(shown.mapped(), 0) << "the window came up before it was asked for";
    EXPECT_EQ(wmState(id), QString("Iconic")) << report(id);
    ASSERT_TRUE(AskWindowManagerToActivate(x->display(), id));
    auto up = [&] { return visibleMainWindow() == id && wmState(id) == "Normal"; };
    ASSERT_TRUE(WaitUntil(up, 30000)) << "the request did not bring the window up; " << report(id);
    // Still up three seconds later, and at every look meanwhile.
    auto staysUp = [&](qint64 ms) {
        QElapsedTimer since;
        since.start();
        bool stayed = true;
        WaitUntil([&] { return !(stayed = up()) || since.elapsed() >= ms; }, int(ms) + 30000);
        return stayed && up();
    };
    EXPECT_TRUE(staysUp(3000)) << "the window went down again; " << report(id);

    // A tray host comes: the window the user brought up stays up.
    startTrayHost();
    if (HasFatalFailure() || IsSkipped())
        return;
    ASSERT_TRUE(WaitUntil([&] { return iconInTray(); }, 30000)) << "no icon in the tray";
    EXPECT_TRUE(staysUp(3000)) << "the tray host took the window away; " << report(id);
    pellor->terminate();
    expectCleanEnd(pellor);
}

INSTANTIATE_TEST_SUITE_P(AfterStart, ActivatedAfterAStartInTheTray, ::testing::Values(5, 20),
                         [](const auto &info) { return std::to_string(info.param) + "Seconds"; });

// A tray host (trayer) that ends while the program runs, and a new one that
// comes. A window hidden in the tray stands minimized in the task list
// meanwhile, and goes back to the tray as the icons come back; one the user
// brings up meanwhile stays up, and one the user has up stays up throughout.
struct HostGoesCase {
    const char *name;
    const char *alwaysOnTop;   // nullptr: not stored (its default)
    bool startInTray;          // MinToTray "1"; else the window is up
    bool userBringsItUp;       // its task-bar button clicked while no host is there
};

class ATrayHostThatGoes : public DesktopSession, public ::testing::WithParamInterface<HostGoesCase> {};

TEST_P(ATrayHostThatGoes, LeavesTheWindowWithinReachAndTheNextHostTakesItBack) {
    const HostGoesCase c = GetParam();
    if (c.alwaysOnTop) {
        setStored("AlwaysOnTop", c.alwaysOnTop);
    } else {
        platform::Registry store(env.registryPath());
        store.deleteValue(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "AlwaysOnTop");
    }
    setStored("MinToTray", c.startInTray ? "1" : "0");
    startTrayHost();
    if (HasFatalFailure() || IsSkipped())
        return;
    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment());
    ASSERT_TRUE(WaitUntil([&] { return iconInTray(); }, 30000)) << "no icon in the tray";
    QString id;
    if (c.startInTray)
        EXPECT_TRUE(visibleMainWindow().isEmpty());
    else
        ASSERT_TRUE(WaitUntil([&] { return !(id = visibleMainWindow()).isEmpty(); }, 30000));
    const auto up = [&] { return !id.isEmpty() && visibleMainWindow() == id && wmState(id) == "Normal"; };
    const auto minimized = [&] {
        return wmState(id) == "Iconic" &&
               x->run("xprop", {"-id", id, "_NET_WM_STATE"}).contains("_NET_WM_STATE_HIDDEN") &&
               visibleMainWindow().isEmpty();
    };
    // Up for ms, and at every look meanwhile.
    const auto staysUp = [&](qint64 ms) {
        QElapsedTimer since;
        since.start();
        bool stayed = true;
        WaitUntil([&] { return !(stayed = up()) || since.elapsed() >= ms; }, int(ms) + 30000);
        return stayed && up();
    };

    // The tray host ends, and its manager selection with it. A window in the
    // tray comes to the task list without coming up on the screen, not even
    // for a moment.
    traytest::FrameMaps shown(x->display());
    ASSERT_TRUE(shown.watching());
    trayer->kill();
    ASSERT_TRUE(trayer->waitForFinished(30000));
    EXPECT_EQ(trayer->exitStatus(), QProcess::CrashExit) << "the tray host ended otherwise than by the kill";
    ASSERT_TRUE(WaitUntil([&] { return !x->run("xwininfo", {"-root", "-tree"}).contains("\"panel\""); }, 30000));
    if (c.startInTray) {
        ASSERT_TRUE(WaitUntil([&] { return !mainWindows().isEmpty() && !(id = mainWindows().first()).isEmpty() &&
                                           minimized(); },
                              30000))
            << "the window stayed out of reach; " << report(mainWindows().value(0));
        EXPECT_EQ(mainWindows().size(), 1);
        EXPECT_EQ(shown.mapped(), 0) << "the window came up before it was minimized";
        if (c.userBringsItUp) {
            ASSERT_TRUE(AskWindowManagerToActivate(x->display(), id));
            ASSERT_TRUE(WaitUntil(up, 30000)) << "the request did not bring the window up; " << report(id);
        }
    } else {
        EXPECT_TRUE(staysUp(3000)) << "the window the user had up went down; " << report(id);
    }

    // A new tray host: the icons are embedded again.
    startTrayHost();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitUntil([&] { return iconInTray(); }, 30000)) << "the icons did not return";
    if (c.startInTray && !c.userBringsItUp) {
        EXPECT_TRUE(WaitUntil([&] { return visibleMainWindow().isEmpty() && wmState(id) != "Iconic"; }, 30000))
            << "the window did not go back to the tray; " << report(id);
        // In the tray: a click on the icons (the usage icon's) brings it up.
        QStringList ids;
        for (const QString &icon : traytest::EmbeddedIcons(*x))
            ids << icon.section(' ', 0, 0);
        ASSERT_TRUE(WaitUntil([&] { return traytest::Viewable(*x, ids); }, 30000));
        for (const QString &icon : ids)
            x->run("xdotool", {"mousemove", "--window", icon, "5", "5", "click", "1"});
        EXPECT_TRUE(WaitUntil(up, 30000)) << report(id);
    } else {
        EXPECT_TRUE(staysUp(3000)) << "the tray host took the window away; " << report(id);
    }
    EXPECT_EQ(mainWindows().size(), 1);
    pellor->terminate();
    expectCleanEnd(pellor);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ATrayHostThatGoes,
                         ::testing::Values(HostGoesCase{"InTheTray", nullptr, true, false},
                                           HostGoesCase{"BroughtUpWhileNoHost", "0", true, true},
                                           HostGoesCase{"UpAllAlong", nullptr, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Under a window manager that maps every new window in the normal state,
// whatever state the window asked for (openbox told to start every window
// normal), the window of a start in the tray comes up and is minimized once
// by the program; the user's restore after that sticks.
class UnderAWindowManagerThatStartsWindowsNormal : public DesktopSession {
protected:
    QStringList openboxArguments() override {
        const QString config = env.root() + "/openbox-rc.xml";
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        f.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <applications>
    <application class="pellor"><iconic>no</iconic></application>
  </applications>
</openbox_config>
)");
        return {"--config-file", config};
    }
};

TEST_F(UnderAWindowManagerThatStartsWindowsNormal, AStartInTheTrayIsMinimizedOnceAndARestoreSticks) {
    setStored("MinToTray", "1");
    traytest::FrameMaps shown(x->display());
    ASSERT_TRUE(shown.watching());
    QProcess *pellor = programs.start(PELLOR_PATH, {"/debug"}, environment());
    QString id;
    ASSERT_TRUE(WaitUntil([&] { return !mainWindows().isEmpty() && wmState(id = mainWindows().first()) == "Iconic"; },
                          30000))
        << wmState(mainWindows().value(0)).toStdString();
    EXPECT_GE(shown.mapped(), 1) << "the window manager did not bring the window up normal";
    EXPECT_TRUE(visibleMainWindow().isEmpty()) << report(id);
    ASSERT_TRUE(AskWindowManagerToActivate(x->display(), id));
    auto up = [&] { return visibleMainWindow() == id && wmState(id) == "Normal"; };
    ASSERT_TRUE(WaitUntil(up, 30000)) << "the request did not bring the window up; " << report(id);
    QElapsedTimer since;
    since.start();
    bool stayed = true;
    WaitUntil([&] { return !(stayed = up()) || since.elapsed() >= 3000; }, 33000);
    EXPECT_TRUE(stayed && up()) << "the window went down again; " << report(id);
    pellor->terminate();
    expectCleanEnd(pellor);
}

// Two programs started at the same moment on one store: one window, and the
// other program ends with status 0.
TEST_F(DesktopSession, TwoStartsAtOnceMakeOneWindow) {
    QProcess *a = programs.start(PELLOR_PATH, {}, environment());
    QProcess *b = programs.start(PELLOR_PATH, {}, environment());
    ASSERT_TRUE(WaitUntil([&] { return a->state() == QProcess::NotRunning || b->state() == QProcess::NotRunning; },
                          30000));
    QProcess *ended = a->state() == QProcess::NotRunning ? a : b;
    QProcess *running = ended == a ? b : a;
    expectCleanEnd(ended);
    ASSERT_TRUE(WaitUntil([&] { return !visibleMainWindow().isEmpty(); }, 30000));
    EXPECT_EQ(mainWindows().size(), 1);
    running->terminate();
    expectCleanEnd(running);
}

// Five starts and quits: the window comes back where it was left, its title
// bar on the screen.
TEST_F(DesktopSession, FiveStartsAndQuitsLeaveTheWindowWhereItWas) {
    // The first start finds its frame's corner stored at 100, 100 (1500 twips).
    setStored("FormLeftfrmMain", "1500");
    setStored("FormTopfrmMain", "1500");
    QPoint where;
    for (int start = 0; start < 5; ++start) {
        SCOPED_TRACE(start);
        QProcess *pellor = programs.start(PELLOR_PATH, {"/debug"}, environment());
        QString id;
        ASSERT_TRUE(WaitUntil([&] { return !(id = visibleMainWindow()).isEmpty(); }, 30000));
        ASSERT_TRUE(WaitUntil([&] { return frameTop(id) > 0; }, 30000)) << "no frame from the window manager";
        if (start == 0) {
            // The program puts the frame on its stored place once the window
            // manager has framed the window, however late that is.
            EXPECT_TRUE(WaitUntil([&] { return frameCorner(id) == QPoint(100, 100); }, 30000))
                << frameCorner(id).x() << "," << frameCorner(id).y() << "; " << report(id);
            // Moved by the user once, when the program is done placing it;
            // each later start finds it there.
            ASSERT_TRUE(placingDone("frmMain")) << report(id);
            const QPoint placed = clientCorner(id);
            x->run("xdotool", {"windowmove", "--sync", id, "200", "150"});
            ASSERT_TRUE(WaitUntil([&] { return clientCorner(id) != placed; }, 30000));
            where = clientCorner(id);
        } else {
            EXPECT_TRUE(WaitUntil([&] { return clientCorner(id) == where; }, 30000))
                << clientCorner(id).x() << "," << clientCorner(id).y() << " instead of " << where.x() << "," << where.y();
        }
        EXPECT_GE(clientCorner(id).y() - frameTop(id), 0) << "the title bar is above the screen";
        pellor->terminate();
        expectCleanEnd(pellor);
    }
}

// A move the user makes while the program is busy, just before it is told to
// end, is the place the next start finds: the window system's report of the
// move may still be waiting when the end comes.
TEST_F(DesktopSession, AMoveJustBeforeTheEndIsKept) {
    setStored("FormLeftfrmMain", "1500");
    setStored("FormTopfrmMain", "1500");
    QProcess *pellor = programs.start(PELLOR_PATH, {"/debug"}, environment());
    QString id;
    ASSERT_TRUE(WaitUntil([&] { return !(id = visibleMainWindow()).isEmpty(); }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return frameTop(id) > 0; }, 30000)) << "no frame from the window manager";
    ASSERT_TRUE(WaitUntil([&] { return frameCorner(id) == QPoint(100, 100); }, 30000)) << report(id);
    ASSERT_TRUE(placingDone("frmMain")) << report(id);
    const QPoint placed = clientCorner(id);
    // Held still, the program reads nothing until the end is asked for.
    const pid_t pid = pid_t(pellor->processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    x->run("xdotool", {"windowmove", "--sync", id, "300", "250"});
    ASSERT_TRUE(WaitUntil([&] { return clientCorner(id) != placed; }, 30000));
    const QPoint frame = frameCorner(id);
    pellor->terminate();
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    expectCleanEnd(pellor);
    platform::Registry store(env.registryPath());
    EXPECT_EQ(store.getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "FormLeftfrmMain"),
              QString::number(frame.x() * 15));
    EXPECT_EQ(store.getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "FormTopfrmMain"),
              QString::number(frame.y() * 15));
}

// The main window and the first-run wizard have a fixed size: the window
// manager offers to minimize them but not to maximize them.
TEST_F(DesktopSession, FixedSizeWindowsOfferNoMaximizeButton) {
    struct Case {
        const char *window;
        QStringList arguments;
        const char *title;
    };
    const Case cases[] = {{"main window", {}, kMainTitle}, {"first-run wizard", {"/firstrun"}, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        QProcess *pellor = programs.start(PELLOR_PATH, c.arguments, environment());
        QString id;
        ASSERT_TRUE(WaitUntil([&] {
            id = c.title ? visibleMainWindow()
                         : x->run("xdotool", {"search", "--onlyvisible", "--class", "pellor"}).section('\n', 0, 0).trimmed();
            return !id.isEmpty() && x->run("xprop", {"-id", id, "_NET_WM_ALLOWED_ACTIONS"}).contains("_NET_WM_ACTION_CLOSE");
        }, 30000));
        const QString actions = x->run("xprop", {"-id", id, "_NET_WM_ALLOWED_ACTIONS"});
        EXPECT_FALSE(actions.contains("MAXIMIZE")) << actions.toStdString();
        EXPECT_TRUE(actions.contains("_NET_WM_ACTION_MINIMIZE")) << actions.toStdString();
        pellor->terminate();
        expectCleanEnd(pellor);
    }
}

// Docks and task bars match a window to its menu entry by the window's class:
// the menu entry's StartupWMClass is the class the program's main window
// really carries.
TEST_F(DesktopSession, TheMainWindowsClassIsTheMenuEntrysStartupWMClass) {
    QFile entryFile(qEnvironmentVariable("VONDREL_SOURCE_DIR") + "/src/app/desktop/org.vondrel.pellor.desktop");
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly)) << entryFile.fileName().toStdString();
    const QString entry = QString::fromUtf8(entryFile.readAll());
    const QString startupClass =
        QRegularExpression(R"(^StartupWMClass=(.*)$)", QRegularExpression::MultilineOption).match(entry).captured(1);
    ASSERT_FALSE(startupClass.isEmpty()) << "the menu entry has no StartupWMClass";

    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment());
    QString id;
    ASSERT_TRUE(WaitUntil([&] { return !(id = visibleMainWindow()).isEmpty(); }, 15000));
    // WM_CLASS(STRING) = "instance", "class"
    static const QRegularExpression wmClass(R"re(WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)")re");
    const QRegularExpressionMatch m = wmClass.match(x->run("xprop", {"-id", id, "WM_CLASS"}));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(2), startupClass);
    EXPECT_EQ(m.captured(1), startupClass);
    pellor->terminate();
    expectCleanEnd(pellor);
}

// The program started hidden (MinToTray "1") finds a newer build at its start;
// "Remind me in 7 days!" gives the main window back as it was: in the tray
// with a tray host (one click on the icon brings it up), minimized without one.
class UpdateReminder : public DesktopSession, public ::testing::WithParamInterface<bool> {};

TEST_P(UpdateReminder, TheMainWindowGoesBackToTheStateItHadBeforeTheCheck) {
    const bool trayHost = GetParam();
    if (trayHost)
        startTrayHost();
    if (HasFatalFailure() || IsSkipped())
        return;
    HttpServer server;
    ASSERT_TRUE(server.isListening());
    server.route("GET", "/update/version.php", HttpResponse::text("<vondrel><version>999999</version></vondrel>"));
    {
        platform::Registry store(env.registryPath());
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Hosts", "Server", server.baseUrl());
    }
    setStored("MinToTray", "1");
    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment());
    QString update;
    ASSERT_TRUE(WaitUntil([&] { return !(update = x->run("xdotool", {"search", "--onlyvisible", "--name",
                                                                      "^Vondrel Update\\.\\.\\.$"})
                                                           .section('\n', 0, 0)
                                                           .trimmed())
                                             .isEmpty(); },
                          30000))
        << "the update window did not open";
    // Hidden in the tray, the window may never have been made; minimized, it is.
    const QString id = mainWindows().value(0);
    ASSERT_TRUE(trayHost || !id.isEmpty());
    EXPECT_TRUE(visibleMainWindow().isEmpty());

    // The choice list is before the button: the third choice, then the button.
    x->run("xdotool", {"windowactivate", "--sync", update});
    x->run("xdotool", {"key", "--clearmodifiers", "shift+Tab", "Down", "Down", "Tab", "space"});
    ASSERT_TRUE(WaitUntil([&] {
        return x->run("xdotool", {"search", "--onlyvisible", "--name", "^Vondrel Update"}).trimmed().isEmpty();
    }, 30000)) << "the update window stayed";
    EXPECT_EQ(platform::Registry(env.registryPath())
                  .getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "Wait7Days")
                  .value_or("<none>"),
              "1")
        << "not the reminder's way out";

    if (trayHost) {
        // A click on the icons comes after the way out: the window that
        // stayed in the tray comes up (one shown again would be hidden).
        ASSERT_TRUE(WaitUntil([&] { return iconInTray(); }, 30000));
        for (const QString &icon : traytest::EmbeddedIcons(*x))
            x->run("xdotool", {"mousemove", "--window", icon.section(' ', 0, 0), "5", "5", "click", "1"});
        EXPECT_TRUE(WaitUntil([&] { return !visibleMainWindow().isEmpty(); }, 30000))
            << "the window did not stay in the tray";
    } else {
        // Mapped again, the window may pass the normal state on its way.
        EXPECT_TRUE(WaitUntil([&] { return wmState(id) == "Iconic" && visibleMainWindow().isEmpty(); }, 30000))
            << report(id);
    }
    pellor->terminate();
    expectCleanEnd(pellor);
}

INSTANTIATE_TEST_SUITE_P(Desktops, UpdateReminder, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "TrayHost" : "NoTrayHost"); });
