// The real pellor-trafficd against a fixture tree and a temporary store.
#include "netfixture.h"
#include "platform/notify_events.h"
#include "platform/registry.h"
#include "servicetest.h"
#include "support/hermetic.h"
#include "support/printers.h"
#include "support/processes.h"
#include "support/read_watch.h"
#include "trafficd/counter.h"
#include "trafficd/paths.h"
#include "trafficd/trafficlog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <poll.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <ctime>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <optional>
#include <iostream>
#include <functional>

using namespace trafficdtest;

namespace {

QString servicePath() {
    return qEnvironmentVariable("VONDREL_BUILD_DIR") + QStringLiteral("/src/trafficd/pellor-trafficd");
}

class ServiceProcess {
public:
    // asOrdinaryUser: started with the ids of an ordinary user when the tests run as root.
    explicit ServiceProcess(const QStringList &args = {}, bool asOrdinaryUser = false) {
        QString program = servicePath();
        if (asOrdinaryUser && ::geteuid() == 0) {
            // The checkout may lie in a folder only its owner enters: the
            // other user runs a copy in a folder everyone reaches.
            program = testsupport::ReachableCopy(program);
            process.setChildProcessModifier([] {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(125);
            });
        }
        process.setProgram(program);
        process.setArguments(args);
        process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        process.start();
        started = process.waitForStarted(30000);
    }
    ~ServiceProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(2000);
        }
    }
    bool endWith(int signo) {
        ::kill(static_cast<pid_t>(process.processId()), signo);
        return process.waitForFinished(30000);
    }
    QString errors() {
        err += QString::fromLocal8Bit(process.readAllStandardError());
        return err;
    }

    QProcess process;
    bool started = false;
    QString err;
};

class ServiceProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists(servicePath()))
            GTEST_SKIP() << "pellor-trafficd is not built at " << servicePath().toStdString();
        fx.addLink("lo", kLoopback, 500, 500);
        fx.addLink("eth0", kWired, 1000000, 300000);
        fx.writeDev();
        store = std::make_unique<platform::Registry>(env.registryPath());
    }
    Stats stats() const {
        return parseStats(store->getString(platform::HKEY_LOCAL_MACHINE, trafficd::kServiceKey,
                                           trafficd::kNetworkStats)
                              .value_or(QString()));
    }
    bool waitForStats(const std::function<bool(const Stats &)> &ok, int timeoutMs = 30000) {
        return testsupport::WaitUntil([&] {
            const Stats s = stats();
            return s.valid && ok(s);
        }, timeoutMs);
    }
    void addTraffic(quint64 rx, quint64 tx) {
        fx.add("eth0", rx, tx);
        fx.writeDev();
    }
    // Started six seconds before the new year: the service counts the
    // traffic added on the last day, then starts the new day.
    ::testing::AssertionResult countIntoTheNewYear(ServiceProcess &service, quint64 rx, quint64 tx) {
        if (!waitForStats([](const Stats &s) { return s.marker == "20241231"; }))
            return ::testing::AssertionFailure() << "no count on the last day " << service.errors().toStdString();
        addTraffic(rx, tx);
        if (!waitForStats([rx](const Stats &s) { return s.received == rx; }))
            return ::testing::AssertionFailure() << "the traffic was not counted " << service.errors().toStdString();
        if (!waitForStats([](const Stats &s) { return s.marker == "20250101"; }, 30000))
            return ::testing::AssertionFailure() << "no new day " << service.errors().toStdString();
        return ::testing::AssertionSuccess();
    }

    testsupport::TempEnv env;
    NetFixture fx{env};
    std::unique_ptr<platform::Registry> store;
};

} // namespace

TEST_F(ServiceProcessTest, PublishesTheBytesAddedWithAStampOnePerSecond) {
    ServiceProcess service;
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(waitForStats([](const Stats &) { return true; }));
    const Stats first = stats();
    EXPECT_EQ(first.marker, QDate::currentDate().toString("yyyyMMdd"));
    QElapsedTimer elapsed;
    elapsed.start();

    quint64 rx = 0, tx = 0;
    for (int i = 1; i <= 4; ++i) {
        addTraffic(1000 * i, 10 * i);
        rx += 1000 * i;
        tx += 10 * i;
        ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == first.received + rx; }))
            << stats().received << " " << service.errors().toStdString();
        EXPECT_EQ(stats().sent, first.sent + tx);
    }
    ASSERT_TRUE(testsupport::WaitUntil([&] { return elapsed.elapsed() > 3000; }, 30000));
    const Stats last = stats();
    const double seconds = elapsed.elapsed() / 1000.0;
    EXPECT_NEAR(double(last.seconds - first.seconds), seconds, 1.5);
}

// The service wakes every second for as long as the session lasts: it loads
// none of the desktop's libraries (each costs its start-up relocations and
// keeps their pages mapped), whatever the build batched together.
TEST_F(ServiceProcessTest, LoadsNoneOfTheDesktopsLibraries) {
    ServiceProcess service;
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(waitForStats([](const Stats &) { return true; })) << service.errors().toStdString();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(service.process.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromLocal8Bit(maps.readAll());
    ASSERT_TRUE(mapped.contains("libQt6Core")) << "the maps name the libraries";
    for (const char *library : {"libQt6Gui", "libQt6DBus", "libQt6Widgets", "libQt6Network", "libX11", "libxcb",
                                "libGLX", "libEGL", "libOpenGL", "libdbus-1", "libcurl", "libssl", "libfontconfig"})
        EXPECT_FALSE(mapped.contains(QLatin1String(library))) << library;
}

TEST_F(ServiceProcessTest, EndsCleanlyOnSigtermAndSigintAndGoesOnAfterRestart) {
    quint64 expected = 0;
    for (const int signo : {SIGTERM, SIGINT}) {
        {
            ServiceProcess service;
            ASSERT_TRUE(service.started);
            ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == expected; }));
            addTraffic(4096, 0);
            expected += 4096;
            ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == expected; }));
            ASSERT_TRUE(service.endWith(signo));
            EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(service.process.exitCode(), 0);
            EXPECT_TRUE(service.errors().contains(signo == SIGTERM ? "ending on SIGTERM" : "ending on SIGINT"))
                << service.errors().toStdString();
        }
        // Traffic while it is stopped is counted once by the next start.
        addTraffic(100, 0);
        expected += 100;
    }
    ServiceProcess service;
    ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == expected; }))
        << stats().received << " " << service.errors().toStdString();
}

TEST_F(ServiceProcessTest, AKilledServiceLosesNothingOnRestart) {
    quint64 expected = 0;
    {
        ServiceProcess service;
        ASSERT_TRUE(waitForStats([](const Stats &) { return true; }));
        for (int i = 0; i < 3; ++i) {
            addTraffic(1000, 10);
            expected += 1000;
            ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == expected; }));
        }
        ASSERT_TRUE(service.endWith(SIGKILL));
    }
    addTraffic(5, 0);
    expected += 5;
    ServiceProcess service;
    ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == expected; }))
        << stats().received << " " << service.errors().toStdString();
    EXPECT_EQ(stats().sent, 30u);
}

// A misreading the link could carry (200 MB more on a 1 Gbit/s card) is
// counted while it stands; the service ends on SIGTERM meanwhile (a logout,
// an upgrade). Started again, it takes up its readings, the counter is read
// back on its track, and the day's line holds what went through.
TEST_F(ServiceProcessTest, ASigtermDuringAStandingMisreadingLogsExactlyWhatWentThrough) {
    constexpr quint64 MiB = 1048576;
    const quint64 L = quint64(40) << 30;
    fx.set("eth0", L, 300000);
    fx.writeDev();
    {
        ServiceProcess service({"--clock", "2024-06-10 23:59:30"});
        ASSERT_TRUE(service.started);
        ASSERT_TRUE(waitForStats([](const Stats &s) { return s.marker == "20240610"; }))
            << service.errors().toStdString();
        fx.set("eth0", L + MiB, 300000);
        fx.writeDev();
        ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == MiB; })) << service.errors().toStdString();
        fx.set("eth0", L + MiB + 200000000, 300000);
        fx.writeDev();
        ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == MiB + 200000000; }))
            << "counted while it stands " << stats().received << service.errors().toStdString();
        ASSERT_TRUE(service.endWith(SIGTERM));
        EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(service.process.exitCode(), 0) << service.errors().toStdString();
    }
    fx.set("eth0", L + 2 * MiB, 300000);
    fx.writeDev();
    ServiceProcess service({"--clock", "2024-06-10 23:59:45"});
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == 2 * MiB; }))
        << "read back on its track " << stats().received << service.errors().toStdString();
    ASSERT_TRUE(waitForStats([](const Stats &s) { return s.marker == "20240611"; })) << service.errors().toStdString();
    QFile log(env.dataFolder() + "/" + trafficd::kLogFileName);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return log.exists() && log.size() > 0; }, 30000));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("10/06/2024;0;2;2\r\n"));
    ASSERT_TRUE(service.endWith(SIGTERM));
    EXPECT_EQ(service.process.exitCode(), 0) << service.errors().toStdString();
}

// A misreading the link could carry (100 MB above an idle counter of 5 GB
// on a card of 1 Gbit/s), read for 20 s: counted while it stands, taken back
// once the counter has been read back more often, and nothing of it in the
// day, then or after a restart.
TEST_F(ServiceProcessTest, AMisreadingTheLinkCouldCarryReadFor20SecondsCountsNothing) {
    constexpr quint64 MB = 1000000;
    const quint64 L = 5000 * MB;
    fx.set("eth0", L, 300000);
    fx.writeDev();
    ServiceProcess service;
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(waitForStats([](const Stats &) { return true; })) << service.errors().toStdString();
    fx.set("eth0", L + 100 * MB, 300000);
    fx.writeDev();
    ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == 100 * MB; }))
        << "counted while it stands " << stats().received << service.errors().toStdString();
    const qint64 from = stats().seconds;
    ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.seconds >= from + 20; }, 60000));
    fx.set("eth0", L, 300000);
    fx.writeDev();
    ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == 0; }, 90000))
        << "taken back " << stats().received << service.errors().toStdString();
    ASSERT_TRUE(service.endWith(SIGTERM));
    EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.process.exitCode(), 0) << service.errors().toStdString();
    ServiceProcess again;
    ASSERT_TRUE(again.started);
    const qint64 restarted = stats().seconds;
    ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.seconds >= restarted + 3; }));
    EXPECT_EQ(stats().received, 0u) << again.errors().toStdString();
    ASSERT_TRUE(again.endWith(SIGTERM));
    EXPECT_EQ(again.process.exitCode(), 0) << again.errors().toStdString();
}

struct StandingMisreading {
    const char *name;
    quint64 above; // bytes above the track
    bool carried;  // within what the link (1 Gbit/s at least) carries in a second
};
class BusyMisreadTest : public ServiceProcessTest, public ::testing::WithParamInterface<StandingMisreading> {};

