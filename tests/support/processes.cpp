/*
 * Starts and ends real processes for tests, and waits for conditions while events keep flowing.
 * The bus daemon and the started programs end alike: a polite request, a wait, then a kill.
 * RunTimersDueWithin rests on WaitUntil, while ProgramRunning searches /proc and so also finds
 * processes not started here.
 */
#include "support/processes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace testsupport {

PrivateBus::PrivateBus() {
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    // Without forking, the daemon stays the child that daemon_ holds and can end; it prints its
    // address on standard output.
    daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    daemon_.start();
    if (!daemon_.waitForStarted(30000))
        return;
    QDeadlineTimer deadline(30000);
    QByteArray out;
    // The address may arrive in pieces, so reading goes on until the line is complete.
    while (!out.contains('\n') && !deadline.hasExpired()) {
        daemon_.waitForReadyRead(100);
        out += daemon_.readAllStandardOutput();
    }
    address_ = QString::fromUtf8(out).trimmed();
}

PrivateBus::~PrivateBus() {
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(30000))
            daemon_.kill();
        daemon_.waitForFinished(30000);
    }
}

Programs::~Programs() { stopAll(); }

QProcess *Programs::start(const QString &program, const QStringList &arguments, const QProcessEnvironment &env) {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Discarded, so that no unread output piles up in the test.
    p->setStandardOutputFile(QProcess::nullDevice());
    p->start(program, arguments);
    p->waitForStarted(30000);
    // The vector may move its elements, but the QProcess itself stays put, so the returned pointer
    // holds until stopAll().
    processes_.push_back(std::move(p));
    return processes_.back().get();
}

void Programs::stopAll() {
    for (auto &p : processes_) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(30000)) {
            p->kill();
            p->waitForFinished(30000);
        }
    }
    processes_.clear();
}

bool WaitUntil(const std::function<bool()> &condition, int ms) {
    QDeadlineTimer deadline(ms);
    // Checked before the deadline, so even 0 ms gives the condition one try.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool RunTimersDueWithin(int ms, int boundMs) {
    bool fired = false;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire up to 5% early, ahead of others due within ms.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] { fired = true; });
    timer.start(ms);
    return WaitUntil([&] { return fired; }, boundMs);
}

bool ProgramRunning(const QString &path) {
    const QByteArray name = path.toLocal8Bit();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isProcess = false;
        entry.toInt(&isProcess);
        if (!isProcess)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        // Matches part of the command line too: "/tmp/a" is also found in "/tmp/ab". A process
        // that ended since the listing fails to open and is passed over.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(name))
            return true;
    }
    return false;
}

} // namespace testsupport
