// The main window's speed-test commands: the minute timer running from the
// load, the File menu's item opening the speed-test window over the disabled
// main window, and the speed-test grid's context menu; the daily automatic
// test of the loaded main window, beside the real traffic service, against a
// speed-test site on 127.0.0.1, with the user's idle time read from a private
// X server driven by xdotool and from a desktop's idle monitor on a private
// session bus.
#include "base/values.h"
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "mainwindow/context_menu.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/tray_forms.h"
#include "nettools/frmspeedtest.h"
#include "nettools/speedtest_data.h"
#include "platform/idle.h"
#include "platform/registry.h"
#include "support/httpserver.h"
#include "support/idle_monitor_standin.h"
#include "support/netdev_file.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "ui/xsession.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace mainwindow;

namespace {

struct Loaded {
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    frmMain *w = nullptr;
    Loaded() {
        env.setEnv("DISPLAY", "");   // no X display: the user counts as active
        forms().endProcess = [](int) {};
        w = forms().main();
        w->Form_Load();
    }
};

} // namespace

TEST(SpeedTestCommands, TheTimerRunsFromTheLoadAndTheMenuOpensTheWindowOverTheMainWindow) {
    Loaded l;
    EXPECT_TRUE(l.w->tmrSpeedTest.isActive());
    EXPECT_EQ(l.w->tmrSpeedTest.interval(), 60000);
    EXPECT_EQ(forms().countLoaded("frmSpeedTest"), 0) << "created on first use only";

    // Without an X display the user counts as active: the minute resets the
    // idle counters and runs nothing.
    core::ctx().app.SpeedTestIdleCounter = 20;
    l.w->tmrSpeedTest.setInterval(5);
    EXPECT_TRUE(testsupport::WaitUntil([] { return core::ctx().app.SpeedTestIdleCounter == 0; }, 30000));
    l.w->tmrSpeedTest.setInterval(60000);
    EXPECT_EQ(forms().countLoaded("frmSpeedTest"), 0);

    l.w->mFileSpeedTest->trigger();
    nettools::frmSpeedTest *form = forms().speedTest();
    EXPECT_EQ(forms().countLoaded("frmSpeedTest"), 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(l.w->isEnabled());
    EXPECT_EQ(form->MainWindow(), l.w);
    form->close();
    EXPECT_TRUE(form->isHidden());
    EXPECT_TRUE(l.w->isEnabled());
    EXPECT_EQ(forms().speedTest(), form) << "closing only hides the window";
}

TEST(SpeedTestCommands, TheGridContextMarksTheStoredUnit) {
    Loaded l;
    core::ctx().settings.SpeedTestSize = "1";
    nettools::frmSpeedTest *form = forms().speedTest();
    ShowContextMenu("SpeedTestGrid", 1);
    EXPECT_FALSE(form->mSpeedTest->isVisible());
    ShowContextMenu("SpeedTestGrid", 2);
    EXPECT_TRUE(form->mSpeedTest->isVisible());
    EXPECT_TRUE(form->mSize[1]->isChecked());
    EXPECT_FALSE(form->mSize[0]->isChecked());
    form->mSpeedTest->hide();
}

// A Wayland session whose desktop's idle monitor takes each question and
// never answers it: the speed-test timer's minute asks it and returns at
// once, and an Exit chosen meanwhile in the tray menu runs once, on its own,
// never inside the minute.
TEST(SpeedTestCommands, AMinuteReturnsAtOnceFromAMonitorThatNeverAnswersAndAnExitMeanwhileRunsOnItsOwn) {
    testsupport::IdleMonitorStandIn monitor;
    QString why;
    if (!monitor.startBus(&why)) {
        if (why.contains("not installed"))
            GTEST_SKIP() << why.toStdString();
        FAIL() << why.toStdString();
    }
    ASSERT_TRUE(monitor.serveWithoutAnswers(&why)) << why.toStdString();
    testsupport::TempEnv env;
    env.setEnv("DISPLAY", "");
    env.setEnv("WAYLAND_DISPLAY", "wayland-0");
    core::ScopedContext context(env.registryPath());
    core::ctx().setUserIdle(std::make_unique<platform::UserIdleTime>([&monitor] { return monitor.bus(); }));
    bool inMinute = false;
    int ends = 0;
    bool endedInsideMinute = false;
    forms().endProcess = [&](int) {
        ++ends;
        endedInsideMinute = inMinute;
    };
    frmMain *w = forms().main();
    w->Form_Load();
    w->tmrSpeedTest.stop();
    forms().sysTray()->Menu();
    QAction *exitItem = forms().sysTray()->mExit;
    ASSERT_NE(exitItem, nullptr);

    // The minute's tick, and right behind it a click on Exit.
    int minutes = 0;
    QTimer::singleShot(0, w, [&] {
        inMinute = true;
        w->tmrSpeedTest_Timer();
        inMinute = false;
        ++minutes;
    });
    QTimer::singleShot(0, exitItem, [exitItem] { exitItem->trigger(); });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return minutes == 1 && ends > 0 && monitor.questionsTaken() > 0; },
                                       30000))
        << minutes << " minutes, " << ends << " ends, " << monitor.questionsTaken() << " questions";
    EXPECT_FALSE(endedInsideMinute) << "the Exit ran inside the minute";
    EXPECT_EQ(ends, 1);
    // No answer: the user counts as active.
    EXPECT_EQ(core::ctx().app.IdleCounter, 0);
    EXPECT_EQ(core::ctx().app.SpeedTestIdleCounter, 0);
}

