// The real program on a private X server with openbox and trayer, fed by the
// real traffic service from a fixture /proc/net/dev whose counters grow
// steadily, driven through its menus by keyboard as a user would: the speeds
// it shows while modal windows and pop-ups open, the update window from the
// Help menu, and a walk of every window with nothing on standard error but
// the program's own notices.
#include "core/version.h"
#include "link_client.h"
#include "platform/registry.h"
#include "tray_desktop.h"
#include "support/hermetic.h"
#include "support/httpserver.h"
#include "support/netdev_file.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "support/xserver.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <thread>

#include <signal.h>

using namespace testsupport;

namespace {

// The main window's title as xdotool's pattern.
const QByteArray kMainTitlePattern = "^" + QByteArray(core::kProgramTitle).replace(".", "\\.") + "$";
const char *kMainTitle = kMainTitlePattern.constData();

// Grows the fixture's counters by fixed rates, in small steps, from its own
// thread: the test's waits on X clients never pause the traffic.
class SteadyTraffic {
public:
    SteadyTraffic(QString path, qint64 downPerSecond, qint64 upPerSecond)
        : path_(std::move(path)), down_(downPerSecond), up_(upPerSecond) {
        write(0);
        thread_ = std::thread([this] {
            QElapsedTimer clock;
            clock.start();
            // A step every 50 ms is the traffic's own pace; a stop ends it at once.
            std::unique_lock<std::mutex> lock(mutex_);
            while (!stopped_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; })) {
                lock.unlock();
                write(clock.elapsed());
                lock.lock();
            }
        });
    }
    ~SteadyTraffic() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        thread_.join();
    }

private:
    void write(qint64 ms) const {
        testsupport::ReplaceNetDev(path_, 5000000 + down_ * ms / 1000, 3000000 + up_ * ms / 1000);
    }

    QString path_;
    qint64 down_, up_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::thread thread_;
};

