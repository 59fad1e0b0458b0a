#include "trafficd/adapters.h"

#include "trafficd/paths.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <arpa/inet.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <climits>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace trafficd {

namespace {

constexpr int kLinkEther = 1;
constexpr int kLinkPpp = 512;
constexpr int kLinkLoopback = 772;


int readInt(const QString &path, int fallback) {
    bool ok = false;
    const int value = readLine(path).toInt(&ok);
    return ok ? value : fallback;
}

// The speed /sys shows for an interface, in bit/s; 0 when it shows none
// (-1 or unreadable: link down, wireless).
quint64 sysLinkBits(const QString &name) {
    const int mbit = readInt(netPath(name, "speed"), -1);
    return mbit > 0 ? quint64(mbit) * 1000000u : 0;
}

// One datagram socket of the service's network namespace, kept, for the
// kernel's interface questions (ioctl by name).
int namespaceSocket() {
    static const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return fd;
}

QString linkTypeName(int type) {
    static const QHash<int, QString> names = {
        {2, QStringLiteral("eether")},      {3, QStringLiteral("ax25")},         {6, QStringLiteral("ieee802")},
        {19, QStringLiteral("atm")},        {24, QStringLiteral("ieee1394")},    {32, QStringLiteral("infiniband")},
        {256, QStringLiteral("slip")},      {257, QStringLiteral("cslip")},      {280, QStringLiteral("can")},
        {513, QStringLiteral("hdlc")},      {519, QStringLiteral("rawip")},      {768, QStringLiteral("ipip")},
        {769, QStringLiteral("tunnel6")},   {772, QStringLiteral("loopback")},   {774, QStringLiteral("fddi")},
        {776, QStringLiteral("sit")},       {778, QStringLiteral("gre")},        {779, QStringLiteral("pimreg")},
        {801, QStringLiteral("ieee802.11")}, {803, QStringLiteral("ieee802.11/radiotap")},
        {804, QStringLiteral("ieee802.15.4")}, {820, QStringLiteral("phonet")}, {823, QStringLiteral("gre6")},
        {824, QStringLiteral("netlink")},   {825, QStringLiteral("6lowpan")},    {65534, QStringLiteral("none")},
        {65535, QStringLiteral("void")},
    };
    return names.value(type, QString::number(type));
}

QString deviceTypeOf(const QString &name) {
    const auto uevent = readSmallFile(netPath(name, "uevent"));
    if (!uevent)
        return QString();
    for (const QByteArray &line : uevent->split('\n'))
        if (line.startsWith("DEVTYPE="))
            return QString::fromUtf8(line.mid(8).trimmed());
    return QString();
}

QHash<QString, QString> ipv4Addresses() {
    QHash<QString, QString> out;
    struct ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return out;
    for (struct ifaddrs *it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !it->ifa_name)
            continue;
        const QString name = QString::fromUtf8(it->ifa_name);
        if (out.contains(name))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto *sin = reinterpret_cast<const struct sockaddr_in *>(it->ifa_addr);
        if (::inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text))
            out.insert(name, QString::fromLatin1(text));
    }
    ::freeifaddrs(list);
    return out;
}

} // namespace

QString netPath(const QString &name, const char *leaf) {
    return systemPath(QStringLiteral("/sys/class/net/") + name + u'/' + QLatin1String(leaf));
}

bool AdapterInfo::isLoopback() const {
    return linkType == kLinkLoopback || (linkType < 0 && name == QLatin1String("lo"));
}

QString recordField(const QString &field) {
    if (!field.contains(u';') && !field.contains(u'%'))
        return field;
    QString out = field;
    out.replace(u'%', QLatin1String("%25"));
    out.replace(u';', QLatin1String("%3B"));
    return out;
}

QString AdapterInfo::record() const {
    QStringList fields{index >= 0 ? QString::number(index) : QString(), hardwareAddress, name, ipv4,
                       QString::number(speedBits), type};
    for (QString &field : fields)
        field = recordField(field);
    return fields.join(u';');
}

QString adapterType(int linkType, const QString &deviceType) {
    if (linkType < 0)
        return QString();
    if (linkType == kLinkEther)
        return QStringLiteral("Ethernet");
    if (linkType == kLinkPpp)
        return QStringLiteral("PPP");
    if (!deviceType.isEmpty())
        return deviceType;
    return linkTypeName(linkType);
}

int linkTypeOf(const QString &name) { return readInt(netPath(name, "type"), -1); }

int sysInterfaceIndexOf(const QString &name) {
    const int index = readInt(netPath(name, "ifindex"), -1);
    return index > 0 ? index : -1;
}

int interfaceIndexOf(const QString &name) {
    // A fixture tree stands for the whole system, its indexes included.
    if (!sysRoot().isEmpty())
        return sysInterfaceIndexOf(name);
    const unsigned index = ::if_nametoindex(QFile::encodeName(name).constData());
    return index > 0 && index <= unsigned(INT_MAX) ? int(index) : -1;
}

bool sysDescribes(const QString &name, int index) {
    // A fixture tree's indexes are read from it (interfaceIndexOf): one it
    // gave describes its interface without reading it again.
    if (!sysRoot().isEmpty())
        return index > 0;
    return index > 0 && sysInterfaceIndexOf(name) == index;
}

