// Address release and renewal, dial-up hang-up and the disconnection,
// against NetworkManager's interface as python-dbusmock serves it on a
// private bus that this test starts: the right calls go to the right
// objects, and a refused call is reported with NetworkManager's error.
#include "core/context.h"
#include "nettools/netmanager.h"
#include "support/tempenv.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <memory>

using namespace nettools;

namespace {

struct MockMethod {
    QString name, in, out, code;
};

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

Q_DECLARE_METATYPE(MockMethod)

namespace {

using SettingsMap = QMap<QString, QVariantMap>;

const QString kService = "org.freedesktop.NetworkManager";
const QString kMockIface = "org.freedesktop.DBus.Mock";
const QString kTop = "/org/freedesktop";
const QString kManager = "/org/freedesktop/NetworkManager";
const QString kManagerIface = "org.freedesktop.NetworkManager";
const QString kDeviceIface = "org.freedesktop.NetworkManager.Device";
const QString kActiveIface = "org.freedesktop.NetworkManager.Connection.Active";
const QString kConnectionIface = "org.freedesktop.NetworkManager.Settings.Connection";
const QString kPython = "/usr/bin/python3";
const QString kRefusal =
    "raise dbus.exceptions.DBusException('Not authorized to control networking.', "
    "name='org.freedesktop.NetworkManager.PermissionDenied')";
const QString kRefusalText =
    "org.freedesktop.NetworkManager.PermissionDenied: Not authorized to control networking.";

QVariant path(const QString &p) { return QVariant::fromValue(QDBusObjectPath(p)); }
QVariant paths(const QStringList &list) {
    QList<QDBusObjectPath> out;
    for (const QString &p : list)
        out.append(QDBusObjectPath(p));
    return QVariant::fromValue(out);
}
QVariant boxed(const QVariant &v) { return QVariant::fromValue(QDBusVariant(v)); }

// A private bus with the NetworkManager stand-in on it, for the whole suite.
class Stand {
public:
    bool start(QString *why) {
        const QString daemonPath = QStandardPaths::findExecutable("dbus-daemon");
        if (daemonPath.isEmpty() || !QFile::exists(kPython)) {
            *why = "dbus-daemon or /usr/bin/python3 is not installed";
            return false;
        }
        QProcess check;
        check.start(kPython, {"-c", "import dbusmock.templates.networkmanager"});
        if (!check.waitForFinished(20000) || check.exitCode() != 0) {
            *why = "python3-dbusmock is not installed for /usr/bin/python3";
            return false;
        }
        daemon.start(daemonPath, {"--session", "--print-address", "--nofork"});
        if (!daemon.waitForStarted(10000)) {
            *why = "dbus-daemon did not start";
            return false;
        }
        while (!daemon.canReadLine() && daemon.waitForReadyRead(10000)) {
        }
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        if (address.isEmpty()) {
            *why = "dbus-daemon gave no address";
            return false;
        }
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "nm-stand-in"));
        if (!bus->isConnected()) {
            *why = "cannot connect to the private bus";
            return false;
        }
        QDBusServiceWatcher watcher(kService, *bus, QDBusServiceWatcher::WatchForRegistration);
        QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", address);
        env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        mock.setProcessEnvironment(env);
        mock.start(kPython, {"-m", "dbusmock", "--session", "--template", "networkmanager"});
        if (!bus->interface()->isServiceRegistered(kService) && !registered.wait(20000)) {
            *why = "the NetworkManager stand-in did not appear: " + mock.readAllStandardError();
            return false;
        }
        return true;
    }
    ~Stand() {
        if (bus)
            QDBusConnection::disconnectFromBus("nm-stand-in");
        for (QProcess *p : {&mock, &daemon}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    QProcess daemon;
    QProcess mock;
    QString address;
    std::unique_ptr<QDBusConnection> bus;
};

class NetManagerTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        qDBusRegisterMetaType<MockMethod>();
        qDBusRegisterMetaType<QList<MockMethod>>();
        qDBusRegisterMetaType<SettingsMap>();
        stand = new Stand;
        if (!stand->start(&skipReason)) {
            delete stand;
            stand = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete stand;
        stand = nullptr;
    }

protected:
    void SetUp() override {
        if (!stand)
            GTEST_SKIP() << skipReason.toStdString();
        ASSERT_EQ(mockCall(kTop, "Reset", {}).type(), QDBusMessage::ReplyMessage);
    }
    QDBusConnection bus() const { return *stand->bus; }

    QDBusMessage mockCall(const QString &objectPath, const QString &method, const QVariantList &args) {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, objectPath, kMockIface, method);
        m.setArguments(args);
        return stand->bus->call(m);
    }
    void expectOk(const QDBusMessage &reply) {
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // An Ethernet device with an interface index and a Disconnect method
    // (refusing when code says so).
    QString addDevice(const QString &iface, uint ifindex, const QString &code = QString()) {
        const QDBusMessage reply = mockCall(kTop, "AddEthernetDevice", {"dev_" + iface, iface, 100});
        expectOk(reply);
        const QString dev = reply.arguments().value(0).toString();
        if (ifindex)
            expectOk(mockCall(dev, "AddProperty", {kDeviceIface, "Ifindex", boxed(QVariant::fromValue(ifindex))}));
        expectOk(mockCall(dev, "AddMethod", {kDeviceIface, "Disconnect", "", "", code}));
        return dev;
    }
    void setProperty(const QString &objectPath, const QString &iface, const QString &name, const QVariant &value) {
        expectOk(mockCall(kTop, "SetProperty", {objectPath, iface, name, boxed(value)}));
    }
    void addObject(const QString &objectPath, const QString &iface, const QVariantMap &props,
                   const QList<MockMethod> &methods = {}) {
        expectOk(mockCall(kTop, "AddObject", {objectPath, iface, props, QVariant::fromValue(methods)}));
    }
    // An active connection of a type; a Bluetooth one points at settings
    // of the given Bluetooth type.
    QString addActive(int n, const QString &type, const QString &bluetoothType = QString(),
                      const QStringList &devices = {}) {
        const QString active = QStringLiteral("/org/freedesktop/NetworkManager/ActiveConnection/%1").arg(n);
        QString connection = "/";
        if (!bluetoothType.isEmpty()) {
            connection = QStringLiteral("/org/freedesktop/NetworkManager/Settings/%1").arg(n);
            addObject(connection, kConnectionIface, {},
                      {{"GetSettings", "", "a{sa{sv}}",
                        QStringLiteral("ret = {'connection': {'type': 'bluetooth'}, 'bluetooth': {'type': '%1'}}")
                            .arg(bluetoothType)}});
        }
        addObject(active, kActiveIface,
                  {{"Type", type}, {"Connection", path(connection)}, {"Devices", paths(devices)},
                   {"State", QVariant::fromValue(2u)}, {"Id", type}});
        return active;
    }
    // The arguments of each logged call of method on an object, as text.
    QList<QStringList> calls(const QString &objectPath, const QString &method) {
        const QDBusMessage reply = mockCall(objectPath, "GetMethodCalls", {method});
        QList<QStringList> out;
        if (reply.type() != QDBusMessage::ReplyMessage)
            return out;
        const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            qulonglong stamp = 0;
            QVariantList args;
            arg.beginStructure();
            arg >> stamp >> args;
            arg.endStructure();
            QStringList texts;
            for (const QVariant &v : args)
                texts.append(v.canConvert<QDBusObjectPath>() ? v.value<QDBusObjectPath>().path() : v.toString());
            out.append(texts);
        }
        arg.endArray();
        return out;
    }

