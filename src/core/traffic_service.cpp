#include "core/traffic_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <optional>
#include <vector>

namespace core {

namespace {

const QString kServiceName = QStringLiteral("pellor-trafficd");
const QString kUnitName = QStringLiteral("pellor-trafficd.service");

// Closes every descriptor from 3 on (in a child between fork and exec: only
// async-signal-safe calls).
void closeOtherDescriptors(int keep) {
    const int max = int(::sysconf(_SC_OPEN_MAX));
    for (int fd = 3; fd < (max > 0 ? max : 1024); ++fd)
        if (fd != keep)
            ::close(fd);
}

// True when the systemd user manager knows the service's unit.
bool userUnitInstalled() {
    if (QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty())
        return false;
    QProcess systemctl;
    systemctl.start(QStringLiteral("systemctl"),
                    {QStringLiteral("--user"), QStringLiteral("--quiet"), QStringLiteral("cat"), kUnitName});
    if (!systemctl.waitForFinished(5000)) {
        systemctl.kill();
        systemctl.waitForFinished(1000);
        return false;
    }
    return systemctl.exitStatus() == QProcess::NormalExit && systemctl.exitCode() == 0;
}

bool startUserUnit() {
    QProcess systemctl;
    systemctl.start(QStringLiteral("systemctl"), {QStringLiteral("--user"), QStringLiteral("start"), kUnitName});
    if (!systemctl.waitForFinished(10000)) {
        systemctl.kill();
        systemctl.waitForFinished(1000);
        return false;
    }
    return systemctl.exitStatus() == QProcess::NormalExit && systemctl.exitCode() == 0;
}

// A file of /proc, whose size says nothing, read to its end.
std::optional<QByteArray> readWhole(const char *path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray out;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ::close(fd);
            if (got < 0)
                return std::nullopt;
            return out;
        }
        out.append(buffer, got);
    }
}

} // namespace

QString TrafficServiceLockPath(const QString &storePath) { return storePath + QStringLiteral(".trafficd-lock"); }

bool TrafficServiceRunning(const QString &storePath) {
    const QByteArray lockPath = QFile::encodeName(TrafficServiceLockPath(storePath));
    struct stat st {};
    if (::stat(lockPath.constData(), &st) != 0)
        return false; // no lock file: no service has run for this store
    // The kernel's table of locks tells without touching the lock, so a
    // service starting at this moment never finds it taken by the test.
    const std::optional<QByteArray> locks = readWhole("/proc/locks");
    if (locks) {
        const QString file = QStringLiteral("%1:%2:%3")
                                 .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                                 .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                                 .arg(quint64(st.st_ino));
        for (const QByteArray &line : locks->split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            // "N: FLOCK ADVISORY WRITE pid maj:min:inode start end"; waiting
            // requests carry "->" after the number and hold nothing.
            if (f.size() >= 6 && f.at(1) == "FLOCK" && f.at(5) == file.toLatin1())
                return true;
        }
        return false;
    }
    const int fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // releases the shared lock taken when it was free
    return held;
}

QString FindTrafficServiceExecutable(const QString &programDir, const QString &path) {
    if (!programDir.isEmpty()) {
        const QFileInfo beside(QDir(programDir).filePath(kServiceName));
        if (beside.isFile() && beside.isExecutable())
            return beside.absoluteFilePath();
    }
    QStringList dirs;
    for (const QString &dir : path.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            dirs << dir;
    return dirs.isEmpty() ? QString() : QStandardPaths::findExecutable(kServiceName, dirs);
}

bool SpawnDetached(const QString &program, const QStringList &arguments, QString &error, int errorOutput) {
    const QByteArray file = QFile::encodeName(program);
    std::vector<QByteArray> args;
    args.push_back(file);
    for (const QString &a : arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The grandchild reports a failed exec through this pipe; a successful
    // exec closes it (close-on-exec) and the parent reads end of file.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        // The service: default signal handling, /dev/null for its standard
        // files, nothing else of the program's.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD})
            ::sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(errorOutput >= 0 ? errorOutput : null, 2);
            if (null > 2)
                ::close(null);
        }
        // Once its reader has gone, what it writes there is lost, as on
        // /dev/null, and does not end it.
        if (errorOutput >= 0) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGPIPE, &ignore, nullptr);
        }
        closeOtherDescriptors(report[1]);
        ::chdir("/");
        ::execv(argv[0], argv.data());
        const int failure = errno;
        [[maybe_unused]] ssize_t written = ::write(report[1], &failure, sizeof failure);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int failure = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == ssize_t(sizeof failure)) {
        error = QString::fromLocal8Bit(std::strerror(failure));
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = QStringLiteral("the service could not be started in a new session");
        return false;
    }
    return true;
}

