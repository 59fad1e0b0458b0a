#include "support/xserver.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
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
    const QDeadlineTimer deadline(timeoutMs);
    do {
        if (run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QLatin1String("window id"))) {
            run(QStringLiteral("xdotool"), {QStringLiteral("set_num_desktops"), QStringLiteral("2")});
            if (run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_NUMBER_OF_DESKTOPS")})
                    .contains(QLatin1String("= 2")))
                return true;
        }
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return false;
}

} // namespace testsupport
