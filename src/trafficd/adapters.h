// The adapter records the service publishes for the program's adapter lists:
// "index;hardware address;name;IPv4 address;link speed in bit/s;type". A
// field holding ";" or "%" (an interface may be named "a;b") carries them as
// "%3B" and "%25", so that it stays one field; the program decodes them.
#pragma once

#include "trafficd/netdev.h"

#include <QString>
#include <QByteArray>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace trafficd {

inline constexpr int kAdapterSlots = 10;

struct AdapterInfo {
    QString name;
    int index = -1;          // the kernel's interface index, -1 when unknown
    QString hardwareAddress; // as the kernel writes it ("00:11:22:33:44:55")
    QString ipv4;            // first IPv4 address, dotted; empty when none
    quint64 speedBits = 0;   // link speed in bit/s, 0 when unknown
    int linkType = -1;       // the kernel's link type number, -1 when unknown
    QString type;            // "Ethernet", "PPP" or the kernel's kind

    bool isLoopback() const;
    QString record() const;
};

// The order of the slots: by interface index, unknown indexes (-1) last.
inline bool comesFirstByIndex(int a, int b) { return (a < 0) != (b < 0) ? a >= 0 : a < b; }

// A field as a record carries it ("%" and ";" written "%25" and "%3B").
QString recordField(const QString &field);

// The record's type field from the kernel's link type and device type:
// "Ethernet" for Ethernet framing (wired and wireless adapters), "PPP" for
// point-to-point links, else the device type (uevent DEVTYPE) when there is
// one, else the link type's usual name ("loopback", "none", "sit"...); empty
// when the link type is unknown.
QString adapterType(int linkType, const QString &deviceType);

// Describes the named interfaces from /sys/class/net (under the system root)
// and the system's interface addresses, sorted by interface index (unknown
// indexes last, in the given order); the first limit of them when limit is
// not negative (the others are then not read beyond their index).
std::vector<AdapterInfo> describeAdapters(const QStringList &names, qsizetype limit = -1);

// Whether a link type names the record's type itself ("Ethernet", "PPP"):
// the speed of such a link is the one its driver tells.
bool namedByLinkType(int linkType);

// One interface as the kernel's link dump tells it (name, index, address,
// link type) and its first IPv4 address, completed with its speed as its
// driver tells it (under a fixture tree, /sys) and, for link types other
// than Ethernet and PPP, its device type from /sys where /sys describes it.
// driverBits: the speed the driver told, when the caller asked it already
// (the driver is then not asked again).
AdapterInfo describeLink(const QString &name, const LinkIdentity &identity, int linkType, const QString &ipv4,
                         std::optional<quint64> driverBits = std::nullopt);

// The link speed in bit/s the driver of the interface of that name in the
// service's own network namespace gives (SIOCETHTOOL), 0 when unknown.
quint64 driverLinkBits(const QString &name);

// The path of the file leaf of /sys/class/net/<name> (under a fixture tree,
// the tree's).
QString netPath(const QString &name, const char *leaf);
// The kernel's link type of one interface, -1 when unknown.
int linkTypeOf(const QString &name);
// The kernel's interface index of the interface of that name in the
// service's own network namespace (where /proc/net/dev is read), -1 when
// unknown; under a fixture tree ($VONDREL_SYSROOT), the tree's.
int interfaceIndexOf(const QString &name);
// The index /sys/class/net/<name>/ifindex shows, -1 when none.
int sysInterfaceIndexOf(const QString &name);
// True when /sys/class/net/<name> is the interface of that index: a /sys
// mounted for another network namespace (nsenter --net keeps the one it
// found) shows that namespace's interfaces. Under a fixture tree, whose
// indexes are read from its /sys, any index it gave.
bool sysDescribes(const QString &name, int index);
// The identity of the interface of that name in the service's own network
// namespace: its index (interfaceIndexOf) and its hardware address, from
// /sys where it describes that interface, else asked of the kernel
// (SIOCGIFHWADDR) for the link types whose address length is known; what is
// unknown is -1.
LinkIdentity linkIdentityOf(const QString &name);
// The same, the files of /sys/class/net/<name> read through readLeaf (given
// the file's name, its text; nothing when it cannot be read).
using SysLeafReader = std::function<std::optional<QByteArray>(const char *leaf)>;
LinkIdentity linkIdentityOf(const QString &name, const SysLeafReader &readLeaf);
// The link speed in bit/s /sys shows for the interface of that name and
// index (a card's, a veth's, a tun device's nominal 10 Mbit/s alike), where
// /sys describes that interface; 0 where it shows none.
quint64 sysLinkBitsOf(const QString &name, int index);
// True for the interface of that name and index whose driver reports the
// rate it carries at the moment (wireless and mobile broadband: their
// device type in /sys, where /sys describes that interface); a card's or a
// virtual link's speed changes only with its link.
bool reportsCurrentRate(const QString &name, int index);

} // namespace trafficd
