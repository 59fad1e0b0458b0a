/*
 * Releases, renews and hangs up network connections by calling NetworkManager over D-Bus. An
 * adapter record becomes a name and an index, these are matched to a device's object path, and
 * that path goes into the call that acts. The helpers hand errors up as "name: message" text, and
 * the start of that text decides whether a result says unreachable or refused. No state is kept
 * between calls: paths are looked up afresh each time, and every call blocks the calling thread
 * until its reply or the timeout.
 */
#include "nettools/netmanager.h"

#include "base/values.h"
#include "core/adapter_records.h"
#include "core/context.h"
#include "core/settings_values.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>
#include <QVariantMap>

namespace nettools {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kManagerIface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kDeviceIface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kActiveIface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kConnectionIface = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kPropertiesIface = QStringLiteral("org.freedesktop.DBus.Properties");
// D-Bus does not allow an empty object path, so NetworkManager uses "/" for "none", both in what
// it returns and in what it accepts. Paths read from it are therefore tested for empty and for
// "/".
const QString kNoPath = QStringLiteral("/");
// Applies to a single call. An operation that makes several, such as a device search reading each
// device's properties, can block for longer in total.
constexpr int kCallTimeoutMs = 15000;

using SettingsMap = QMap<QString, QVariantMap>;

// One method call; on failure error gets "name: message".
QDBusMessage call(const QDBusConnection &bus, const QString &path, const QString &iface, const QString &method,
                  const QVariantList &args, QString *error) {
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, path, iface, method);
    msg.setArguments(args);
    QDBusMessage reply = bus.call(msg, QDBus::Block, kCallTimeoutMs);
    // error is written only on failure, so a string that was empty before the call and is still
    // empty after it means the call got its reply. Callers rely on this to tell a failed lookup
    // from one that found nothing.
    if (reply.type() != QDBusMessage::ReplyMessage && error)
        *error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    return reply;
}