// A host with two hundred busy interfaces (containers, bridges, tunnels),
// one of them misread when the service is told to end: far beyond any
// link's speed (never counted), or by what its link could carry (counted as
// it stands, at most its distance above the track). The exit save keeps
// every window, and the next start, the counter read on its track again, has
// counted exactly what went through.
TEST_P(BusyMisreadTest, TwoHundredBusyInterfacesAndAStandingMisreadingOutliveASigterm) {
    constexpr int kInterfaces = 200;
    const quint64 kMisread = GetParam().above;
    BusyLinks links(fx, kInterfaces);
    quint64 &received = links.received, &sent = links.sent;
    const auto traffic = [&](bool misreading) { links.second(misreading ? 7 : -1, kMisread); };
    {
        ServiceProcess service({"--clock", "2024-06-10 12:00:00"});
        ASSERT_TRUE(service.started);
        ASSERT_TRUE(waitForStats([](const Stats &s) { return s.marker == "20240610"; }))
            << service.errors().toStdString();
        for (int second = 0; second < 20; ++second) {
            traffic(false);
            ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == received && s.sent == sent; }))
                << stats().received << " of " << received << service.errors().toStdString();
        }
        // Two samples read the misreading (the first of them after the
        // sample last published).
        traffic(true);
        const qint64 stamp = stats().seconds;
        ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.seconds >= stamp + 2; }))
            << service.errors().toStdString();
        if (GetParam().carried)
            EXPECT_LE(stats().received, received + kMisread);
        else
            EXPECT_LT(stats().received, received);
        ASSERT_TRUE(service.endWith(SIGTERM));
        EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(service.process.exitCode(), 0) << service.errors().toStdString();
    }
    const auto saved = trafficd::TrafficState::fromText(
        store->getString(platform::HKEY_LOCAL_MACHINE, trafficd::kServiceKey, trafficd::kStateValue)
            .value_or(QString()));
    ASSERT_TRUE(saved);
    int windows = 0;
    for (const auto &[key, c] : saved->last) {
        if (!c.name.startsWith(QLatin1String("veth")))
            continue;
        ++windows;
        EXPECT_GE(c.rx.readings().size(), 15u) << c.name.toStdString();
        EXPECT_GE(c.tx.readings().size(), 15u) << c.name.toStdString();
        if (c.name == QLatin1String("veth7")) {
            EXPECT_EQ(c.rx.readings().back().value, links.holds(7) + kMisread);
        }
    }
    EXPECT_EQ(windows, kInterfaces);

    traffic(false);
    ServiceProcess service({"--clock", "2024-06-10 12:01:00"});
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == received && s.sent == sent; }))
        << "read back on its track " << stats().received << " of " << received << service.errors().toStdString();
    traffic(false);
    ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == received && s.sent == sent; }))
        << stats().received << " of " << received << service.errors().toStdString();
    const qint64 stamp = stats().seconds;
    ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.seconds >= stamp + 2; }));
    EXPECT_EQ(stats().received, received);
    EXPECT_EQ(stats().sent, sent);
    ASSERT_TRUE(service.endWith(SIGTERM));
    EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.process.exitCode(), 0) << service.errors().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Misreadings, BusyMisreadTest,
                         ::testing::Values(StandingMisreading{"FarBeyondAnyLink", quint64(50) << 30, false},
                                           StandingMisreading{"AHundredMegabytesTheLinkCarries", 100000000, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The state file as the service wrote it before its slots were sized to
// what they hold (two slots of 64 KiB), its latest state in the second
// slot: the last seconds of eth0, the last two readings a misreading far
// beyond its link's speed. A start takes it up as it stands and counts on
// exactly: the misreading never counted, the bytes since counted once.
TEST_F(ServiceProcessTest, AStateFileOfTheEarlierLayoutIsTakenUpExactly) {
    class Facts : public trafficd::InterfaceFacts {
    public:
        quint64 linkBits(const QString &name, int) override { return name == "eth0" ? 1000000000ull : 0; }
        bool isLoopback(const QString &name) override { return name == "lo"; }
    } facts;
    constexpr quint64 MiB = 1048576;
    const QDate day(2024, 6, 10);
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    trafficd::TrafficCounter counter;
    counter.begin(trafficd::TrafficState{}, QStringLiteral("boot-1"), day);
    quint64 rx = 1000000, tx = 300000;
    QByteArray older;
    for (int k = 0; k <= 20; ++k) {
        rx += MiB;
        tx += 1000;
        const bool misread = k >= 19;
        fx.set("eth0", rx + (misread ? quint64(50) << 30 : 0), tx);
        trafficd::NetDevSample sample = trafficd::parseNetDev(fx.devText());
        sample.identities.resize(2);
        sample.identities[0].index = 1;
        sample.identities[0].setAddressText(kLoopback.address);
        sample.identities[1].index = 2;
        sample.identities[1].setAddressText(kWired.address);
        counter.tick(&sample, QString(), day, nowMs - (20 - k) * 1000, facts);
        if (k == 10)
            older = counter.state().toText(1000 + k).toUtf8();
    }
    // Counted up to the last reading on the track: 18 MiB received.
    ASSERT_EQ(counter.state().received, qint64(18 * MiB));
    const QByteArray latest = counter.state().toText(1020).toUtf8();
    NetFixture::put(trafficd::runningStateFile(env.registryPath()),
                    earlierStateFile(earlierStateSlot(41, older), earlierStateSlot(42, latest)));

    // Back on its track, 4 MiB above the last reading on it.
    rx += 2 * MiB;
    tx += 2000;
    fx.set("eth0", rx, tx);
    fx.writeDev();
    ServiceProcess service({"--clock", "2024-06-10 12:00:30"});
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == 22 * MiB && s.sent == 22000; }))
        << stats().received << " " << stats().sent << service.errors().toStdString();
    EXPECT_GT(stats().seconds, 1020);
    addTraffic(MiB, 10);
    ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == 23 * MiB && s.sent == 22010; }))
        << stats().received << " " << stats().sent << service.errors().toStdString();
    ASSERT_TRUE(service.endWith(SIGTERM));
    EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.process.exitCode(), 0) << service.errors().toStdString();
    EXPECT_FALSE(service.errors().contains("damaged")) << service.errors().toStdString();
}

TEST_F(ServiceProcessTest, OneInstancePerStore) {
    ServiceProcess first;
    ASSERT_TRUE(waitForStats([](const Stats &) { return true; }));
    ServiceProcess second;
    ASSERT_TRUE(second.process.waitForFinished(30000));
    EXPECT_EQ(second.process.exitCode(), 2);
    EXPECT_TRUE(second.errors().contains("already counts")) << second.errors().toStdString();
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

// The traffic log belongs to one writer: a service of another store whose
// data folder is the same refuses, as one of the same store does.
TEST_F(ServiceProcessTest, OneWriterPerDataFolder) {
    ServiceProcess first;
    ASSERT_TRUE(waitForStats([](const Stats &) { return true; }));
    const QByteArray storeBefore = qgetenv("VONDREL_REGISTRY");
    qputenv("VONDREL_REGISTRY", QFile::encodeName(env.root() + "/other-store.sqlite"));
    ServiceProcess second;
    qputenv("VONDREL_REGISTRY", storeBefore);
    ASSERT_TRUE(second.process.waitForFinished(30000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 2);
    EXPECT_TRUE(second.errors().contains("already writes the traffic log in " + env.dataFolder()))
        << second.errors().toStdString();
    EXPECT_EQ(first.process.state(), QProcess::Running);
    // Once the first has ended, one of the other store writes there.
    ASSERT_TRUE(first.endWith(SIGTERM));
    EXPECT_EQ(first.process.exitCode(), 0);
    qputenv("VONDREL_REGISTRY", QFile::encodeName(env.root() + "/other-store.sqlite"));
    ServiceProcess third;
    qputenv("VONDREL_REGISTRY", storeBefore);
    EXPECT_FALSE(third.process.waitForFinished(2000)) << third.errors().toStdString();
    EXPECT_EQ(third.process.state(), QProcess::Running);
}

// A FIFO where the traffic log and the running state belong: the service
// opens neither (an open of a FIFO waits for a writer), says so, counts the
// day, keeps its line for later and ends normally.
TEST_F(ServiceProcessTest, AFifoAtTheLogOrTheStateFileIsSaidAndNeverWaitedOn) {
    ASSERT_TRUE(QDir().mkpath(env.dataFolder()));
    const QString log = env.dataFolder() + "/" + trafficd::kLogFileName;
    const QString state = trafficd::runningStateFile(env.registryPath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(state).constData(), 0600), 0);
    ServiceProcess service({"--clock", "2024-12-31 23:59:54"});
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(countIntoTheNewYear(service, 2 * 1048576, 1048576));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return service.errors().contains(log + " is not a regular file"); },
                                       30000))
        << service.errors().toStdString();
    EXPECT_TRUE(service.errors().contains("day of 31/12/2024 is kept and written later"));
    EXPECT_TRUE(service.errors().contains(state)) << service.errors().toStdString();
    ASSERT_TRUE(service.endWith(SIGTERM));
    EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.process.exitCode(), 0);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(log).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(ServiceProcessTest, TheDayEndsAtMidnightOfTheInjectedClock) {
    // Through the option here; the environment variable is the same clock.
    ServiceProcess service({"--clock", "2024-12-31 23:59:54"});
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(countIntoTheNewYear(service, 2 * 1048576, 1048576));
    const Stats s = stats();
    EXPECT_EQ(s.sent, 0u);
    EXPECT_EQ(s.received, 0u);
    QFile log(env.dataFolder() + "/" + trafficd::kLogFileName);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "31/12/2024;1;2;3\r\n");
}

TEST_F(ServiceProcessTest, TheDayAfterADamagedLogEndStartsOnItsOwnLine) {
    // A power cut during an append left NUL bytes and no line end.
    ASSERT_TRUE(QDir().mkpath(env.dataFolder()));
    const QByteArray before = "30/12/2024;1;1;2\r\n" + QByteArray(512, '\0');
    {
        QFile log(env.dataFolder() + "/" + trafficd::kLogFileName);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        ASSERT_EQ(log.write(before), before.size());
    }
    ServiceProcess service({"--clock", "2024-12-31 23:59:54"});
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(countIntoTheNewYear(service, 2 * 1048576, 1048576));
    QFile log(env.dataFolder() + "/" + trafficd::kLogFileName);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), before + "\r\n31/12/2024;1;2;3\r\n");
    EXPECT_TRUE(service.endWith(SIGTERM));
    EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.process.exitCode(), 0);
}

// The settings and data folders kept in a dotfiles repository, linked from
// their usual places: the service runs, counts and writes its files there.
TEST_F(ServiceProcessTest, TheUsersOwnLinkedSettingsAndDataFoldersAreUsed) {
    store.reset();
    const QString repo = env.root() + "/dotfiles";
    const QString settings = QFileInfo(env.registryPath()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(repo + "/data"));
    ASSERT_TRUE(QDir().rename(settings, repo + "/vondrel"));
    ASSERT_TRUE(QFile::link(repo + "/vondrel", settings));
    ASSERT_TRUE(QFile::link(repo + "/data", env.dataFolder()));
    store = std::make_unique<platform::Registry>(env.registryPath());
    ServiceProcess service({"--clock", "2024-12-31 23:59:54"});
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(countIntoTheNewYear(service, 2 * 1048576, 1048576));
    EXPECT_TRUE(QFileInfo::exists(repo + "/vondrel/registry.sqlite.trafficd-lock"));
    QFile log(repo + "/data/" + trafficd::kLogFileName);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "31/12/2024;1;2;3\r\n");
    EXPECT_TRUE(QFileInfo(settings).isSymLink());
    EXPECT_TRUE(QFileInfo(env.dataFolder()).isSymLink());
    EXPECT_TRUE(service.endWith(SIGTERM));
    EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.process.exitCode(), 0);
}

// A settings folder link that another user could change: the service says so
// and ends, writing nothing there.
TEST_F(ServiceProcessTest, ASettingsFolderLinkOthersCouldChangeIsRefusedWithItsReason) {
    store.reset();
    const QString shared = env.root() + "/shared";
    const QString settings = QFileInfo(env.registryPath()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    ASSERT_TRUE(QDir().rename(settings, shared + "/vondrel"));
    ASSERT_TRUE(QFile::link(shared + "/vondrel", settings));
    ServiceProcess service;
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(service.process.waitForFinished(30000));
    EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.process.exitCode(), 1);
    const QString said = service.errors();
    EXPECT_TRUE(said.contains(settings + "\" is a link that is not followed")) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(shared + "/vondrel/registry.sqlite.trafficd-lock"));
}

// The service started under a decimal-comma locale (the C library's locale set
// from the environment, as at a real start) writes the same day line.
class ServiceLocaleTest : public ServiceProcessTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(ServiceLocaleTest, TheDayLineKeepsItsFiguresUnderTheLocale) {
    env.setEnv("LC_ALL", QString::fromLatin1(GetParam()));
    env.setEnv("LANG", QString::fromLatin1(GetParam()));
    ServiceProcess service({"--clock", "2024-12-31 23:59:54"});
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(countIntoTheNewYear(service, 1572864, 1048576));
    QFile log(env.dataFolder() + "/" + trafficd::kLogFileName);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "31/12/2024;1;1.5;2.5\r\n");
    EXPECT_TRUE(service.endWith(SIGTERM));
    EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.process.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Locales, ServiceLocaleTest,
                         ::testing::Values("nl_BE.UTF-8", "fr_BE.UTF-8", "de_DE.UTF-8", "en_US.UTF-8"),
                         [](const auto &info) { return std::string(info.param).substr(0, 5); });

TEST_F(ServiceProcessTest, OnAStoreThatCannotBeWrittenTheDayIsCountedAndLogged) {
    // The store in a folder the service cannot write; the data folder its own.
    store.reset();
    const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
    const QString folder = QFileInfo(env.registryPath()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(env.dataFolder()));
    ASSERT_EQ(::chmod(QFile::encodeName(env.root()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(env.dataHome()).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(env.dataFolder()).constData(), user, user), 0);
    ASSERT_EQ(::chown(QFile::encodeName(env.registryPath()).constData(), user, user), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    {
        ServiceProcess service({"--clock", "2024-12-31 23:59:45"}, true);
        ASSERT_TRUE(service.started);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return service.errors().contains("counted in memory"); }, 30000))
            << service.errors().toStdString();
        // The service counts from its first sample, taken at once after it
        // says what it counts: the traffic comes after that sample.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return service.errors().contains("counting"); }, 30000))
            << service.errors().toStdString();
        testsupport::ReadWatch sampled(fx.devPath());
        if (sampled.supported())
            ASSERT_TRUE(testsupport::WaitUntil([&] { return sampled.read(); }, 30000)) << "the service read no counters";
        else
            testsupport::WaitUntil([] { return false; }, 1500);   // no access times on this mount
        addTraffic(1048576, 1048576);
        QFile log(env.dataFolder() + "/" + trafficd::kLogFileName);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return log.exists() && log.size() > 0; }, 30000)) << service.errors().toStdString();
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll(), "31/12/2024;1;1;2\r\n");
        EXPECT_TRUE(service.endWith(SIGTERM));
        EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(service.process.exitCode(), 0);
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
}

