// Another program's StatusNotifierItem: a bare item with a themed icon, on a
// connection of its own, as a desktop usually has one before our program
// starts.
#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

namespace snihost {

class TestItem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ id)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
public:
    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("another-program"); }
    QString status() const { return QStringLiteral("Active"); }
    QString iconName() const { return QStringLiteral("dialog-information"); }
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU")); }

    // Serves the item under a name of its own on connection and registers
    // it with the watcher there; false when either fails.
    bool registerOn(QDBusConnection &connection) {
        const QString name =
            QStringLiteral("org.kde.StatusNotifierItem-%1-900").arg(QCoreApplication::applicationPid());
        if (!connection.registerObject(QStringLiteral("/StatusNotifierItem"), this,
                                       QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSlots) ||
            !connection.registerService(name))
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("RegisterStatusNotifierItem"));
        call << name;
        return connection.call(call, QDBus::Block, 30000).type() == QDBusMessage::ReplyMessage;
    }

public slots:
    void Activate(int, int) {}
    void SecondaryActivate(int, int) {}
};

} // namespace snihost