// Lines of a program's standard error that the toolkit wrote as warnings.
QStringList ToolkitWarnings(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no standard error file>")};
    static const QRegularExpression warning(
        QStringLiteral(R"(QMetaObject|QObject::|QWidget::|QLayout|QPainter|QPixmap|QFont|QWindow|QXcb|QAction|)"
                       R"(QMenu|QSystemTrayIcon|QDBus|QSocketNotifier|QBackingStore|QStandardPaths|^qt\.|Warning)"));
    QStringList found;
    for (const QString &line : QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n')))
        if (warning.match(line).hasMatch())
            found << line;
    return found;
}

class WindowWalk : public ::testing::Test {
protected:
    void SetUp() override {
        if (QString(TRAFFICD_PATH).isEmpty())
            GTEST_SKIP() << "the traffic service is not built";
        for (const char *p : {"openbox", "trayer", "xdotool", "xprop", "xwininfo"})
            if (QStandardPaths::findExecutable(p).isEmpty())
                GTEST_SKIP() << p << " is not installed";
        if (!XServer::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        if (!bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not available";
        ASSERT_TRUE(http.isListening());
        x = std::make_unique<XServer>();
        ASSERT_TRUE(x->isRunning());
        http.route("GET", "/update/version.php", [this](const HttpRequest &) {
            return HttpResponse::text(newerBuild ? "<vondrel><version>9999</version></vondrel>" : "<vondrel></vondrel>",
                                      "text/xml");
        });
        // The update's list: none to be had (the update stops with its error),
        // or one that takes its time (the update is under way meanwhile).
        http.route("GET", "/update/true.php", [this](const HttpRequest &) {
            HttpResponse r;
            r.status = 404;
            if (slowList) {
                r.status = 200;
                r.body = "<vondrel>";
                r.delayMs = 60000;
            }
            return r;
        });
        setStored("Account", "Provider", "Other");
        setStored("", "AlwaysOnTop", "0");
        setStored("", "Language", "EN");
        setStored("Hosts", "Server", http.baseUrl().toUtf8().constData());
        setStored("Hosts", "MakerSite", http.baseUrl().toUtf8().constData());
        QDir().mkpath(env.root() + "/sys/proc/net");
        netdev = env.root() + "/sys/proc/net/dev";
        e = traytest::ProgramEnvironment(*x, env, bus.address());
        e.insert("VONDREL_SYSROOT", env.root() + "/sys");
        // Warnings reach standard error, whatever the session's log sink.
        e.insert("QT_FORCE_STDERR_LOGGING", "1");
        e.insert("PATH", SystemPath());
        programs.start("openbox", {}, e);
        ASSERT_TRUE(x->waitForWindowManager()) << "the window manager does not answer";
    }
    void TearDown() override {
        // A step that failed while it held a process stopped lets it go on.
        for (QProcess *p : {pellor.get(), service})
            if (p && p->state() != QProcess::NotRunning)
                ::kill(pid_t(p->processId()), SIGCONT);
        if (pellor && pellor->state() != QProcess::NotRunning) {
            pellor->terminate();
            pellor->waitForFinished(30000);
        }
        pellor.reset();
        programs.stopAll();
        traffic.reset();
        x.reset();
    }

    void setStored(const char *section, const char *name, const char *value) {
        platform::Registry store(env.registryPath());
        const QString key = QString("Software\\Vondrel") + (*section ? QString("\\") + section : QString());
        ASSERT_TRUE(store.setString(platform::HKEY_CURRENT_USER, key, name, value));
    }

    // The graph and disk windows shown at start, away from the main window,
    // so that right clicks land on them.
    void showGraphAndDisksAwayFromTheMainWindow() {
        setStored("", "DUMeter", "1");
        setStored("", "DiskMonitor", "1");
        setStored("", "FormLeftfrmGraph", "9000");
        setStored("", "FormTopfrmGraph", "6000");
        setStored("", "FormLeftfrmDiskInfo", "9000");
        setStored("", "FormTopfrmDiskInfo", "1500");
    }

    void startTrayHost() {
        ASSERT_NE(traytest::StartTrayer(programs, *x, e), nullptr) << "trayer's panel did not come up";
    }

    // The traffic service and the program, its standard error kept in a file.
    void startProgram(const QStringList &arguments = {}) {
        traffic = std::make_unique<SteadyTraffic>(netdev, 40960, 10240);
        service = programs.start(TRAFFICD_PATH, {}, e);
        stderrPath = env.root() + "/pellor" + QString::number(++starts) + ".stderr";
        pellor = std::make_unique<QProcess>();
        pellor->setProcessEnvironment(e);
        pellor->setStandardErrorFile(stderrPath);
        pellor->setStandardOutputFile(QProcess::nullDevice());
        pellor->start(PELLOR_PATH, arguments);
        ASSERT_TRUE(pellor->waitForStarted(30000));
    }

    // The program's main window once it shows, with its link items up and
    // the speeds computed from the service's samples.
    void awaitMainWindow() {
        ASSERT_TRUE(WaitUntil([&] { return !(mainId = visibleWindow(kMainTitle)).isEmpty(); }, 30000))
            << "no main window";
        link = std::make_unique<apptest::LinkClient>(bus.address());
        ASSERT_TRUE(WaitUntil([&] { return link->serviceUp(); }, 30000));
        ASSERT_TRUE(WaitUntil([&] { return link->item("DDEDUDown").toLongLong() > 0; }, 60000))
            << "no speed from the service: " << link->item("DDEDUDown").toStdString();
        for (const char *name : {"DDEDUDown", "DDEDUUp", "DDESpeedDown"})
            ASSERT_NE(link->follow(name), "<error>") << name;
    }

    // The tray host, then the service and the program, up to its main window.
    void startDesktop() {
        startTrayHost();
        if (HasFatalFailure())
            return;
        startProgram();
        if (HasFatalFailure())
            return;
        awaitMainWindow();
    }

    QString visibleWindow(const char *title) const {
        return x->run("xdotool", {"search", "--onlyvisible", "--name", title}).section('\n', 0, 0).trimmed();
    }
    bool shown(const char *title) const { return !visibleWindow(title).isEmpty(); }

    // Keys to the window, one after the other as a user types them.
    void keys(const QString &id, const QStringList &sequence) {
        x->run("xdotool", {"windowactivate", "--sync", id});
        x->run("xdotool", QStringList{"key", "--clearmodifiers", "--delay", "150"} + sequence);
    }
    // Opens a menu of the main window's bar by keyboard: Alt, then the
    // arrows (Left from File reaches Help), then down into it and the items.
    void menu(const QStringList &toTitle, const QStringList &inMenu) {
        keys(mainId, QStringList{"alt"} + toTitle + QStringList{"Down"} + inMenu);
    }
    // How many of the program's windows show: the main window and the tray
    // icon, and a pop-up menu while one is open.
    int programWindows() const {
        return int(x->run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pellor->processId())})
                       .split('\n', Qt::SkipEmptyParts)
                       .size());
    }
    // Closes a pop-up menu as a user does, a key at a time. A pop-up holds
    // the keyboard until the program has closed it, so keys typed on at
    // once go to it and are lost on a busy machine: Escape, then a wait
    // until the program shows no more windows than it did without the menu,
    // then Escape to the main window, which ends the keyboard navigation a
    // menu of the bar leaves on (and does nothing when it is off).
    void closeMenus(int windowsWithoutMenu) {
        x->run("xdotool", {"key", "Escape"});
        EXPECT_TRUE(WaitUntil([&] { return programWindows() <= windowsWithoutMenu; }, 30000))
            << "the pop-up menu stayed open";
        keys(mainId, {"Escape"});
    }

    // The time stamp of the service's last sample, as the store has it.
    qint64 serviceStamp() const {
        platform::Registry store(env.registryPath());
        return store.getString(platform::HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service", "NetworkStats")
            .value_or(QString())
            .section(';', 3, 3)
            .toLongLong();
    }
    // Stops the program until the service has published three more
    // samples: its next tick comes late.
    void stallProgram() {
        const qint64 from = serviceStamp();
        ASSERT_EQ(::kill(pid_t(pellor->processId()), SIGSTOP), 0);
        const bool waited = WaitUntil([&] { return serviceStamp() >= from + 3; }, 60000);
        ASSERT_EQ(::kill(pid_t(pellor->processId()), SIGCONT), 0);
        ASSERT_TRUE(waited) << "the service published nothing";
    }
    // Stops the service for three seconds of the clock (the stall is what
    // the step makes): the program's ticks meanwhile find no new sample.
    void stallService() {
        ASSERT_EQ(::kill(pid_t(service->processId()), SIGSTOP), 0);
        QElapsedTimer held;
        held.start();
        WaitUntil([&] { return held.elapsed() >= 3000; }, 60000);
        ASSERT_EQ(::kill(pid_t(service->processId()), SIGCONT), 0);
    }

    // Waits until the program has told n more changes of the download speed.
    void awaitTicks(int n) {
        const qsizetype from = link->announcedInOrder("DDEDUDown").size();
        EXPECT_TRUE(WaitUntil([&] { return link->announcedInOrder("DDEDUDown").size() >= from + n; }, 60000))
            << "the speeds stopped changing";
    }

    void expectCleanEnd() {
        ASSERT_TRUE(pellor->state() == QProcess::NotRunning || pellor->waitForFinished(30000)) << "did not end";
        EXPECT_EQ(pellor->exitStatus(), QProcess::NormalExit) << "ended by a signal: " << programErrors();
        EXPECT_EQ(pellor->exitCode(), 0) << programErrors();
    }
    // What the program wrote to its standard error (a sanitizer's report).
    std::string programErrors() const {
        QFile f(stderrPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll().right(20000).toStdString() : std::string();
    }
    void endProgram() {
        pellor->terminate();
        expectCleanEnd();
    }
    void expectNoToolkitWarnings() {
        const QStringList warnings = ToolkitWarnings(stderrPath);
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    TempEnv env;
    PrivateBus bus;
    HttpServer http;
    std::unique_ptr<XServer> x;
    Programs programs;
    QProcessEnvironment e;
    QString netdev, stderrPath, mainId;
    std::unique_ptr<SteadyTraffic> traffic;
    std::unique_ptr<QProcess> pellor;
    QProcess *service = nullptr;
    std::unique_ptr<apptest::LinkClient> link;
    int starts = 0;
    bool newerBuild = false;
    bool slowList = false;
};

} // namespace

namespace {

// Where the service's figures pass: the live file on the runtime folder, or
// the store itself when the session has no runtime folder.
struct SampleRoad {
    const char *name;
    bool runtimeFolder;
};

class SpeedsUnderModalWindows : public WindowWalk, public ::testing::WithParamInterface<SampleRoad> {};

} // namespace

// With traffic flowing steadily, the speeds never read 0 (nor less) while
// menus, the tray's pop-up and modal windows open and close over the main
// window, nor after the program or the service was held up.
TEST_P(SpeedsUnderModalWindows, SpeedsStayOnTheTraffic) {
    if (!GetParam().runtimeFolder)
        e.remove("XDG_RUNTIME_DIR");
    startDesktop();
    if (HasFatalFailure())
        return;
    awaitTicks(2);

    struct Step {
        const char *what;
        std::function<void()> open;
        const char *title;   // the window that opens, or nullptr for a pop-up menu
    };
    const Step steps[] = {
        {"the File menu", [&] { menu({}, {}); }, nullptr},
        {"the Help menu", [&] { menu({"Left"}, {}); }, nullptr},
        {"the about box", [&] { menu({"Left"}, {"Up", "Return"}); }, "^About"},
        {"the settings dialog", [&] { menu({"Right", "Right", "Right"}, {"Return"}); }, "^Settings"},
        {"the speed test", [&] { menu({}, {"Return"}); }, "^Vondrel Speedtest$"},
        // A program held up (a busy machine, a slow window) for three of
        // the service's seconds, and a service held up the same way.
        {"a stalled program", [&] { stallProgram(); }, nullptr},
        {"a stalled service", [&] { stallService(); }, nullptr},
        {"the tray's pop-up", [&] {
             const QStringList icons = traytest::EmbeddedIcons(*x);
             ASSERT_FALSE(icons.isEmpty()) << "no icon in the tray";
             x->run("xdotool", {"mousemove", "--window", icons.first().section(' ', 0, 0), "5", "5", "click", "3"});
         }, nullptr},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const int windows = programWindows();
        step.open();
        if (HasFatalFailure())
            return;
        if (step.title) {
            ASSERT_TRUE(WaitUntil([&] { return shown(step.title); }, 30000)) << "did not open";
        }
        // Three seconds' ticks with it open, then it goes as the user sends it.
        awaitTicks(3);
        if (step.title) {
            keys(visibleWindow(step.title), {"Escape"});
            if (shown(step.title))
                keys(visibleWindow(step.title), {"alt+F4"});
            EXPECT_TRUE(WaitUntil([&] { return !shown(step.title); }, 30000)) << "did not close";
        } else {
            closeMenus(windows);
        }
        awaitTicks(2);
    }

    const QStringList down = link->announcedInOrder("DDEDUDown");
    const QStringList speeds = link->announcedInOrder("DDESpeedDown");
    for (const QString &bytes : down)
        EXPECT_GT(bytes.toLongLong(), 0) << "download bytes/s told: " << down.join(",").toStdString();
    for (const QString &speed : speeds)
        EXPECT_FALSE(speed.startsWith("0 ") || speed.startsWith("-")) << speeds.join(",").toStdString();
    EXPECT_GE(down.size(), 20);
    endProgram();
    // Without a runtime folder the toolkit says so; that notice is the session's.
    if (GetParam().runtimeFolder)
        expectNoToolkitWarnings();
}

INSTANTIATE_TEST_SUITE_P(Roads, SpeedsUnderModalWindows,
                         ::testing::Values(SampleRoad{"LiveFile", true}, SampleRoad{"StoreOnly", false}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

struct UpdateCase {
    const char *name;
    bool trayHost;
    bool newerBuild;
};

class UpdateFromTheHelpMenu : public WindowWalk, public ::testing::WithParamInterface<UpdateCase> {
protected:
    bool mainShown() const { return visibleWindow(kMainTitle) == mainId; }
    QString wmState(const QString &id) const {
        static const QRegularExpression state(R"(window state: (\w+))");
        return state.match(x->run("xprop", {"-id", id, "WM_STATE"})).captured(1);
    }
    // The update window as the start's check or the Help menu opened it,
    // the main window gone meanwhile.
    QString awaitUpdateWindow() {
        QString id;
        EXPECT_TRUE(WaitUntil([&] { return !(id = visibleWindow("^Vondrel Update")).isEmpty(); }, 30000))
            << "no update window";
        EXPECT_TRUE(WaitUntil([&] { return !mainShown(); }, 30000)) << "the main window stayed";
        return id;
    }
    // The main window back, shown as a normal window.
    void expectMainWindowBack() {
        EXPECT_TRUE(WaitUntil([&] { return !shown("^Vondrel Update"); }, 30000)) << "the update window stayed";
        EXPECT_TRUE(WaitUntil([&] { return mainShown(); }, 30000)) << "the main window did not come back";
        EXPECT_EQ(wmState(mainId), QString("Normal"));
        EXPECT_EQ(pellor->state(), QProcess::Running);
    }
};

} // namespace

// Offered only once a newer build was found; opened from the Help menu (or
// by the start's check) it takes the main window's place, and each way it
// ends without ending the program (the close box, Escape, an update that
// stops with its error) brings the main window back, shown and enabled (the
// next step opens the window from the menu again). The button in its
// "Cancel" state, while an update is under way, ends the program.
TEST_P(UpdateFromTheHelpMenu, TheMainWindowComesBackShownAndEnabled) {
    const UpdateCase c = GetParam();
    newerBuild = c.newerBuild;
    if (c.trayHost)
        startTrayHost();
    if (HasFatalFailure())
        return;
    startProgram();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitUntil([&] { return !http.requestsFor("/update/version.php").isEmpty(); }, 60000))
        << "no update check";

    if (!c.newerBuild) {
        awaitMainWindow();
        if (HasFatalFailure())
            return;
        awaitTicks(2);
        // The item is offered disabled: the Help menu opens on the next one,
        // and no update window comes.
        const int windows = programWindows();
        menu({"Left"}, {});
        awaitTicks(2);
        closeMenus(windows);
        menu({"Left"}, {"Up", "Return"});   // the about box, at the other end
        ASSERT_TRUE(WaitUntil([&] { return shown("^About"); }, 30000));
        EXPECT_FALSE(shown("^Vondrel Update"));
        keys(visibleWindow("^About"), {"Escape"});
        ASSERT_TRUE(WaitUntil([&] { return !shown("^About"); }, 30000));
        EXPECT_TRUE(mainShown());
        EXPECT_FALSE(shown("^Vondrel Update"));
        endProgram();
        expectNoToolkitWarnings();
        return;
    }

    // The start's check shows the window: an update that finds no list ends
    // with its error.
    ASSERT_TRUE(WaitUntil([&] {
        return !(mainId = x->run("xdotool", {"search", "--name", kMainTitle}).section('\n', 0, 0).trimmed()).isEmpty();
    }, 30000)) << "no main window";
    QString id = awaitUpdateWindow();
    keys(id, {"Return"});
    QString error;
    ASSERT_TRUE(WaitUntil([&] { return !(error = visibleWindow("^Error 221$")).isEmpty(); }, 30000))
        << "no error box";
    keys(error, {"Return"});
    expectMainWindowBack();
    awaitMainWindow();
    if (HasFatalFailure())
        return;

    struct End {
        const char *how;
        std::function<void(const QString &)> end;
    };
    const End ends[] = {
        {"the close box", [&](const QString &w) { keys(w, {"alt+F4"}); }},
        {"Escape", [&](const QString &w) { keys(w, {"Escape"}); }},
        {"an update that stops with its error", [&](const QString &w) {
             keys(w, {"Return"});
             QString box;
             ASSERT_TRUE(WaitUntil([&] { return !(box = visibleWindow("^Error 221$")).isEmpty(); }, 30000))
                 << "no error box";
             keys(box, {"Return"});
         }},
    };
    for (const End &end : ends) {
        SCOPED_TRACE(end.how);
        menu({"Left"}, {"Return"});
        id = awaitUpdateWindow();
        end.end(id);
        if (HasFatalFailure())
            return;
        expectMainWindowBack();
    }

    // Under way (the list takes its time), the button reads "Cancel" and
    // ends the program.
    slowList = true;
    const qsizetype lists = http.requestsFor("/update/true.php").size();
    menu({"Left"}, {"Return"});
    id = awaitUpdateWindow();
    keys(id, {"Return"});
    ASSERT_TRUE(WaitUntil([&] { return http.requestsFor("/update/true.php").size() > lists; }, 30000));
    keys(id, {"Return"});
    expectCleanEnd();
    expectNoToolkitWarnings();
}

INSTANTIATE_TEST_SUITE_P(Desktops, UpdateFromTheHelpMenu,
                         ::testing::Values(UpdateCase{"TrayHostNewerBuild", true, true},
                                           UpdateCase{"TrayHostNoNewerBuild", true, false},
                                           UpdateCase{"NoTrayHostNewerBuild", false, true},
                                           UpdateCase{"NoTrayHostNoNewerBuild", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A walk of every window (main, graph, disk monitor, each settings page,
// about box, speed test, the pop-up menus, a language switch there and back)
// leaves nothing of the toolkit's warnings on standard error.
TEST_F(WindowWalk, EveryWindowOpensAndClosesWithoutToolkitWarnings) {
    showGraphAndDisksAwayFromTheMainWindow();
    startDesktop();
    if (HasFatalFailure())
        return;
    QString graph, disks;
    ASSERT_TRUE(WaitUntil([&] { return !(graph = visibleWindow("^Vondrel$")).isEmpty(); }, 30000)) << "no graph window";
    ASSERT_TRUE(WaitUntil([&] { return !(disks = visibleWindow("^Disk Monitor$")).isEmpty(); }, 30000))
        << "no disk monitor";
    awaitTicks(2);

    // The pop-up menus of the graph, the disk monitor and the tray icon.
    for (const QString &id : {graph, disks, traytest::EmbeddedIcons(*x).value(0).section(' ', 0, 0)}) {
        ASSERT_FALSE(id.isEmpty());
        const int windows = programWindows();
        x->run("xdotool", {"mousemove", "--window", id, "5", "5", "click", "3"});
        awaitTicks(1);
        closeMenus(windows);
    }

    // Each settings page: the tree's first item, then down through every
    // node, each opened on the way.
    menu({"Right", "Right", "Right"}, {"Return"});
    QString settings;
    ASSERT_TRUE(WaitUntil([&] { return !(settings = visibleWindow("^Settings")).isEmpty(); }, 30000));
    x->run("xdotool", {"mousemove", "--window", settings, "30", "16", "click", "1"});
    QStringList walk{"Home"};
    for (int i = 0; i < 30; ++i)
        walk << "Right" << "Down";
    keys(settings, walk);
    awaitTicks(1);
    keys(settings, {"Escape"});
    ASSERT_TRUE(WaitUntil([&] { return !shown("^Settings"); }, 30000)) << "the settings dialog stayed";

    struct Dialog {
        QStringList toTitle, inMenu;
        const char *title;
    };
    for (const Dialog &d : {Dialog{{"Left"}, {"Up", "Return"}, "^About"}, Dialog{{}, {"Return"}, "^Vondrel Speedtest$"}}) {
        SCOPED_TRACE(d.title);
        menu(d.toTitle, d.inMenu);
        ASSERT_TRUE(WaitUntil([&] { return shown(d.title); }, 30000)) << "did not open";
        awaitTicks(1);
        keys(visibleWindow(d.title), {"alt+F4"});
        ASSERT_TRUE(WaitUntil([&] { return !shown(d.title); }, 30000)) << "did not close";
    }

    // Options, Language: Nederlands, then English again.
    menu({"Right", "Right", "Right"}, {"Down", "Right", "Down", "Down", "Return"});
    awaitTicks(2);
    menu({"Right", "Right", "Right"}, {"Down", "Right", "Return"});
    awaitTicks(2);

    EXPECT_EQ(pellor->state(), QProcess::Running);
    endProgram();
    expectNoToolkitWarnings();
}

// The first-run wizard walked with the keyboard to its end (provider
// "Other"), and the main window it loads, leave no toolkit warning.
TEST_F(WindowWalk, TheWizardWalkedToItsEndLeavesNoToolkitWarnings) {
    startTrayHost();
    if (HasFatalFailure())
        return;
    {
        platform::Registry store(env.registryPath());
        ASSERT_TRUE(store.deleteValue(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Provider"));
    }
    startProgram({"/firstrun"});
    if (HasFatalFailure())
        return;
    QString wizard;
    ASSERT_TRUE(WaitUntil([&] {
        wizard = x->run("xdotool", {"search", "--onlyvisible", "--class", "pellor"}).section('\n', 0, 0).trimmed();
        return !wizard.isEmpty();
    }, 30000)) << "no wizard";
    EXPECT_FALSE(shown(kMainTitle));
    // Language, provider (the last one offered is "Other"), then finish.
    keys(wizard, {"Return", "End", "Return", "Return"});
    ASSERT_TRUE(WaitUntil([&] { return !(mainId = visibleWindow(kMainTitle)).isEmpty(); }, 30000))
        << "the wizard did not end in the main window";
    link = std::make_unique<apptest::LinkClient>(bus.address());
    ASSERT_TRUE(WaitUntil([&] { return link->serviceUp(); }, 30000));
    ASSERT_NE(link->follow("DDEDUDown"), "<error>");
    awaitTicks(2);
    platform::Registry store(env.registryPath());
    EXPECT_EQ(store.getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Provider"), QString("Other"));
    endProgram();
    expectNoToolkitWarnings();
}

// Every window whose layout is fixed keeps one size: its size hints hold it
// there and the window manager offers neither resizing nor maximizing it.
// The update window and its message box as the start's check opens them,
// then the main, graph and disk windows, the about box, the speed test and
// the settings dialog.
TEST_F(WindowWalk, FixedLayoutWindowsCanNeitherBeResizedNorMaximized) {
    newerBuild = true;
    showGraphAndDisksAwayFromTheMainWindow();
    startTrayHost();
    if (HasFatalFailure())
        return;
    startProgram();
    if (HasFatalFailure())
        return;

    static const QRegularExpression minimum(R"(minimum size: (\d+) by (\d+))"), maximum(R"(maximum size: (\d+) by (\d+))");
    const auto expectFixed = [&](const char *what, const QString &id) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(id.isEmpty()) << "no window";
        QString actions, hints;
        const bool fixed = WaitUntil([&] {
            actions = x->run("xprop", {"-id", id, "_NET_WM_ALLOWED_ACTIONS"});
            hints = x->run("xprop", {"-id", id, "WM_NORMAL_HINTS"});
            const QRegularExpressionMatch least = minimum.match(hints), most = maximum.match(hints);
            return actions.contains("_NET_WM_ACTION_CLOSE") && !actions.contains("_NET_WM_ACTION_MAXIMIZE") &&
                   !actions.contains("_NET_WM_ACTION_RESIZE") && least.hasMatch() && most.hasMatch() &&
                   least.captured(1) == most.captured(1) && least.captured(2) == most.captured(2);
        }, 15000);
        EXPECT_TRUE(fixed) << actions.toStdString() << hints.toStdString();
    };

    QString update, box;
    ASSERT_TRUE(WaitUntil([&] { return !(update = visibleWindow("^Vondrel Update")).isEmpty(); }, 30000))
        << "no update window";
    expectFixed("the update window", update);
    keys(update, {"Return"});
    ASSERT_TRUE(WaitUntil([&] { return !(box = visibleWindow("^Error 221$")).isEmpty(); }, 30000)) << "no error box";
    expectFixed("a message box", box);
    keys(box, {"Return"});
    awaitMainWindow();
    if (HasFatalFailure())
        return;
    expectFixed("the main window", mainId);
    expectFixed("the graph window", visibleWindow("^Vondrel$"));
    expectFixed("the disk monitor", visibleWindow("^Disk Monitor$"));

    struct Dialog {
        QStringList toTitle, inMenu;
        const char *title;
    };
    for (const Dialog &d : {Dialog{{"Left"}, {"Up", "Return"}, "^About"}, Dialog{{}, {"Return"}, "^Vondrel Speedtest$"},
                            Dialog{{"Right", "Right", "Right"}, {"Return"}, "^Settings"}}) {
        menu(d.toTitle, d.inMenu);
        QString id;
        ASSERT_TRUE(WaitUntil([&] { return !(id = visibleWindow(d.title)).isEmpty(); }, 30000)) << d.title;
        expectFixed(d.title, id);
        keys(id, {"Escape"});
        if (shown(d.title))
            keys(visibleWindow(d.title), {"alt+F4"});
        ASSERT_TRUE(WaitUntil([&] { return !shown(d.title); }, 30000)) << d.title << " did not close";
    }
    endProgram();
}