TEST_F(ServiceProcessTest, ABadClockIsRefused) {
    env.setEnv("VONDREL_TRAFFICD_CLOCK", "tomorrow");
    ServiceProcess service;
    ASSERT_TRUE(service.process.waitForFinished(30000));
    EXPECT_EQ(service.process.exitCode(), 1);
    EXPECT_TRUE(service.errors().contains("tomorrow"));
}

// Something that is no regular file at the lock file's place: the service
// says what stands there and ends.
TEST_F(ServiceProcessTest, ALockFileThatIsNoRegularFileIsSaidAsSuch) {
    const QString lock = env.registryPath() + ".trafficd-lock";
    struct Case {
        const char *what;
        std::function<bool()> make;
    } cases[] = {
        {"FIFO", [&] { return ::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0; }},
        {"folder", [&] { return QDir().mkpath(lock); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        ServiceProcess service;
        ASSERT_TRUE(service.process.waitForFinished(30000));
        EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(service.process.exitCode(), 1);
        EXPECT_TRUE(service.errors().contains("cannot open the lock file " + lock + ": it is not a regular file"))
            << service.errors().toStdString();
        EXPECT_FALSE(service.errors().contains("Invalid argument")) << service.errors().toStdString();
        ASSERT_TRUE(QFile::remove(lock) || QDir(lock).removeRecursively());
    }
}

// The data folder cannot be used when the service starts: the service locks
// it as soon as it can, before it writes the day's line there, and a service
// of another store on the same data folder is refused from then on.
TEST_F(ServiceProcessTest, TheDataFolderIsLockedAsSoonAsItCanBeUsed) {
    ASSERT_TRUE(QDir().mkpath(env.dataHome()));
    NetFixture::put(env.dataFolder(), "a file in the folder's place");
    ServiceProcess service({"--clock", "2024-12-31 23:59:54"});
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(countIntoTheNewYear(service, 2 * 1048576, 1048576));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return service.errors().contains("cannot open the data folder"); },
                                       30000))
        << service.errors().toStdString();
    ASSERT_TRUE(QFile::remove(env.dataFolder()));
    ASSERT_TRUE(QDir().mkdir(env.dataFolder()));
    ASSERT_TRUE(QFile::setPermissions(env.dataFolder(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QFile log(env.dataFolder() + "/" + trafficd::kLogFileName);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return log.exists() && log.size() > 0; }, 30000))
        << service.errors().toStdString();
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "31/12/2024;1;2;3\r\n");

    const QByteArray storeBefore = qgetenv("VONDREL_REGISTRY");
    qputenv("VONDREL_REGISTRY", QFile::encodeName(env.root() + "/other-store.sqlite"));
    ServiceProcess second;
    qputenv("VONDREL_REGISTRY", storeBefore);
    ASSERT_TRUE(second.process.waitForFinished(30000)) << "a second writer of the log runs";
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 2);
    EXPECT_TRUE(second.errors().contains("already writes the traffic log in " + env.dataFolder()))
        << second.errors().toStdString();
    ASSERT_TRUE(service.endWith(SIGTERM));
    EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.process.exitCode(), 0);
}

// A run with the clock a year ahead, then one with the clock set right: the
// day of the year ahead has not come. Its figures go to the day the clock
// says, whose line holds them, and the service says so once.
TEST_F(ServiceProcessTest, AStateFromAYearAheadCountsIntoTheDayTheClockSaysNow) {
    {
        ServiceProcess ahead({"--clock", "2025-12-31 12:00:00"});
        ASSERT_TRUE(ahead.started);
        ASSERT_TRUE(waitForStats([](const Stats &s) { return s.marker == "20251231"; }))
            << ahead.errors().toStdString();
        addTraffic(1048576, 0);
        ASSERT_TRUE(waitForStats([](const Stats &s) { return s.received == 1048576; }));
        ASSERT_TRUE(ahead.endWith(SIGTERM));
        EXPECT_EQ(ahead.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(ahead.process.exitCode(), 0);
    }
    ServiceProcess service({"--clock", "2024-12-31 23:59:52"});
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(waitForStats([](const Stats &s) { return s.marker == "20241231" && s.received == 1048576; }))
        << stats().marker.toStdString() << " " << service.errors().toStdString();
    addTraffic(1048576, 1048576);
    ASSERT_TRUE(waitForStats([](const Stats &s) { return s.received == 2 * 1048576; }));
    ASSERT_TRUE(waitForStats([](const Stats &s) { return s.marker == "20250101"; }));
    QFile log(env.dataFolder() + "/" + trafficd::kLogFileName);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return log.exists() && log.size() > 0; }, 30000));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "31/12/2024;1;2;3\r\n");
    ASSERT_TRUE(service.endWith(SIGTERM));
    EXPECT_EQ(service.process.exitCode(), 0);
    EXPECT_EQ(service.errors().count("the clock went back to 31/12/2024"), 1) << service.errors().toStdString();
}

namespace {

// A small file system of its own (tmpfs) at a folder, mounted in a mount
// namespace of this thread (the services it starts see it): a disk that
// fills up for real. Needs root.
class SmallDisk {
public:
    SmallDisk(const QString &path, int kib) : path_(QFile::encodeName(path)) {
        static const bool unshared = [] {
            return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        }();
        if (!unshared) {
            why_ = QStringLiteral("no mount namespace of its own (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0700";
        if (!QDir().mkpath(path) || ::mount("tmpfs", path_.constData(), "tmpfs", 0, options.constData()) != 0) {
            why_ = QStringLiteral("cannot mount a tmpfs (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount2(path_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    QString why() const { return why_; }
    // Fills it to its last page; empty() gives the room back.
    bool fill() {
        const int fd = ::open((path_ + "/filler").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray page(4096, 'f');
        while (::write(fd, page.constData(), size_t(page.size())) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }
    void empty() { ::unlink((path_ + "/filler").constData()); }

private:
    QByteArray path_;
    bool mounted_ = false;
    QString why_;
};

} // namespace

// The store, its running state and the data folder on a disk that is full
// across midnight. Filled after the start: the day ends into the state
// file's reserved room, the exit is clean and the next start logs the day
// with all it counted. Full before the start: nothing can be saved, the end
// says so and its status is not 0.
TEST_F(ServiceProcessTest, ADiskFullAcrossMidnightKeepsEachDaysFigures) {
    for (const bool fullAtStart : {false, true}) {
        SCOPED_TRACE(fullAtStart ? "full at the start" : "filled after the start");
        const QString root = env.root() + (fullAtStart ? "/full-disk" : "/filled-disk");
        SmallDisk disk(root, 4096);
        if (!disk.mounted())
            GTEST_SKIP() << disk.why().toStdString();
        env.setEnv("VONDREL_REGISTRY", root + "/config/registry.sqlite");
        env.setEnv("XDG_DATA_HOME", root + "/data");
        const QString logPath = root + "/data/Vondrel/" + trafficd::kLogFileName;
        store = std::make_unique<platform::Registry>(root + "/config/registry.sqlite");
        ASSERT_TRUE(store->setString(platform::HKEY_LOCAL_MACHINE, trafficd::kSettingsKey, "MonitorAdapter", "eth0"));
        if (fullAtStart) {
            ASSERT_TRUE(disk.fill());
        }
        {
            ServiceProcess service({"--clock", "2024-12-31 23:59:53"});
            ASSERT_TRUE(service.started);
            ASSERT_TRUE(waitForStats([](const Stats &s) { return s.marker == "20241231"; }))
                << service.errors().toStdString();
            const Stats before = stats();
            if (!fullAtStart) {
                ASSERT_TRUE(disk.fill());
            }
            addTraffic(2 * 1048576, 1048576);
            ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == before.received + 2 * 1048576; }))
                << service.errors().toStdString();
            ASSERT_TRUE(waitForStats([](const Stats &s) { return s.marker == "20250101"; }))
                << service.errors().toStdString();
            addTraffic(3 * 1048576, 0);
            ASSERT_TRUE(waitForStats([](const Stats &s) { return s.received == 3 * 1048576; }))
                << service.errors().toStdString();
            ASSERT_TRUE(service.endWith(SIGTERM));
            EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(service.process.exitCode(), fullAtStart ? 1 : 0) << service.errors().toStdString();
            EXPECT_EQ(service.errors().contains("the running state cannot be saved"), fullAtStart)
                << service.errors().toStdString();
            // No line went out on the full disk.
            EXPECT_FALSE(QFile::exists(logPath) && QFileInfo(logPath).size() > 0);
            EXPECT_EQ(before.received, 0u);
        }
        if (fullAtStart)
            continue;
        // Room again: the next start logs the day that ended with all it
        // counted, and the new day holds its own bytes alone.
        disk.empty();
        ServiceProcess service({"--clock", "2025-01-01 00:00:30"});
        ASSERT_TRUE(service.started);
        QFile log(logPath);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return log.exists() && log.size() > 0; }, 30000))
            << service.errors().toStdString();
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll(), "31/12/2024;1;2;3\r\n");
        ASSERT_TRUE(waitForStats([](const Stats &s) { return s.marker == "20250101"; }));
        EXPECT_EQ(stats().received, 3 * 1048576u);
        EXPECT_EQ(stats().sent, 0u);
        ASSERT_TRUE(service.endWith(SIGTERM));
        EXPECT_EQ(service.process.exitCode(), 0) << service.errors().toStdString();
    }
}

// The service writes every second while this process saves settings again
// and again: neither loses a write. VONDREL_TRAFFICD_RACE_SECONDS sets how long
// (60 for the long run by hand).
TEST_F(ServiceProcessTest, SharingTheStoreWithAnotherWriterLosesNothing) {
    const int seconds = qEnvironmentVariableIsSet("VONDREL_TRAFFICD_RACE_SECONDS")
                            ? qEnvironmentVariableIntValue("VONDREL_TRAFFICD_RACE_SECONDS")
                            : 12;
    ServiceProcess service;
    ASSERT_TRUE(waitForStats([](const Stats &) { return true; }));
    const Stats first = stats();

    QElapsedTimer t;
    t.start();
    int written = 0;
    quint64 added = 0;
    qint64 lastTraffic = 0;
    Stats previous = first;
    qint64 previousAt = 0;   // when previous was read
    int stampMoves = 0;
    while (t.elapsed() < seconds * 1000) {
        // One save of the settings: a hundred values in a row.
        for (int i = 0; i < 100; ++i) {
            const QString name = QStringLiteral("Value%1").arg(written);
            QElapsedTimer w; w.start();
            ASSERT_TRUE(store->setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Race", name,
                                         QStringLiteral("text %1").arg(written)))
                << written << " after " << w.elapsed() << " ms at " << t.elapsed();
            ++written;
        }
        QThread::msleep(10);
        if (t.elapsed() - lastTraffic >= 250) {
            lastTraffic = t.elapsed();
            addTraffic(777, 111);
            added += 777;
            const Stats now = stats();
            ASSERT_TRUE(now.valid);
            EXPECT_GE(now.received, previous.received);
            EXPECT_GE(now.seconds, previous.seconds);
            // The stamp moves once a second. A read long after the last one
            // (this loop is slow on a busy machine) sees every move made
            // since; a service that was held up and then caught up moves
            // more than the time between the reads allows, and those moves
            // do not count.
            const qint64 at = t.elapsed();
            stampMoves += int(std::clamp<qint64>(now.seconds - previous.seconds, 0, (at - previousAt) / 1000 + 1));
            previous = now;
            previousAt = at;
        }
    }
    ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == first.received + added; }))
        << stats().received << " vs " << first.received + added;
    EXPECT_EQ(stats().sent, first.sent + added / 777 * 111);
    EXPECT_GE(stampMoves, seconds - 2);
    EXPECT_NEAR(double(stats().seconds - first.seconds), t.elapsed() / 1000.0, 2.0);

    const QStringList names = store->valueNames(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Race");
    EXPECT_EQ(names.size(), written);
    for (int i = 0; i < written; i += 97)
        EXPECT_EQ(store->getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Race",
                                   QStringLiteral("Value%1").arg(i)),
                  QStringLiteral("text %1").arg(i));
    EXPECT_FALSE(service.errors().contains("cannot write")) << service.errors().toStdString();
    std::printf("%d settings saved while the service published %lld samples\n", written,
                static_cast<long long>(stats().seconds - first.seconds));
}

