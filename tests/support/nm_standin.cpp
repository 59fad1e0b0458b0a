/*
 * Drives a python-dbusmock process that plays NetworkManager on a private bus, and turns each
 * request of a test into blocking D-Bus calls to it. start() must succeed before the other
 * methods, as they go through the connection it opens. The add methods build an object in steps
 * and give up with an empty text at the first step the mock refuses; what earlier steps added then
 * stays in the mock. The active connections added so far are remembered here, because the
 * manager's list of them is written whole each time.
 */
#include "support/nm_standin.h"
#include "support/dbusmock_bus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>

namespace {

// One method of an object the mock adds: name, in and out signatures, Python.
struct MockMethod {
    QString name, in, out, code;
};

// The streaming order fixes the D-Bus signature, four texts as (ssss), which is how the mock's
// AddObject takes a method. Reading has to follow the same order.
QDBusArgument &operator<<(QDBusArgument &arg, const MockMethod &m) {
    arg.beginStructure();
    arg << m.name << m.in << m.out << m.code;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, MockMethod &m) {
    arg.beginStructure();
    arg >> m.name >> m.in >> m.out >> m.code;
    arg.endStructure();
    return arg;
}

} // namespace

// Has to stand at global scope, outside both namespaces, and ahead of the first
// QVariant::fromValue with this type.
Q_DECLARE_METATYPE(MockMethod)

namespace testsupport {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kMockIface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kTop = QStringLiteral("/org/freedesktop");

// Makes the value travel as a D-Bus variant ("v") instead of under its own type, for mock methods
// whose parameter accepts a value of varying type.
QVariant boxed(const QVariant &v) { return QVariant::fromValue(QDBusVariant(v)); }

// A list of texts would be sent as "as"; object paths need their own type to go out as "ao". The
// typed list keeps that signature even when it is empty.
QVariant paths(const QStringList &list) {
    QList<QDBusObjectPath> out;
    for (const QString &p : list)
        out.append(QDBusObjectPath(p));
    return QVariant::fromValue(out);
}

// A refusal by the mock and a call that timed out both come back as an error message, so both
// count as not accepted.
bool accepted(const QDBusMessage &reply) { return reply.type() == QDBusMessage::ReplyMessage; }

// The arguments of each call in the mock's answer to GetMethodCalls, as
// texts (object paths as their path).
QList<QStringList> callTexts(const QDBusMessage &reply) {
    QList<QStringList> out;
    // The answer is an array of structures, each a time stamp and a list of variants. The begin
    // and end calls must mirror that nesting, or the reading loses its place.
    const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        qulonglong stamp = 0;
        QVariantList args;
        arg.beginStructure();
        // The stamp is read only to get past it to the arguments.
        arg >> stamp >> args;
        arg.endStructure();
        QStringList texts;
        // An object path is unpacked through its own type; other values go through toString(),
        // which gives an empty text for something without a text form, such as a map.
        for (const QVariant &v : args)
            texts.append(v.canConvert<QDBusObjectPath>() ? v.value<QDBusObjectPath>().path() : v.toString());
        out.append(texts);
    }
    arg.endArray();
    return out;
}

} // namespace

const QString NmStandIn::kManager = QStringLiteral("/org/freedesktop/NetworkManager");
const QString NmStandIn::kManagerIface = QStringLiteral("org.freedesktop.NetworkManager");
const QString NmStandIn::kDeviceIface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString NmStandIn::kActiveIface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
// A Python statement that the mock runs as a method's body; the name given to the exception
// becomes the D-Bus error name.
const QString NmStandIn::kRefusal =
    QStringLiteral("raise dbus.exceptions.DBusException('Not authorized to control networking.', "
                   "name='org.freedesktop.NetworkManager.PermissionDenied')");
// The error name and message of kRefusal joined by a colon and a space, so a change to one
// constant needs the same change in the other.
const QString NmStandIn::kRefusalText =
    QStringLiteral("org.freedesktop.NetworkManager.PermissionDenied: Not authorized to control networking.");

