// A private bus daemon for python3-dbusmock stand-ins, shared by the tests'
// stand-ins of the desktop's and the system's services.
#pragma once

#include <QProcess>
#include <QString>

namespace testsupport {

// The interpreter the stand-ins run under.
inline const QString &DbusmockPython() {
    static const QString python = QStringLiteral("/usr/bin/python3");
    return python;
}

// Checks that dbus-daemon is there and that the interpreter can import
// `module`, then starts a private bus in `daemon`. Its address, or empty with
// the reason in *why.
QString StartDbusmockBus(QProcess &daemon, const QString &module, QString *why);

} // namespace testsupport
