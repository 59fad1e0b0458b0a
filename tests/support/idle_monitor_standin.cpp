/*
 * Runs a private D-Bus session bus and a Python process on it that plays a desktop's idle monitor.
 * startBus has to succeed first, because the other calls use its connection. After that a test
 * picks one of two ways: serve starts python-dbusmock, whose methods answer and answerIdleSince
 * then define by sending it Python code, or serveWithoutAnswers starts a script whose signals are
 * counted as questions taken. Both ways use the same process, service and path members, so one
 * object plays one monitor.
 */
#include "support/idle_monitor_standin.h"
#include "support/dbusmock_bus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>

namespace testsupport {

namespace {

// The silent monitor's script beside this file.
QString silentMonitorScript() {
    const QString source = qEnvironmentVariable("VONDREL_SOURCE_DIR");
    if (!source.isEmpty())
        return source + QStringLiteral("/tests/support/silent_idle_monitor.py");
    // Run by hand: this file's name as the compiler saw it, relative to the
    // support library's build folder when the build made it relative.
    QFileInfo self(QStringLiteral(__FILE__));
    if (self.isRelative())
        self = QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../support/") + QStringLiteral(__FILE__));
    return self.absolutePath() + QStringLiteral("/silent_idle_monitor.py");
}

} // namespace

bool IdleMonitorStandIn::startBus(QString *why) {
    address_ = StartDbusmockBus(daemon_, QStringLiteral("dbusmock"), why);
    if (address_.isEmpty())
        return false;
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
    // Watching begins before the process starts, so a registration that happens early is not
    // missed.
    QDBusServiceWatcher watcher(service, *bus_, QDBusServiceWatcher::WatchForRegistration);
    QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    mock_.setProcessEnvironment(env);
    mock_.start(DbusmockPython(), {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"), service,
                          objectPath, interface});
    // The direct check covers a name that is already taken; otherwise the wait lasts up to 20
    // seconds.
    if (!bus_->interface()->isServiceRegistered(service) && !registered.wait(20000)) {
        *why = QStringLiteral("the stand-in did not appear: ") + QString::fromUtf8(mock_.readAllStandardError());
        return false;
    }
    return true;
}

// The mock runs the given text as the method's body and returns what it leaves in ret: a value of
// 5000 is sent as "ret = 5000".
bool IdleMonitorStandIn::answer(const QString &method, const QString &outSig, qulonglong value) {
    QDBusMessage m = QDBusMessage::createMethodCall(service_, path_, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                    QStringLiteral("AddMethod"));
    m.setArguments({QString(), method, QString(), outSig, QStringLiteral("ret = %1").arg(value)});
    return bus_->call(m).type() == QDBusMessage::ReplyMessage;
}

bool IdleMonitorStandIn::answerIdleSince(const QString &method, const QString &outSig, qint64 lastInputMs,
                                         int unitMs, int lateEveryOtherMs) {
    QDBusMessage m = QDBusMessage::createMethodCall(service_, path_, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                    QStringLiteral("AddMethod"));
    QString code;
    // The counter lives on the mock's object between calls, so calls 2, 4, 6 and so on sleep. The
    // clock is read after the sleep, which makes the answer include the delay.
    if (lateEveryOtherMs > 0)
        code = QStringLiteral("self.idle_calls = getattr(self, 'idle_calls', 0) + 1\n"
                              "if self.idle_calls % 2 == 0:\n    time.sleep(%1 / 1000)\n")
                   .arg(lateEveryOtherMs);
    // Evaluated in the mock at each call. With the last input at 1000000, the clock at 1012500 and
    // a unit of 1000, it gives 12500 // 1000 = 12. A last input in the future gives 0, never a
    // negative number that an unsigned signature could not carry.
    code += QStringLiteral("ret = max(0, int(time.time() * 1000) - %1) // %2").arg(lastInputMs).arg(unitMs);
    m.setArguments({QString(), method, QString(), outSig, code});
    return bus_->call(m).type() == QDBusMessage::ReplyMessage;
}

bool IdleMonitorStandIn::serveWithoutAnswers(QString *why) {
    service_ = QStringLiteral("org.gnome.Mutter.IdleMonitor");
    path_ = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
    const QString script = silentMonitorScript();
    if (!QFile::exists(script)) {
        *why = QStringLiteral("the silent monitor's script is missing: ") + script;
        return false;
    }
    // The log follows the signal before the script is started, so that the first question is
    // counted as well.
    asked_ = std::make_unique<DBusSignalLog>(*bus_, service_, path_, QStringLiteral("org.vondrel.test.SilentIdleMonitor"),
                                             QStringLiteral("Asked"));
    QDBusServiceWatcher watcher(service_, *bus_, QDBusServiceWatcher::WatchForRegistration);
    QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    mock_.setProcessEnvironment(env);
    mock_.start(DbusmockPython(), {script});
    if (!bus_->interface()->isServiceRegistered(service_) && !registered.wait(20000)) {
        *why = QStringLiteral("the silent monitor did not appear: ") + QString::fromUtf8(mock_.readAllStandardError());
        return false;
    }
    if (!asked_->isConnected()) {
        *why = QStringLiteral("cannot follow the silent monitor's questions");
        return false;
    }
    return true;
}

// Zero as long as serveWithoutAnswers has not set up the log.
qsizetype IdleMonitorStandIn::questionsTaken() const { return asked_ ? asked_->emissions().size() : 0; }

// The log goes before the connection it listens on, and the mock is stopped before the bus it is
// connected to. Each process gets 5 seconds to end by itself before it is killed.
IdleMonitorStandIn::~IdleMonitorStandIn() {
    asked_.reset();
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