// The live file deleted, renamed away or replaced under the running service,
// or its folder removed: the service hears of it from its watch of the
// folder (it no longer looks at the file before each write) and the file at
// its path holds the figures of the following seconds again.
TEST_F(ServiceProcessTest, TheLiveFileGoneOrReplacedUnderTheServiceHoldsTheFiguresAgain) {
    const QString live = store->livePath();
    ASSERT_FALSE(live.isEmpty());
    const QString folder = QFileInfo(live).absolutePath();
    const auto move = [](const QString &from, const QString &to) {
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    const struct {
        const char *what;
        std::function<bool()> change;
    } cases[] = {
        {"deleted", [&] { return QFile::remove(live); }},
        {"renamed away", [&] { return move(live, live + ".old"); }},
        {"replaced by an empty live file",
         [&] {
             QFile f(live + ".new");
             if (!f.open(QIODevice::WriteOnly))
                 return false;
             f.close();
             return QFile::setPermissions(live + ".new", QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                    move(live + ".new", live);
         }},
        {"its folder removed", [&] { return QDir(folder).removeRecursively(); }},
    };

    // Waits on the file's events (made, renamed into place) until the store
    // reads figures that hold everything added: only the live file has them
    // (the store file gets them at the day's end and on exit). The service
    // stores its figures into the mapped file, which tells no event: between
    // events the figures are looked at again every quarter second.
    const auto waitForLiveFigures = [&](quint64 received) {
        const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (events < 0)
            return false;
        QElapsedTimer t;
        t.start();
        bool found = false;
        while (!found && t.elapsed() < 30000) {
            ::inotify_add_watch(events, QFile::encodeName(env.runtimeDir()).constData(), IN_CREATE | IN_MOVED_TO);
            ::inotify_add_watch(events, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO | IN_MODIFY);
            const Stats s = stats();
            found = s.valid && s.received == received && QFileInfo::exists(live);
            if (found)
                break;
            struct pollfd p {events, POLLIN, 0};
            ::poll(&p, 1, int(std::clamp<qint64>(30000 - t.elapsed(), 1, 250)));
            char buffer[4096];
            while (::read(events, buffer, sizeof buffer) > 0) {
            }
        }
        ::close(events);
        return found;
    };

    ServiceProcess service;
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(waitForStats([](const Stats &) { return true; }));
    quint64 received = stats().received;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.change());
        addTraffic(4000, 40);
        received += 4000;
        ASSERT_TRUE(waitForLiveFigures(received)) << stats().received << " of " << received << "\n"
                                                  << service.errors().toStdString();
        const Stats now = stats();
        EXPECT_EQ(now.marker, QDate::currentDate().toString("yyyyMMdd"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(live).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        QFile::remove(live + ".old");
    }
    EXPECT_FALSE(service.errors().contains("cannot")) << service.errors().toStdString();
    ASSERT_TRUE(service.endWith(SIGTERM));
    EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.process.exitCode(), 0);
}

// The program saves the adapter to count while the service runs: the
// service hears of the store's change (it no longer looks at the store every
// few seconds; a look once a minute is all it does otherwise) and counts the
// chosen adapter from then on.
TEST_F(ServiceProcessTest, TheAdapterChosenWhileRunningIsCountedAsSoonAsItIsSaved) {
    ServiceProcess service;
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(waitForStats([](const Stats &) { return true; }));
    // Waits on the service's output for a line.
    service.process.setReadChannel(QProcess::StandardError);
    const auto said = [&](const QString &line) {
        QElapsedTimer t;
        t.start();
        while (!service.errors().contains(line)) {
            if (t.elapsed() > 30000)
                return false;
            service.process.waitForReadyRead(int(std::max<qint64>(1, 30000 - t.elapsed())));
        }
        return true;
    };
    const QString settings = trafficd::kSettingsKey;
    ASSERT_TRUE(store->setString(platform::HKEY_LOCAL_MACHINE, settings, "MonitorAdapter", "eth7"));
    ASSERT_TRUE(said("now counting adapter \"eth7\"")) << service.errors().toStdString();
    ASSERT_TRUE(said("the adapter \"eth7\" does not exist")) << service.errors().toStdString();
    const quint64 before = stats().received;
    ASSERT_TRUE(store->setString(platform::HKEY_LOCAL_MACHINE, settings, "MonitorAdapter", "eth0"));
    ASSERT_TRUE(said("now counting adapter \"eth0\"")) << service.errors().toStdString();
    addTraffic(3000, 30);
    ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.received == before + 3000; }))
        << stats().received << " " << service.errors().toStdString();
    ASSERT_TRUE(service.endWith(SIGTERM));
    EXPECT_EQ(service.process.exitCode(), 0);
}

// Counters that move every tenth of a second while the service is killed and
// started again and again, its clock running across midnight: the finished
// day's line and the new day's figures add up to exactly what the counters
// moved. The steps are whole quarters of a MiB, so the day line's two
// decimals hold the day exactly.
struct KillLoopCase {
    const char *name;
    // Where the kill next to midnight falls: inside a run that crosses
    // midnight (no kill within two seconds of it), or just before midnight
    // with the restart after it.
    bool killAcrossMidnight;
};

class DayChangeKillLoopTest : public ServiceProcessTest, public ::testing::WithParamInterface<KillLoopCase> {};

TEST_P(DayChangeKillLoopTest, TheDayLinesAddUpToWhatTheCountersMoved) {
    constexpr quint64 kRxStep = 1048576;    // 10 MiB/s received
    constexpr quint64 kTxStep = 262144;     // 2.5 MiB/s sent
    constexpr int kKills = 20;
    constexpr int kFirstSampleMs = 20000;
    const bool acrossAKill = GetParam().killAcrossMidnight;
    const QDateTime midnight(QDate(2025, 1, 1), QTime(0, 0, 0));
    // Across a kill, the run killed just before midnight starts with its
    // clock this far from it: room for its first sample however slowly it
    // comes up. The runs before it end before it starts.
    const QDateTime gapRunStart = midnight.addSecs(-30);
    const QDateTime base = acrossAKill ? gapRunStart.addMSecs(-kFirstSampleMs - 5000)
                                       : QDateTime(QDate(2024, 12, 31), QTime(23, 59, 50));

    std::atomic<bool> moving{true};
    std::mutex movingMutex;
    std::condition_variable stopMoving;
    std::atomic<quint64> steps{0};
    // Started once the first run has read the counters as they stand; the
    // writer owns the fixture from then on.
    std::thread writer;
    auto startMoving = [&] {
        writer = std::thread([&] {
            // The counters move ten times a second (the traffic's own pace;
            // the sums count the steps taken, however late they come) until
            // the test stops them.
            std::unique_lock<std::mutex> lock(movingMutex);
            while (moving) {
                fx.add("eth0", kRxStep, kTxStep);
                fx.writeDev();
                ++steps;
                stopMoving.wait_for(lock, std::chrono::milliseconds(100), [&] { return !moving.load(); });
            }
        });
    };
    struct StopWriter {
        std::atomic<bool> &moving;
        std::mutex &mutex;
        std::condition_variable &stop;
        std::thread &writer;
        ~StopWriter() {
            {
                std::lock_guard<std::mutex> lock(mutex);
                moving = false;
            }
            stop.notify_all();
            if (writer.joinable())
                writer.join();
        }
    } stopWriter{moving, movingMutex, stopMoving, writer};

    // The time each service is started with. A service's own clock starts
    // there only once it is up, so it is never ahead of this one: a service
    // killed before this clock reaches midnight never saw the new day.
    QDateTime clockStart = base;
    QElapsedTimer elapsed;
    elapsed.start();
    auto clockNow = [&] { return clockStart.addMSecs(elapsed.elapsed()); };
    auto moveClockTo = [&](const QDateTime &when) {
        if (clockNow() < when) {
            clockStart = when;
            elapsed.restart();
        }
    };
    auto clockArgs = [&] {
        return QStringList{QStringLiteral("--clock"), clockNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))};
    };
    auto waitUntilClock = [&](const QDateTime &when) {
        return testsupport::WaitUntil([&] { return clockNow() >= when; }, 60000);
    };

    qint64 lastStamp = -1;
    int kills = 0;
    bool crossedInGap = false;
    while (kills < kKills) {
        // Across a kill: the run killed just before midnight comes once a run
        // started now might not be up before it would start.
        const bool beforeGap = acrossAKill && !crossedInGap;
        const bool gapRun = beforeGap && clockNow() >= gapRunStart.addMSecs(-kFirstSampleMs);
        if (gapRun)
            moveClockTo(gapRunStart);
        ServiceProcess service(clockArgs());
        ASSERT_TRUE(service.started);
        // Running: it published a sample of its own.
        ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.seconds > lastStamp; }, kFirstSampleMs))
            << service.errors().toStdString();
        const qint64 firstStamp = stats().seconds;
        if (!writer.joinable())
            startMoving();
        if (gapRun) {
            // Killed in the old day's last moments (its own clock a little
            // behind this one, by the time it took to come up), started again
            // in the new day's first seconds.
            ASSERT_TRUE(waitUntilClock(midnight.addMSecs(-400)));
            crossedInGap = true;
        } else {
            // One to three samples of its own, then the kill; none within two
            // seconds of midnight in the other case. Before the gap run, no
            // later than its start.
            const int samples = 1 + kills % 3;
            ASSERT_TRUE(waitForStats(
                [&](const Stats &s) {
                    return s.seconds >= firstStamp + samples || (beforeGap && clockNow() >= gapRunStart);
                },
                20000))
                << service.errors().toStdString();
            if (!GetParam().killAcrossMidnight) {
                const QDateTime at = clockNow();
                if (at >= midnight.addSecs(-2) && at < midnight.addSecs(2)) {
                    ASSERT_TRUE(waitUntilClock(midnight.addSecs(3)));
                    ASSERT_TRUE(waitForStats([](const Stats &s) { return s.marker == "20250101"; }, 20000))
                        << service.errors().toStdString();
                }
            }
        }
        lastStamp = stats().seconds;
        ASSERT_TRUE(service.endWith(SIGKILL));
        EXPECT_EQ(service.process.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(service.process.exitCode(), SIGKILL);
        ++kills;
        if (gapRun) {
            // Ended in the old day: midnight falls in the gap.
            EXPECT_EQ(stats().marker, "20241231") << "the run killed before midnight saw the new day";
            EXPECT_FALSE(QFile::exists(env.dataFolder() + "/" + trafficd::kLogFileName));
            ASSERT_TRUE(waitUntilClock(midnight.addSecs(1)));
        }
    }
    ASSERT_GT(clockNow(), midnight.addSecs(3)) << "the loop ended before the day changed";
    if (GetParam().killAcrossMidnight) {
        EXPECT_TRUE(crossedInGap);
    }

    // The last run sees the counters stand still and ends cleanly.
    ServiceProcess last(clockArgs());
    ASSERT_TRUE(last.started);
    ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.seconds > lastStamp; }, 20000)) << last.errors().toStdString();
    {
        std::lock_guard<std::mutex> lock(movingMutex);
        moving = false;
    }
    stopMoving.notify_all();
    writer.join();
    const qint64 still = stats().seconds;
    ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.seconds >= still + 2; }, 20000)) << last.errors().toStdString();
    ASSERT_TRUE(last.endWith(SIGTERM));
    EXPECT_EQ(last.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(last.process.exitCode(), 0);

    const Stats today = stats();
    EXPECT_EQ(today.marker, "20250101");
    QFile log(env.dataFolder() + "/" + trafficd::kLogFileName);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_EQ(lines.size(), 2) << "one line for the finished day";
    const QList<QByteArray> day = lines[0].trimmed().split(';');
    ASSERT_EQ(day.size(), 4);
    EXPECT_EQ(day[0], "31/12/2024");
    // Whole quarters of a MiB: the two decimals are exact.
    const quint64 daySent = quint64(day[1].toDouble() * 4 + 0.5) * 262144;
    const quint64 dayReceived = quint64(day[2].toDouble() * 4 + 0.5) * 262144;
    const quint64 n = steps;
    EXPECT_EQ(dayReceived + today.received, n * kRxStep)
        << "day line " << lines[0].toStdString() << ", new day " << today.received << ", moved " << n * kRxStep;
    EXPECT_EQ(daySent + today.sent, n * kTxStep)
        << "day line " << lines[0].toStdString() << ", new day " << today.sent << ", moved " << n * kTxStep;
    EXPECT_GT(dayReceived, 0u);
    EXPECT_GT(today.received, 0u);
}

