// Address release and renewal, dial-up hang-up and the disconnection,
// against NetworkManager's interface as python-dbusmock serves it on a
// private bus that this test starts: the right calls go to the right
// objects, and a refused call is reported with NetworkManager's error.
#include "core/context.h"
#include "core/settings_values.h"
#include "nettools/netmanager.h"
#include "support/nm_standin.h"
#include "support/processes.h"
#include "support/tempenv.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <functional>
#include <gtest/gtest.h>

using namespace nettools;
using testsupport::NmStandIn;

namespace {

// Wraps the string as a D-Bus object path, a type of its own that does not match a plain string in
// a method or property signature.
QVariant path(const QString &p) { return QVariant::fromValue(QDBusObjectPath(p)); }
// The typed list goes out as an array of object paths, where a QStringList would go out as an
// array of strings.
QVariant paths(const QStringList &list) {
    QList<QDBusObjectPath> out;
    for (const QString &p : list)
        out.append(QDBusObjectPath(p));
    return QVariant::fromValue(out);
}
// Puts the value inside a D-Bus variant, for calls whose parameter is itself declared as a
// variant.
QVariant boxed(const QVariant &v) { return QVariant::fromValue(QDBusVariant(v)); }

// The NetworkManager stand-in on its private bus, for the whole suite; each
// step of setting it up is checked.
class NetManagerTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        stand = new NmStandIn;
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
        ASSERT_TRUE(stand->reset());
    }
    QDBusConnection bus() const { return stand->bus(); }

    // Any reply type but a method return fails the test, and the D-Bus error text is shown with
    // the failure.
    void expectOk(const QDBusMessage &reply) {
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    // An Ethernet device with an interface index and a Disconnect method
    // (refusing when code says so).
    QString addDevice(const QString &iface, uint ifindex, const QString &code = QString()) {
        // The returned object path is what the tests later compare with NmResult::acted and use to
        // look up the recorded calls.
        const QString dev = stand->addEthernetDevice(iface, ifindex, code);
        EXPECT_FALSE(dev.isEmpty()) << "device " << iface.toStdString();
        return dev;
    }
    void setProperty(const QString &objectPath, const QString &iface, const QString &name, const QVariant &value) {
        EXPECT_TRUE(stand->setProperty(objectPath, iface, name, value)) << name.toStdString();
    }
    // An active connection of a type; a Bluetooth one points at settings
    // of the given Bluetooth type.
    QString addActive(int n, const QString &type, const QString &bluetoothType = QString(),
                      const QStringList &devices = {}) {
        // The number n picks the object path: the hang-up test rebuilds the paths from its numbers
        // 10 to 17.
        const QString active = stand->addActiveConnection(n, type, devices, bluetoothType);
        EXPECT_FALSE(active.isEmpty()) << "active connection " << n;
        return active;
    }
    void clearCalls(const QString &objectPath) {
        EXPECT_TRUE(stand->clearCalls(objectPath)) << objectPath.toStdString();
    }
    QList<QStringList> calls(const QString &objectPath, const QString &method) {
        // Each recorded call is one list of its arguments as strings, so the size of the outer
        // list is the number of calls.
        return stand->calls(objectPath, method);
    }

    static NmStandIn *stand;
    static QString skipReason;
    // Must stay declared before context, whose initializer reads env.registryPath(). Members are
    // built in this order and destroyed in reverse, so the environment also outlasts the context.
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
};

NmStandIn *NetManagerTest::stand = nullptr;
QString NetManagerTest::skipReason;

} // namespace

TEST_F(NetManagerTest, ReleaseDisconnectsTheDeviceTheAdapterRecordNames) {
    const QString eth0 = addDevice("eth0", 2);
    const QString eth1 = addDevice("eth1", 3);
    struct Case {
        const char *record;
        QString device;   // "" : nothing is done
    };
    // In a record the first field is the interface index and the third the name. When both are
    // given they must agree: index 7 with eth0, whose device has index 2, finds nothing.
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
        clearCalls(eth0);
        clearCalls(eth1);
        const NmResult r = ReleaseIP(AdapterFromRecord(c.record), bus());
        EXPECT_EQ(r.found, !c.device.isEmpty());
        EXPECT_EQ(r.ok, !c.device.isEmpty()) << r.error.toStdString();
        // Both devices are checked in every case, so a Disconnect sent to the wrong one is noticed
        // too. A case with an empty device expects 0 calls on each.
        EXPECT_EQ(calls(eth0, "Disconnect").size(), c.device == eth0 ? 1 : 0);
        EXPECT_EQ(calls(eth1, "Disconnect").size(), c.device == eth1 ? 1 : 0);
        // Even when no call is made, the result has to carry an error text for the user.
        if (c.device.isEmpty())
            EXPECT_FALSE(r.error.isEmpty());
        else
            EXPECT_EQ(r.acted, QStringList{c.device});
    }
}

