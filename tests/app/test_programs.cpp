// The program and the traffic service as real processes: one instance per
// store, the command-line password out of the process list, and the link
// items read over a private session bus.
#include "core/version.h"
#include "link_client.h"
#include "platform/registry.h"
#include "support/hermetic.h"
#include "support/netdev_file.h"
#include "support/processes.h"
#include "support/tempenv.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace testsupport;

namespace {


class ProgramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not available";
        link = std::make_unique<apptest::LinkClient>(bus.address());
        ASSERT_TRUE(link->isConnected());
    }
    void TearDown() override {
        programs.stopAll();
        link.reset();
    }

    QProcessEnvironment environment(const TempEnv &e) const {
        // A provider is stored: without one the program opens its first-run wizard.
        platform::Registry store(e.registryPath());
        if (!store.getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Provider"))
            store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Provider", "Other");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        env.insert("VONDREL_REGISTRY", e.registryPath());
        env.insert("XDG_DATA_HOME", e.dataHome());
        env.insert("XDG_CONFIG_HOME", e.configHome());
        return env;
    }

    bool serviceUp() const { return link->serviceUp(); }
    // The traffic service's published counters of the store; empty before
    // its first sample.
    QString networkStats() const {
        platform::Registry store(env.registryPath());
        return store.getString(platform::HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service", "NetworkStats")
            .value_or(QString());
    }
    // The service counts from its first sample: traffic added before it is
    // never counted, so a test waits for that sample before adding any.
    bool serviceCounting() const { return !networkStats().isEmpty(); }
    QString item(const QString &name) const { return link->item(name); }

    PrivateBus bus;
    std::unique_ptr<apptest::LinkClient> link;
    Programs programs;
    TempEnv env;
};

} // namespace

TEST_F(ProgramsTest, ASecondInstanceOnTheSameStoreEndsAtOnce) {
    QProcess *first = programs.start(PELLOR_PATH, {}, environment(env));
    ASSERT_TRUE(WaitUntil([&] { return serviceUp(); }, 30000)) << "the program did not publish its link items";
    EXPECT_EQ(item("DDEVersion"), QString::fromLatin1(core::kProgramVersion));

    QProcess *second = programs.start(PELLOR_PATH, {}, environment(env));
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), 0);

    // With a command line it runs beside the first.
    QProcess *debug = programs.start(PELLOR_PATH, {"/debug"}, environment(env));
    EXPECT_FALSE(debug->waitForFinished(1500));
    EXPECT_EQ(debug->state(), QProcess::Running);

    // A program on another store is another instance.
    TempEnv other;
    QProcess *third = programs.start(PELLOR_PATH, {}, environment(other));
    EXPECT_FALSE(third->waitForFinished(1500));
    EXPECT_EQ(third->state(), QProcess::Running);
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProgramsTest, ACommandLinePasswordLeavesTheProcessList) {
    QProcess *p = programs.start(PELLOR_PATH, {"telenet", "alice", "s3cret!pw"}, environment(env));
    ASSERT_TRUE(WaitUntil([&] { return serviceUp(); }, 30000));
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(p->processId()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QByteArray args = cmdline.readAll();
    EXPECT_FALSE(args.contains("s3cret")) << args.toStdString();
    EXPECT_TRUE(args.contains("alice"));
    EXPECT_EQ(item("DDEAccount"), QString("alice"));
}


TEST_F(ProgramsTest, SpeedsFollowTheTrafficServiceCounters) {
    if (QString(TRAFFICD_PATH).isEmpty())
        GTEST_SKIP() << "the traffic service is not built";
    QDir().mkpath(env.root() + "/sys/proc/net");
    const QString netdev = env.root() + "/sys/proc/net/dev";
    testsupport::WriteNetDev(netdev, 5000, 3000);
    QProcessEnvironment e = environment(env);
    e.insert("VONDREL_SYSROOT", env.root() + "/sys");
    programs.start(TRAFFICD_PATH, {}, e);
    programs.start(PELLOR_PATH, {}, e);
    ASSERT_TRUE(WaitUntil([&] { return serviceUp(); }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return serviceCounting(); }, 30000)) << "the service published no counters";

    // Let both settle on the unchanged counters, then add 1 MB received and
    // 256 KB sent at once: one tick shows them (or half, when a tick spans
    // two of the service's seconds). The program announces each change of
    // an item, which the test gathers however briefly the item holds it.
    ASSERT_TRUE(WaitUntil([&] { return item("DDEDUDown") == "0"; }, 30000)) << item("DDEDUDown").toStdString();
    for (const char *name : {"DDEDUDown", "DDEDUUp", "DDESpeedDown"})
        ASSERT_NE(link->follow(name), "<error>") << name;
    testsupport::WriteNetDev(netdev, 5000 + 1048576, 3000 + 262144);
    QSet<QString> down, up, speedDown;
    // The tick sets the items one after the other: all three are awaited.
    WaitUntil([&] {
        down = link->announced("DDEDUDown");
        up = link->announced("DDEDUUp");
        speedDown = link->announced("DDESpeedDown");
        return (down.contains("1048576") || down.contains("524288")) &&
               (up.contains("262144") || up.contains("131072")) &&
               (speedDown.contains("1024 KB/s") || speedDown.contains("512 KB/s"));
    }, 30000);
    EXPECT_TRUE(down.contains("1048576") || down.contains("524288")) << QStringList(down.values()).join(",").toStdString();
    EXPECT_TRUE(up.contains("262144") || up.contains("131072")) << QStringList(up.values()).join(",").toStdString();
    EXPECT_TRUE(speedDown.contains("1024 KB/s") || speedDown.contains("512 KB/s"))
        << QStringList(speedDown.values()).join(",").toStdString();
}

