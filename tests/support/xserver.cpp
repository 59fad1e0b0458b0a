#include "support/xserver.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QRegularExpression>
#include <poll.h>
#include <unistd.h>

namespace testsupport {

bool XServer::Available() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

XServer::XServer() {
    if (!Available())
        return;
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // Xvfb picks a free display and writes its number to the descriptor once ready.
    server_.setChildProcessModifier([fds] { close(fds[0]); });
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                                           QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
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
    if (!number.isEmpty())
        display_ = QStringLiteral(":") + QString::fromLatin1(number);
}

XServer::~XServer() {
    if (server_.state() != QProcess::NotRunning) {
        // Gone for good before the next line of the test runs, however
        // busy the machine: a test may count on the server no longer there.
        server_.terminate();
        if (!server_.waitForFinished(30000))
            server_.kill();
        server_.waitForFinished(30000);
    }
}

QString XServer::run(const QString &program, const QStringList &arguments, int timeoutMs) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

bool XServer::waitForWindowManager(int timeoutMs) const {
    // xprop -spy prints the root window's properties as they stand and again
    // each one that changes, so each step waits on the change itself.
    QProcess spy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    spy.setProcessEnvironment(env);
    spy.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-spy")});
    if (!spy.waitForStarted(timeoutMs))
        return false;
    static const QRegularExpression desktops(QStringLiteral(R"(_NET_NUMBER_OF_DESKTOPS\(CARDINAL\) = (\d+))"));
    const QDeadlineTimer deadline(timeoutMs);
    QString seen;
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
            QString current;
            QRegularExpressionMatchIterator it = desktops.globalMatch(seen);
            while (it.hasNext())
                current = it.next().captured(1);
            for (const QString &n : {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}) {
                if (n != current && n != wanted) {
                    wanted = n;
                    break;
                }
            }
            askedFrom = seen.size();
            ++asks;
            run(QStringLiteral("xdotool"), {QStringLiteral("set_num_desktops"), wanted});
        }
        // The answer, or a second without one: a request that came before
        // the window manager read its events is asked again.
        silent = !spy.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
    }
    spy.kill();
    spy.waitForFinished(30000);
    if (!answered) {
        // What was seen tells a window manager that never came from one that never answered.
        QString last;
        QRegularExpressionMatchIterator it = desktops.globalMatch(seen);
        while (it.hasNext())
            last = it.next().captured(1);
        qWarning("%s: %s; asked %d times, last for %s desktops; the root window showed %s", qPrintable(display_),
                 askedFrom < 0 ? "no window manager announced itself" : "the window manager did not answer", asks,
                 qPrintable(wanted), last.isEmpty() ? "no number of desktops" : qPrintable(last));
    }
    return answered;
}

} // namespace testsupport