INSTANTIATE_TEST_SUITE_P(Midnights, DayChangeKillLoopTest,
                         ::testing::Values(KillLoopCase{"InsideARun", false}, KillLoopCase{"AcrossAKill", true}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// Counters that move a step ten times a second on a thread of their own (the
// traffic's own pace) until the object goes; paused, they stand still, and
// the steps taken are what the counters moved.
class MovingCounters {
public:
    MovingCounters(NetFixture &fx, quint64 rxStep, quint64 txStep) : fx_(fx), rxStep_(rxStep), txStep_(txStep) {}
    ~MovingCounters() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (writer_.joinable())
            writer_.join();
    }
    void start() {
        writer_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!stop_) {
                if (!paused_) {
                    fx_.add("eth0", rxStep_, txStep_);
                    fx_.writeDev();
                    ++steps_;
                }
                wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_; });
            }
        });
    }
    bool started() const { return writer_.joinable(); }
    // Once it returns, no step is being written and none follows.
    void pause() {
        std::lock_guard<std::mutex> lock(mutex_);
        paused_ = true;
    }
    void resume() {
        std::lock_guard<std::mutex> lock(mutex_);
        paused_ = false;
    }
    quint64 steps() {
        std::lock_guard<std::mutex> lock(mutex_);
        return steps_;
    }

private:
    NetFixture &fx_;
    const quint64 rxStep_, txStep_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool paused_ = false;
    quint64 steps_ = 0;
    std::thread writer_;
};

// Kills a process with SIGKILL the moment a file named name in folder is
// written (as the system tells through inotify): a crash right after that
// write, before the writer's next step.
class KillOnWrite {
public:
    KillOnWrite(const QString &folder, const QString &name, pid_t pid) : name_(QFile::encodeName(name)) {
        fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd_ < 0 || ::pipe2(stop_, O_CLOEXEC) != 0 ||
            ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_MODIFY | IN_CLOSE_WRITE) < 0)
            return;
        armed_ = true;
        watcher_ = std::thread([this, pid] {
            while (!fired_) {
                struct pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
                if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                    return;
                if (fds[1].revents)
                    return;
                platform::takeNotifyEvents(fd_, [&](const struct inotify_event &event) {
                    if (!fired_ && event.len > 0 && name_ == QByteArray(event.name)) {
                        ::kill(pid, SIGKILL);
                        fired_ = true;
                    }
                });
            }
        });
    }
    ~KillOnWrite() {
        if (watcher_.joinable()) {
            [[maybe_unused]] const ssize_t n = ::write(stop_[1], "x", 1);
            watcher_.join();
        }
        for (int fd : {fd_, stop_[0], stop_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    bool armed() const { return armed_; }
    bool fired() const { return fired_; }

private:
    QByteArray name_;
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    bool armed_ = false;
    std::atomic<bool> fired_{false};
    std::thread watcher_;
};

} // namespace

// Kills at set moments around midnight, each case its own midnight (the
// clock moves on to the next day's last seconds while no service runs): a
// run killed 0.1 to 0.9 s before or after midnight by its own clock, started
// again at once or with the clock a moment behind (a clock set back), and a
// run killed the moment the finished day's line reaches the log, and a run
// killed after the day ended while its line could not be written (the day
// saved as still to be logged, the log without its line). After each
// midnight, once the finished day's line is in the log and with the counters
// standing still, the day lines and the new day add up to exactly what the
// counters moved, one line a day in date order.
TEST_F(ServiceProcessTest, KillsAroundMidnightNeverLoseOrAddAByte) {
    enum class Kill {
        AtTime,       // at killMs
        OnDayLine,    // the moment the day's line is written
        WhileLineHeld // once the service says it keeps the day's line for later
    };
    struct Case {
        const char *name;
        int killMs; // the kill, from midnight by the killed run's clock
        Kill kill;
        int restartBehindMs; // the restarted run's clock this far behind
    };
    const Case cases[] = {
        {"0.9 s before midnight", -900, Kill::AtTime, 0},
        {"0.5 s before midnight", -500, Kill::AtTime, 0},
        {"0.1 s before midnight", -100, Kill::AtTime, 0},
        {"0.1 s after midnight", 100, Kill::AtTime, 0},
        {"0.4 s after midnight", 400, Kill::AtTime, 0},
        {"0.9 s after midnight", 900, Kill::AtTime, 0},
        {"0.4 s after midnight, the clock set back 0.6 s", 400, Kill::AtTime, 600},
        {"as the day's line is written, the clock set back 1.5 s", 0, Kill::OnDayLine, 1500},
        {"while the day's line cannot be written", 0, Kill::WhileLineHeld, 0},
    };
    constexpr quint64 kRxStep = 1048576; // whole quarters of a MiB: the day line's decimals are exact
    constexpr quint64 kTxStep = 262144;
    const QDate firstDay(2024, 12, 31);
    QDir().mkpath(env.dataFolder());
    const QString logPath = env.dataFolder() + "/" + trafficd::kLogFileName;
    auto finishedLines = [&] {
        QFile log(logPath);
        return log.open(QIODevice::ReadOnly) ? log.readAll().count('\n') : qsizetype(0);
    };

    // The test's clock; each run's clock starts from it, to the millisecond.
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 shiftMs = 0;
    const QDateTime base(firstDay, QTime(23, 59, 57, 500));
    auto clockNow = [&] { return base.addMSecs(elapsed.elapsed() + shiftMs); };
    auto clockArgs = [&](int behindMs) {
        return QStringList{QStringLiteral("--clock"),
                           clockNow().addMSecs(-behindMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))};
    };
    auto waitUntilClock = [&](const QDateTime &when) { return testsupport::WaitUntil([&] { return clockNow() >= when; }, 30000); };
    auto expectKilled = [](ServiceProcess &p) {
        EXPECT_EQ(p.process.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(p.process.exitCode(), SIGKILL);
    };

    MovingCounters counters(fx, kRxStep, kTxStep);
    qint64 lastStamp = -1;
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case &c = cases[k];
        SCOPED_TRACE(c.name);
        const QDateTime midnight(firstDay.addDays(qint64(k) + 1), QTime(0, 0));
        // The next midnight's last seconds, while nothing runs.
        const qint64 jump = clockNow().msecsTo(midnight.addMSecs(-2500));
        if (jump > 0)
            shiftMs += jump;
        {
            // A folder in the log's place: the day's line cannot be written.
            const QString logAside = logPath + ".aside";
            if (c.kill == Kill::WhileLineHeld) {
                ASSERT_TRUE(QFile::rename(logPath, logAside));
                ASSERT_TRUE(QDir().mkdir(logPath));
            }
            ServiceProcess run(clockArgs(0));
            ASSERT_TRUE(run.started);
            ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.seconds > lastStamp; }, 20000))
                << run.errors().toStdString();
            if (!counters.started())
                counters.start();
            if (c.kill == Kill::OnDayLine) {
                KillOnWrite killer(env.dataFolder(), trafficd::kLogFileName, pid_t(run.process.processId()));
                ASSERT_TRUE(killer.armed()) << "inotify cannot watch " << env.dataFolder().toStdString();
                ASSERT_TRUE(run.process.waitForFinished(30000)) << "no day line was written";
                EXPECT_TRUE(killer.fired());
            } else if (c.kill == Kill::WhileLineHeld) {
                ASSERT_TRUE(testsupport::WaitUntil([&] { return run.errors().contains("kept and written later"); }, 30000))
                    << "the day's end was not seen: " << run.errors().toStdString();
                ASSERT_TRUE(run.endWith(SIGKILL));
                ASSERT_TRUE(QDir().rmdir(logPath));
                ASSERT_TRUE(QFile::rename(logAside, logPath));
            } else {
                ASSERT_TRUE(waitUntilClock(midnight.addMSecs(c.killMs)));
                ASSERT_TRUE(run.endWith(SIGKILL));
            }
            expectKilled(run);
            lastStamp = stats().seconds;
        }
        ServiceProcess next(clockArgs(c.restartBehindMs));
        ASSERT_TRUE(next.started);
        ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.seconds > lastStamp; }, 20000))
            << next.errors().toStdString();
        ASSERT_TRUE(waitUntilClock(midnight.addMSecs(1500 + c.restartBehindMs)));
        const QString newDay = midnight.date().toString(QStringLiteral("yyyyMMdd"));
        ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.marker == newDay; }, 20000))
            << next.errors().toStdString();

        // Standing still: two samples of the still counters, then the sums.
        counters.pause();
        const quint64 moved = counters.steps();
        const qint64 still = stats().seconds;
        ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.seconds >= still + 2; }, 20000))
            << next.errors().toStdString();
        // A day whose line the killed run did not write is written by the
        // restarted one, which tries again every few seconds.
        testsupport::WaitUntil([&] { return finishedLines() > qsizetype(k); }, 30000);
        const Stats today = stats();
        QFile log(logPath);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
        ASSERT_EQ(lines.size(), qsizetype(k) + 1) << "one line for each finished day; " << next.errors().toStdString();
        quint64 sent = today.sent, received = today.received;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QList<QByteArray> day = lines[i].trimmed().split(';');
            ASSERT_EQ(day.size(), 4) << lines[i].toStdString();
            EXPECT_EQ(day[0], firstDay.addDays(i).toString("dd/MM/yyyy").toLatin1());
            sent += quint64(day[1].toDouble() * 4 + 0.5) * 262144;
            received += quint64(day[2].toDouble() * 4 + 0.5) * 262144;
        }
        EXPECT_EQ(received, moved * kRxStep) << "the day lines " << lines.join(' ').toStdString() << ", the new day "
                                             << today.received << ", moved " << moved * kRxStep;
        EXPECT_EQ(sent, moved * kTxStep) << "the day lines " << lines.join(' ').toStdString() << ", the new day "
                                         << today.sent << ", moved " << moved * kTxStep;
        counters.resume();
        lastStamp = stats().seconds;
        ASSERT_TRUE(next.endWith(SIGKILL));
        expectKilled(next);
    }
}

// The runtime folder and the live file are used only when the service's user
// owns them and no one else may write them; otherwise the figures go to the
// store, said once, and another user's files stay as they were. The service
// runs as a second user (65534) through setpriv; root plays the other user.
struct RuntimeCase {
    const char *name;
    mode_t runtimeMode;
    bool runtimeMine;
    bool vondrelThere;
    mode_t vondrelMode;
    bool vondrelMine;
    bool liveThere; // another user's live file, mode 0666
    bool usable;
};

class SharedRuntimeTest : public ServiceProcessTest, public ::testing::WithParamInterface<RuntimeCase> {};