LinkIdentity linkIdentityOf(const QString &name, const SysLeafReader &readLeaf) {
    const auto sysIndex = [&] {
        bool ok = false;
        const auto text = readLeaf("ifindex");
        const int index = text ? firstLine(*text).toInt(&ok) : -1;
        return ok && index > 0 ? index : -1;
    };
    LinkIdentity identity;
    // A fixture tree stands for the whole system, its indexes included: one
    // it gave describes its interface.
    const bool fixture = !sysRoot().isEmpty();
    identity.index = fixture ? sysIndex() : interfaceIndexOf(name);
    if (identity.index > 0 && (fixture || sysIndex() == identity.index)) {
        if (const auto text = readLeaf("address"))
            identity.setAddressText(QString::fromLatin1(text->trimmed()));
        return identity;
    }
    if (identity.index < 0 || fixture)
        return identity;
    const QByteArray native = QFile::encodeName(name);
    struct ifreq request {};
    if (native.size() >= qsizetype(sizeof request.ifr_name))
        return identity;
    std::memcpy(request.ifr_name, native.constData(), size_t(native.size()));
    const int fd = namespaceSocket();
    if (fd < 0 || ::ioctl(fd, SIOCGIFHWADDR, &request) != 0)
        return identity;
    // The answer holds the address's bytes but not their number: known for
    // Ethernet framing and the loopback, as the kernel gives them.
    const int type = request.ifr_hwaddr.sa_family;
    if (type != kLinkEther && type != kLinkLoopback)
        return identity;
    struct ifreq same = request;
    // Still the interface of that index (not renamed meanwhile).
    if (::ioctl(fd, SIOCGIFINDEX, &same) == 0 && same.ifr_ifindex == identity.index)
        identity.setAddress(request.ifr_hwaddr.sa_data, 6);
    return identity;
}

LinkIdentity linkIdentityOf(const QString &name) {
    return linkIdentityOf(name, [&name](const char *leaf) { return readSmallFile(netPath(name, leaf)); });
}

quint64 sysLinkBitsOf(const QString &name, int index) { return sysDescribes(name, index) ? sysLinkBits(name) : 0; }

bool reportsCurrentRate(const QString &name, int index) {
    if (!sysDescribes(name, index))
        return false;
    const QString type = deviceTypeOf(name);
    return type == QLatin1String("wlan") || type == QLatin1String("wwan");
}

quint64 driverLinkBits(const QString &name) {
    // The number of words of the link mode masks, learnt from the kernel's
    // first answer.
    const int fd = namespaceSocket();
    static qint8 maskWords = 0;
    const QByteArray native = QFile::encodeName(name);
    if (fd < 0 || native.isEmpty() || native.size() >= IFNAMSIZ)
        return 0;
    // The settings, then three masks of up to 127 words.
    alignas(ethtool_link_settings) char room[sizeof(ethtool_link_settings) + 3 * 127 * sizeof(quint32)];
    auto *settings = reinterpret_cast<ethtool_link_settings *>(room);
    struct ifreq ifr {};
    std::memcpy(ifr.ifr_name, native.constData(), size_t(native.size()));
    ifr.ifr_data = room;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::memset(room, 0, sizeof room);
        settings->cmd = ETHTOOL_GLINKSETTINGS;
        settings->link_mode_masks_nwords = maskWords;
        if (::ioctl(fd, SIOCETHTOOL, &ifr) != 0)
            return 0;
        // Asked with the wrong number of words, the kernel tells the right
        // one (negated) and no settings.
        if (settings->link_mode_masks_nwords > 0)
            break;
        maskWords = qint8(-settings->link_mode_masks_nwords);
        if (maskWords <= 0)
            return 0;
    }
    if (settings->link_mode_masks_nwords <= 0)
        return 0;
    const quint32 mbit = settings->speed;
    return mbit > 0 && mbit != quint32(SPEED_UNKNOWN) ? quint64(mbit) * 1000000u : 0;
}

bool namedByLinkType(int linkType) { return linkType == kLinkEther || linkType == kLinkPpp; }

AdapterInfo describeLink(const QString &name, const LinkIdentity &identity, int linkType, const QString &ipv4,
                         std::optional<quint64> driverBits) {
    AdapterInfo info;
    info.name = name;
    info.index = identity.index;
    info.hardwareAddress = identity.addressText();
    info.ipv4 = ipv4;
    info.linkType = linkType;
    // Ethernet framing and point-to-point links are named by their link type
    // whatever the device.
    const bool named = namedByLinkType(linkType);
    QString deviceType;
    if (!sysRoot().isEmpty() || !named) {
        if (sysDescribes(name, identity.index)) {
            info.speedBits = sysLinkBits(name);
            if (!named)
                deviceType = deviceTypeOf(name);
        }
    } else {
        info.speedBits = driverBits ? *driverBits : driverLinkBits(name);
    }
    info.type = adapterType(linkType, deviceType);
    return info;
}

std::vector<AdapterInfo> describeAdapters(const QStringList &names, qsizetype limit) {
    // The order first (one file per interface), then the rest of the first
    // ones only.
    std::vector<std::pair<int, qsizetype>> order; // index, place in names
    order.reserve(static_cast<size_t>(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        order.emplace_back(interfaceIndexOf(names[i]), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return comesFirstByIndex(a.first, b.first); });
    if (limit >= 0 && qsizetype(order.size()) > limit)
        order.resize(static_cast<size_t>(limit));
    const QHash<QString, QString> addresses = ipv4Addresses();
    std::vector<AdapterInfo> out;
    out.reserve(order.size());
    for (const auto &[index, place] : order) {
        const QString &name = names[place];
        AdapterInfo info;
        info.name = name;
        info.index = index;
        info.ipv4 = addresses.value(name);
        // A /sys mounted for another network namespace (a service started
        // with nsenter --net) tells of that one's interfaces: what it says
        // is left unknown then.
        if (sysDescribes(name, index)) {
            info.hardwareAddress = readLine(netPath(name, "address"));
            info.speedBits = sysLinkBits(name);
            info.linkType = linkTypeOf(name);
            info.type = adapterType(info.linkType, deviceTypeOf(name));
        }
        out.push_back(std::move(info));
    }
    return out;
}

} // namespace trafficd