    static Stand *stand;
    static QString skipReason;
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
};

Stand *NetManagerTest::stand = nullptr;
QString NetManagerTest::skipReason;

} // namespace

TEST_F(NetManagerTest, ReleaseDisconnectsTheDeviceTheAdapterRecordNames) {
    const QString eth0 = addDevice("eth0", 2);
    const QString eth1 = addDevice("eth1", 3);
    struct Case {
        const char *record;
        QString device;   // "" : nothing is done
    };
    const Case cases[] = {
        {"2;00:11:22:33:44:55;eth0;192.168.1.10;100000000;Ethernet", eth0},
        {"3;00:11:22:33:44:66;eth1;10.0.0.2;1000000000;Ethernet", eth1},
        {"0;;eth1;;;Ethernet", eth1},         // no index: by name
        {"3;;;;;Ethernet", eth1},             // no name: by index
        {"7;;eth0;192.168.1.10;0;Ethernet", ""},   // the index names no longer this interface
        {"5;;wlan0;;;Ethernet", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record);
        expectOk(mockCall(eth0, "ClearCalls", {}));
        expectOk(mockCall(eth1, "ClearCalls", {}));
        const NmResult r = ReleaseIP(AdapterFromRecord(c.record), bus());
        EXPECT_EQ(r.found, !c.device.isEmpty());
        EXPECT_EQ(r.ok, !c.device.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(calls(eth0, "Disconnect").size(), c.device == eth0 ? 1 : 0);
        EXPECT_EQ(calls(eth1, "Disconnect").size(), c.device == eth1 ? 1 : 0);
        if (c.device.isEmpty())
            EXPECT_FALSE(r.error.isEmpty());
        else
            EXPECT_EQ(r.acted, QStringList{c.device});
    }
}

TEST_F(NetManagerTest, RenewActivatesTheDevicesConnectionAgainOnThatDevice) {
    const QString eth0 = addDevice("eth0", 2);
    addDevice("eth1", 3);
    SettingsMap settings;
    settings["connection"] = QVariantMap{{"id", "Wired"}, {"type", "802-3-ethernet"},
                                         {"uuid", "1c2d3e4f-0000-4000-8000-000000000001"}};
    QDBusMessage add = QDBusMessage::createMethodCall(kService, "/org/freedesktop/NetworkManager/Settings",
                                                      "org.freedesktop.NetworkManager.Settings", "AddConnection");
    add.setArguments({QVariant::fromValue(settings)});
    const QDBusMessage added = bus().call(add);
    ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    const QString connection = added.arguments().value(0).value<QDBusObjectPath>().path();
    setProperty(eth0, kDeviceIface, "AvailableConnections", paths({connection}));

    // Not active: the connection available to the device.
    NmResult r = RenewIP(AdapterFromRecord("2;;eth0;;;Ethernet"), bus());
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    // Active now: the active one, again.
    r = RenewIP(AdapterFromRecord("2;;eth0;;;Ethernet"), bus());
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    const QStringList expected{connection, eth0, "/"};
    EXPECT_EQ(calls(kManager, "ActivateConnection"), (QList<QStringList>{expected, expected}));

    // An adapter NetworkManager does not know: nothing is activated.
    r = RenewIP(AdapterFromRecord("9;;ppp9;;;PPP"), bus());
    EXPECT_FALSE(r.found);
    EXPECT_EQ(calls(kManager, "ActivateConnection").size(), 2);
}

TEST_F(NetManagerTest, HangUpDeactivatesEveryDialUpConnectionAndNothingElse) {
    const QString pppoe = addActive(10, "pppoe");
    addActive(11, "802-3-ethernet");
    const QString gsm = addActive(12, "gsm");
    const QString dun = addActive(13, "bluetooth", "dun");
    addActive(14, "bluetooth", "panu");
    addActive(15, "vpn");
    const QString cdma = addActive(16, "cdma");
    const QString adsl = addActive(17, "adsl");
    QStringList all;
    for (int n = 10; n <= 17; ++n)
        all.append(QStringLiteral("/org/freedesktop/NetworkManager/ActiveConnection/%1").arg(n));
    setProperty(kManager, kManagerIface, "ActiveConnections", paths(all));

    const NmResult r = HangUpConnections(bus());
    EXPECT_TRUE(r.found);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    const QStringList dialUp{pppoe, gsm, dun, cdma, adsl};
    EXPECT_EQ(r.acted, dialUp);
    QList<QStringList> expected;
    for (const QString &p : dialUp)
        expected.append(QStringList{p});
    EXPECT_EQ(calls(kManager, "DeactivateConnection"), expected);
}

TEST_F(NetManagerTest, HangUpWithoutDialUpConnectionCallsNothing) {
    const QString ethernet = addActive(11, "802-3-ethernet");
    setProperty(kManager, kManagerIface, "ActiveConnections", paths({ethernet}));
    const NmResult r = HangUpConnections(bus());
    EXPECT_FALSE(r.found);
    EXPECT_TRUE(calls(kManager, "DeactivateConnection").isEmpty());
}

TEST_F(NetManagerTest, RefusedCallsReportNetworkManagersError) {
    struct Case {
        const char *name;
        std::function<NmResult()> act;
    };
    const Case cases[] = {
        {"release",
         [this] {
             addDevice("eth0", 2, kRefusal);
             return ReleaseIP(AdapterFromRecord("2;;eth0;;;Ethernet"), bus());
         }},
        {"renew",
         [this] {
             addDevice("eth0", 2);
             expectOk(mockCall(kManager, "AddMethod", {kManagerIface, "ActivateConnection", "ooo", "o", kRefusal}));
             return RenewIP(AdapterFromRecord("2;;eth0;;;Ethernet"), bus());
         }},
        {"hang-up",
         [this] {
             setProperty(kManager, kManagerIface, "ActiveConnections", paths({addActive(10, "pppoe")}));
             expectOk(mockCall(kManager, "AddMethod", {kManagerIface, "DeactivateConnection", "o", "", kRefusal}));
             return HangUpConnections(bus());
         }},
        {"disconnect",
         [this] {
             addDevice("eth1", 3, kRefusal);
             context->settings.MonitorAdapter = "eth1";
             return ConnectionDisconnect(bus());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectOk(mockCall(kTop, "Reset", {}));
        const NmResult r = c.act();
        EXPECT_TRUE(r.found);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, kRefusalText);
    }
}

TEST_F(NetManagerTest, DisconnectCutsTheWatchedAdaptersDevice) {
    const QString eth0 = addDevice("eth0", 2);
    const QString eth1 = addDevice("eth1", 3);
    const QString primary = addActive(20, "802-3-ethernet", QString(), {eth0});
    expectOk(mockCall(kManager, "AddProperty", {kManagerIface, "PrimaryConnection", boxed(path(primary))}));

    struct Case {
        const char *monitorAdapter;
        QString device;
    };
    // An empty setting watches every adapter: the primary connection's device is cut.
    for (const Case &c : {Case{"eth1", eth1}, Case{"", eth0}, Case{"wlan9", ""}}) {
        SCOPED_TRACE(c.monitorAdapter);
        expectOk(mockCall(eth0, "ClearCalls", {}));
        expectOk(mockCall(eth1, "ClearCalls", {}));
        context->settings.MonitorAdapter = c.monitorAdapter;
        const NmResult r = ConnectionDisconnect(bus());
        EXPECT_EQ(r.ok, !c.device.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(calls(eth0, "Disconnect").size(), c.device == eth0 ? 1 : 0);
        EXPECT_EQ(calls(eth1, "Disconnect").size(), c.device == eth1 ? 1 : 0);
    }
}

TEST_F(NetManagerTest, WithoutNetworkManagerNothingIsDoneAndTheCauseIsTold) {
    // No bus to reach NetworkManager on.
    QDBusConnection empty = QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "no-bus");
    for (const NmResult &r : {ReleaseIP(AdapterFromRecord("2;;eth0;;;Ethernet"), empty),
                              RenewIP(AdapterFromRecord("2;;eth0;;;Ethernet"), empty), HangUpConnections(empty),
                              ConnectionDisconnect(empty)}) {
        EXPECT_FALSE(r.found);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_TRUE(r.acted.isEmpty());
    }
    QDBusConnection::disconnectFromBus("no-bus");
}