TEST_F(NetManagerTest, RenewActivatesTheDevicesConnectionAgainOnThatDevice) {
    const QString eth0 = addDevice("eth0", 2);
    addDevice("eth1", 3);
    // Gives eth0 a connection that is available but not yet active, the starting point of the
    // first renewal.
    const QString connection = stand->addConnection(eth0, "Wired");
    ASSERT_FALSE(connection.isEmpty());

    // Not active: the connection available to the device.
    NmResult r = RenewIP(AdapterFromRecord("2;;eth0;;;Ethernet"), bus());
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    // Active now: the active one, again.
    r = RenewIP(AdapterFromRecord("2;;eth0;;;Ethernet"), bus());
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    // The three arguments are the connection, the device and the specific object, where "/" stands
    // for none and leaves the choice to NetworkManager.
    const QStringList expected{connection, eth0, "/"};
    // Comparing the whole log checks the number of calls, their order and their arguments at once:
    // two renewals, two identical calls.
    EXPECT_EQ(calls(NmStandIn::kManager, "ActivateConnection"), (QList<QStringList>{expected, expected}));

    // An adapter NetworkManager does not know: nothing is activated.
    r = RenewIP(AdapterFromRecord("9;;ppp9;;;PPP"), bus());
    EXPECT_FALSE(r.found);
    // The log was not cleared, so it still holds the two earlier calls; a third would mean that
    // the unknown adapter led to an activation.
    EXPECT_EQ(calls(NmStandIn::kManager, "ActivateConnection").size(), 2);
}

TEST_F(NetManagerTest, HangUpDeactivatesEveryDialUpConnectionAndNothingElse) {
    // Eight connections are made, and five of them count as dial-up. Bluetooth alone does not
    // decide: the "dun" one is hung up, while the "panu" one stays, as do Ethernet and the VPN.
    const QString pppoe = addActive(10, "pppoe");
    addActive(11, "802-3-ethernet");
    const QString gsm = addActive(12, "gsm");
    const QString dun = addActive(13, "bluetooth", "dun");
    addActive(14, "bluetooth", "panu");
    addActive(15, "vpn");
    const QString cdma = addActive(16, "cdma");
    const QString adsl = addActive(17, "adsl");
    QStringList all;
    // Lists all eight paths, including those of the connections that must stay up and whose paths
    // were not kept above.
    for (int n = 10; n <= 17; ++n)
        all.append(QStringLiteral("/org/freedesktop/NetworkManager/ActiveConnection/%1").arg(n));
    setProperty(NmStandIn::kManager, NmStandIn::kManagerIface, "ActiveConnections", paths(all));

    const NmResult r = HangUpConnections(bus());
    EXPECT_TRUE(r.found);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    // Ordered by number, as in the ActiveConnections property, because both comparisons below
    // depend on order.
    const QStringList dialUp{pppoe, gsm, dun, cdma, adsl};
    EXPECT_EQ(r.acted, dialUp);
    QList<QStringList> expected;
    // DeactivateConnection takes one object path, so each expected call is a list with a single
    // element.
    for (const QString &p : dialUp)
        expected.append(QStringList{p});
    EXPECT_EQ(calls(NmStandIn::kManager, "DeactivateConnection"), expected);
}

TEST_F(NetManagerTest, HangUpWithoutDialUpConnectionCallsNothing) {
    const QString ethernet = addActive(11, "802-3-ethernet");
    // The one active connection is an Ethernet one, so the list is not empty but nothing in it
    // qualifies.
    setProperty(NmStandIn::kManager, NmStandIn::kManagerIface, "ActiveConnections", paths({ethernet}));
    const NmResult r = HangUpConnections(bus());
    EXPECT_FALSE(r.found);
    EXPECT_TRUE(calls(NmStandIn::kManager, "DeactivateConnection").isEmpty());
}