TEST_P(SharedRuntimeTest, OnlyARuntimeFolderOfTheUsersOwnHoldsTheLiveValues) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the test changes to a second user and needs root for it";
    const QString setpriv = QStringLiteral("/usr/bin/setpriv");
    if (!QFileInfo(setpriv).isExecutable())
        GTEST_SKIP() << "setpriv (util-linux) is not installed";
    const RuntimeCase &c = GetParam();
    constexpr uid_t kUser = 65534;
    auto own = [&](const QString &path, bool mine, mode_t mode) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), mine ? kUser : 0, mine ? kUser : 0), 0) << path.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
    };

    // The store and the data folder belong to the service's user.
    store.reset();
    const QString storeFolder = QFileInfo(env.registryPath()).absolutePath();
    ASSERT_EQ(::chmod(QFile::encodeName(env.root()).constData(), 0755), 0);
    own(env.configHome(), true, 0700);
    own(storeFolder, true, 0700);
    for (const QString &name : QDir(storeFolder).entryList(QDir::Files | QDir::Hidden))
        own(storeFolder + "/" + name, true, 0600);
    own(env.dataHome(), true, 0700);

    const QString runtime = env.root() + "/run";
    ASSERT_TRUE(QDir().mkpath(runtime));
    own(runtime, c.runtimeMine, c.runtimeMode);
    env.setEnv("XDG_RUNTIME_DIR", runtime);
    const QString folder = runtime + "/vondrel";
    if (c.vondrelThere) {
        ASSERT_TRUE(QDir().mkpath(folder));
        own(folder, c.vondrelMine, c.vondrelMode);
    }
    // Any live file the service may use for this store.
    store = std::make_unique<platform::Registry>(env.registryPath());
    const QString live = store->livePath();
    ASSERT_TRUE(live.startsWith(folder + "/")) << live.toStdString();
    const QByteArray others(8192, 'x');
    if (c.liveThere) {
        QFile f(live);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(others), others.size());
        f.close();
        own(live, false, 0666);
    }
    struct stat before {};
    ::stat(QFile::encodeName(live).constData(), &before);

    QProcess service;
    service.setProgram(setpriv);
    service.setArguments({"--reuid=65534", "--regid=65534", "--clear-groups", "--", servicePath()});
    service.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    service.start();
    ASSERT_TRUE(service.waitForStarted(30000));
    QString errors;
    auto readErrors = [&] { return errors += QString::fromLocal8Bit(service.readAllStandardError()); };

    if (c.usable) {
        // The service's own live file, private; the store gets the figures
        // at the end.
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            struct stat st {};
            return ::stat(QFile::encodeName(live).constData(), &st) == 0 && st.st_uid == kUser &&
                   (st.st_mode & 07777) == 0600 && st.st_size > 0;
        }, 20000)) << readErrors().toStdString();
    } else {
        // Every second into the store; said once.
        ASSERT_TRUE(waitForStats([](const Stats &) { return true; }, 20000)) << readErrors().toStdString();
        const qint64 first = stats().seconds;
        ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.seconds >= first + 3; }, 20000))
            << readErrors().toStdString();
        EXPECT_EQ(readErrors().count("is not the user's own or others may write it"), 1) << errors.toStdString();
        EXPECT_TRUE(errors.contains("the live values are kept in the settings store")) << errors.toStdString();
    }
    ::kill(pid_t(service.processId()), SIGTERM);
    ASSERT_TRUE(service.waitForFinished(10000));
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0) << readErrors().toStdString();
    EXPECT_TRUE(stats().valid);

    if (c.liveThere) {
        // Another user's file: not a byte changed, nor its mode.
        QFile f(live);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), others);
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(live).constData(), &after), 0);
        EXPECT_EQ(after.st_uid, 0u);
        EXPECT_EQ(after.st_mode & 07777, 0666u);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
    if (c.vondrelThere && !c.vondrelMine) {
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), c.liveThere ? 1 : 0);
    }
    ::chmod(QFile::encodeName(env.root()).constData(), 0700);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SharedRuntimeTest,
    ::testing::Values(RuntimeCase{"SharedStickyFolderWithAnothersFiles", 01777, false, true, 0777, false, true, false},
                      RuntimeCase{"AnothersRuntimeFolder", 0700, false, false, 0, false, false, false},
                      RuntimeCase{"OwnRuntimeFolderGroupWritable", 0770, true, false, 0, false, false, false},
                      RuntimeCase{"AnothersVondrelFolder", 0700, true, true, 0777, false, true, false},
                      RuntimeCase{"OwnVondrelFolderWritableByAll", 0700, true, true, 0777, true, false, false},
                      RuntimeCase{"AnothersLiveFile", 0700, true, true, 0700, true, true, false},
                      RuntimeCase{"AllTheUsersOwn", 0700, true, false, 0, false, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A link planted at the lock file's place beside the store, to a file, to a
// folder or to nothing: the service locks a file of its own there and
// leaves the link's target as it was.
class LockLinkTest : public ServiceProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(LockLinkTest, TheLockNeverFollowsALink) {
    const QString victimFile = env.root() + "/victim.txt";
    const QString victimFolder = env.root() + "/victim-folder";
    const QString nowhere = env.root() + "/absent";
    {
        QFile f(victimFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    ASSERT_TRUE(QDir().mkpath(victimFolder));
    const QString lock = env.registryPath() + ".trafficd-lock";
    const QString target = GetParam() == 0 ? victimFile : GetParam() == 1 ? victimFolder : nowhere;
    ASSERT_TRUE(QFile::link(target, lock));

    ServiceProcess service;
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(waitForStats([](const Stats &) { return true; }, 20000)) << service.errors().toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    QFile f(victimFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "keep");
    EXPECT_TRUE(QDir(victimFolder).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    // The lock holds: a second service on the store is refused.
    ServiceProcess second;
    ASSERT_TRUE(second.process.waitForFinished(10000));
    EXPECT_EQ(second.process.exitCode(), 2) << second.errors().toStdString();
    ASSERT_TRUE(service.endWith(SIGTERM));
    EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.process.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, LockLinkTest, ::testing::Values(0, 1, 2), [](const auto &info) {
    return std::string(info.param == 0 ? "ToAFile" : info.param == 1 ? "ToAFolder" : "Dangling");
});

// Days whose lines the log could not take at two midnights go out together
// once it can, one line after the other. A run killed the moment the first
// or the second of those lines is in the log (strace kills it as it syncs
// the log, before it takes another step) leaves each day in the log once,
// in date order, after the next run.
class DayLinesKillTest : public ServiceProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(DayLinesKillTest, EachHeldDayIsLoggedOnceWhateverLineTheKillFollows) {
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    const int killedAfterLine = GetParam();
    const QString logPath = env.dataFolder() + "/" + trafficd::kLogFileName;
    auto logText = [&] {
        QFile log(logPath);
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    };
    auto saved = [&] {
        return trafficd::TrafficState::fromText(
            store->getString(platform::HKEY_LOCAL_MACHINE, trafficd::kServiceKey, trafficd::kStateValue)
                .value_or(QString()));
    };

    // A folder where the log file should be: the log cannot be written at
    // the midnights of the first two runs, each ended cleanly. The traffic
    // between them goes to the second day.
    ASSERT_TRUE(QDir().mkpath(logPath));
    const struct {
        const char *clock;
        const char *newMarker;
    } runs[] = {{"2024-05-01 23:59:56", "20240502"}, {"2024-05-02 23:59:56", "20240503"}};
    for (const auto &run : runs) {
        ServiceProcess service({"--clock", run.clock});
        ASSERT_TRUE(service.started);
        ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.marker == run.newMarker; }))
            << service.errors().toStdString();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return service.errors().contains("kept and written later"); }, 30000))
            << service.errors().toStdString();
        ASSERT_TRUE(service.endWith(SIGTERM));
        EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(service.process.exitCode(), 0);
        addTraffic(2 * 1048576, 1048576);
    }
    const auto held = saved();
    ASSERT_TRUE(held);
    ASSERT_EQ(held->pending.size(), 2u);
    EXPECT_EQ(held->pending[0].day, QDate(2024, 5, 1));
    EXPECT_EQ(held->pending[1].day, QDate(2024, 5, 2));
    QByteArray lines[2];
    for (int i = 0; i < 2; ++i)
        lines[i] = trafficd::dayLine(held->pending[size_t(i)]).toLatin1() + "\r\n";
    ASSERT_TRUE(QDir(logPath).removeRecursively());

    {
        // The run that writes both lines, killed as it syncs the log after
        // the chosen one.
        QProcess traced;
        traced.setProgram(strace);
        traced.setArguments({"-o", "/dev/null", "-P", logPath, "-e", "trace=fsync", "-e",
                             QStringLiteral("inject=fsync:signal=SIGKILL:when=%1").arg(killedAfterLine), "--",
                             servicePath(), "--clock", "2024-05-03 10:00:00"});
        traced.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        traced.start();
        ASSERT_TRUE(traced.waitForStarted(30000));
        ASSERT_TRUE(traced.waitForFinished(60000)) << traced.readAllStandardError().toStdString();
        EXPECT_EQ(traced.exitStatus(), QProcess::CrashExit) << traced.readAllStandardError().toStdString();
        EXPECT_EQ(traced.exitCode(), SIGKILL);
    }
    ASSERT_EQ(logText(), killedAfterLine == 1 ? lines[0] : lines[0] + lines[1]);

    // The next run writes what is missing, and nothing twice (at the latest
    // as it ends).
    const qint64 lastStamp = stats().seconds;
    ServiceProcess service({"--clock", "2024-05-03 10:00:30"});
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(waitForStats([&](const Stats &s) { return s.seconds > lastStamp; })) << service.errors().toStdString();
    const QByteArray both = lines[0] + lines[1];
    ASSERT_TRUE(testsupport::WaitUntil([&] { return logText().size() >= both.size(); }, 30000)) << logText().toStdString();
    ASSERT_TRUE(service.endWith(SIGTERM));
    EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.process.exitCode(), 0);
    EXPECT_EQ(logText(), both);
    const auto after = saved();
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->pending.empty());
}

INSTANTIATE_TEST_SUITE_P(Lines, DayLinesKillTest, ::testing::Values(1, 2),
                         [](const auto &info) { return "AfterLine" + std::to_string(info.param); });

namespace {

// ip(8) with arguments; true when it succeeded. Its standard output goes to
// *out, its standard error (warnings even when it succeeds, such as "Peer
// netns reference is invalid.") to *error.
bool Ip(const QStringList &args, QString *out = nullptr, QString *error = nullptr) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), args);
    if (!ip.waitForFinished(30000)) {
        ip.kill();
        ip.waitForFinished(5000);
        return false;
    }
    if (out)
        *out = QString::fromLocal8Bit(ip.readAllStandardOutput()).trimmed();
    if (error)
        *error = QString::fromLocal8Bit(ip.readAllStandardError()).trimmed();
    return ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
}

// The index ip(8) shows for the interface name in the network namespace ns
// ("7: vA@if2: <...>..."); -1 when it shows none.
int IndexOf(const QString &ns, const QString &name) {
    QString link;
    if (!Ip({"-n", ns, "-o", "link", "show", name}, &link))
        return -1;
    bool ok = false;
    const int index = link.section(u':', 0, 0).trimmed().toInt(&ok);
    return ok ? index : -1;
}

// Sends count datagrams of size bytes (1000 unless told) from the network
// namespace ns to the address to; true when every one went out.
bool SendDatagrams(const QString &ns, const char *to, int count, int size = 1000) {
    const QByteArray path = QFile::encodeName("/run/netns/" + ns);
    const QByteArray payload(size, 'x');
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0)
            ::_exit(2);
        const int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(9);
        if (sock < 0 || ::inet_pton(AF_INET, to, &address.sin_addr) != 1)
            ::_exit(3);
        for (int i = 0; i < count; ++i)
            if (::sendto(sock, payload.constData(), size_t(payload.size()), 0,
                         reinterpret_cast<const struct sockaddr *>(&address), sizeof address) != payload.size())
                ::_exit(4);
        ::_exit(0);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The record of the adapter named adapter ("index;address;name;...") in the
// store at registryPath; empty when none.
QString AdapterRecord(const QString &registryPath, const QString &adapter) {
    const platform::Registry store(registryPath);
    for (int slot = 0; slot < 10; ++slot) {
        const QString r = store.getString(platform::HKEY_LOCAL_MACHINE, trafficd::kAdaptersKey,
                                          QStringLiteral("Adapter%1").arg(slot))
                              .value_or(QString());
        if (r.section(u';', 2, 2) == adapter)
            return r;
    }
    return QString();
}

// Two network namespaces joined by a veth pair: "vA" (10.213.0.1) in the
// first, "vB" (10.213.0.2) in the second, each end's hardware address fixed
// and known to the other, so every datagram sent goes out at once.
class VethPair {
public:
    VethPair() : first_(QStringLiteral("vdl-%1-a").arg(::getpid())), second_(QStringLiteral("vdl-%1-b").arg(::getpid())) {
        if (::geteuid() != 0) {
            why_ = "network namespaces need root";
            return;
        }
        QString said;
        if (!Ip({"netns", "add", first_}, nullptr, &said) || !Ip({"netns", "add", second_}, nullptr, &said)) {
            why_ = "no network namespaces here (ip netns add: " + said + ")";
            return;
        }
        made_ = true;
        if (!Ip({"link", "add", "vA", "address", "02:00:00:00:d5:01", "netns", first_, "type", "veth", "peer", "name",
                 "vB", "address", "02:00:00:00:d5:02", "netns", second_},
                nullptr, &said)) {
            why_ = "no veth links here (ip link add ... type veth: " + said + ")";
            return;
        }
        ok_ = Ip({"-n", first_, "addr", "add", "10.213.0.1/24", "dev", "vA"}) &&
              Ip({"-n", second_, "addr", "add", "10.213.0.2/24", "dev", "vB"}) &&
              Ip({"-n", second_, "link", "set", "vB", "up"}) &&
              Ip({"-n", second_, "neigh", "replace", "10.213.0.1", "lladdr", "02:00:00:00:d5:01", "dev", "vB"}) &&
              up("vA");
        if (!ok_)
            why_ = "the veth pair could not be set up";
    }
    ~VethPair() {
        if (made_) {
            Ip({"netns", "del", first_});
            Ip({"netns", "del", second_});
        }
    }
    bool ok() const { return ok_; }
    std::string why() const { return why_.toStdString(); }
    const QString &first() const { return first_; }
    const QString &second() const { return second_; }

    // The first end, named name, up with its peer's address known.
    bool up(const QString &name) {
        return Ip({"-n", where_, "link", "set", name, "up"}) &&
               Ip({"-n", where_, "neigh", "replace", "10.213.0.2", "lladdr", "02:00:00:00:d5:02", "dev", name});
    }
    // The kernel's rename of the first end (a link is renamed while down).
    bool rename(const QString &from, const QString &to) {
        return Ip({"-n", where_, "link", "set", from, "down"}) &&
               Ip({"-n", where_, "link", "set", from, "name", to}) && up(to);
    }
    // The first end, with its counters, moved into the network namespace ns
    // and set up there again (a move takes the link down and its address).
    bool moveTo(const QString &ns) {
        if (!Ip({"-n", where_, "link", "set", "vA", "netns", ns}))
            return false;
        where_ = ns;
        return Ip({"-n", where_, "addr", "add", "10.213.0.1/24", "dev", "vA"}) && up("vA");
    }
    // Sends count datagrams of 1000 bytes from the first end to the second;
    // true when every one went out.
    bool send(int count) const { return SendDatagrams(where_, "10.213.0.2", count); }

private:
    QString first_, second_, why_;
    QString where_ = first_; // the namespace the first end lives in
    bool made_ = false, ok_ = false;
};

