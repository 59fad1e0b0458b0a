// NetworkManager's D-Bus interface as python-dbusmock's "networkmanager"
// template serves it, on a private bus that this object starts and ends:
// devices and active connections are added through the mock's own
// interface, and every call made to them is logged for the test to read.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace testsupport {

class NmStandIn {
public:
    NmStandIn() = default;
    ~NmStandIn();
    NmStandIn(const NmStandIn &) = delete;
    NmStandIn &operator=(const NmStandIn &) = delete;

    // Starts the private bus and the stand-in; false with the reason when a
    // part is not installed or does not come up.
    bool start(QString *why);
    QDBusConnection bus() const { return *bus_; }

    // A method call on the mock's interface of an object.
    QDBusMessage mockCall(const QString &objectPath, const QString &method, const QVariantList &args);
    // Back to the template's initial state; true when the mock accepted it.
    bool reset();

    // An Ethernet device with its interface index (0: none) and a
    // Disconnect method; code is the Python the method runs (kRefusal to
    // refuse). Empty when the mock refused a step.
    QString addEthernetDevice(const QString &iface, uint ifindex, const QString &code = QString());
    // An active connection of a type on devices, listed in the manager's
    // ActiveConnections with those added before; with a bluetoothType its
    // connection's settings are those of a Bluetooth link of that type
    // ("dun", "panu"). Empty when the mock refused a step.
    QString addActiveConnection(int n, const QString &type, const QStringList &devices = {},
                                const QString &bluetoothType = QString());
    // A saved connection, offered to a device as its available connection.
    // Empty when the mock refused a step.
    QString addConnection(const QString &device, const QString &id);
    // Makes a method of the manager run code (kRefusal to refuse).
    bool setManagerMethod(const QString &method, const QString &inSig, const QString &outSig, const QString &code);
    bool setProperty(const QString &objectPath, const QString &iface, const QString &name, const QVariant &value);

    // The arguments of each logged call of method on an object, as texts
    // (object paths as their path).
    QList<QStringList> calls(const QString &objectPath, const QString &method);
    // How many calls of method an object logged; -1 when the mock does not
    // answer.
    int callCount(const QString &objectPath, const QString &method);
    bool clearCalls(const QString &objectPath);

    static const QString kManager;        // /org/freedesktop/NetworkManager
    static const QString kManagerIface;   // org.freedesktop.NetworkManager
    static const QString kDeviceIface;
    static const QString kActiveIface;
    // Python that refuses a call as NetworkManager does without the rights,
    // and the error text a client then reads.
    static const QString kRefusal;
    static const QString kRefusalText;

private:
    QProcess daemon_;
    QProcess mock_;
    std::unique_ptr<QDBusConnection> bus_;
    QString connectionName_;
    QStringList active_;
};

} // namespace testsupport