// Reads one property. An invalid QVariant comes back on failure, with the reason in error if the
// caller passed one; callers that pass none treat failure like an absent value.
QVariant property(const QDBusConnection &bus, const QString &path, const QString &iface, const QString &name,
                  QString *error = nullptr) {
    const QDBusMessage reply = call(bus, path, kPropertiesIface, QStringLiteral("Get"), {iface, name}, error);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QVariant v = reply.arguments().constFirst();
    // Get wraps its value in a D-Bus variant; without unwrapping it, the path conversions below
    // would not see the path inside.
    if (v.canConvert<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

// Fetches an interface's properties in one round trip. Failure gives an empty map, so an object
// that vanished since it was listed reads as blank fields and matches nothing.
QVariantMap allProperties(const QDBusConnection &bus, const QString &path, const QString &iface) {
    const QDBusMessage reply = call(bus, path, kPropertiesIface, QStringLiteral("GetAll"), {iface}, nullptr);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
}

QString pathOf(const QVariant &v) {
    if (v.canConvert<QDBusObjectPath>())
        return v.value<QDBusObjectPath>().path();
    return v.toString();
}

// Takes the list either still marshalled, as a QDBusArgument, or already converted to object
// paths. An invalid value gives an empty list, so callers can use value(0) and test for an empty
// string.
QStringList pathsOf(const QVariant &v) {
    QList<QDBusObjectPath> list;
    if (v.userType() == qMetaTypeId<QDBusArgument>())
        list = qdbus_cast<QList<QDBusObjectPath>>(v);
    else
        list = v.value<QList<QDBusObjectPath>>();
    QStringList out;
    for (const QDBusObjectPath &p : list)
        out.append(p.path());
    return out;
}

QVariant objectPath(const QString &path) { return QVariant::fromValue(QDBusObjectPath(path)); }

// Why a call failed, from its error ("name: message", as call() gives it):
// the bus's own errors for a bus that is not there, a name no one owns or a
// peer that does not answer mean NetworkManager could not be reached; any
// other error is NetworkManager's refusal.
NmFailure failureOf(const QString &error) {
    // The trailing colon makes a name match whole, while "Spawn." is left open to cover that whole
    // family of errors. For example, "org.freedesktop.DBus.Error.NoReply: ..." is Unreachable, but
    // "org.freedesktop.DBus.Error.AccessDenied: ..." matches no entry and is Refused.
    static const char *const kUnreachable[] = {
        "org.freedesktop.DBus.Error.Disconnected:", "org.freedesktop.DBus.Error.NoServer:",
        "org.freedesktop.DBus.Error.ServiceUnknown:", "org.freedesktop.DBus.Error.NameHasNoOwner:",
        "org.freedesktop.DBus.Error.NoReply:", "org.freedesktop.DBus.Error.Timeout:",
        "org.freedesktop.DBus.Error.TimedOut:", "org.freedesktop.DBus.Error.Spawn."};
    for (const char *name : kUnreachable)
        if (error.startsWith(QLatin1String(name)))
            return NmFailure::Unreachable;
    return NmFailure::Refused;
}

// Nothing was done: why is the failed call's error when NetworkManager
// could not be asked (lookupFailed), else the reason nothing was found.
NmResult nothingFound(const QString &why, bool lookupFailed = false) {
    NmResult r;
    r.error = why;
    r.failure = lookupFailed ? failureOf(why) : NmFailure::NothingFound;
    return r;
}

// Separates the two reasons for an empty path from FindNmDevice: a non-empty lookupError means the
// device list could not be fetched, an empty one means it was fetched and nothing matched.
NmResult noDevice(const QString &adapter, const QString &lookupError) {
    if (!lookupError.isEmpty())
        return nothingFound(lookupError, true);
    return nothingFound(QStringLiteral("NetworkManager knows no device for adapter %1").arg(adapter));
}

// found and acted are set before the call, so a refused disconnect still reports which device it
// was tried on. NetworkManager also keeps a device disconnected this way from connecting again by
// itself until it is activated.
NmResult disconnectDevice(const QDBusConnection &bus, const QString &device) {
    NmResult r;
    r.found = true;
    r.acted.append(device);
    const QDBusMessage reply = call(bus, device, kDeviceIface, QStringLiteral("Disconnect"), {}, &r.error);
    r.ok = reply.type() == QDBusMessage::ReplyMessage;
    if (!r.ok)
        r.failure = failureOf(r.error);
    return r;
}

QString adapterText(const AdapterRef &adapter) {
    return adapter.name.isEmpty() ? QStringLiteral("index %1").arg(adapter.index) : adapter.name;
}

// True for a connection type that dials: PPP over Ethernet or ADSL, mobile
// broadband, and Bluetooth dial-up networking.
bool isDialUp(const QDBusConnection &bus, const QString &type, const QString &connectionPath) {
    static const QStringList kDialUp = {QStringLiteral("pppoe"), QStringLiteral("adsl"), QStringLiteral("gsm"),
                                        QStringLiteral("cdma")};
    if (kDialUp.contains(type))
        return true;
    // The type "bluetooth" alone does not decide: it covers both dial-up and plain network
    // sharing, so the profile's own settings must be read. If they cannot be, the connection
    // counts as not dial-up and is left up.
    if (type != QLatin1String("bluetooth") || connectionPath.isEmpty() || connectionPath == kNoPath)
        return false;
    qDBusRegisterMetaType<SettingsMap>();
    const QDBusMessage reply = call(bus, connectionPath, kConnectionIface, QStringLiteral("GetSettings"), {}, nullptr);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const SettingsMap settings = qdbus_cast<SettingsMap>(reply.arguments().constFirst());
    return settings.value(QStringLiteral("bluetooth")).value(QStringLiteral("type")).toString() ==
           QLatin1String("dun");
}

} // namespace

AdapterRef AdapterFromRecord(const QString &record) {
    const QStringList fields = core::AdapterRecordFields(record);
    AdapterRef a;
    const double index = vb::Val(fields.value(0));
    // The range is tested first because converting a double outside it to uint32_t is undefined.
    // The last test then rejects fractions: 2.5 converts to 2, which differs from 2.5, so the
    // index is left unset and only the name can identify the adapter.
    if (index >= 1 && index <= 4294967295.0 && index == double(uint32_t(index)))
        a.index = uint32_t(index);
    a.name = fields.value(2).trimmed();
    return a;
}

bool IsLoopbackRecord(const QString &record) { return IsLoopbackFields(core::AdapterRecordFields(record)); }

// The type field decides when it is filled in, whatever the name says; the name "lo" counts only
// when the type is blank.
bool IsLoopbackFields(const QStringList &fields) {
    const QString type = fields.value(5).trimmed();
    if (type.isEmpty())
        return fields.value(2).trimmed() == QLatin1String("lo");
    return type.compare(QLatin1String("loopback"), Qt::CaseInsensitive) == 0;
}

// Finds the device path for an adapter, by name if it has one and otherwise by index. An empty
// result with error untouched means no match, and an adapter with neither name nor index returns
// that way without asking the bus.
QString FindNmDevice(const AdapterRef &adapter, const QDBusConnection &bus, QString *error) {
    if (adapter.name.isEmpty() && adapter.index == 0)
        return QString();
    const QDBusMessage reply = call(bus, kManagerPath, kManagerIface, QStringLiteral("GetDevices"), {}, error);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    for (const QString &device : pathsOf(reply.arguments().constFirst())) {
        const QVariantMap p = allProperties(bus, device, kDeviceIface);
        const QString iface = p.value(QStringLiteral("Interface")).toString();
        const QString ipIface = p.value(QStringLiteral("IpInterface")).toString();
        const uint ifindex = p.value(QStringLiteral("Ifindex")).toUInt();
        // With no name the index must match exactly. Devices reporting index 0 are passed over,
        // since 0 means they have no kernel interface.
        if (adapter.name.isEmpty()) {
            if (ifindex != 0 && ifindex == adapter.index)
                return device;
            continue;
        }
        // With name "eth0" and index 3, a device "eth0" reporting index 5 is skipped, while one
        // reporting 0 is accepted because there is nothing to contradict.
        if (iface == adapter.name) {
            // A record whose index names another interface is out of date.
            if (adapter.index != 0 && ifindex != 0 && ifindex != adapter.index)
                continue;
            return device;
        }
        // The interface carrying the IP traffic can differ from the device's own, as with a modem
        // whose data runs over a ppp interface, so a record naming that one still finds its
        // device.
        if (!ipIface.isEmpty() && ipIface == adapter.name)
            return device;
    }
    return QString();
}

NmResult ReleaseIP(const AdapterRef &adapter, const QDBusConnection &bus) {
    QString error;
    const QString device = FindNmDevice(adapter, bus, &error);
    if (device.isEmpty())
        return noDevice(adapterText(adapter), error);
    return disconnectDevice(bus, device);
}

// Renews by activating a connection on the device again, which makes it obtain its address
// configuration anew. The profile is chosen in order: the one now active, then the first the
// device lists as available, then "/", which leaves the choice to NetworkManager.
NmResult RenewIP(const AdapterRef &adapter, const QDBusConnection &bus) {
    QString error;
    const QString device = FindNmDevice(adapter, bus, &error);
    if (device.isEmpty())
        return noDevice(adapterText(adapter), error);
    QString connection;
    // ActiveConnection leads to the object for the running session, not to the stored profile
    // ActivateConnection needs, hence the second lookup. After ReleaseIP there is normally no
    // session, and the available list supplies the profile.
    const QString active = pathOf(property(bus, device, kDeviceIface, QStringLiteral("ActiveConnection")));
    if (!active.isEmpty() && active != kNoPath)
        connection = pathOf(property(bus, active, kActiveIface, QStringLiteral("Connection")));
    if (connection.isEmpty() || connection == kNoPath)
        connection = pathsOf(property(bus, device, kDeviceIface, QStringLiteral("AvailableConnections"))).value(0);
    if (connection.isEmpty())
        connection = kNoPath;

    NmResult r;
    r.found = true;
    r.acted.append(device);
    const QDBusMessage reply = call(bus, kManagerPath, kManagerIface, QStringLiteral("ActivateConnection"),
                                    {objectPath(connection), objectPath(device), objectPath(kNoPath)}, &r.error);
    // A reply means the activation was accepted, not that it has finished; the address may arrive
    // later.
    r.ok = reply.type() == QDBusMessage::ReplyMessage;
    if (!r.ok)
        r.failure = failureOf(r.error);
    return r;
}

// Deactivates every active dial-up connection and carries on past refusals, so one failure does
// not keep the others up. ok requires all of them to succeed: with two connections and one
// refusal, acted holds both paths, ok is false and error holds the one message.
NmResult HangUpConnections(const QDBusConnection &bus) {
    NmResult r;
    QString error;
    const QVariant list = property(bus, kManagerPath, kManagerIface, QStringLiteral("ActiveConnections"), &error);
    // An invalid value means the list could not be read; a valid but empty list goes on to the "no
    // active dial-up connection" result.
    if (!list.isValid())
        return nothingFound(error, true);
    QStringList errors;
    for (const QString &active : pathsOf(list)) {
        const QVariantMap p = allProperties(bus, active, kActiveIface);
        if (!isDialUp(bus, p.value(QStringLiteral("Type")).toString(), pathOf(p.value(QStringLiteral("Connection")))))
            continue;
        r.found = true;
        r.acted.append(active);
        QString callError;
        const QDBusMessage reply = call(bus, kManagerPath, kManagerIface, QStringLiteral("DeactivateConnection"),
                                        {objectPath(active)}, &callError);
        if (reply.type() != QDBusMessage::ReplyMessage)
            errors.append(callError);
    }
    if (!r.found)
        return nothingFound(QStringLiteral("no active dial-up connection"));
    r.ok = errors.isEmpty();
    r.error = errors.join(QLatin1Char('\n'));
    // Several errors share one failure kind, taken from the first.
    if (!r.ok)
        r.failure = failureOf(errors.constFirst());
    return r;
}

// Disconnects the adapter chosen in the settings, or the device of the primary connection if none
// is set. A chosen adapter that is not found ends the call there, so another connection is never
// dropped in its place.
NmResult ConnectionDisconnect(const QDBusConnection &bus) {
    const QString watched = core::ctx().settings.MonitorAdapter.trimmed();
    if (!watched.isEmpty()) {
        AdapterRef adapter;
        adapter.name = watched;
        QString error;
        const QString device = FindNmDevice(adapter, bus, &error);
        if (device.isEmpty())
            return noDevice(watched, error);
        return disconnectDevice(bus, device);
    }
    QString error;
    const QString primary =
        pathOf(property(bus, kManagerPath, kManagerIface, QStringLiteral("PrimaryConnection"), &error));
    // A failed read and a missing primary connection both give no usable path; only the error text
    // tells them apart.
    if (primary.isEmpty() || primary == kNoPath)
        return error.isEmpty() ? nothingFound(QStringLiteral("no primary connection")) : nothingFound(error, true);
    // If the primary connection spans several devices, only the first is disconnected.
    const QString device = pathsOf(property(bus, primary, kActiveIface, QStringLiteral("Devices"))).value(0);
    if (device.isEmpty())
        return nothingFound(QStringLiteral("the primary connection has no device"));
    return disconnectDevice(bus, device);
}

} // namespace nettools