// The first end's counters of bytes sent, as the kernel shows them in the
// network namespace ns; nullopt when ip(8) cannot tell.
std::optional<quint64> SentBytes(const QString &ns, const QString &name) {
    QString json;
    if (!Ip({"-n", ns, "-j", "-s", "link", "show", name}, &json))
        return std::nullopt;
    const QJsonArray links = QJsonDocument::fromJson(json.toUtf8()).array();
    const QJsonValue bytes = links.at(0).toObject().value("stats64").toObject().value("tx").toObject().value("bytes");
    if (!bytes.isDouble())
        return std::nullopt;
    return quint64(bytes.toDouble());
}

// A network namespace of its own, deleted at the end.
class NetNamespace {
public:
    explicit NetNamespace(const QString &name) : name_(name) { made_ = Ip({"netns", "add", name_}); }
    ~NetNamespace() {
        if (made_)
            Ip({"netns", "del", name_});
    }
    bool made() const { return made_; }
    const QString &name() const { return name_; }

private:
    QString name_;
    bool made_ = false;
};

// Sends 1000 datagrams over the veth "vA", renames it "vZ" and, once the
// service (on the store at registryPath) lists it under that name, sends
// 1000 more, then ends the service: the day, sent from start on, holds what
// went through and the link's own chatter (IPv6 neighbour discovery), never
// the interface's past, and the service ends with status 0.
void SendAcrossARenameAndStop(VethPair &veth, QProcess &service, const QString &registryPath,
                              const std::function<Stats()> &stats, quint64 start) {
    constexpr quint64 frame = 1042; // a datagram of 1000 bytes with its UDP, IP and Ethernet heads
    constexpr quint64 chatter = 64 * 1024;
    const auto errors = [&] { return QString::fromLocal8Bit(service.readAllStandardError()).toStdString(); };
    ASSERT_TRUE(veth.send(1000));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().sent >= start + 1000 * frame; }, 30000)) << errors();
    ASSERT_TRUE(veth.rename("vA", "vZ"));
    // Another name is another interface: counted from its first reading.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !AdapterRecord(registryPath, "vZ").isEmpty(); }, 30000))
        << errors();
    ASSERT_TRUE(veth.send(1000));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().sent >= start + 2000 * frame; }, 30000)) << errors();
    // A few samples more: nothing else is added.
    const qint64 stamp = stats().seconds;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().seconds >= stamp + 3; }, 30000)) << errors();
    EXPECT_LE(stats().sent, start + 2000 * frame + chatter) << "the interface's past counted: " << errors();

    service.terminate();
    ASSERT_TRUE(service.waitForFinished(30000));
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0) << errors();
}

} // namespace

// The kernel's own rename of an interface (ip link set vA name vZ) while the
// service counts it in its network namespace: the renamed interface counts
// from its first reading; the day never gets what it carried before.
TEST(ServiceOnARealInterface, ARenamedVethIsCountedFromItsFirstReading) {
    if (!QFile::exists(servicePath()))
        GTEST_SKIP() << "pellor-trafficd is not built at " << servicePath().toStdString();
    VethPair veth;
    if (!veth.ok())
        GTEST_SKIP() << veth.why();
    // The link's own chatter (IPv6 neighbour discovery) adds a little.
    constexpr quint64 chatter = 64 * 1024;
    // What the interface carried before the service saw it.
    ASSERT_TRUE(veth.send(10000));

    testsupport::TempEnv env;
    QProcess service;
    service.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    service.start(QStringLiteral("ip"), {"netns", "exec", veth.first(), servicePath()});
    ASSERT_TRUE(service.waitForStarted(30000));
    const auto stats = [&] {
        return parseStats(platform::Registry(env.registryPath())
                              .getString(platform::HKEY_LOCAL_MACHINE, trafficd::kServiceKey, trafficd::kNetworkStats)
                              .value_or(QString()));
    };
    const auto errors = [&] { return QString::fromLocal8Bit(service.readAllStandardError()).toStdString(); };
    // Counting starts from the counters of the first sample.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().valid; }, 30000)) << errors();
    const quint64 start = stats().sent;
    EXPECT_LT(start, chatter);

    SendAcrossARenameAndStop(veth, service, env.registryPath(), stats, start);
}

// A burst of over a gigabyte in about two seconds on a veth, whose driver
// reports 10 Gbit/s: counted, to within the link's own chatter, as the
// kernel's counters show it, and as soon as it is read where it went faster
// than a link of 1 Gbit/s carries; the adapter record shows the driver's
// speed.
TEST(ServiceOnARealInterface, ABurstOnAVethIsCountedAsTheKernelsCountersShowIt) {
    if (!QFile::exists(servicePath()))
        GTEST_SKIP() << "pellor-trafficd is not built at " << servicePath().toStdString();
    VethPair veth;
    if (!veth.ok())
        GTEST_SKIP() << veth.why();
    constexpr quint64 chatter = 64 * 1024;
    constexpr quint64 burst = 1500 * quint64(1000000);
    ASSERT_TRUE(Ip({"-n", veth.first(), "link", "set", "vA", "mtu", "65000"}));
    ASSERT_TRUE(Ip({"-n", veth.second(), "link", "set", "vB", "mtu", "65000"}));

    testsupport::TempEnv env;
    QProcess service;
    service.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    service.start(QStringLiteral("ip"), {"netns", "exec", veth.first(), servicePath()});
    ASSERT_TRUE(service.waitForStarted(30000));
    const auto stats = [&] {
        return parseStats(platform::Registry(env.registryPath())
                              .getString(platform::HKEY_LOCAL_MACHINE, trafficd::kServiceKey, trafficd::kNetworkStats)
                              .value_or(QString()));
    };
    const auto errors = [&] { return QString::fromLocal8Bit(service.readAllStandardError()).toStdString(); };
    ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().valid; }, 30000)) << errors();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !AdapterRecord(env.registryPath(), "vA").isEmpty(); }, 30000))
        << errors();
    EXPECT_EQ(AdapterRecord(env.registryPath(), "vA").section(u';', 4, 4), "10000000000");

    const quint64 start = stats().sent;
    const auto before = SentBytes(veth.first(), "vA");
    ASSERT_TRUE(before);
    // In two halves, in datagrams of 60000 bytes, which the link's MTU holds
    // whole, as fast as the veth goes; each half once the service has read
    // the counters after the one before, so that no two samples hold more
    // than a half between them. The service's samples are at least half a
    // second apart: a half is within what 10 Gbit/s carries however they
    // fall, and beyond what 1 Gbit/s carries in a second.
    constexpr quint64 half = burst / 2;
    qint64 slowestMs = 0;
    for (int k = 0; k < 2; ++k) {
        const qint64 seen = stats().seconds;
        ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().seconds > seen; }, 30000)) << errors();
        QElapsedTimer took;
        took.start();
        ASSERT_TRUE(SendDatagrams(veth.first(), "10.213.0.2", int(half / 60000) + 1, 60000));
        slowestMs = std::max(slowestMs, took.elapsed());
    }
    const auto after = SentBytes(veth.first(), "vA");
    ASSERT_TRUE(after);
    const quint64 moved = *after - *before;
    ASSERT_GE(moved, burst);
    // Over twice what 1 Gbit/s carries with its margin (the first half has
    // the driver's lag besides): weighed against 10 Gbit/s it counts at once,
    // within a few samples.
    const quint64 rate = half * 1000 / quint64(std::max<qint64>(slowestMs, 1));
    const bool beyondAGigabit = rate > 600 * quint64(1000000);
    const qint64 read = stats().seconds;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().seconds >= read + 3; }, 30000)) << errors();
    if (beyondAGigabit)
        EXPECT_GE(stats().sent, start + moved) << "burst of " << moved << " bytes, the slower half in " << slowestMs
                                               << " ms " << errors();
    else
        std::cout << "(a half of the burst went at " << rate
                  << " bytes a second: too slow here to tell 10 Gbit/s from 1)" << std::endl;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().sent >= start + moved; }, 60000))
        << stats().sent - start << " of " << moved << errors();
    EXPECT_LE(stats().sent, start + moved + chatter);

    service.terminate();
    ASSERT_TRUE(service.waitForFinished(30000));
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0) << errors();
}

// A veth with traffic behind it moved into the service's network namespace
// (ip link set ... netns), then renamed there: the day gets what went
// through from its first reading on, never its past, whether the service's
// /sys is its namespace's own (ip netns exec) or another's (nsenter --net
// keeps the /sys it found: the interface's index comes from the namespace
// the counters are read in).
TEST(ServiceOnARealInterface, AVethMovedInIsCountedFromItsFirstReading) {
    if (!QFile::exists(servicePath()))
        GTEST_SKIP() << "pellor-trafficd is not built at " << servicePath().toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("nsenter")).isEmpty())
        GTEST_SKIP() << "nsenter (util-linux) is not installed";
    const QString ns = QStringLiteral("vdl-%1-svc").arg(::getpid());
    const struct {
        const char *what;
        QStringList command;
    } launchers[] = {
        {"ip netns exec", {"ip", "netns", "exec", ns, servicePath()}},
        {"nsenter --net", {"nsenter", "--net=/run/netns/" + ns, servicePath()}},
    };
    for (const auto &launcher : launchers) {
        SCOPED_TRACE(launcher.what);
        VethPair veth;
        if (!veth.ok())
            GTEST_SKIP() << veth.why();
        NetNamespace serviceNs(ns);
        ASSERT_TRUE(serviceNs.made());
        // What the interface carried before it came.
        ASSERT_TRUE(veth.send(10000));

        testsupport::TempEnv env;
        QProcess service;
        service.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        service.start(launcher.command.first(), launcher.command.mid(1));
        ASSERT_TRUE(service.waitForStarted(30000));
        const auto value = [&](const QString &key, const QString &name) {
            return platform::Registry(env.registryPath())
                .getString(platform::HKEY_LOCAL_MACHINE, key, name)
                .value_or(QString());
        };
        const auto stats = [&] { return parseStats(value(trafficd::kServiceKey, trafficd::kNetworkStats)); };
        const auto record = [&](const QString &adapter) { return AdapterRecord(env.registryPath(), adapter); };
        const auto errors = [&] { return QString::fromLocal8Bit(service.readAllStandardError()).toStdString(); };
        ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().valid; }, 30000)) << errors();
        const quint64 start = stats().sent;

        ASSERT_TRUE(veth.moveTo(ns));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !record("vA").isEmpty(); }, 30000)) << errors();
        // Its index is the one of the namespace it is counted in (as ip
        // shows it on its standard output).
        const int index = IndexOf(ns, "vA");
        ASSERT_GT(index, 0);
        EXPECT_EQ(record("vA").section(u';', 0, 0), QString::number(index));
        SendAcrossARenameAndStop(veth, service, env.registryPath(), stats, start);
        if (HasFatalFailure())
            return;
    }
}

