// The program as a real process on a private X server: a start under each of
// the users' locales (the C library's locale set from the environment), and
// every way it ends (its Exit commands, the wizard's close box, SIGTERM, SIGINT
// and SIGHUP, also in the middle of a transfer that never ends) ending with
// status 0, no signal.
#include "core/version.h"
#include "link_client.h"
#include "platform/inet.h"
#include "platform/registry.h"
#include "support/hostile.h"
#include "support/httpserver.h"
#include "support/processes.h"
#include "support/streamserver.h"
#include "support/tempenv.h"
#include "support/xserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace testsupport;

namespace {

// The main window's title as xdotool's pattern.
const QByteArray kMainTitlePattern = "^" + QByteArray(core::kProgramTitle).replace(".", "\\.") + "$";
const char *kMainTitle = kMainTitlePattern.constData();
// The speed test's download limit: twice its 1 024 000-byte file.
constexpr int64_t kSpeedTestByteLimit = 2 * 1024000;

class ProgramOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XServer::Available() || QStandardPaths::findExecutable("xdotool").isEmpty() ||
            QStandardPaths::findExecutable("xwininfo").isEmpty())
            GTEST_SKIP() << "Xvfb, xdotool or xwininfo is not installed";
        if (!bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not available";
        x = std::make_unique<XServer>();
        ASSERT_TRUE(x->isRunning());
        link = std::make_unique<apptest::LinkClient>(bus.address());
        ASSERT_TRUE(link->isConnected());
    }
    void TearDown() override {
        programs.stopAll();
        link.reset();
        x.reset();
    }

    void storeProvider() {
        platform::Registry store(env.registryPath());
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Provider", "Other");
    }

    QProcessEnvironment environment(const QString &locale = QStringLiteral("C.UTF-8")) const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", x->display());
        e.insert("QT_QPA_PLATFORM", "xcb");
        e.insert("LC_ALL", locale);
        e.insert("LANG", locale);
        e.remove("LANGUAGE");
        e.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        e.insert("VONDREL_REGISTRY", env.registryPath());
        e.insert("XDG_DATA_HOME", env.dataHome());
        e.insert("XDG_CONFIG_HOME", env.configHome());
        e.insert("VONDREL_NO_SERVICE_START", "1");
        return e;
    }

    bool serviceUp() const { return link->serviceUp(); }
    QString item(const QString &name) const { return link->item(name); }

    // The first visible window whose title matches, or empty.
    QString visibleWindow(const QString &title) const {
        return x->run("xdotool", {"search", "--onlyvisible", "--name", title}).section('\n', 0, 0).trimmed();
    }

    // "width height" of a window as the X server has it mapped.
    QSize mappedSize(const QString &id) const {
        const QString info = x->run("xwininfo", {"-id", id});
        if (!info.contains("IsViewable"))
            return {};
        static const QRegularExpression w(R"(Width: (\d+))"), h(R"(Height: (\d+))");
        return QSize(w.match(info).captured(1).toInt(), h.match(info).captured(1).toInt());
    }

    void startWindowManager() {
        if (QStandardPaths::findExecutable("openbox").isEmpty())
            GTEST_SKIP() << "openbox is not installed";
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", x->display());
        programs.start("openbox", {}, e);
        ASSERT_TRUE(x->waitForWindowManager()) << "the window manager does not answer";
    }

    // Waits for the program to end; it must end by itself with status 0.
    static void expectCleanEnd(QProcess *p) {
        ASSERT_TRUE(p->waitForFinished(30000)) << "the program did not end";
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << "ended by a signal (a crash)";
        EXPECT_EQ(p->exitCode(), 0);
    }

    // Sends SIGTERM while the peer's transfer runs, unless midTransfer is
    // false (its peak memory counted from before): the program ends with
    // status 0 within the bound, leaves
    // no file in folder, gives up the connection, and its memory stayed
    // within the transfer's cap.
    static void endInTheMiddleOfTheTransfer(QProcess *p, StreamServer &peer, int64_t before, int64_t cap,
                                            const QString &folder, bool midTransfer = true) {
        const qint64 pid = p->processId();
        ASSERT_EQ(peer.requests(), 1);
        if (midTransfer) {
            ASSERT_LT(peer.connectionsEnded(), peer.requests()) << "the transfer ended before the signal";
        }
        const int64_t peak = PeakMemory(pid);
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
        expectCleanEnd(p);
        std::printf("ended %lld ms after SIGTERM, %lld bytes sent, memory %+lld KiB at its peak\n",
                    static_cast<long long>(sinceSignal.elapsed()), static_cast<long long>(peer.bodyBytesSent()),
                    static_cast<long long>((peak - before) / 1024));
        EXPECT_LT(sinceSignal.elapsed(), 10000);
        EXPECT_LT(peak - before, MemoryAllowance(cap)) << "from " << before << " to " << peak << " bytes";
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList())
            << "nothing of the transfer is kept";
        EXPECT_TRUE(WaitUntil([&] { return peer.connectionsEnded() == peer.requests(); }, 30000))
            << "the connection was not given up";
    }

    // The program's visible windows (main window, menus).
    QStringList programWindows() const {
        return x->run("xdotool", {"search", "--onlyvisible", "--class", "pellor"}).split('\n', Qt::SkipEmptyParts);
    }

    // Clicks the menu bar's first title, File, on the main window id and
    // waits until its menu is on the screen, ready for keys.
    void openFileMenu(const QString &id) const {
        const QStringList before = programWindows();
        x->run("xdotool", {"mousemove", "--window", id, "12", "8", "click", "1"});
        ASSERT_TRUE(WaitUntil([&] {
            for (const QString &w : programWindows())
                if (!before.contains(w))
                    return true;
            return false;
        }, 30000)) << "the File menu did not pop up";
    }

    PrivateBus bus;
    std::unique_ptr<apptest::LinkClient> link;
    std::unique_ptr<XServer> x;
    TempEnv env;
    Programs programs;
};

