// The session's idle time from its real sources: an X server (Xvfb) driven
// by xdotool, and a desktop's idle monitor on a private session bus.
#include "platform/idle.h"
#include "support/idle_monitor_standin.h"
#include "support/tempenv.h"
#include "support/xserver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using platform::IdleSource;
using platform::UserIdleTime;
using testsupport::IdleMonitorStandIn;
using testsupport::TempEnv;
using testsupport::XServer;

namespace {

// Lets real time pass while events are served.
void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A bus that no service answers on.
UserIdleTime::BusSource noBus() {
    return [] { return QDBusConnection(QStringLiteral("no-such-connection")); };
}

void xdotool(const QString &display, const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(p.waitForFinished(20000)) << args.join(' ').toStdString();
    ASSERT_EQ(p.exitCode(), 0) << args.join(' ').toStdString() << ": " << p.readAllStandardError().toStdString();
}

#define NEED_X_AND_XDOTOOL(server)                                                                                 \
    if (!XServer::Available() || QStandardPaths::findExecutable("xdotool").isEmpty())                              \
        GTEST_SKIP() << "Xvfb or xdotool is not installed";                                                        \
    ASSERT_TRUE((server).isRunning()) << "Xvfb did not start"

} // namespace

TEST(UserIdleTime, OneConnectionReadsAnIdleTimeThatGrowsUntilInputResetsIt) {
    XServer server;
    NEED_X_AND_XDOTOOL(server);
    TempEnv env;
    env.setEnv("DISPLAY", server.display());
    env.setEnv("WAYLAND_DISPLAY", "");
    env.setEnv("XDG_SESSION_TYPE", "x11");
    UserIdleTime idle(noBus());

    // Reads a second and a half apart: the time keeps growing from one to
    // the next, as it does for the user's own session.
    const auto first = idle.read();
    ASSERT_TRUE(first);
    EXPECT_EQ(idle.lastSource(), IdleSource::X);
    EXPECT_EQ(first->resolution, 1u);
    pause(1500);
    const auto second = idle.read();
    ASSERT_TRUE(second);
    EXPECT_GE(second->milliseconds, first->milliseconds + 1400);
    pause(1500);
    const auto third = idle.read();
    ASSERT_TRUE(third);
    EXPECT_GE(third->milliseconds, first->milliseconds + 2900);

    for (const QStringList &input : {QStringList{"mousemove", "200", "150"}, QStringList{"key", "a"}}) {
        SCOPED_TRACE(input.join(' ').toStdString());
        pause(1200);
        const auto before = idle.read();
        ASSERT_TRUE(before);
        ASSERT_GE(before->milliseconds, 1100u);
        xdotool(server.display(), input);
        const auto after = idle.read();
        ASSERT_TRUE(after);
        EXPECT_LT(after->milliseconds, 1000u);
    }
}