// ---- The daily automatic test of the loaded program ----------------------------

namespace {

using testsupport::HttpResponse;
using testsupport::WaitUntil;

// The minute of the speed-test timer, shortened: the clock and the session's
// idle time run in real time, so sixteen idle minutes pass in twenty seconds.
constexpr int kMinuteMs = 1250;

// The program loaded on a quiet line: the traffic service counting a fixture
// adapter whose counters stand still, the automatic test on, and the
// speed-test site on 127.0.0.1 (its pings go to 127.0.0.1 too).
struct QuietLineDesk {
    testsupport::TempEnv env;
    testsupport::Programs programs;
    testsupport::HttpServer site;
    std::unique_ptr<core::ScopedContext> context;
    mainwindow::frmMain *main = nullptr;
    QProcess *trafficd = nullptr;

    // Everything up to the load, then the load and the minute timer
    // shortened; fails the test when a part does not come up.
    void start(const std::function<void()> &beforeLoad) {
        env.setEnv("XDG_CACHE_HOME", env.root() + "/cache");
        env.setEnv("VONDREL_NO_SERVICE_START", "1");
        QDir().mkpath(env.root() + "/sys/proc/net");
        testsupport::WriteNetDev(env.root() + "/sys/proc/net/dev", 5000, 3000);
        QProcessEnvironment service = QProcessEnvironment::systemEnvironment();
        service.insert("VONDREL_SYSROOT", env.root() + "/sys");
        trafficd = programs.start(TRAFFICD_PATH, {}, service);

        QByteArray file(static_cast<int>(nettools::kTestFileBytes), Qt::Uninitialized);
        for (int i = 0; i < file.size(); ++i)
            file[i] = static_cast<char>((i * 31) & 0xFF);
        const QString digest = QCryptographicHash::hash(file, QCryptographicHash::Md5).toHex();
        HttpResponse paced = HttpResponse::text(file, "application/octet-stream");
        paced.delayMs = 200;
        site.route("GET", "/files/1024.dat", paced);
        site.route("POST", "/speedtest/upload.php", HttpResponse::text("ok"));
        site.route("GET", "/speedtest/result.php",
                   HttpResponse::text("<idSubscription>7</idSubscription><subscription>Fiber 100</subscription>"));
        QString doc = "<vondrel><provider>Telenet</provider><1024><url>" + site.baseUrl() +
                      "/files/1024.dat</url><aid>" + digest + "</aid></1024><put><url>" + site.baseUrl() +
                      "/speedtest/upload.php</url></put>";
        for (int i = 0; i < 5; ++i)
            doc += QString("<ping%1><name>Host %1</name><value>127.0.0.1</value></ping%1>").arg(i);
        site.route("GET", "/speedtest/data.php", HttpResponse::text((doc + "</vondrel>").toUtf8()));

        context = std::make_unique<core::ScopedContext>(env.registryPath());
        for (auto [name, value, section] :
             {std::tuple{"Provider", "Other", "Account"}, {"AutoUpdate", "0", "-1"}, {"NetworkSpeed", "0", "-1"},
              {"SpeedTestAuto", "1", "SpeedTest"}, {"SpeedTestSize", "0", "SpeedTest"}})
            core::SaveSetting(name, value, QString(), section, platform::HKEY_CURRENT_USER);
        core::SaveRegSetting("Server", site.baseUrl(), "Hosts");
        if (beforeLoad)
            beforeLoad();
        mainwindow::forms().endProcess = [](int) {};
        main = mainwindow::forms().main();
        main->Form_Load();
        // The traffic tick has read two of the service's samples: the line is quiet.
        ASSERT_TRUE(WaitUntil([] { return !core::ctx().traffic.DownloadSpeed.isEmpty(); }, 30000))
            << "no speed from the traffic service";
        EXPECT_EQ(vb::Val(core::ctx().traffic.DownloadSpeed), 0);
        EXPECT_EQ(vb::Val(core::ctx().traffic.UploadSpeed), 0);
        main->tmrSpeedTest.setInterval(kMinuteMs);
        main->tmrSpeedTest.start();
    }

