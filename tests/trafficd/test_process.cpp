// The real pellor-trafficd against a fixture tree and a temporary store.
#include "netfixture.h"
#include "platform/registry.h"
#include "servicetest.h"
#include "support/hermetic.h"
#include "support/printers.h"
#include "support/read_watch.h"
#include "trafficd/paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <functional>

using namespace trafficdtest;

namespace {

QString servicePath() {
    return qEnvironmentVariable("VONDREL_BUILD_DIR") + QStringLiteral("/src/trafficd/pellor-trafficd");
}

// Waits for something another process does; there is no signal to wait on.
bool waitFor(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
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
        return waitFor([&] {
            const Stats s = stats();
            return s.valid && ok(s);
        }, timeoutMs);
    }
    void addTraffic(quint64 rx, quint64 tx) {
        fx.add("eth0", rx, tx);
        fx.writeDev();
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
    ASSERT_TRUE(waitFor([&] { return elapsed.elapsed() > 3000; }, 30000));
    const Stats last = stats();
    const double seconds = elapsed.elapsed() / 1000.0;
    EXPECT_NEAR(double(last.seconds - first.seconds), seconds, 1.5);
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

TEST_F(ServiceProcessTest, OneInstancePerStore) {
    ServiceProcess first;
    ASSERT_TRUE(waitForStats([](const Stats &) { return true; }));
    ServiceProcess second;
    ASSERT_TRUE(second.process.waitForFinished(30000));
    EXPECT_EQ(second.process.exitCode(), 2);
    EXPECT_TRUE(second.errors().contains("already counts")) << second.errors().toStdString();
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

TEST_F(ServiceProcessTest, TheDayEndsAtMidnightOfTheInjectedClock) {
    // Through the option here; the environment variable is the same clock.
    ServiceProcess service({"--clock", "2024-12-31 23:59:54"});
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(waitForStats([](const Stats &s) { return s.marker == "20241231"; }));
    addTraffic(2 * 1048576, 1048576);
    ASSERT_TRUE(waitForStats([](const Stats &s) { return s.received == 2 * 1048576; }))
        << service.errors().toStdString();
    ASSERT_TRUE(waitForStats([](const Stats &s) { return s.marker == "20250101"; }, 30000));
    const Stats s = stats();
    EXPECT_EQ(s.sent, 0u);
    EXPECT_EQ(s.received, 0u);
    QFile log(env.dataFolder() + "/" + trafficd::kLogFileName);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "31/12/2024;1;2;3\r\n");
}

// The service started under a decimal-comma locale (the C library's locale set
// from the environment, as at a real start) writes the same day line.
class ServiceLocaleTest : public ServiceProcessTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(ServiceLocaleTest, TheDayLineKeepsItsFiguresUnderTheLocale) {
    env.setEnv("LC_ALL", QString::fromLatin1(GetParam()));
    env.setEnv("LANG", QString::fromLatin1(GetParam()));
    ServiceProcess service({"--clock", "2024-12-31 23:59:54"});
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(waitForStats([](const Stats &s) { return s.marker == "20241231"; }));
    addTraffic(1572864, 1048576);
    ASSERT_TRUE(waitForStats([](const Stats &s) { return s.received == 1572864; })) << service.errors().toStdString();
    ASSERT_TRUE(waitForStats([](const Stats &s) { return s.marker == "20250101"; }, 30000));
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
        ASSERT_TRUE(waitFor([&] { return service.errors().contains("counted in memory"); }, 30000))
            << service.errors().toStdString();
        // The service counts from its first sample, taken at once after it
        // says what it counts: the traffic comes after that sample.
        ASSERT_TRUE(waitFor([&] { return service.errors().contains("counting"); }, 30000))
            << service.errors().toStdString();
        testsupport::ReadWatch sampled(fx.devPath());
        if (sampled.supported())
            ASSERT_TRUE(waitFor([&] { return sampled.read(); }, 30000)) << "the service read no counters";
        else
            waitFor([] { return false; }, 1500);   // no access times on this mount
        addTraffic(1048576, 1048576);
        QFile log(env.dataFolder() + "/" + trafficd::kLogFileName);
        ASSERT_TRUE(waitFor([&] { return log.exists() && log.size() > 0; }, 30000)) << service.errors().toStdString();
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
            stampMoves += now.seconds > previous.seconds ? 1 : 0;
            previous = now;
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
