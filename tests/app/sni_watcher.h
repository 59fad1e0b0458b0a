// A StatusNotifierWatcher with a host registered: what a desktop's tray
// offers over D-Bus.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>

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
    // Answers registrations only when told (releaseOne), as a busy watcher
    // answers late; held counts the unanswered ones, mostHeld the most at once.
    bool holdAnswers = false;
    QList<QDBusMessage> held;
    qsizetype mostHeld = 0;

    // Takes the watcher's name and path on the connection.
    bool serveOn(QDBusConnection &connection) { return serveObjectOn(connection) && takeNameOn(connection); }
    // The two steps on their own: a watcher that starts may take its name
    // before its object is there.
    bool takeNameOn(QDBusConnection &connection) {
        return connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    bool serveObjectOn(QDBusConnection &connection) {
        connection_ = connection;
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
        const QString name = service.startsWith(QLatin1Char('/')) ? message.service() : service;
        if (holdAnswers) {
            message.setDelayedReply(true);
            held << message.createReply();
            heldNames_ << name;
            mostHeld = std::max(mostHeld, held.size());
            return;
        }
        items << name;
        emit StatusNotifierItemRegistered(service);
    }

public:
    // Takes the oldest held registration and answers it.
    bool releaseOne() {
        if (held.isEmpty())
            return false;
        const QDBusMessage answer = held.takeFirst();
        items << heldNames_.takeFirst();
        emit StatusNotifierItemRegistered(items.last());
        return connection_.send(answer);
    }

public slots:
    void RegisterStatusNotifierHost(const QString &) {}

private:
    QDBusConnection connection_{QString()};
    QStringList heldNames_;

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();
};

} // namespace snihost