// The service's figures fall within a day when readings it had counted
// turn out to be misreadings: the program shows no speed that second, never
// a negative one, and the lower figures.
TEST_F(ProgramsTest, FiguresThatFallWithinADayShowNoSpeedAndTheLowerUsage) {
    platform::Registry store(env.registryPath());
    const auto publish = [&](quint64 received, int stamp) {
        ASSERT_TRUE(store.setString(platform::HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service", "NetworkStats",
                                    QStringLiteral("20261217;0;%1;%2").arg(received).arg(stamp)));
    };
    publish(100 * 1048576, 1000);
    programs.start(PELLOR_PATH, {}, environment(env));
    ASSERT_TRUE(WaitUntil([&] { return serviceUp(); }, 30000));
    for (const char *name : {"DDEDUDown", "DDEUsedTotal"})
        ASSERT_NE(link->follow(name), "<error>") << name;
    // 100 MB more in a second, then a fall to 50 MB.
    publish(200 * 1048576, 1001);
    ASSERT_TRUE(WaitUntil([&] { return link->announced("DDEDUDown").contains("104857600"); }, 30000))
        << QStringList(link->announced("DDEDUDown").values()).join(",").toStdString();
    ASSERT_TRUE(WaitUntil([&] { return item("DDEUsedTotal") == "200"; }, 30000)) << item("DDEUsedTotal").toStdString();
    publish(50 * 1048576, 1002);
    ASSERT_TRUE(WaitUntil([&] { return item("DDEUsedTotal") == "50"; }, 30000)) << item("DDEUsedTotal").toStdString();
    EXPECT_EQ(item("DDEDUDown"), QString("0"));
    for (const QString &speed : link->announced("DDEDUDown"))
        EXPECT_FALSE(speed.startsWith(u'-')) << speed.toStdString();
    // And on from there.
    publish(51 * 1048576, 1003);
    ASSERT_TRUE(WaitUntil([&] { return item("DDEDUDown") == "1048576"; }, 30000)) << item("DDEDUDown").toStdString();
    EXPECT_EQ(item("DDEUsedTotal"), QString("51"));
}

TEST_F(ProgramsTest, UsageItemsCarryTheStoredStatisticsAfterTheStartRefresh) {
    {
        platform::Registry store(env.registryPath());
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Provider", "Other");
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account\\DUMeter", "UsedTotal", "1234.5");
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account\\DUMeter", "Date", "December 2026");
    }
    programs.start(PELLOR_PATH, {}, environment(env));
    ASSERT_TRUE(WaitUntil([&] { return serviceUp(); }, 30000));
    EXPECT_EQ(item("DDEUsedTotal"), QString("1234.5"));
    EXPECT_EQ(item("DDEDate"), QString("December 2026"));
    EXPECT_EQ(item("DDEProvider"), QString("Vondrel"));
    EXPECT_EQ(item("DDENetIP"), QString(""));
    EXPECT_EQ(item("NoSuchItem"), QString("<error>"));
}

