// pellor-trafficd: counts this machine's network traffic day by day for the
// program (see service.h). One instance per store and per data folder (the
// traffic log has one writer); ends cleanly on SIGTERM and SIGINT after
// saving the day's counters.
//
//   pellor-trafficd [--clock "yyyy-MM-dd HH:mm:ss"]
//
// --clock (or VONDREL_TRAFFICD_CLOCK) starts the service's wall clock at the
// given local time; it then runs with the real time. It is meant for trying
// the day change. VONDREL_REGISTRY names the store, VONDREL_SYSROOT a folder
// read in place of "/" for /proc and /sys, XDG_DATA_HOME the data folder's
// parent (the traffic log goes to $XDG_DATA_HOME/Vondrel).
#include "platform/ownfolder.h"
#include "platform/registry.h"
#include "platform/regularfile.h"
#include "trafficd/clock.h"
#include "trafficd/paths.h"
#include "trafficd/service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/epoll.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int signo) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// Exit status of a second instance on the same store.
constexpr int kAlreadyRunning = 2;

} // namespace

int main(int argc, char **argv) {
    qSetMessagePattern(QStringLiteral("pellor-trafficd: %{message}"));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pellor-trafficd"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Counts this machine's network traffic day by day for pellor."));
    parser.addHelpOption();
    const QCommandLineOption clockOption(
        QStringLiteral("clock"),
        QStringLiteral("Start the wall clock at this local time (\"yyyy-MM-dd HH:mm:ss\", milliseconds \".zzz\" "
                       "optional); it then runs with the real time. Also VONDREL_TRAFFICD_CLOCK."),
        QStringLiteral("time"));
    parser.addOption(clockOption);
    parser.process(app);

    std::unique_ptr<trafficd::ServiceClock> clock;
    QString clockText = parser.value(clockOption);
    if (clockText.isEmpty())
        clockText = qEnvironmentVariable("VONDREL_TRAFFICD_CLOCK");
    if (!clockText.isEmpty()) {
        const auto start = trafficd::parseClockStart(clockText);
        if (!start) {
            qCritical().noquote() << QStringLiteral("the clock \"%1\" is no time of the form yyyy-MM-dd HH:mm:ss")
                                         .arg(clockText);
            return 1;
        }
        clock = std::make_unique<trafficd::ShiftedClock>(*start);
        qInfo().noquote() << QStringLiteral("the clock starts at %1").arg(start->toString(Qt::ISODate));
    } else {
        clock = std::make_unique<trafficd::ServiceClock>();
    }

    platform::Registry store;
    if (!store.isOpen()) {
        qCritical().noquote() << QStringLiteral("cannot open the store %1").arg(store.path());
        return 1;
    }

    if (store.isReadOnly())
        qWarning().noquote() << QStringLiteral("the store %1 cannot be written: the day is counted in memory and "
                                               "written to the traffic log only")
                                    .arg(store.path());

    // One instance per store: a lock file beside it.
    // In the store's folder, reached without following a link; a link at
    // the lock's place is replaced, never followed.
    const QString lockPath = store.path() + QStringLiteral(".trafficd-lock");
    const QFileInfo lockFile(lockPath);
    QString folderWhy;
    const platform::OwnFolder lockFolder = platform::OwnFolder::openPath(lockFile.absolutePath(), &folderWhy, false);
    int lockFd = lockFolder.openFile(lockFile.fileName(), O_RDWR, 0600);
    const int lockErrno = errno;
    // A store that cannot be written sits where no lock file can be made:
    // the store file itself is locked then (a lock needs no write access).
    if (lockFd < 0 && store.isReadOnly())
        lockFd = ::open(QFile::encodeName(store.path()).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (lockFd < 0) {
        QString why = folderWhy;
        if (lockFolder.isOpen())
            why = platform::StandsNotRegular(lockFolder.fd(), lockFile.fileName())
                      ? QStringLiteral("it is not a regular file (remove what stands there)")
                      : QString::fromLocal8Bit(std::strerror(lockErrno));
        qCritical().noquote() << QStringLiteral("cannot open the lock file %1: %2").arg(lockPath, why);
        return 1;
    }
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            qCritical().noquote() << QStringLiteral("another pellor-trafficd already counts for the store %1")
                                         .arg(store.path());
            return kAlreadyRunning;
        }
        qCritical().noquote() << QStringLiteral("cannot lock %1: %2")
                                     .arg(lockPath, QString::fromLocal8Bit(std::strerror(errno)));
        return 1;
    }

    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCritical().noquote() << QStringLiteral("cannot set up signal handling: %1")
                                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    // A sample a second, the signal pipe and the watches of the live file
    // and the store: one epoll set, made once, so each second's wait
    // registers nothing again; far less than an event loop. The watches tell
    // when the live file was deleted or replaced, so the write of each second
    // need not look at the file first, and when the program wrote to the
    // store, so the settings are not looked for every few seconds.
    trafficd::Service service(store, *clock);
    // One writer of the traffic log per data folder: a service of another
    // store whose data folder is the same refuses as one of the same store
    // does (its day lines would meet the other's in one log). The lock is
    // the data folder's own, held while the service runs; a folder that
    // cannot be used yet is locked by the service as soon as it can.
    QString dataWhy;
    if (service.lockDataFolder(&dataWhy) == trafficd::DataFolderLock::State::HeldByAnother) {
        qCritical().noquote() << dataWhy;
        return kAlreadyRunning;
    }
    service.start();
    enum Source : uint32_t { kSignal, kLiveFile, kStore };
    const int waits = ::epoll_create1(EPOLL_CLOEXEC);
    // A watch tells once, then rests until the next sample: a program that
    // writes the store without pause wakes the service once a second at most.
    const auto watch = [waits](int fd, Source source, int op) {
        struct epoll_event event {};
        event.events = EPOLLIN | (source == kSignal ? 0u : uint32_t(EPOLLONESHOT));
        event.data.u32 = source;
        return waits >= 0 && fd >= 0 && ::epoll_ctl(waits, op, fd, &event) == 0;
    };
    if (!watch(signalPipe[0], kSignal, EPOLL_CTL_ADD)) {
        qCritical().noquote() << QStringLiteral("cannot wait: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        service.stop();
        return 1;
    }
    // Without a watch of the live file, each write looks at the file; without
    // one of the store, the store is looked at every few seconds.
    const int liveWatch = store.liveChangeWatch();
    if (liveWatch >= 0 && !watch(liveWatch, kLiveFile, EPOLL_CTL_ADD))
        store.stopLiveChangeWatch();
    const int storeWatch = store.storeChangeWatch();
    service.setToldOfStoreChanges(watch(storeWatch, kStore, EPOLL_CTL_ADD));
    bool liveResting = false, storeResting = false;
    qint64 due = clock->monotonicMs() + service.msUntilNextTick();
    bool ending = false;
    while (!ending) {
        struct epoll_event ready[3];
        const qint64 wait = std::max<qint64>(0, due - clock->monotonicMs());
        const int count = ::epoll_wait(waits, ready, 3, static_cast<int>(wait));
        if (count < 0 && errno != EINTR) {
            qCritical().noquote() << QStringLiteral("cannot wait: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            break;
        }
        for (int i = 0; i < count; ++i) {
            switch (ready[i].data.u32) {
            case kLiveFile:
                store.noticeLiveChanges();
                liveResting = true;
                break;
            case kStore:
                if (store.noticeStoreChanges())
                    service.storeChanged();
                storeResting = true;
                break;
            default: {
                unsigned char byte = 0;
                if (::read(signalPipe[0], &byte, 1) != 1)
                    break;
                qInfo().noquote() << QStringLiteral("ending on %1").arg(byte == SIGINT ? "SIGINT" : "SIGTERM");
                ending = true;
            }
            }
        }
        // The sample is due whatever woke the wait.
        if (ending || clock->monotonicMs() < due)
            continue;
        service.tick();
        if (liveResting)
            liveResting = !watch(liveWatch, kLiveFile, EPOLL_CTL_MOD);
        if (storeResting)
            storeResting = !watch(storeWatch, kStore, EPOLL_CTL_MOD);
        due = clock->monotonicMs() + service.msUntilNextTick();
    }
    // A state saved nowhere is an end that lost something.
    const bool saved = service.stop();
    ::close(lockFd);
    return saved ? 0 : 1;
}
