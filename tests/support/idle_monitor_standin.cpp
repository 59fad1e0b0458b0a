#include "support/idle_monitor_standin.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>

namespace testsupport {

namespace {
const QString kPython = QStringLiteral("/usr/bin/python3");
}

bool IdleMonitorStandIn::startBus(QString *why) {
    const QString daemonPath = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemonPath.isEmpty() || !QFile::exists(kPython)) {
        *why = QStringLiteral("dbus-daemon or /usr/bin/python3 is not installed");
        return false;
    }
    QProcess check;
    check.start(kPython, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
    if (!check.waitForFinished(20000) || check.exitCode() != 0) {
        *why = QStringLiteral("python3-dbusmock is not installed for /usr/bin/python3");
        return false;
    }
    daemon_.start(daemonPath, {QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    if (!daemon_.waitForStarted(10000)) {
        *why = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty()) {
        *why = QStringLiteral("dbus-daemon gave no address");
        return false;
    }
    connectionName_ = QStringLiteral("idle-stand-in-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, connectionName_));
    if (!bus_->isConnected()) {
        *why = QStringLiteral("cannot connect to the private bus");
        return false;
    }
    return true;
}

bool IdleMonitorStandIn::serve(const QString &service, const QString &objectPath, const QString &interface,
                               QString *why) {
    service_ = service;
    path_ = objectPath;
    QDBusServiceWatcher watcher(service, *bus_, QDBusServiceWatcher::WatchForRegistration);
    QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    mock_.setProcessEnvironment(env);
    mock_.start(kPython, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"), service,
                          objectPath, interface});
    if (!bus_->interface()->isServiceRegistered(service) && !registered.wait(20000)) {
        *why = QStringLiteral("the stand-in did not appear: ") + QString::fromUtf8(mock_.readAllStandardError());
        return false;
    }
    return true;
}

bool IdleMonitorStandIn::answer(const QString &method, const QString &outSig, qulonglong value) {
    QDBusMessage m = QDBusMessage::createMethodCall(service_, path_, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                    QStringLiteral("AddMethod"));
    m.setArguments({QString(), method, QString(), outSig, QStringLiteral("ret = %1").arg(value)});
    return bus_->call(m).type() == QDBusMessage::ReplyMessage;
}

IdleMonitorStandIn::~IdleMonitorStandIn() {
    if (bus_)
        QDBusConnection::disconnectFromBus(connectionName_);
    for (QProcess *p : {&mock_, &daemon_}) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(5000);
        }
    }
}

} // namespace testsupport