TEST_F(NetManagerTest, RefusedCallsReportNetworkManagersError) {
    struct Case {
        const char *name;
        // A function rather than a ready result, because its objects must be made after the reset
        // in the loop below; made earlier, they would be gone by the time of the call.
        std::function<NmResult()> act;
    };
    const Case cases[] = {
        {"release",
         [this] {
             addDevice("eth0", 2, NmStandIn::kRefusal);
             return ReleaseIP(AdapterFromRecord("2;;eth0;;;Ethernet"), bus());
         }},
        {"renew",
         [this] {
             addDevice("eth0", 2);
             // Replaces the manager's method with a refusing one of the same signature: three
             // object paths in, one out.
             EXPECT_TRUE(stand->setManagerMethod("ActivateConnection", "ooo", "o", NmStandIn::kRefusal));
             return RenewIP(AdapterFromRecord("2;;eth0;;;Ethernet"), bus());
         }},
        {"hang-up",
         [this] {
             setProperty(NmStandIn::kManager, NmStandIn::kManagerIface, "ActiveConnections",
                         paths({addActive(10, "pppoe")}));
             EXPECT_TRUE(stand->setManagerMethod("DeactivateConnection", "o", "", NmStandIn::kRefusal));
             return HangUpConnections(bus());
         }},
        {"disconnect",
         [this] {
             addDevice("eth1", 3, NmStandIn::kRefusal);
             context->settings.MonitorAdapter = "eth1";
             return ConnectionDisconnect(bus());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(stand->reset());
        const NmResult r = c.act();
        // The target was found and only the call failed. That sets a refusal apart from
        // NothingFound and Unreachable, for which found stays false.
        EXPECT_TRUE(r.found);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, NmStandIn::kRefusalText);
        EXPECT_EQ(r.failure, NmFailure::Refused);
    }
}

TEST_F(NetManagerTest, DisconnectCutsTheWatchedAdaptersDevice) {
    const QString eth0 = addDevice("eth0", 2);
    const QString eth1 = addDevice("eth1", 3);
    const QString primary = addActive(20, "802-3-ethernet", QString(), {eth0});
    // AddProperty takes its value as a variant, hence the boxed object path. The primary
    // connection lists eth0 as its device, which is how an empty setting leads to eth0.
    expectOk(stand->mockCall(NmStandIn::kManager, "AddProperty",
                             {NmStandIn::kManagerIface, "PrimaryConnection", boxed(path(primary))}));

    struct Case {
        const char *monitorAdapter;
        QString device;
    };
    // An empty setting watches every adapter: the primary connection's device is cut.
    for (const Case &c : {Case{"eth1", eth1}, Case{"", eth0}, Case{"wlan9", ""}}) {
        SCOPED_TRACE(c.monitorAdapter);
        clearCalls(eth0);
        clearCalls(eth1);
        // ConnectionDisconnect takes no adapter argument; it reads the one to cut from this
        // setting of the current context.
        context->settings.MonitorAdapter = c.monitorAdapter;
        const NmResult r = ConnectionDisconnect(bus());
        EXPECT_EQ(r.ok, !c.device.isEmpty()) << r.error.toStdString();
        // For "wlan9" the bus and the manager answer but no device has that name, so the failure
        // is NothingFound and not Unreachable.
        EXPECT_EQ(r.failure, c.device.isEmpty() ? NmFailure::NothingFound : NmFailure::None);
        EXPECT_EQ(calls(eth0, "Disconnect").size(), c.device == eth0 ? 1 : 0);
        EXPECT_EQ(calls(eth1, "Disconnect").size(), c.device == eth1 ? 1 : 0);
    }
}

TEST_F(NetManagerTest, WithoutNetworkManagerNothingIsDoneAndTheCauseIsTold) {
    // No bus to reach NetworkManager on, and a bus it does not run on.
    testsupport::PrivateBus other;
    ASSERT_TRUE(other.isRunning());
    for (const QString &address : {QStringLiteral("unix:path=/nonexistent/bus"), other.address()}) {
        SCOPED_TRACE(address.toStdString());
        // Both rounds use the same connection name. Qt returns an existing connection for a name
        // already in use, so the disconnect at the end of the round is needed for the second
        // address to be tried at all.
        QDBusConnection empty = QDBusConnection::connectToBus(address, "no-network-manager");
        // Covers both ways of ConnectionDisconnect: a named adapter, and the empty setting that
        // goes by the primary connection.
        for (const char *adapter : {"eth0", ""}) {
            context->settings.MonitorAdapter = adapter;
            for (const NmResult &r : {ReleaseIP(AdapterFromRecord("2;;eth0;;;Ethernet"), empty),
                                      RenewIP(AdapterFromRecord("2;;eth0;;;Ethernet"), empty),
                                      HangUpConnections(empty), ConnectionDisconnect(empty)}) {
                EXPECT_FALSE(r.found);
                EXPECT_FALSE(r.ok);
                // The error must be the D-Bus one, whether the connection was never made or the
                // service is not there.
                EXPECT_TRUE(r.error.startsWith("org.freedesktop.DBus.Error.")) << r.error.toStdString();
                EXPECT_EQ(r.failure, NmFailure::Unreachable) << r.error.toStdString();
                EXPECT_TRUE(r.acted.isEmpty());
            }
        }
        QDBusConnection::disconnectFromBus("no-network-manager");
    }
}