// One veth deleted from the service's network namespace and, within the same
// ip -batch, another of the same name moved in from the namespace where
// megabytes went through it: with a new index, and with the deleted one's
// index and another hardware address. The newcomer counts from its first
// reading: the day gets what goes through it afterwards, never its past.
TEST(ServiceOnARealInterface, AVethSwappedInUnderItsNameIsCountedFromItsFirstReading) {
    if (!QFile::exists(servicePath()))
        GTEST_SKIP() << "pellor-trafficd is not built at " << servicePath().toStdString();
    if (::geteuid() != 0)
        GTEST_SKIP() << "network namespaces need root";
    constexpr quint64 frame = 1042; // a datagram of 1000 bytes with its UDP, IP and Ethernet heads
    constexpr quint64 chatter = 64 * 1024;
    const struct {
        const char *what;
        int newIndex;         // the newcomer's; the old one's is 77
        const char *newAddress; // the old one's is 02:00:00:00:d6:01
    } cases[] = {
        {"a new index", 78, "02:00:00:00:d6:01"},
        {"the deleted one's index and another address", 77, "02:00:00:00:d6:11"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString tag = QStringLiteral("vdl-%1-").arg(::getpid());
        // The service's namespace; the one the newcomer comes from (beside
        // the old one's peer); its peer's.
        NetNamespace serviceNs(tag + "s"), fromNs(tag + "f"), peerNs(tag + "p");
        if (!serviceNs.made() || !fromNs.made() || !peerNs.made())
            GTEST_SKIP() << "no network namespaces here";
        const QString svc = serviceNs.name(), from = fromNs.name(), peer = peerNs.name();
        QString said;
        if (!Ip({"link", "add", "vA", "index", "77", "address", "02:00:00:00:d6:01", "netns", svc, "type", "veth",
                 "peer", "name", "pOld", "netns", from},
                nullptr, &said))
            GTEST_SKIP() << "no veth links here (ip link add ... type veth: " << said.toStdString() << ")";
        ASSERT_TRUE(Ip({"-n", svc, "link", "set", "vA", "up"}));
        // The newcomer, with traffic behind it: vA in its namespace, its peer
        // vN (10.214.0.2) in another.
        ASSERT_TRUE(Ip({"link", "add", "vA", "index", QString::number(c.newIndex), "address", c.newAddress, "netns",
                        from, "type", "veth", "peer", "name", "vN", "address", "02:00:00:00:d6:02", "netns", peer},
                       nullptr, &said))
            << said.toStdString();
        const auto newcomerUp = [&](const QString &ns) {
            return Ip({"-n", ns, "addr", "add", "10.214.0.1/24", "dev", "vA"}) &&
                   Ip({"-n", ns, "link", "set", "vA", "up"}) &&
                   Ip({"-n", ns, "neigh", "replace", "10.214.0.2", "lladdr", "02:00:00:00:d6:02", "dev", "vA"});
        };
        ASSERT_TRUE(Ip({"-n", peer, "addr", "add", "10.214.0.2/24", "dev", "vN"}) &&
                    Ip({"-n", peer, "link", "set", "vN", "up"}) && newcomerUp(from));
        ASSERT_TRUE(SendDatagrams(from, "10.214.0.2", 20000));

        testsupport::TempEnv env;
        QProcess service;
        service.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        service.start(QStringLiteral("ip"), {"netns", "exec", svc, servicePath()});
        ASSERT_TRUE(service.waitForStarted(30000));
        const auto stats = [&] {
            return parseStats(platform::Registry(env.registryPath())
                                  .getString(platform::HKEY_LOCAL_MACHINE, trafficd::kServiceKey, trafficd::kNetworkStats)
                                  .value_or(QString()));
        };
        const auto errors = [&] { return QString::fromLocal8Bit(service.readAllStandardError()).toStdString(); };
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !AdapterRecord(env.registryPath(), "vA").isEmpty(); }, 30000))
            << errors();
        ASSERT_EQ(AdapterRecord(env.registryPath(), "vA").section(u';', 0, 1), QStringLiteral("77;02:00:00:00:d6:01"));
        const quint64 start = stats().sent;

        // The old one's peer deleted (and with it the old vA), the newcomer
        // moved in: one ip process, a few milliseconds apart.
        QTemporaryFile batch;
        ASSERT_TRUE(batch.open());
        batch.write(QStringLiteral("link del pOld\nlink set vA netns %1\n").arg(svc).toUtf8());
        batch.close();
        ASSERT_TRUE(Ip({"-n", from, "-batch", batch.fileName()}, nullptr, &said)) << said.toStdString();
        ASSERT_EQ(IndexOf(svc, "vA"), c.newIndex);
        // Samples after the swap add nothing of the newcomer's past.
        const qint64 stamp = stats().seconds;
        ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().seconds >= stamp + 3; }, 30000)) << errors();
        EXPECT_LE(stats().sent, start + chatter) << "the newcomer's past counted: " << errors();

        // What goes through it now counts.
        ASSERT_TRUE(newcomerUp(svc));
        const quint64 before = stats().sent;
        ASSERT_TRUE(SendDatagrams(svc, "10.214.0.2", 1000));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().sent >= before + 1000 * frame; }, 30000))
            << errors();
        const qint64 after = stats().seconds;
        ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().seconds >= after + 2; }, 30000)) << errors();
        EXPECT_LE(stats().sent, before + 1000 * frame + chatter) << errors();

        service.terminate();
        ASSERT_TRUE(service.waitForFinished(30000));
        EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(service.exitCode(), 0) << errors();
    }
}

// The veth the service counts moved to another network namespace, carrying
// megabytes there, and moved back under the same name, index and address:
// at once (the kernel announced it deleted, the service may never have
// missed it from a sample) or after seconds away (missing from the kernel's
// whole list). Either way it is another interface when it comes back,
// counted from its first reading: the day gets what went through in the
// service's namespace only.
TEST(ServiceOnARealInterface, AVethMovedAwayAndBackCountsOnlyWhatWentThroughHere) {
    if (!QFile::exists(servicePath()))
        GTEST_SKIP() << "pellor-trafficd is not built at " << servicePath().toStdString();
    constexpr quint64 frame = 1042; // a datagram of 1000 bytes with its UDP, IP and Ethernet heads
    constexpr quint64 chatter = 64 * 1024;
    const struct {
        const char *what;
        int awaySeconds;
    } cases[] = {{"back at once", 0}, {"back after three seconds", 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        VethPair veth;
        if (!veth.ok())
            GTEST_SKIP() << veth.why();
        NetNamespace away(QStringLiteral("vdl-%1-away").arg(::getpid()));
        ASSERT_TRUE(away.made());
        const QString here = veth.first();
        const int index = IndexOf(here, "vA");
        ASSERT_GT(index, 0);

        testsupport::TempEnv env;
        QProcess service;
        service.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        service.start(QStringLiteral("ip"), {"netns", "exec", here, servicePath()});
        ASSERT_TRUE(service.waitForStarted(30000));
        const auto stats = [&] {
            return parseStats(platform::Registry(env.registryPath())
                                  .getString(platform::HKEY_LOCAL_MACHINE, trafficd::kServiceKey,
                                             trafficd::kNetworkStats)
                                  .value_or(QString()));
        };
        const auto errors = [&] { return QString::fromLocal8Bit(service.readAllStandardError()).toStdString(); };
        ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().valid; }, 30000)) << errors();
        const quint64 start = stats().sent;
        ASSERT_TRUE(veth.send(1000));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().sent >= start + 1000 * frame; }, 30000)) << errors();

        // Away: 20 MB through it there.
        ASSERT_TRUE(veth.moveTo(away.name()));
        ASSERT_TRUE(veth.send(20000));
        const auto record = [&] { return AdapterRecord(env.registryPath(), "vA"); };
        if (c.awaySeconds) {
            const qint64 stamp = stats().seconds;
            ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().seconds >= stamp + c.awaySeconds; }, 30000));
            EXPECT_EQ(record(), QString()) << "the adapter record of a link gone";
        }
        ASSERT_TRUE(veth.moveTo(here));
        EXPECT_EQ(IndexOf(here, "vA"), index) << "the kernel gave it another index: a weaker case";
        // Two samples on, the service has read it back here once at least.
        const qint64 back = stats().seconds;
        ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().seconds >= back + 2; }, 30000)) << errors();
        // Its record follows the address it was given again.
        const QString described = QStringLiteral("%1;02:00:00:00:d5:01;vA;10.213.0.1;").arg(index);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return record().startsWith(described); }, 30000))
            << record().toStdString();
        EXPECT_TRUE(record().endsWith(";Ethernet")) << record().toStdString();
        // Its speed as its driver gives it, which /sys shows in its namespace.
        QProcess sys;
        sys.start(QStringLiteral("ip"), {"netns", "exec", here, "cat", "/sys/class/net/vA/speed"});
        ASSERT_TRUE(sys.waitForFinished(30000));
        const qint64 mbit = sys.readAllStandardOutput().trimmed().toLongLong();
        EXPECT_EQ(record().section(u';', 4, 4), QString::number(mbit > 0 ? mbit * 1000000 : 0)) << record().toStdString();

        ASSERT_TRUE(veth.send(1000));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().sent >= start + 2000 * frame; }, 30000)) << errors();
        const qint64 stamp = stats().seconds;
        ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().seconds >= stamp + 3; }, 30000)) << errors();
        EXPECT_LE(stats().sent, start + 2000 * frame + chatter) << "what went through away was counted: " << errors();

        service.terminate();
        ASSERT_TRUE(service.waitForFinished(30000));
        EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(service.exitCode(), 0) << errors();
    }
}

// The kernel stops answering over rtnetlink for a while (every request
// refused, as strace makes it), then answers again, while the veth the
// service counts carries traffic before, during and after; the service runs
// under nsenter --net, where /sys tells of another namespace's interfaces.
// Read from /proc/net/dev meanwhile, the veth is the same interface: each
// datagram counts once. The fallback is said once when it starts and once
// when it ends, and the service ends with status 0.
TEST(ServiceOnARealInterface, ReadingProcWhileTheKernelCannotBeAskedCountsEachByteOnce) {
    if (!QFile::exists(servicePath()))
        GTEST_SKIP() << "pellor-trafficd is not built at " << servicePath().toStdString();
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    const QString nsenter = QStandardPaths::findExecutable(QStringLiteral("nsenter"));
    if (strace.isEmpty() || nsenter.isEmpty())
        GTEST_SKIP() << "strace or nsenter (util-linux) is not installed";
    constexpr quint64 frame = 1042; // a datagram of 1000 bytes with its UDP, IP and Ethernet heads
    constexpr quint64 chatter = 64 * 1024;
    VethPair veth;
    if (!veth.ok())
        GTEST_SKIP() << veth.why();

    testsupport::TempEnv env;
    QProcess service;
    service.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    // The service's requests to the kernel go out with sendto alone: from
    // the twelfth on, sixty are refused (some twenty seconds of samples).
    service.start(nsenter, {"--net=/run/netns/" + veth.first(), strace, "-f", "-qq", "-o", "/dev/null", "-e",
                            "trace=sendto", "-e", "inject=sendto:error=EPERM:when=12..71", servicePath()});
    ASSERT_TRUE(service.waitForStarted(30000));
    QString said;
    const auto errors = [&] {
        said += QString::fromLocal8Bit(service.readAllStandardError());
        return said;
    };
    const QString fallingBack = QStringLiteral("over rtnetlink (Operation not permitted); reading /proc/net/dev");
    const QString answering = QStringLiteral("the kernel answers over rtnetlink again");
    const auto stats = [&] {
        return parseStats(platform::Registry(env.registryPath())
                              .getString(platform::HKEY_LOCAL_MACHINE, trafficd::kServiceKey, trafficd::kNetworkStats)
                              .value_or(QString()));
    };
    ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().valid; }, 30000)) << errors().toStdString();
    const quint64 start = stats().sent;
    quint64 sent = 0;
    const auto sendAndCount = [&] {
        ASSERT_TRUE(veth.send(1000));
        sent += 1000;
        ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().sent >= start + sent * frame; }, 30000))
            << errors().toStdString();
    };
    sendAndCount();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return errors().contains(fallingBack); }, 60000)) << said.toStdString();
    sendAndCount();
    EXPECT_FALSE(errors().contains(answering)) << "the fallback ended before the traffic: a weaker case";
    ASSERT_TRUE(testsupport::WaitUntil([&] { return errors().contains(answering); }, 60000)) << said.toStdString();
    sendAndCount();
    const qint64 stamp = stats().seconds;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return stats().seconds >= stamp + 3; }, 30000)) << errors().toStdString();
    EXPECT_LE(stats().sent, start + sent * frame + chatter) << "counted twice: " << errors().toStdString();
    EXPECT_EQ(errors().count(fallingBack), 1) << said.toStdString();
    EXPECT_EQ(said.count(answering), 1) << said.toStdString();

    // The service is strace's child (nsenter became strace); strace ends
    // with its status.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(service.processId()));
    ASSERT_TRUE(children.open(QIODevice::ReadOnly));
    const pid_t child = pid_t(children.readAll().trimmed().split(' ').value(0).toInt());
    ASSERT_GT(child, 0);
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    ASSERT_TRUE(service.waitForFinished(30000));
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0) << errors().toStdString();
}

// An adapter that goes empties its slot for every reader, whether the store
// file holds its record or not: gone before the day's end (only the live
// store had it), back, then gone again after the day's end wrote the live
// values into the store file.
TEST_F(ServiceProcessTest, AnAdapterThatGoesLeavesNoRecordBeforeOrAfterTheDaysEnd) {
    const Link tunnel{7, 65534, QString(), QString(), QString()};
    fx.addLink("tun1", tunnel);
    fx.writeDev();
    ServiceProcess service({"--clock", "2024-12-31 23:59:30"});
    ASSERT_TRUE(service.started);
    const auto listed = [&] { return !AdapterRecord(env.registryPath(), "tun1").isEmpty(); };
    ASSERT_TRUE(testsupport::WaitUntil(listed, 30000)) << service.errors().toStdString();
    fx.removeLink("tun1");
    fx.writeDev();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !listed(); }, 30000)) << service.errors().toStdString();
    fx.addLink("tun1", tunnel);
    fx.writeDev();
    ASSERT_TRUE(testsupport::WaitUntil(listed, 30000)) << service.errors().toStdString();
    EXPECT_NE(stats().marker, "20250101") << "the day ended before the adapter came back: a weaker case";

    // Midnight is half a minute after the start by the service's clock: the
    // wait covers that and a loaded machine's late samples.
    ASSERT_TRUE(waitForStats([](const Stats &s) { return s.marker == "20250101"; }, 90000))
        << service.errors().toStdString();
    fx.removeLink("tun1");
    fx.writeDev();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !listed(); }, 30000))
        << "the store file's copy shows: " << AdapterRecord(env.registryPath(), "tun1").toStdString();
    ASSERT_TRUE(service.endWith(SIGTERM));
    EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.process.exitCode(), 0);
}