class LocaleStart : public ProgramOnDisplay, public ::testing::WithParamInterface<const char *> {};

} // namespace

TEST_P(LocaleStart, TheMainWindowIsMappedAndShowsTheStoredFigures) {
    storeProvider();
    {
        platform::Registry store(env.registryPath());
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account\\DUMeter", "UsedTotal", "1234.5");
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account\\DUMeter", "Date", "December 2026");
    }
    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment(QString::fromLatin1(GetParam())));
    ASSERT_TRUE(WaitUntil([&] { return serviceUp(); }, 30000)) << "the program did not publish its link items";
    QString id;
    ASSERT_TRUE(WaitUntil([&] { return !(id = visibleWindow(kMainTitle)).isEmpty(); }, 30000))
        << "the main window is not mapped";
    const QSize size = mappedSize(id);
    EXPECT_GT(size.width(), 100);
    EXPECT_GT(size.height(), 100);
    EXPECT_EQ(item("DDEUsedTotal"), QString("1234.5"));
    EXPECT_EQ(item("DDEDate"), QString("December 2026"));
    ::kill(static_cast<pid_t>(pellor->processId()), SIGTERM);
    expectCleanEnd(pellor);
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleStart,
                         ::testing::Values("nl_BE.UTF-8", "fr_BE.UTF-8", "de_DE.UTF-8", "en_US.UTF-8"),
                         [](const auto &info) { return std::string(info.param).substr(0, 5); });

TEST_F(ProgramOnDisplay, TerminationSignalsEndTheProgramCleanly) {
    storeProvider();
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        QProcess *pellor = programs.start(PELLOR_PATH, {}, environment());
        ASSERT_TRUE(WaitUntil([&] { return !visibleWindow(kMainTitle).isEmpty(); }, 30000)) << signo;
        // No core dump: it holds the account password.
        QFile limits(QStringLiteral("/proc/%1/limits").arg(pellor->processId()));
        ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QRegularExpression(R"(Max core file size\s+0\s+0\s)").match(QString::fromLatin1(limits.readAll())).hasMatch());
        ::kill(static_cast<pid_t>(pellor->processId()), signo);
        SCOPED_TRACE(signo);
        expectCleanEnd(pellor);
        ASSERT_TRUE(WaitUntil([&] { return visibleWindow(kMainTitle).isEmpty(); }, 30000));
    }
}

