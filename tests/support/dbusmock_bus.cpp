/*
 * Starts a private bus daemon once the needed programs and the Python module are found, so that a
 * missing requirement gives its reason before the daemon is launched.
 */
#include "support/dbusmock_bus.h"

#include <QFile>
#include <QStandardPaths>
#include <QStringList>

namespace testsupport {

QString StartDbusmockBus(QProcess &daemon, const QString &module, QString *why) {
    const QString daemonPath = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemonPath.isEmpty() || !QFile::exists(DbusmockPython())) {
        *why = QStringLiteral("dbus-daemon or /usr/bin/python3 is not installed");
        return {};
    }
    QProcess check;
    check.start(DbusmockPython(), {QStringLiteral("-c"), QStringLiteral("import ") + module});
    if (!check.waitForFinished(20000) || check.exitCode() != 0) {
        *why = QStringLiteral("python3-dbusmock is not installed for /usr/bin/python3");
        return {};
    }
    daemon.start(daemonPath, {QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    if (!daemon.waitForStarted(10000)) {
        *why = QStringLiteral("dbus-daemon did not start");
        return {};
    }
    // Waits for a whole line, as the address may come in pieces. Ten seconds without output, or
    // the daemon's end, stops the wait, and readLine then takes whatever there is.
    while (!daemon.canReadLine() && daemon.waitForReadyRead(10000)) {
    }
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    if (address.isEmpty())
        *why = QStringLiteral("dbus-daemon gave no address");
    return address;
}

} // namespace testsupport