namespace {

// The process holding the traffic service's lock of a store, from the
// kernel's table of locks; 0 when none does.
pid_t serviceHolding(const QString &storePath) {
    const QFileInfo lock(storePath + ".trafficd-lock");
    if (!lock.exists())
        return 0;
    QProcess stat;
    stat.start("stat", {"-c", "%i", lock.filePath()});
    stat.waitForFinished(30000);
    const QByteArray inode = ":" + stat.readAllStandardOutput().trimmed();
    QProcess cat;
    cat.start("cat", {"/proc/locks"});
    cat.waitForFinished(30000);
    for (const QByteArray &line : cat.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 6 && f.at(1) == "FLOCK" && f.at(5).endsWith(inode))
            return f.at(4).toInt();
    }
    return 0;
}

} // namespace

TEST_F(ProgramsTest, WithoutATrafficServiceTheProgramStartsOneThatCountsForItsStore) {
    if (QString(TRAFFICD_PATH).isEmpty())
        GTEST_SKIP() << "the traffic service is not built";
    // The service the program starts is re-parented to this test, which can
    // then see how it ends.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    QDir().mkpath(env.root() + "/sys/proc/net");
    const QString netdev = env.root() + "/sys/proc/net/dev";
    testsupport::WriteNetDev(netdev, 5000, 3000);
    QProcessEnvironment e = environment(env);
    e.insert("VONDREL_SYSROOT", env.root() + "/sys");
    e.remove("VONDREL_NO_SERVICE_START");
    e.insert("PATH", QFileInfo(QString(TRAFFICD_PATH)).path() + ":" + SystemPath());
    QProcess *program = programs.start(PELLOR_PATH, {}, e);
    ASSERT_TRUE(WaitUntil([&] { return serviceUp(); }, 30000));

    pid_t service = 0;
    ASSERT_TRUE(WaitUntil([&] { return (service = serviceHolding(env.registryPath())) != 0; }, 30000))
        << "no service took the store's lock";
    EXPECT_NE(service, program->processId());
    EXPECT_TRUE(QFileInfo(QString("/proc/%1/exe").arg(service)).symLinkTarget().endsWith("pellor-trafficd"));

    // Live figures follow a change.
    ASSERT_TRUE(WaitUntil([&] { return serviceCounting(); }, 30000)) << "the service published no counters";
    ASSERT_TRUE(WaitUntil([&] { return item("DDEDUDown") == "0"; }, 30000)) << item("DDEDUDown").toStdString();
    ASSERT_NE(link->follow("DDEDUDown"), "<error>");
    testsupport::WriteNetDev(netdev, 5000 + 1048576, 3000 + 262144);
    QSet<QString> down;
    WaitUntil([&] {
        down = link->announced("DDEDUDown");
        return down.contains("1048576") || down.contains("524288");
    }, 30000);
    EXPECT_TRUE(down.contains("1048576") || down.contains("524288")) << QStringList(down.values()).join(",").toStdString();

    // The service outlives the program and ends cleanly on SIGTERM.
    programs.stopAll();
    EXPECT_EQ(::kill(service, 0), 0) << "the service ended with the program";
    ::kill(service, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(service, &status, 0), service);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// With a runnable pellor-trafficd planted on the PATH this test inherited
// and in a folder standing for a system folder where a package puts one, a
// program without one beside it starts none.
TEST_F(ProgramsTest, WhenNoServiceCanBeStartedTheProgramRunsOnAndSaysWhy) {
    const QString planted = env.root() + "/planted";
    const QString plantedRan = env.root() + "/planted-ran";
    ASSERT_TRUE(PlantService(planted, plantedRan));
    env.setEnv("PATH", planted + ":" + qEnvironmentVariable("PATH"));
    QProcessEnvironment e = environment(env);
    e.remove("VONDREL_NO_SERVICE_START");
    // None beside the program, and none on the PATH the test gives it.
    e.insert("PATH", PathWithoutOwnPrograms(QStringList{planted} + SystemFolders(), env.root() + "/mirrors"));
    QProcess *program = programs.start(PELLOR_PATH, {"/debug"}, e);
    ASSERT_TRUE(WaitUntil([&] { return serviceUp(); }, 30000));
    EXPECT_EQ(program->state(), QProcess::Running);
    ASSERT_TRUE(WaitUntil([&] {
        QFile log(env.dataFolder() + "/pellor-debug.log");
        return log.open(QIODevice::ReadOnly) &&
               log.readAll().contains("Traffic service not started: pellor-trafficd was found neither");
    }, 30000));
    EXPECT_EQ(serviceHolding(env.registryPath()), 0);
    EXPECT_FALSE(QFile::exists(plantedRan)) << "the planted pellor-trafficd was started";
}

// A FIFO where the traffic-monitor log belongs, which the provider "Other"
// reads at start: an open of it would wait for a writer that never comes.
// The program says it did not read it, starts, and ends normally on SIGTERM.
TEST_F(ProgramsTest, AFifoAtTheTrafficLogIsSaidAndTheProgramStartsAndEnds) {
    ASSERT_TRUE(QDir().mkpath(env.dataFolder()));
    const QString log = env.dataFolder() + "/PELLOR-TrafficMonitor.log";
    ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
    QProcess program;
    program.setProcessEnvironment(environment(env));
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(PELLOR_PATH, {});
    ASSERT_TRUE(program.waitForStarted(30000));
    QString said;
    const bool up = WaitUntil([&] { return serviceUp(); }, 30000);
    if (!up)
        program.kill();
    said += QString::fromLocal8Bit(program.readAllStandardError());
    ASSERT_TRUE(up) << "the program did not start: " << said.toStdString();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    said += QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(said.contains(log + " not read: it is not a regular file")) << said.toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(log).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(ProgramsTest, AStoreDeletedUnderBothProgramsComesBackWithTheSettingsAndTheDay) {
    if (QString(TRAFFICD_PATH).isEmpty())
        GTEST_SKIP() << "the traffic service is not built";
    QDir().mkpath(env.root() + "/sys/proc/net");
    const QString netdev = env.root() + "/sys/proc/net/dev";
    testsupport::WriteNetDev(netdev, 5000, 3000);
    {
        platform::Registry store(env.registryPath());
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Login", "jan");
    }
    QProcessEnvironment e = environment(env);
    e.insert("VONDREL_SYSROOT", env.root() + "/sys");
    e.insert("VONDREL_STORE_CHECK_MS", "300");
    QProcess *service = programs.start(TRAFFICD_PATH, {}, e);
    QProcess *pellor = programs.start(PELLOR_PATH, {}, e);
    ASSERT_TRUE(WaitUntil([&] { return serviceUp(); }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return serviceCounting(); }, 30000)) << "the service published no counters";
    testsupport::WriteNetDev(netdev, 5000 + 2097152, 3000 + 1048576);
    ASSERT_TRUE(WaitUntil([&] { return networkStats().section(';', 2, 2) == "2097152"; }, 30000)) << networkStats().toStdString();

    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(env.registryPath() + suffix);
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(env.registryPath()); }, 30000)) << "no fresh store was made";
    // Both go on with the fresh store: the day's counters and the settings are there.
    EXPECT_TRUE(WaitUntil([&] { return networkStats().section(';', 2, 2) == "2097152"; }, 30000))
        << networkStats().toStdString();
    EXPECT_TRUE(WaitUntil([&] {
        platform::Registry store(env.registryPath());
        return store.getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Provider") == "Other" &&
               store.getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Login") == "jan";
    }, 30000));
    for (QProcess *p : {pellor, service}) {
        ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
        ASSERT_TRUE(p->waitForFinished(30000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
}

// GnuTLS comes into the process with libcurl's own dependencies and is not
// used: as it loads, it asks the program whether to skip its set-up and
// gets the program's answer (the dynamic linker binds its question to the
// program, not to the library's own default), and the program starts, runs
// and ends as always.
TEST_F(ProgramsTest, TheUnusedTlsLibraryAsksTheProgramWhetherToSetItselfUp) {
    const QString trace = env.root() + "/ld";
    QProcessEnvironment e = environment(env);
    e.insert("LD_DEBUG", "bindings");
    e.insert("LD_DEBUG_OUTPUT", trace);
    QProcess *program = programs.start(PELLOR_PATH, {}, e);
    ASSERT_TRUE(WaitUntil([&] { return serviceUp(); }, 60000)) << "the program did not start";
    const qint64 pid = program->processId();
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    ASSERT_TRUE(program->waitForFinished(30000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);

    QFile file(trace + "." + QString::number(pid));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the dynamic linker wrote no trace";
    const QByteArray bindings = file.readAll();
    if (!bindings.contains("libgnutls.so"))
        GTEST_SKIP() << "this system's libcurl does not bring GnuTLS in";
    bool bound = false;
    for (const QByteArray &line : bindings.split('\n'))
        if (line.contains("`_gnutls_global_init_skip'")) {
            EXPECT_TRUE(line.contains("binding file ") && line.contains("libgnutls.so") &&
                        line.contains(QFileInfo(PELLOR_PATH).fileName().toLatin1() + " [0]: normal symbol"))
                << line.toStdString();
            bound = true;
        }
    EXPECT_TRUE(bound) << "GnuTLS did not ask the program";
}