TEST_F(ProgramOnDisplay, ExitFromTheFileMenuEndsCleanly) {
    storeProvider();
    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment());
    QString id;
    ASSERT_TRUE(WaitUntil([&] { return !(id = visibleWindow(kMainTitle)).isEmpty(); }, 30000));
    // Its start is over once it answers on the bus: the window is where it stays.
    ASSERT_TRUE(WaitUntil([&] { return item("DDEPath") != "<error>"; }, 30000)) << "the program does not answer";
    // The File menu is the menu bar's first; Exit its last item. The keys go
    // to the menu once it is on the screen.
    openFileMenu(id);
    if (HasFatalFailure())
        return;
    x->run("xdotool", {"key", "Up", "Return"});
    expectCleanEnd(pellor);
}

TEST_F(ProgramOnDisplay, TheWizardsCloseBoxEndsCleanly) {
    startWindowManager();
    // No provider stored: the first-run wizard opens.
    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment());
    QString id;
    ASSERT_TRUE(WaitUntil([&] {
        id = x->run("xdotool", {"search", "--onlyvisible", "--class", "pellor"}).section('\n', 0, 0).trimmed();
        return !id.isEmpty();
    }, 30000));
    // The window manager has taken the window once it has framed it.
    ASSERT_TRUE(WaitUntil([&] { return x->run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}).contains("="); }, 30000))
        << "the window manager did not frame the wizard";
    x->run("xdotool", {"windowactivate", "--sync", id});
    x->run("xdotool", {"key", "--clearmodifiers", "alt+F4"});
    expectCleanEnd(pellor);
}

