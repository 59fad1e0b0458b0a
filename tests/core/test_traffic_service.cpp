// Starting the traffic service: finding its executable, telling whether one
// holds the store's lock, and starting it detached from the program.
#include "core/traffic_service.h"
#include "support/processes.h"
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void writeScript(const QString &path, const QByteArray &body, bool executable = true) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                : QFile::ReadOwner | QFile::WriteOwner);
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Processes started detached are re-parented to this test process, so it
// can wait for them and see how they ended.
struct SubReaper {
    SubReaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~SubReaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

// A temporary home whose store folder exists, as it does once the program
// has opened its store.
struct StoreHome : testsupport::TempEnv {
    StoreHome() { QDir().mkpath(QFileInfo(registryPath()).path()); }
};

// Starts a process that takes the lock at path as the service does and keeps
// it in one process (so ending it frees the lock).
void holdLock(QProcess &holder, const QString &path) {
    holder.start("sh", {"-c", "exec 9>\"$0\" && flock --exclusive 9 && exec sleep 60", path});
    ASSERT_TRUE(holder.waitForStarted());
    // Held once the shell has become the sleep (its flock helper gone).
    ASSERT_TRUE(testsupport::WaitUntil([&] { return QFileInfo(QString("/proc/%1/exe").arg(holder.processId())).symLinkTarget().endsWith("sleep"); }, 30000));
}

// Ends process pid with SIGTERM and returns its wait status.
int terminate(pid_t pid) {
    ::kill(pid, SIGTERM);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

TEST(TrafficServiceExecutable, IsLookedForBesideTheProgramThenOnTheAbsolutePathEntries) {
    QTemporaryDir program, onPath, relative;
    const QString beside = program.path() + "/pellor-trafficd";
    const QString found = onPath.path() + "/pellor-trafficd";
    writeScript(found, "exit 0\n");
    struct Case {
        const char *what;
        bool besideExists, besideExecutable;
        QString path;
        QString expected;
    };
    const Case cases[] = {
        {"beside the program", true, true, onPath.path(), beside},
        {"beside but not executable: the one on PATH", true, false, "/nonexistent:" + onPath.path(), found},
        {"none beside: PATH", false, false, onPath.path(), found},
        {"relative PATH entries are not searched", false, false, "relative:.:" + QDir(".").relativeFilePath(onPath.path()),
         QString()},
        {"nowhere", false, false, "/nonexistent", QString()},
    };
    for (const Case &c : cases) {
        QFile::remove(beside);
        if (c.besideExists)
            writeScript(beside, "exit 0\n", c.besideExecutable);
        EXPECT_EQ(core::FindTrafficServiceExecutable(program.path(), c.path), c.expected) << c.what;
    }
}

TEST(TrafficServiceLock, IsHeldOnlyWhileAServiceKeepsItLocked) {
    StoreHome env;
    const QString store = env.registryPath();
    EXPECT_FALSE(core::TrafficServiceRunning(store)) << "no lock file yet";

    // A process holding the lock as the service does (an exclusive flock).
    QProcess holder;
    holdLock(holder, core::TrafficServiceLockPath(store));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return core::TrafficServiceRunning(store); }, 30000));

    // Asking does not take the lock: a service starting now still gets it.
    const int fd = ::open(QFile::encodeName(core::TrafficServiceLockPath(store)).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(core::TrafficServiceRunning(store));

    holder.terminate();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitStatus(), QProcess::CrashExit);
    // The flock helper of the shell may still be on its way out.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !core::TrafficServiceRunning(store); }, 30000))
        << "the lock file stays, the lock is gone";
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

