// Records every emission of one D-Bus signal, so a test waits for a value
// that a program announces however briefly it holds it.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace testsupport {

class DBusSignalLog : public QObject {
    Q_OBJECT
public:
    // Follows `signal` of `interface` on `path` from `service` on `bus`.
    DBusSignalLog(QDBusConnection bus, const QString &service, const QString &path, const QString &interface,
                  const QString &signal);
    ~DBusSignalLog() override;
    bool isConnected() const { return connected_; }
    // The arguments of each emission so far, oldest first.
    const QList<QVariantList> &emissions() const { return emissions_; }

private slots:
    void handle(const QDBusMessage &message);

private:
    QDBusConnection bus_;
    QString service_, path_, interface_, signal_;
    bool connected_ = false;
    QList<QVariantList> emissions_;
};

} // namespace testsupport