// The start-up check finds a newer build; the user confirms it in the update
// window, and the file it fetches never ends. Sent slowly, the transfer still
// runs when SIGTERM comes; sent fast, it reaches the file's
// cap and ends in the error's box before the signal. Either way the whole
// program ends with status 0 within the bound, nothing of the file is kept,
// the connection is given up, and the program's memory stayed within the
// file's cap.
TEST_F(ProgramOnDisplay, SigtermDuringAnEndlessUpdateFileEndsCleanlyKeepingNothing) {
    startWindowManager();
    struct Case {
        const char *name;
        StreamServer::Plan plan;
        bool midTransfer;
    };
    const Case cases[] = {
        {"a slow drip", {StreamServer::Kind::EndlessDrip, 0, 0, 16 * 1024, 10}, true},
        // About 125 MB a second, a fast wired link. The read limit reaches
        // the network thread just after the request started, and a server
        // on this machine sends as fast as memory copies: what came before
        // it (a program held up right then on a busy machine) was read
        // without limit, 150 MB in one run.
        {"at a fast link's pace", {StreamServer::Kind::EndlessDrip, 0, 0, 1024 * 1024, 8}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempEnv user;
        StreamServer peer(c.plan);
        HttpServer server;
        ASSERT_TRUE(server.isListening());
        server.route("GET", "/update/version.php", HttpResponse::text("<vondrel><version>999999</version></vondrel>"));
        server.route("GET", "/update/true.php",
                     HttpResponse::text("<vondrel><action>G;setup.bin;" + peer.url("/files/setup.bin").toUtf8() +
                                        ";;0123456789abcdef0123456789abcdef</action></vondrel>"));
        {
            platform::Registry store(user.registryPath());
            store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Provider", "Other");
            store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Hosts", "Server", server.baseUrl());
        }
        QProcessEnvironment e = environment();
        e.insert("VONDREL_REGISTRY", user.registryPath());
        e.insert("XDG_DATA_HOME", user.dataHome());
        e.insert("XDG_CONFIG_HOME", user.configHome());
        QProcess *pellor = programs.start(PELLOR_PATH, {}, e);
        const qint64 pid = pellor->processId();
        QString id;
        ASSERT_TRUE(WaitUntil([&] { return !(id = visibleWindow("^Vondrel Update\\.\\.\\.$")).isEmpty(); }, 30000))
            << "the update window did not open";
        ASSERT_TRUE(ResetPeakMemory(pid));
        const int64_t before = ResidentMemory(pid);
        // The window's button has the focus: Space confirms the first choice.
        x->run("xdotool", {"windowactivate", "--sync", id});
        x->run("xdotool", {"key", "--clearmodifiers", "space"});
        ASSERT_TRUE(WaitUntil([&] { return peer.bodyBytesSent() >= 256 * 1024; }, 30000)) << "the file was not fetched";
        if (!c.midTransfer) {
            ASSERT_TRUE(WaitUntil([&] { return !visibleWindow("^Error 222$").isEmpty(); }, 30000))
                << "the file past its cap did not end in the error";
            EXPECT_GE(peer.bodyBytesSent(), platform::InetControl::kMaxReplyBytes);
        }
        endInTheMiddleOfTheTransfer(pellor, peer, before, platform::InetControl::kMaxReplyBytes,
                                    user.dataFolder() + "/Update", c.midTransfer);
        ASSERT_TRUE(WaitUntil([&] { return visibleWindow(kMainTitle).isEmpty() && programWindows().isEmpty(); }, 30000));
    }
}

// The speed test started from the File menu, its test file never ending (a
// drip slow enough that the download runs below its limit when the signal
// comes): SIGTERM ends the whole program with status 0 within the bound,
// and the part of the file written so far is removed.
TEST_F(ProgramOnDisplay, SigtermInTheMiddleOfTheSpeedTestsEndlessDownloadEndsCleanlyKeepingNothing) {
    startWindowManager();
    StreamServer peer({StreamServer::Kind::EndlessDrip, 0, 0, 8 * 1024, 10});
    HttpServer server;
    ASSERT_TRUE(server.isListening());
    server.route("GET", "/update/version.php", HttpResponse::text("<vondrel></vondrel>"));
    server.route("GET", "/speedtest/data.php",
                 HttpResponse::text("<vondrel><provider>Telenet</provider><1024><url>" +
                                    peer.url("/files/1024.dat").toUtf8() +
                                    "</url><aid>0123456789abcdef0123456789abcdef</aid></1024><put><url>" +
                                    server.baseUrl().toUtf8() + "/speedtest/upload.php</url></put></vondrel>"));
    storeProvider();
    {
        platform::Registry store(env.registryPath());
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Hosts", "Server", server.baseUrl());
    }
    QProcessEnvironment e = environment();
    const QString cache = env.root() + "/cache";
    e.insert("XDG_CACHE_HOME", cache);
    QProcess *pellor = programs.start(PELLOR_PATH, {}, e);
    const qint64 pid = pellor->processId();
    QString id;
    ASSERT_TRUE(WaitUntil([&] { return !(id = visibleWindow(kMainTitle)).isEmpty(); }, 30000));
    // File, then its first item, "Test Speed...".
    openFileMenu(id);
    if (HasFatalFailure())
        return;
    x->run("xdotool", {"key", "Down", "Return"});
    QString test;
    ASSERT_TRUE(WaitUntil([&] { return !(test = visibleWindow("^Vondrel Speedtest$")).isEmpty(); }, 30000))
        << "the speed test's window did not open";
    // The Test button is the bottom row's first, in the window's lower left
    // corner.
    static const QRegularExpression geometry(R"(Geometry: (\d+)x(\d+))");
    const QRegularExpressionMatch size = geometry.match(x->run("xdotool", {"getwindowgeometry", test}));
    ASSERT_TRUE(size.hasMatch());
    ASSERT_TRUE(ResetPeakMemory(pid));
    const int64_t start = ResidentMemory(pid);
    x->run("xdotool", {"mousemove", "--window", test, "30", QString::number(size.captured(2).toInt() - 20), "click", "1"});
    ASSERT_TRUE(WaitUntil([&] { return !server.requestsFor("/speedtest/data.php").isEmpty(); }, 30000))
        << "the test did not start";
    // Running: part of the file is written.
    ASSERT_TRUE(WaitUntil([&] {
        return peer.bodyBytesSent() >= 64 * 1024 &&
               !QDir(cache + "/vondrel").entryList(QDir::Files | QDir::Hidden).isEmpty();
    }, 30000)) << "the test file was not fetched";
    endInTheMiddleOfTheTransfer(pellor, peer, start, kSpeedTestByteLimit, cache + "/vondrel");
}
