// A StatusNotifierWatcher with a host registered: what a desktop's tray
// offers over D-Bus.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>

namespace snihost {

class WatcherStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    bool isHostRegistered() const { return hostRegistered; }
    QStringList registeredItems() const { return items; }
    int protocolVersion() const { return 0; }

    QStringList items;   // bus names of the registered items
    bool hostRegistered = true;

    // Takes the watcher's name and path on the connection.
    bool serveOn(QDBusConnection &connection) { return serveObjectOn(connection) && takeNameOn(connection); }
    // The two steps on their own: a watcher that starts may take its name
    // before its object is there.
    bool takeNameOn(QDBusConnection &connection) {
        return connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    bool serveObjectOn(QDBusConnection &connection) {
        return connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                             QDBusConnection::ExportAllProperties);
    }
    // A host registers with the watcher.
    void registerHost() {
        hostRegistered = true;
        emit StatusNotifierHostRegistered();
    }

public slots:
    void RegisterStatusNotifierItem(const QString &service, const QDBusMessage &message) {
        // An object path instead of a name stands for the caller's own name.
        items << (service.startsWith(QLatin1Char('/')) ? message.service() : service);
        emit StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();
};

} // namespace snihost