TEST(TrafficServiceSpawn, RunsInItsOwnSessionWithNothingOfTheProgramButDevNull) {
    SubReaper reaper;
    QTemporaryDir dir;
    const QString script = dir.path() + "/service";
    const QString report = dir.path() + "/report";
    // The shell reports its session and parent, then becomes a long sleep
    // whose descriptors the test reads.
    writeScript(script, "echo \"$$ $(ps -o sid= -p $$)\" > \"$1\"\nexec sleep 60\n");

    // A descriptor the program holds without close-on-exec must not reach it.
    int leak[2];
    ASSERT_EQ(::pipe(leak), 0);
    QString error;
    ASSERT_TRUE(core::SpawnDetached(script, {report}, error)) << error.toStdString();

    ASSERT_TRUE(testsupport::WaitUntil([&] { return readFile(report).endsWith('\n'); }, 30000));
    const QList<QByteArray> fields = readFile(report).simplified().split(' ');
    ASSERT_EQ(fields.size(), 2);
    const pid_t pid = fields.at(0).toInt();
    EXPECT_NE(fields.at(1).toInt(), ::getsid(0)) << "a session of its own";

    ASSERT_TRUE(testsupport::WaitUntil([&] { return QFileInfo(QString("/proc/%1/exe").arg(pid)).symLinkTarget().endsWith("sleep"); },
                        30000));
    // Its standard files are /dev/null, and the program's pipe is not among
    // its descriptors (the ones it opened itself may be).
    const QString leaked = QFileInfo(QString("/proc/%1/fd/%2").arg(::getpid()).arg(leak[0])).symLinkTarget();
    for (const char *fd : {"0", "1", "2"})
        EXPECT_EQ(QFileInfo(QString("/proc/%1/fd/%2").arg(pid).arg(fd)).symLinkTarget(), QString("/dev/null")) << fd;
    for (const QFileInfo &fd : QDir(QString("/proc/%1/fd").arg(pid)).entryInfoList(QDir::NoDotAndDotDot | QDir::System))
        EXPECT_NE(fd.symLinkTarget(), leaked) << fd.fileName().toStdString();
    ::close(leak[0]);
    ::close(leak[1]);

    const int status = terminate(pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(TrafficServiceSpawn, AProgramThatCannotRunIsReportedWithItsReason) {
    QTemporaryDir dir;
    const QString notExecutable = dir.path() + "/service";
    writeScript(notExecutable, "exit 0\n", false);
    QString error;
    EXPECT_FALSE(core::SpawnDetached(notExecutable, {}, error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(core::SpawnDetached(dir.path() + "/missing", {}, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TrafficServiceStart, IsOffWithTheVariableAndSkippedWhenAServiceCounts) {
    StoreHome env;
    env.setEnv(core::kNoServiceStartVariable, "1");
    EXPECT_EQ(core::EnsureTrafficService(env.registryPath()).outcome, core::TrafficServiceStart::Disabled);

    env.setEnv(core::kNoServiceStartVariable, "0");
    QProcess holder;
    holdLock(holder, core::TrafficServiceLockPath(env.registryPath()));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return core::TrafficServiceRunning(env.registryPath()); }, 30000));
    EXPECT_EQ(core::EnsureTrafficService(env.registryPath()).outcome, core::TrafficServiceStart::AlreadyRunning);
    holder.terminate();
    holder.waitForFinished(5000);
}

TEST(TrafficServiceStart, StartsTheServiceFoundOnThePathOrSaysWhyNot) {
    SubReaper reaper;
    StoreHome env;
    env.setEnv(core::kNoServiceStartVariable, "0");
    QTemporaryDir bin;
    // A stand-in service that takes the store's lock as the real one does
    // and keeps it in one process, whose number it leaves beside the store.
    writeScript(bin.path() + "/pellor-trafficd",
                "echo $$ > \"$VONDREL_REGISTRY.pid\"\n"
                "exec 9>\"$VONDREL_REGISTRY.trafficd-lock\"\n"
                "flock --exclusive 9\n"
                "exec sleep 60\n");

    env.setEnv("PATH", "/nonexistent");
    core::TrafficServiceStart out = core::EnsureTrafficService(env.registryPath());
    EXPECT_EQ(out.outcome, core::TrafficServiceStart::Failed);
    EXPECT_TRUE(out.detail.contains("pellor-trafficd")) << out.detail.toStdString();

    env.setEnv("PATH", bin.path() + ":/usr/bin:/bin");
    out = core::EnsureTrafficService(env.registryPath());
    EXPECT_EQ(out.outcome, core::TrafficServiceStart::Started) << out.detail.toStdString();
    EXPECT_EQ(out.detail, bin.path() + "/pellor-trafficd");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return core::TrafficServiceRunning(env.registryPath()); }, 30000));
    EXPECT_EQ(core::EnsureTrafficService(env.registryPath()).outcome, core::TrafficServiceStart::AlreadyRunning);

    const pid_t pid = readFile(env.registryPath() + ".pid").trimmed().toInt();
    ASSERT_GT(pid, 0);
    const int status = terminate(pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !core::TrafficServiceRunning(env.registryPath()); }, 30000));
}

TEST(TrafficServiceStart, AServiceThatEndsAtItsStartSaysWhyAndOneThatRunsKeepsRunning) {
    SubReaper reaper;
    StoreHome env;
    env.setEnv(core::kNoServiceStartVariable, "0");
    QTemporaryDir bin;
    env.setEnv("PATH", bin.path() + ":/usr/bin:/bin");
    // Ends as the real one does when its folder cannot be used.
    writeScript(bin.path() + "/pellor-trafficd",
                "echo 'the clock starts' >&2\n"
                "echo 'the store cannot be used: it is a link' >&2\n"
                "echo \"cannot open the store $VONDREL_REGISTRY\" >&2\n"
                "exit 1\n");
    core::TrafficServiceStart out = core::EnsureTrafficService(env.registryPath());
    EXPECT_EQ(out.outcome, core::TrafficServiceStart::Failed);
    EXPECT_EQ(out.detail, bin.path() + "/pellor-trafficd ended at its start: the clock starts; the store cannot be "
                                       "used: it is a link; cannot open the store " + env.registryPath());

    // Takes the lock, then goes on writing to its standard error after the
    // program stopped reading it.
    writeScript(bin.path() + "/pellor-trafficd",
                "echo $$ > \"$VONDREL_REGISTRY.pid\"\n"
                "exec 9>\"$VONDREL_REGISTRY.trafficd-lock\"\n"
                "flock --exclusive 9\n"
                "i=0; while [ $i -lt 20 ]; do echo tick >&2; sleep 0.05; i=$((i+1)); done\n"
                "echo survived > \"$VONDREL_REGISTRY.survived\"\n"
                "exec sleep 60\n");
    out = core::EnsureTrafficService(env.registryPath());
    EXPECT_EQ(out.outcome, core::TrafficServiceStart::Started) << out.detail.toStdString();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return QFileInfo::exists(env.registryPath() + ".survived"); }, 30000));
    const pid_t pid = readFile(env.registryPath() + ".pid").trimmed().toInt();
    ASSERT_GT(pid, 0);
    const int status = terminate(pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}