    int runsStarted() const { return int(site.requestsFor("/speedtest/data.php").size()); }
    QByteArray log() const {
        QFile f(env.dataFolder() + "/PELLOR-SpeedTest.log");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The user's day: idle for ten minutes, then input, which starts the
    // count again so that no test runs in what would have been the
    // seventeenth idle minute; then left alone past fifteen minutes, the
    // test runs once and the day counts as done.
    void idleDay(const std::function<void()> &input) {
        core::AppState &app = core::ctx().app;
        ASSERT_TRUE(WaitUntil([&] { return app.SpeedTestIdleCounter >= 10; }, 60000))
            << "the idle count stands at " << app.IdleCounter << " and " << app.SpeedTestIdleCounter;
        EXPECT_EQ(runsStarted(), 0) << "a test before the user was idle for fifteen minutes";
        const int before = app.IdleCounter;
        input();
        ASSERT_TRUE(WaitUntil([&] { return app.IdleCounter < before; }, 30000)) << "the input was not seen";
        EXPECT_EQ(app.SpeedTestIdleCounter, app.IdleCounter) << "the input did not start the speed test's count again";
        ASSERT_TRUE(WaitUntil([&] { return app.IdleCounter >= 8; }, 60000)) << app.IdleCounter;
        EXPECT_EQ(runsStarted(), 0) << "a test though the user gave input";
        EXPECT_TRUE(core::ctx().settings.SpeedTestLastRun.isEmpty());
        EXPECT_LE(app.SpeedTestIdleCounter, 9);

        ASSERT_TRUE(WaitUntil([&] { return site.requestsFor("/speedtest/result.php").size() == 1; }, 90000))
            << "no automatic test; the idle count stands at " << app.SpeedTestIdleCounter;
        EXPECT_GT(app.IdleCounter, 15);
        const QString today = QLocale::c().toString(QDate::currentDate(), QStringLiteral("dd'/'MM'/'yyyy"));
        ASSERT_TRUE(WaitUntil([&] { return core::ctx().settings.SpeedTestLastRun == today; }, 30000));
        EXPECT_EQ(core::GetRegSetting("SpeedTestLastRun", "SpeedTest"), today);
        const QList<QByteArray> lines = log().split('\n');
        ASSERT_EQ(lines.size(), 2) << log().toStdString();
        EXPECT_TRUE(lines[0].startsWith(today.toLatin1() + ' ')) << lines[0].toStdString();
        EXPECT_FALSE(mainwindow::forms().speedTest()->isVisible()) << "the automatic run shows no window";

        // Once a day: more idle minutes run nothing more.
        const int now = app.IdleCounter;
        ASSERT_TRUE(WaitUntil([&] { return app.IdleCounter >= now + 3; }, 30000));
        EXPECT_EQ(runsStarted(), 1);

        // The traffic service counted throughout and ends as asked.
        ASSERT_EQ(trafficd->state(), QProcess::Running);
        trafficd->terminate();
        ASSERT_TRUE(trafficd->waitForFinished(30000));
        EXPECT_EQ(trafficd->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(trafficd->exitCode(), 0);
    }
};

} // namespace

// The X server's idle time through the kept connection, in a private X
// session with openbox: input through xdotool.
TEST(AutomaticSpeedTestUnderX, AnIdleUserOnAQuietLineGetsOneTestAndInputPutsItOff) {
    if (QString(TRAFFICD_PATH).isEmpty())
        GTEST_SKIP() << "the traffic service is not built";
    xsession::RunCasesInSession(QStringLiteral("AutomaticSpeedTestInXChildSession.*"));
}

TEST(AutomaticSpeedTestInXChildSession, IdleDayOnTheXServer) {
    if (!xsession::InChild())
        GTEST_SKIP() << "runs inside the X session of AutomaticSpeedTestUnderX";
    QuietLineDesk desk;
    desk.env.setEnv("WAYLAND_DISPLAY", "");
    desk.env.setEnv("XDG_SESSION_TYPE", "x11");
    desk.env.setEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    desk.start({});
    if (HasFatalFailure())
        return;
    desk.idleDay([&] {
        ASSERT_TRUE(xsession::Xdotool({"mousemove", "200", "150"}));
    });
    EXPECT_EQ(core::ctx().userIdle().lastSource(), platform::IdleSource::X);
}

// A Wayland-like session (no X idle time): the desktop's idle monitor on a
// private session bus, counting in real time from the last input; the
// Mutter monitor in milliseconds and the screen saver's in whole seconds.
TEST(AutomaticSpeedTest, AnIdleUserOnAQuietLineOfAWaylandSessionGetsOneTestAndInputPutsItOff) {
    if (QString(TRAFFICD_PATH).isEmpty())
        GTEST_SKIP() << "the traffic service is not built";
    struct Case {
        const char *service, *path, *interface, *method, *signature;
        int unitMs;
        platform::IdleSource source;
    };
    const Case cases[] = {
        {"org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor",
         "GetIdletime", "t", 1, platform::IdleSource::MutterIdleMonitor},
        {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
         "GetSessionIdleTime", "u", 1000, platform::IdleSource::ScreenSaver},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.service);
        testsupport::IdleMonitorStandIn monitor;
        QString why;
        if (!monitor.startBus(&why)) {
            if (why.contains("not installed"))
                GTEST_SKIP() << why.toStdString();
            FAIL() << why.toStdString();
        }
        ASSERT_TRUE(monitor.serve(c.service, c.path, c.interface, &why)) << why.toStdString();
        // The user's last input a minute before the program starts.
        ASSERT_TRUE(monitor.answerIdleSince(c.method, c.signature, QDateTime::currentMSecsSinceEpoch() - 60000,
                                            c.unitMs));
        QuietLineDesk desk;
        desk.env.setEnv("DISPLAY", "");
        desk.env.setEnv("WAYLAND_DISPLAY", "wayland-0");
        desk.start([&] {
            core::ctx().setUserIdle(std::make_unique<platform::UserIdleTime>([&monitor] { return monitor.bus(); }));
        });
        if (HasFatalFailure())
            return;
        desk.idleDay([&] {
            ASSERT_TRUE(monitor.answerIdleSince(c.method, c.signature, QDateTime::currentMSecsSinceEpoch(), c.unitMs));
        });
        EXPECT_EQ(core::ctx().userIdle().lastSource(), c.source);
    }
}