bool NmStandIn::start(QString *why) {
    const QString address = StartDbusmockBus(daemon_, QStringLiteral("dbusmock.templates.networkmanager"), why);
    if (address.isEmpty())
        return false;
    connectionName_ = QStringLiteral("nm-stand-in-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, connectionName_));
    if (!bus_->isConnected()) {
        *why = QStringLiteral("cannot connect to the private bus");
        return false;
    }
    // Watcher and spy are set up before the mock starts, so that its registration cannot slip by
    // unseen.
    QDBusServiceWatcher watcher(kService, *bus_, QDBusServiceWatcher::WatchForRegistration);
    QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both variables point at the private bus, so the mock finds it whether it asks for the system
    // or the session bus.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    mock_.setProcessEnvironment(env);
    mock_.start(DbusmockPython(), {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
                          QStringLiteral("--template"), QStringLiteral("networkmanager")});
    // The direct question saves the wait when the name is already owned. Otherwise wait() runs the
    // event loop for up to 20 seconds until the watcher reports it.
    if (!bus_->interface()->isServiceRegistered(kService) && !registered.wait(20000)) {
        *why = QStringLiteral("the NetworkManager stand-in did not appear: ") +
               QString::fromUtf8(mock_.readAllStandardError());
        return false;
    }
    return true;
}

NmStandIn::~NmStandIn() {
    // Null when start() was not called or got no bus address.
    if (bus_)
        QDBusConnection::disconnectFromBus(connectionName_);
    // The mock goes first, while its bus still runs. Each process has 5 seconds to end by itself;
    // after a kill, the second wait collects it.
    for (QProcess *p : {&mock_, &daemon_}) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(5000);
        }
    }
}

// Blocks until the reply or the D-Bus timeout. Failures arrive as an error message in the return
// value, so callers check its type.
QDBusMessage NmStandIn::mockCall(const QString &objectPath, const QString &method, const QVariantList &args) {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, objectPath, kMockIface, method);
    m.setArguments(args);
    return bus_->call(m);
}

bool NmStandIn::reset() {
    // Forgotten along with the mock's objects; otherwise the next addActiveConnection() would list
    // paths from before the reset.
    active_.clear();
    return accepted(mockCall(kTop, QStringLiteral("Reset"), {}));
}

QString NmStandIn::addEthernetDevice(const QString &iface, uint ifindex, const QString &code) {
    const QDBusMessage reply =
        mockCall(kTop, QStringLiteral("AddEthernetDevice"), {QStringLiteral("dev_") + iface, iface, 100});
    if (!accepted(reply))
        return QString();
    const QString dev = reply.arguments().value(0).toString();
    // The index stays an unsigned integer inside the variant ("u"). With 0 the step is skipped and
    // no Ifindex property is added here.
    if (ifindex && !accepted(mockCall(dev, QStringLiteral("AddProperty"),
                                      {kDeviceIface, QStringLiteral("Ifindex"), boxed(QVariant::fromValue(ifindex))})))
        return QString();
    if (!accepted(mockCall(dev, QStringLiteral("AddMethod"),
                           {kDeviceIface, QStringLiteral("Disconnect"), QString(), QString(), code})))
        return QString();
    return dev;
}

