// Address release and renewal, dial-up hang-up and disconnection through
// NetworkManager (org.freedesktop.NetworkManager on the system bus; tests
// pass a connection to their own bus).
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace nettools {

// The adapter an adapter record of the traffic service names: its
// interface index (field 0) and its name (field 2) of
// "index;hardware address;name;IPv4 address;speed;type".
struct AdapterRef {
    uint32_t index = 0;   // 0: unknown
    QString name;         // "": unknown
};
AdapterRef AdapterFromRecord(const QString &record);

// True for the record of a loopback interface: its type (field 5) is
// "loopback" in any case, or, with no type, its name is "lo". The traffic
// service never counts such an interface, so no list offers it.
bool IsLoopbackRecord(const QString &record);
// The same of a record's fields (core::AdapterRecordFields).
bool IsLoopbackFields(const QStringList &fields);

// Why a request was not carried out.
enum class NmFailure {
    None,           // it was (or nothing was tried yet)
    Unreachable,    // no system bus, or no NetworkManager answering on it
    NothingFound,   // NetworkManager has no device or connection to act on
    Refused,        // NetworkManager refused a call
};

// What NetworkManager made of a request.
struct NmResult {
    bool found = false;   // a device or connection to act on was there
    bool ok = false;      // every call was accepted (false too when nothing was found)
    QString error;        // NetworkManager's refusal ("name: text"), or why nothing was done
    QStringList acted;    // the object paths the calls went to
    NmFailure failure = NmFailure::None;   // why not, when not ok
};

// The NetworkManager device of an adapter: the one whose interface (or IP
// interface) carries the adapter's name, its interface index agreeing when
// both are known; by the index alone when the record has no name. "" when
// there is none; error then tells why when NetworkManager could not be asked.
QString FindNmDevice(const AdapterRef &adapter, const QDBusConnection &bus = QDBusConnection::systemBus(),
                     QString *error = nullptr);

// Releases the adapter's address: its device is disconnected.
NmResult ReleaseIP(const AdapterRef &adapter, const QDBusConnection &bus = QDBusConnection::systemBus());

// Renews the adapter's address: its connection (the active one, else the
// first one available to the device, else NetworkManager's choice) is
// activated again on its device.
NmResult RenewIP(const AdapterRef &adapter, const QDBusConnection &bus = QDBusConnection::systemBus());

// Hangs up every active dial-up or mobile connection (PPPoE, ADSL, GSM,
// CDMA and Bluetooth dial-up), in NetworkManager's order.
NmResult HangUpConnections(const QDBusConnection &bus = QDBusConnection::systemBus());

// Cuts the watched connection: the device of the adapter named by the
// setting MonitorAdapter, or, when every adapter is watched (the setting is
// empty), the device of NetworkManager's primary connection.
NmResult ConnectionDisconnect(const QDBusConnection &bus = QDBusConnection::systemBus());

} // namespace nettools
