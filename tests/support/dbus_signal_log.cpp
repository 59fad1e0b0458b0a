/*
 * Subscribes to one D-Bus signal for the life of the object and appends the arguments of each
 * emission to a list; a subscription that failed leaves the list empty and isn't undone at the
 * end.
 */
#include "support/dbus_signal_log.h"

namespace testsupport {

DBusSignalLog::DBusSignalLog(QDBusConnection bus, const QString &service, const QString &path,
                             const QString &interface, const QString &signal)
    : bus_(bus), service_(service), path_(path), interface_(interface), signal_(signal) {
    connected_ = bus_.connect(service_, path_, interface_, signal_, this, SLOT(handle(QDBusMessage)));
}

DBusSignalLog::~DBusSignalLog() {
    if (connected_)
        bus_.disconnect(service_, path_, interface_, signal_, this, SLOT(handle(QDBusMessage)));
}

void DBusSignalLog::handle(const QDBusMessage &message) { emissions_.append(message.arguments()); }

} // namespace testsupport