QString NmStandIn::addActiveConnection(int n, const QString &type, const QStringList &devices,
                                       const QString &bluetoothType) {
    // Qt must know how to stream both types before a message carries them; registering them again
    // on later calls does no harm.
    qDBusRegisterMetaType<MockMethod>();
    qDBusRegisterMetaType<QList<MockMethod>>();
    const QString active = QStringLiteral("/org/freedesktop/NetworkManager/ActiveConnection/%1").arg(n);
    // The root path means that no settings object belongs to this connection. With a
    // bluetoothType, n names both objects: 3 gives ActiveConnection/3 and Settings/3.
    QString connection = QStringLiteral("/");
    if (!bluetoothType.isEmpty()) {
        connection = QStringLiteral("/org/freedesktop/NetworkManager/Settings/%1").arg(n);
        // The mock returns what the Python code assigns to ret; with "dun" the bluetooth section
        // reads {'type': 'dun'}.
        const QList<MockMethod> methods{
            {QStringLiteral("GetSettings"), QString(), QStringLiteral("a{sa{sv}}"),
             QStringLiteral("ret = {'connection': {'type': 'bluetooth'}, 'bluetooth': {'type': '%1'}}")
                 .arg(bluetoothType)}};
        if (!accepted(mockCall(kTop, QStringLiteral("AddObject"),
                               {connection, QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"),
                                QVariantMap(), QVariant::fromValue(methods)})))
            return QString();
    }
    const QVariantMap props{{QStringLiteral("Type"), type},
                            {QStringLiteral("Connection"), QVariant::fromValue(QDBusObjectPath(connection))},
                            {QStringLiteral("Devices"), paths(devices)},
                            {QStringLiteral("State"), QVariant::fromValue(2u)},
                            {QStringLiteral("Id"), type}};
    // The empty method list is still passed with its type, so that its signature remains a(ssss).
    if (!accepted(mockCall(kTop, QStringLiteral("AddObject"),
                           {active, kActiveIface, props, QVariant::fromValue(QList<MockMethod>())})))
        return QString();
    // Added only once the object exists. The property is replaced whole: after connections 1 and
    // 2, the second call sends both paths.
    active_.append(active);
    if (!setProperty(kManager, kManagerIface, QStringLiteral("ActiveConnections"), paths(active_)))
        return QString();
    return active;
}

QString NmStandIn::addConnection(const QString &device, const QString &id) {
    using SettingsMap = QMap<QString, QVariantMap>;
    // Gives the nested map its D-Bus form a{sa{sv}}, the shape in which NetworkManager takes
    // settings.
    qDBusRegisterMetaType<SettingsMap>();
    SettingsMap settings;
    settings[QStringLiteral("connection")] =
        QVariantMap{{QStringLiteral("id"), id},
                    {QStringLiteral("type"), QStringLiteral("802-3-ethernet")},
                    {QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)}};
    // Unlike the other steps, this calls NetworkManager's own Settings interface, as a real client
    // would, and the reply holds the new object's path.
    QDBusMessage add = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/NetworkManager/Settings"),
                                                      QStringLiteral("org.freedesktop.NetworkManager.Settings"),
                                                      QStringLiteral("AddConnection"));
    add.setArguments({QVariant::fromValue(settings)});
    const QDBusMessage added = bus_->call(add);
    if (!accepted(added))
        return QString();
    const QString connection = added.arguments().value(0).value<QDBusObjectPath>().path();
    // Replaces the device's list, so a second call for the same device leaves only the later
    // connection on offer.
    if (!setProperty(device, kDeviceIface, QStringLiteral("AvailableConnections"), paths({connection})))
        return QString();
    return connection;
}

bool NmStandIn::setManagerMethod(const QString &method, const QString &inSig, const QString &outSig,
                                 const QString &code) {
    return accepted(mockCall(kManager, QStringLiteral("AddMethod"), {kManagerIface, method, inSig, outSig, code}));
}

bool NmStandIn::setProperty(const QString &objectPath, const QString &iface, const QString &name,
                            const QVariant &value) {
    // Sent to the top object with the target's path as an argument, whereas AddMethod and
    // AddProperty are called on the target itself.
    return accepted(mockCall(kTop, QStringLiteral("SetProperty"), {objectPath, iface, name, boxed(value)}));
}

QList<QStringList> NmStandIn::calls(const QString &objectPath, const QString &method) {
    const QDBusMessage reply = mockCall(objectPath, QStringLiteral("GetMethodCalls"), {method});
    // A failed query looks like no calls here; callCount() tells the two apart with -1.
    return accepted(reply) ? callTexts(reply) : QList<QStringList>();
}

int NmStandIn::callCount(const QString &objectPath, const QString &method) {
    const QDBusMessage reply = mockCall(objectPath, QStringLiteral("GetMethodCalls"), {method});
    return accepted(reply) ? int(callTexts(reply).size()) : -1;
}

bool NmStandIn::clearCalls(const QString &objectPath) {
    return accepted(mockCall(objectPath, QStringLiteral("ClearCalls"), {}));
}

} // namespace testsupport