TEST(UserIdleTime, AServerThatGoesAwayLeavesTheProgramRunningAndANewOneIsRead) {
    if (!XServer::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    auto server = std::make_unique<XServer>();
    ASSERT_TRUE(server->isRunning());
    TempEnv env;
    env.setEnv("DISPLAY", server->display());
    env.setEnv("WAYLAND_DISPLAY", "");
    env.setEnv("XDG_SESSION_TYPE", "");
    UserIdleTime idle(noBus());
    ASSERT_TRUE(idle.read());

    server.reset();   // the kept connection breaks under the reader
    EXPECT_FALSE(idle.read());
    EXPECT_EQ(idle.lastSource(), IdleSource::NoSource);
    EXPECT_FALSE(idle.read());

    XServer next;
    ASSERT_TRUE(next.isRunning());
    env.setEnv("DISPLAY", next.display());
    EXPECT_TRUE(idle.read());
    EXPECT_EQ(idle.lastSource(), IdleSource::X);
}

// A reader kept for the whole run (the program keeps one in its shared
// state, which goes at exit) that first read the X server after the program
// started closes its connection cleanly at the end: what it needs at that
// point is still there. Run in a process of its own (this program again,
// with only the case below), whose end is the test.
TEST(UserIdleTime, AReaderKeptUntilTheProcessEndsClosesCleanlyAtExit) {
    if (!XServer::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    XServer server;
    ASSERT_TRUE(server.isRunning());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), server.display());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QString());
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QString());
    env.insert(QStringLiteral("VONDREL_TEST_KEPT_READER"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=UserIdleTime.KeptReaderUntilTheEnd")});
    ASSERT_TRUE(child.waitForFinished(60000)) << "the process did not end";
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << qPrintable(output);
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(output);
}

// The process of the case above.
TEST(UserIdleTime, KeptReaderUntilTheEnd) {
    if (qEnvironmentVariableIsEmpty("VONDREL_TEST_KEPT_READER"))
        GTEST_SKIP() << "run by AReaderKeptUntilTheProcessEndsClosesCleanlyAtExit";
    // Made before the first read, so it goes after everything the first
    // read made for itself.
    static std::unique_ptr<UserIdleTime> kept;
    kept = std::make_unique<UserIdleTime>(noBus());
    if (!kept->read())
        std::_Exit(3);
    std::exit(0);
}

TEST(UserIdleTime, OnAWaylandSessionTheXServerIsNotAskedAndWithoutAMonitorTheUserIsActive) {
    XServer server;
    if (!XServer::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server.isRunning());
    TempEnv env;
    env.setEnv("DISPLAY", server.display());
    for (const auto &[wayland, type] : {std::pair{"wayland-0", ""}, std::pair{"", "wayland"}}) {
        SCOPED_TRACE(std::string(wayland) + "/" + type);
        env.setEnv("WAYLAND_DISPLAY", wayland);
        env.setEnv("XDG_SESSION_TYPE", type);
        EXPECT_TRUE(platform::IsWaylandSession());
        UserIdleTime idle(noBus());
        EXPECT_FALSE(idle.read());
    }
    env.setEnv("WAYLAND_DISPLAY", "");
    env.setEnv("XDG_SESSION_TYPE", "x11");
    EXPECT_FALSE(platform::IsWaylandSession());
}

TEST(UserIdleTime, TheDesktopsIdleMonitorsAreReadOverTheSessionBus) {
    TempEnv env;
    env.setEnv("DISPLAY", "");
    env.setEnv("WAYLAND_DISPLAY", "wayland-0");

    struct Case {
        const char *service, *path, *interface, *method, *signature;
        qulonglong value;
        IdleSource source;
        std::uint64_t milliseconds, resolution;
    };
    const Case cases[] = {
        {"org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor",
         "GetIdletime", "t", 961234, IdleSource::MutterIdleMonitor, 961234, 1},
        {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
         "GetSessionIdleTime", "u", 961, IdleSource::ScreenSaver, 961000, 1000},
        {"org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver", "GetSessionIdleTime", "u", 17,
         IdleSource::ScreenSaver, 17000, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.service) + c.path);
        IdleMonitorStandIn monitor;
        QString why;
        if (!monitor.startBus(&why)) {
            if (why.contains("not installed"))
                GTEST_SKIP() << why.toStdString();
            FAIL() << why.toStdString();
        }
        UserIdleTime idle([&monitor] { return monitor.bus(); });
        // Nothing serves the bus yet: the user counts as active.
        EXPECT_FALSE(idle.read());
        EXPECT_EQ(idle.lastSource(), IdleSource::NoSource);

        ASSERT_TRUE(monitor.serve(c.service, c.path, c.interface, &why)) << why.toStdString();
        ASSERT_TRUE(monitor.answer(c.method, c.signature, c.value));
        const auto reading = idle.read();
        ASSERT_TRUE(reading);
        EXPECT_EQ(idle.lastSource(), c.source);
        EXPECT_EQ(reading->milliseconds, c.milliseconds);
        EXPECT_EQ(reading->resolution, c.resolution);

        // Input on the desktop: the monitor's time starts again.
        ASSERT_TRUE(monitor.answer(c.method, c.signature, 0));
        ASSERT_TRUE(idle.read());
        EXPECT_EQ(idle.read()->milliseconds, 0u);
    }
}
