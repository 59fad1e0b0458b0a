#include "support/xserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The numbers of servers started apart. Xvfb picks the lowest free number
// for the others, which stays far below these however many run at once.
constexpr int kApartFirst = 1000;
constexpr int kApartEnd = 30000;

} // namespace

bool XServer::Available() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

XServer::XServer() { start({}); }

XServer::XServer(ApartTag) {
    // Xvfb exits at once when the number is taken; another is tried.
    for (int attempt = 0; attempt < 20 && !isRunning(); ++attempt)
        start({QStringLiteral(":%1").arg(QRandomGenerator::global()->bounded(kApartFirst, kApartEnd))});
}

void XServer::start(const QStringList &displayArguments) {
    if (!Available())
        return;
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // Xvfb writes its display's number to the descriptor once ready (and
    // picks a free one when none is given).
    server_.setChildProcessModifier([fds] { close(fds[0]); });
    server_.start(QStringLiteral("Xvfb"),
                  displayArguments + QStringList{QStringLiteral("-displayfd"), QString::number(fds[1]),
                                                 QStringLiteral("-screen"), QStringLiteral("0"),
                                                 QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                                 QStringLiteral("tcp"), QStringLiteral("-noreset")});
    close(fds[1]);
    QByteArray number;
    QDeadlineTimer deadline(30000);
    char c;
    while (!deadline.hasExpired()) {
        pollfd pfd{fds[0], POLLIN, 0};
        if (poll(&pfd, 1, 200) <= 0)
            continue;
        if (read(fds[0], &c, 1) != 1)
            break;
        if (c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.isEmpty()) {
        stop();
        return;
    }
    display_ = QStringLiteral(":") + QString::fromLatin1(number);
}

void XServer::stop() {
    if (server_.state() != QProcess::NotRunning) {
        // Gone for good before the next line of the test runs, however
        // busy the machine: a test may count on the server no longer there.
        server_.terminate();
        if (!server_.waitForFinished(30000))
            server_.kill();
        server_.waitForFinished(30000);
    }
}

XServer::~XServer() { stop(); }

bool XServer::stopAndHoldNumber() {
    if (!isRunning() || server_.state() == QProcess::NotRunning)
        return false;
    stop();
    hold_ = std::make_unique<DisplayNumberHold>(display_.mid(1).toInt());
    return hold_->held();
}

DisplayNumberHold::DisplayNumberHold(int number) { hold(number); }

DisplayNumberHold::DisplayNumberHold() {
    for (int attempt = 0; attempt < 100 && !held_; ++attempt)
        hold(QRandomGenerator::global()->bounded(kApartFirst, kApartEnd));
}

void DisplayNumberHold::hold(int number) {
    number_ = number;
    const QByteArray lock = QFile::encodeName(QStringLiteral("/tmp/.X%1-lock").arg(number));
    const int fd = open(lock.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (fd < 0)
        return;
    // The pid as an X server writes its own: ten wide and a newline. A lock
    // without it would be taken for a stale one.
    const QByteArray pid = QByteArray::number(qint64(getpid())).rightJustified(10, ' ') + '\n';
    held_ = write(fd, pid.constData(), size_t(pid.size())) == pid.size();
    close(fd);
    if (!held_)
        unlink(lock.constData());
}

DisplayNumberHold::~DisplayNumberHold() {
    if (held_)
        unlink(QFile::encodeName(QStringLiteral("/tmp/.X%1-lock").arg(number_)).constData());
}

namespace {

// Runs an X client to its end on display; its standard output.
QString RunOn(const QString &display, const QString &program, const QStringList &arguments, int timeoutMs) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

} // namespace

QString XServer::run(const QString &program, const QStringList &arguments, int timeoutMs) const {
    return RunOn(display_, program, arguments, timeoutMs);
}

bool XServer::waitForWindowManager(int timeoutMs) const {
    QString why;
    const bool answered = WaitForWindowManager(display_, timeoutMs, &why);
    if (!answered)
        qWarning("%s: %s", qPrintable(display_), qPrintable(why));
    return answered;
}

bool WaitForWindowManager(const QString &display, int timeoutMs, QString *why) {
    // xprop -spy prints the root window's properties as they stand and again
    // each one that changes, so each step waits on the change itself.
    QProcess spy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    spy.setProcessEnvironment(env);
    spy.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-spy")});
    if (!spy.waitForStarted(timeoutMs)) {
        if (why)
            *why = QStringLiteral("xprop did not start: ") + spy.errorString();
        return false;
    }
    static const QRegularExpression desktops(QStringLiteral(R"(_NET_NUMBER_OF_DESKTOPS\(CARDINAL\) = (\d+))"));
    const QDeadlineTimer deadline(timeoutMs);
    QString seen;
    // The number of desktops the root window showed last; empty before any.
    const auto lastShown = [&seen] {
        QString last;
        QRegularExpressionMatchIterator it = desktops.globalMatch(seen);
        while (it.hasNext())
            last = it.next().captured(1);
        return last;
    };
    qsizetype askedFrom = -1; // where the output stood when the change was asked
    QString wanted;
    int asks = 0;
    bool answered = false;
    bool silent = false; // no output for a second
    while (!answered && !deadline.hasExpired() && spy.state() == QProcess::Running) {
        seen += QString::fromLocal8Bit(spy.readAllStandardOutput());
        if (askedFrom >= 0) {
            QRegularExpressionMatchIterator it = desktops.globalMatch(seen, askedFrom);
            while (!answered && it.hasNext())
                answered = it.next().captured(1) == wanted;
            if (answered)
                break;
        }
        if ((askedFrom < 0 || silent) && seen.contains(QLatin1String("_NET_SUPPORTING_WM_CHECK(WINDOW): window id"))) {
            // A number other than the one it has, so that the change shows.
            // Nor the one asked last time: xprop prints its first list before
            // it watches, so a change made in between never shows, and asking
            // for the same number again would change nothing.
            const QString current = lastShown();
            for (const QString &n : {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}) {
                if (n != current && n != wanted) {
                    wanted = n;
                    break;
                }
            }
            if (askedFrom < 0)
                RunOn(display, QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("shift")}, 30000);
            askedFrom = seen.size();
            ++asks;
            RunOn(display, QStringLiteral("xdotool"), {QStringLiteral("set_num_desktops"), wanted}, 30000);
        }
        // The answer, or a second without one: a request that came before
        // the window manager read its events is asked again.
        silent = !spy.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
    }
    spy.kill();
    spy.waitForFinished(30000);
    if (!answered && why) {
        // What was seen tells a window manager that never came from one that never answered.
        const QString last = lastShown();
        *why = QStringLiteral("%1; asked %2 times, last for %3 desktops; the root window showed %4")
                   .arg(askedFrom < 0 ? QStringLiteral("no window manager announced itself")
                                      : QStringLiteral("the window manager did not answer"))
                   .arg(asks)
                   .arg(wanted, last.isEmpty() ? QStringLiteral("no number of desktops") : last);
    }
    return answered;
}

} // namespace testsupport