TrafficServiceStart EnsureTrafficService(const QString &storePath) {
    TrafficServiceStart out;
    if (qEnvironmentVariable(kNoServiceStartVariable) == QLatin1String("1")) {
        out.outcome = TrafficServiceStart::Disabled;
        return out;
    }
    if (TrafficServiceRunning(storePath)) {
        out.outcome = TrafficServiceStart::AlreadyRunning;
        return out;
    }
    // The user unit serves the default store only: a program on another
    // store starts its own service, which reads the same environment.
    if (qEnvironmentVariable("VONDREL_REGISTRY").isEmpty() && userUnitInstalled() && startUserUnit()) {
        out.outcome = TrafficServiceStart::Started;
        out.detail = QStringLiteral("systemctl --user start %1").arg(kUnitName);
        return out;
    }
    const QString program =
        FindTrafficServiceExecutable(QCoreApplication::applicationDirPath(), qEnvironmentVariable("PATH"));
    if (program.isEmpty()) {
        out.outcome = TrafficServiceStart::Failed;
        out.detail = QStringLiteral("%1 was found neither beside the program nor on PATH").arg(kServiceName);
        return out;
    }
    // Its standard error is read until it holds the store's lock: a service
    // that ends before that says why there.
    int errors[2];
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        out.outcome = TrafficServiceStart::Failed;
        out.detail = QStringLiteral("%1: %2").arg(program, QString::fromLocal8Bit(std::strerror(errno)));
        return out;
    }
    QString error;
    const bool spawned = SpawnDetached(program, {}, error, errors[1]);
    ::close(errors[1]);
    if (!spawned) {
        ::close(errors[0]);
        out.outcome = TrafficServiceStart::Failed;
        out.detail = QStringLiteral("%1: %2").arg(program, error);
        return out;
    }
    const std::optional<QByteArray> said = WaitForTrafficService(errors[0], storePath, kServiceStartWaitMs);
    ::close(errors[0]);
    if (said) {
        out.outcome = TrafficServiceStart::Failed;
        // Its last words (the reason comes last, a cause may come just before).
        QStringList lines = QString::fromLocal8Bit(*said).split(u'\n', Qt::SkipEmptyParts);
        if (lines.size() > 3)
            lines = lines.mid(lines.size() - 3);
        out.detail = QStringLiteral("%1 ended at its start: %2")
                         .arg(program, lines.isEmpty() ? QStringLiteral("it said nothing") : lines.join(QStringLiteral("; ")));
        return out;
    }
    out.outcome = TrafficServiceStart::Started;
    out.detail = program;
    return out;
}

std::optional<QByteArray> WaitForTrafficService(int errorOutput, const QString &storePath, int timeoutMs) {
    QByteArray said;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (TrafficServiceRunning(storePath))
            return std::nullopt;
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (waited >= timeoutMs)
            return std::nullopt;
        struct pollfd p {errorOutput, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::min<qint64>(50, timeoutMs - waited)));
        if (ready < 0 && errno != EINTR)
            return std::nullopt;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(errorOutput, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) // every copy of its standard error closed: it ended
            return TrafficServiceRunning(storePath) ? std::nullopt : std::optional<QByteArray>(said);
        // The last words count; a chatty service keeps only its last 16 KiB.
        said.append(buffer, got);
        if (said.size() > 16384)
            said.remove(0, said.size() - 16384);
    }
}

} // namespace core
