#include "trafficd/linkdump.h"
#include "base/everysecond.h"

#include <libmnl/libmnl.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <net/if.h>
#include <sys/socket.h>
#include <algorithm>
#include <optional>

namespace trafficd {

namespace {

// Room for one read of a dump's answer (the kernel fills up to 32 kB).
constexpr size_t kDumpRoom = 32768;

// One dump's pass over the answer's messages.
struct Filling {
    NetDevSample *sample = nullptr;
    size_t count = 0;
    // Link dump: each link's type, in the sample's order.
    std::vector<int> *types = nullptr;
    bool interrupted = false; // the kernel's list changed while it was read
    // Stats dump: each index's counters.
    std::vector<std::pair<int, IfCounters>> *stats = nullptr;
};

quint64 field64(const void *stats, size_t offset) {
    quint64 value = 0;
    std::memcpy(&value, static_cast<const char *>(stats) + offset, sizeof value);
    return value;
}

quint32 field32(const void *stats, size_t offset) {
    quint32 value = 0;
    std::memcpy(&value, static_cast<const char *>(stats) + offset, sizeof value);
    return value;
}

bool holds(const nlattr *attribute, size_t size) { return attribute && mnl_attr_get_payload_len(attribute) >= size; }

IfCounters counters64(const nlattr *stats) {
    const void *p = mnl_attr_get_payload(stats);
    return {field64(p, offsetof(rtnl_link_stats64, rx_bytes)), field64(p, offsetof(rtnl_link_stats64, tx_bytes))};
}
constexpr size_t kStats64 = offsetof(rtnl_link_stats64, tx_bytes) + sizeof(quint64);

// Keeps each attribute of a message in a table of Max + 1 by its type.
template <int Max>
VONDREL_EVERY_SECOND int keepAttribute(const nlattr *attribute, void *data) {
    const int type = mnl_attr_get_type(attribute);
    if (type >= 0 && type <= Max)
        static_cast<const nlattr **>(data)[type] = attribute;
    return MNL_CB_OK;
}

// What one RTM_NEWLINK message (of the link dump, or a notice) tells of a
// link; false when it does not tell its name.
struct LinkMessage {
    const char *name = nullptr;
    size_t nameSize = 0;
    LinkIdentity identity;
    int linkType = -1;
    std::optional<IfCounters> counters; // none: the message has none
};

bool readLinkMessage(const nlmsghdr *message, LinkMessage &link) {
    if (message->nlmsg_type != RTM_NEWLINK || message->nlmsg_len < mnl_nlmsg_size(sizeof(ifinfomsg)))
        return false;
    const auto *info = static_cast<const ifinfomsg *>(mnl_nlmsg_get_payload(message));
    const nlattr *table[IFLA_MAX + 1] = {};
    if (mnl_attr_parse(message, sizeof(ifinfomsg), keepAttribute<IFLA_MAX>, table) != MNL_CB_OK)
        return false;
    const nlattr *name = table[IFLA_IFNAME];
    if (!name || mnl_attr_validate(name, MNL_TYPE_NUL_STRING) < 0)
        return false;
    link.name = mnl_attr_get_str(name);
    link.nameSize = ::strnlen(link.name, IFNAMSIZ);
    if (link.nameSize == 0 || link.nameSize >= IFNAMSIZ)
        return false;
    // The 64-bit counters, else (older kernels) the 32-bit ones.
    if (holds(table[IFLA_STATS64], kStats64)) {
        link.counters = counters64(table[IFLA_STATS64]);
    } else if (holds(table[IFLA_STATS], offsetof(rtnl_link_stats, tx_bytes) + sizeof(quint32))) {
        const void *p = mnl_attr_get_payload(table[IFLA_STATS]);
        link.counters = IfCounters{field32(p, offsetof(rtnl_link_stats, rx_bytes)),
                                   field32(p, offsetof(rtnl_link_stats, tx_bytes))};
    } else {
        link.counters.reset();
    }
    link.identity = LinkIdentity{};
    link.identity.index = info->ifi_index > 0 ? info->ifi_index : -1;
    if (const nlattr *address = table[IFLA_ADDRESS])
        link.identity.setAddress(mnl_attr_get_payload(address), mnl_attr_get_payload_len(address));
    else
        link.identity.setAddress(nullptr, 0);
    link.linkType = info->ifi_type;
    return true;
}

int takeLink(const nlmsghdr *message, void *data) {
    auto &filling = *static_cast<Filling *>(data);
    if (message->nlmsg_flags & NLM_F_DUMP_INTR)
        filling.interrupted = true;
    LinkMessage link;
    if (!readLinkMessage(message, link) || !link.counters)
        return MNL_CB_OK;
    if (filling.types) {
        if (filling.types->size() <= filling.count)
            filling.types->resize(filling.count + 1);
        (*filling.types)[filling.count] = link.linkType;
    }
    putInterface(*filling.sample, filling.count, link.name, qsizetype(link.nameSize), *link.counters, link.identity);
    return MNL_CB_OK;
}

// Whether a read of the notices' socket holds a notice (the kernel sends
// each alone) rather than a part of a dump's answer.
bool isNotice(const char *bytes, size_t size) {
    if (size < sizeof(nlmsghdr))
        return false;
    nlmsghdr header;
    std::memcpy(&header, bytes, sizeof header);
    switch (header.nlmsg_type) {
    case RTM_NEWLINK:
    case RTM_DELLINK:
    case RTM_NEWADDR:
    case RTM_DELADDR:
        return true;
    default:
        return false;
    }
}

// An address dump's pass: the first IPv4 address of each link.
int takeAddress(const nlmsghdr *message, void *data) {
    auto &out = *static_cast<std::vector<std::pair<int, QString>> *>(data);
    if (message->nlmsg_type != RTM_NEWADDR || message->nlmsg_len < mnl_nlmsg_size(sizeof(ifaddrmsg)))
        return MNL_CB_OK;
    const auto *info = static_cast<const ifaddrmsg *>(mnl_nlmsg_get_payload(message));
    if (info->ifa_family != AF_INET)
        return MNL_CB_OK;
    const nlattr *table[IFA_MAX + 1] = {};
    if (mnl_attr_parse(message, sizeof(ifaddrmsg), keepAttribute<IFA_MAX>, table) != MNL_CB_OK)
        return MNL_CB_OK;
    // The interface's own address; on a point-to-point link IFA_ADDRESS is
    // the peer's.
    const nlattr *address = holds(table[IFA_LOCAL], 4) ? table[IFA_LOCAL] : table[IFA_ADDRESS];
    if (!holds(address, 4))
        return MNL_CB_OK;
    const int index = int(info->ifa_index);
    for (const auto &[known, text] : out)
        if (known == index)
            return MNL_CB_OK;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, mnl_attr_get_payload(address), text, sizeof text))
        out.emplace_back(index, QString::fromLatin1(text));
    return MNL_CB_OK;
}

} // namespace

// The counters of one interface of a stats dump, by its index.
struct StatsTaking {
    static int take(const nlmsghdr *message, void *data);
};

LinkDumpReader::LinkDumpReader()
    : buffer_(kDumpRoom), statsRoom_(std::min<size_t>(kDumpRoom, size_t(MNL_SOCKET_BUFFER_SIZE))) {}

LinkDumpReader::~LinkDumpReader() { close(); }

void LinkDumpReader::close() {
    for (mnl_socket *open : {socket_, statsSocket_})
        if (open)
            mnl_socket_close(open);
    socket_ = statsSocket_ = nullptr;
    stale_ = true;
    // What comes until a socket is made anew is not told: every link is
    // read anew then. The deletions told so far still go with the next
    // sample.
    noticesLost_ = true;
    allTouched_ = true;
}

bool LinkDumpReader::open() {
    // The notices' socket first: a change made after the first link dump
    // began is told.
    statsSocket_ = mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC);
    socket_ = mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC);
    if (!socket_ || !statsSocket_ ||
        mnl_socket_bind(statsSocket_, RTMGRP_LINK | RTMGRP_IPV4_IFADDR, MNL_SOCKET_AUTOPID) < 0 ||
        mnl_socket_bind(socket_, 0, MNL_SOCKET_AUTOPID) < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        close();
        return false;
    }
    portId_ = mnl_socket_get_portid(socket_);
    statsPortId_ = mnl_socket_get_portid(statsSocket_);
    stale_ = true;
    return true;
}

void LinkDumpReader::touch(int index) {
    if (index > 0 && std::find(touched_.begin(), touched_.end(), index) == touched_.end())
        touched_.push_back(index);
}

VONDREL_EVERY_SECOND std::vector<int> LinkDumpReader::takeTouched(bool &all, bool &addresses) {
    all = allTouched_;
    addresses = all || addressesTouched_;
    allTouched_ = addressesTouched_ = false;
    std::vector<int> out;
    out.swap(touched_);
    return out;
}

// The notices of one read of the stats socket (which hears them too),
// applied to the links known.
struct Noticing {
    static int take(const nlmsghdr *message, void *data) {
        auto &reader = *static_cast<LinkDumpReader *>(data);
        switch (message->nlmsg_type) {
        case RTM_NEWLINK:
        case RTM_DELLINK: {
            if (message->nlmsg_len < mnl_nlmsg_size(sizeof(ifinfomsg))) {
                reader.stale_ = true;
                break;
            }
            const auto *info = static_cast<const ifinfomsg *>(mnl_nlmsg_get_payload(message));
            reader.touch(info->ifi_index);
            // A bridge tells of its ports with notices of its own family
            // (a port that leaves it with a deletion): the link itself stays
            // as it was.
            if (info->ifi_family != AF_UNSPEC)
                break;
            const int index = info->ifi_index;
            const auto known = std::find_if(reader.known_.begin(), reader.known_.end(),
                                            [index](const auto &k) { return k.identity.index == index; });
            if (message->nlmsg_type == RTM_DELLINK) {
                if (index > 0 &&
                    std::find(reader.deleted_.begin(), reader.deleted_.end(), index) == reader.deleted_.end())
                    reader.deleted_.push_back(index);
                if (known != reader.known_.end()) {
                    reader.known_.erase(known);
                    ++reader.linksVersion_;
                }
                break;
            }
            LinkMessage link;
            if (index <= 0 || !readLinkMessage(message, link)) {
                reader.stale_ = true;
                break;
            }
            // A whole link comes with its counters. A wireless event comes
            // as a notice of the link too, with its name alone: the link
            // stays as known (one not known yet is read from the link dump).
            if (!link.counters) {
                if (known == reader.known_.end())
                    reader.stale_ = true;
                break;
            }
            const QString name = QString::fromUtf8(link.name, qsizetype(link.nameSize));
            if (known == reader.known_.end()) {
                reader.known_.push_back({name, link.identity, link.linkType});
                ++reader.linksVersion_;
            } else if (known->name != name || known->identity != link.identity || known->linkType != link.linkType) {
                *known = {name, link.identity, link.linkType};
                ++reader.linksVersion_;
            }
            break;
        }
        case RTM_NEWADDR:
        case RTM_DELADDR:
            reader.addressesTouched_ = true;
            if (message->nlmsg_len >= mnl_nlmsg_size(sizeof(ifaddrmsg)))
                reader.touch(int(static_cast<const ifaddrmsg *>(mnl_nlmsg_get_payload(message))->ifa_index));
            break;
        default:
            break;
        }
        return MNL_CB_OK;
    }
};

void LinkDumpReader::readNotices() {
    // A few notices a call: a link that comes brings several at once.
    constexpr unsigned kBatch = 8;
    constexpr size_t kRoom = kDumpRoom / kBatch;
    mmsghdr messages[kBatch];
    iovec parts[kBatch];
    const auto lost = [this] {
        // Any link may have changed or gone: the link dump tells.
        noticesLost_ = true;
        allTouched_ = true;
        stale_ = true;
    };
    for (;;) {
        for (unsigned i = 0; i < kBatch; ++i) {
            parts[i] = iovec{buffer_.data() + i * kRoom, kRoom};
            messages[i] = mmsghdr{};
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const int n = ::recvmmsg(mnl_socket_get_fd(statsSocket_), messages, kBatch, MSG_DONTWAIT, nullptr);
        if (n > 0) {
            for (int i = 0; i < n; ++i) {
                // A notice too long for its room is a notice lost.
                if (messages[i].msg_hdr.msg_flags & MSG_TRUNC)
                    lost();
                // Notices carry no sequence and come from the kernel (port 0).
                else if (mnl_cb_run(parts[i].iov_base, messages[i].msg_len, 0, 0, Noticing::take, this) < 0)
                    stale_ = true;
            }
            // Fewer than asked: none was left.
            if (unsigned(n) < kBatch)
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == ENOBUFS) {
            lost();
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            stale_ = true;
        return;
    }
}

VONDREL_EVERY_SECOND bool LinkDumpReader::dump(int type, int (*take)(const nlmsghdr *, void *), void *data) {
    char request[MNL_ALIGN(sizeof(nlmsghdr)) + MNL_ALIGN(sizeof(ifinfomsg)) + MNL_ALIGN(sizeof(if_stats_msg))] = {};
    nlmsghdr *message = mnl_nlmsg_put_header(request);
    message->nlmsg_type = static_cast<quint16>(type);
    message->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message->nlmsg_seq = ++sequence_;
    if (type == RTM_GETSTATS) {
        auto *stats = static_cast<if_stats_msg *>(mnl_nlmsg_put_extra_header(message, sizeof(if_stats_msg)));
        stats->family = AF_UNSPEC;
        stats->filter_mask = IFLA_STATS_FILTER_BIT(IFLA_STATS_LINK_64);
    } else if (type == RTM_GETADDR) {
        auto *info = static_cast<ifaddrmsg *>(mnl_nlmsg_put_extra_header(message, sizeof(ifaddrmsg)));
        info->ifa_family = AF_INET;
    } else {
        auto *info = static_cast<ifinfomsg *>(mnl_nlmsg_put_extra_header(message, sizeof(ifinfomsg)));
        info->ifi_family = AF_UNSPEC;
    }
    // The kernel makes each part of a dump's answer as large as the largest
    // read its socket has seen (up to 32 kB), and never smaller than a page
    // less its own bookkeeping. The stats dump of every second (a few
    // hundred bytes a link) has a socket of its own, read a page at a time
    // (libmnl's size): its parts then cost the kernel a page each rather
    // than 32 kB. The link dump, whose messages can be long, keeps the room.
    // That socket hears the notices too (one read less a second): a notice
    // queued before a part of the answer is read before it and applied
    // then, so notices and counters are taken in the order the kernel gave
    // them; those queued after the answer wait for the next sample (the
    // counters were read before their change).
    const bool stats = type == RTM_GETSTATS;
    mnl_socket *const socket = stats ? statsSocket_ : socket_;
    const size_t room = stats ? statsRoom_ : buffer_.size();
    if (mnl_socket_sendto(socket, message, message->nlmsg_len) < 0)
        return false;
    for (;;) {
        const ssize_t n = mnl_socket_recvfrom(socket, buffer_.data(), room);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A notice carries the sequence and port of whoever asked for the
        // change, if anyone: it is no part of the answer.
        if (stats && isNotice(buffer_.data(), size_t(n))) {
            if (mnl_cb_run(buffer_.data(), size_t(n), 0, 0, Noticing::take, this) < 0)
                stale_ = true;
            continue;
        }
        const int result =
            mnl_cb_run(buffer_.data(), size_t(n), sequence_, stats ? statsPortId_ : portId_, take, data);
        if (result == MNL_CB_STOP)
            return true;
        if (result < 0)
            return false;
    }
}

bool LinkDumpReader::dumpLinks(NetDevSample &sample) {
    ++linkDumps_;
    ++linksVersion_;
    Filling filling{&sample, 0};
    filling.types = &types_;
    if (!dump(RTM_GETLINK, takeLink, &filling))
        return false;
    if (filling.interrupted) {
        errno = EINTR;
        return false;
    }
    sample.interfaces.resize(filling.count);
    sample.identities.resize(filling.count);
    known_.resize(filling.count);
    for (size_t i = 0; i < filling.count; ++i) {
        if (known_[i].name != sample.interfaces[i].first)
            known_[i].name = sample.interfaces[i].first;
        known_[i].identity = sample.identities[i];
        known_[i].linkType = i < types_.size() ? types_[i] : -1;
    }
    return true;
}

bool LinkDumpReader::ipv4Addresses(std::vector<std::pair<int, QString>> &out) {
    out.clear();
    if (!socket_)
        return false;
    if (dump(RTM_GETADDR, takeAddress, &out))
        return true;
    // A socket left with part of an answer is made anew.
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    close();
    return false;
}

VONDREL_EVERY_SECOND int StatsTaking::take(const nlmsghdr *message, void *data) {
    auto &filling = *static_cast<Filling *>(data);
    if (message->nlmsg_flags & NLM_F_DUMP_INTR)
        filling.interrupted = true;
    if (message->nlmsg_type != RTM_NEWSTATS || message->nlmsg_len < mnl_nlmsg_size(sizeof(if_stats_msg)))
        return MNL_CB_OK;
    const auto *info = static_cast<const if_stats_msg *>(mnl_nlmsg_get_payload(message));
    const nlattr *table[IFLA_STATS_MAX + 1] = {};
    if (mnl_attr_parse(message, sizeof(if_stats_msg), keepAttribute<IFLA_STATS_MAX>, table) != MNL_CB_OK)
        return MNL_CB_OK;
    const nlattr *stats = table[IFLA_STATS_LINK_64];
    if (!holds(stats, kStats64) || info->ifindex <= 0) {
        // Counters that cannot be read: the link dump gives them.
        filling.interrupted = true;
        return MNL_CB_OK;
    }
    filling.stats->emplace_back(int(info->ifindex), counters64(stats));
    return MNL_CB_OK;
}

VONDREL_EVERY_SECOND LinkDumpReader::Stats LinkDumpReader::dumpStats() {
    stats_.clear();
    Filling filling;
    filling.stats = &stats_;
    if (!dump(RTM_GETSTATS, StatsTaking::take, &filling)) {
        // Kernels before 4.7 know no stats dump: the link dump each time.
        if (errno == EOPNOTSUPP || errno == EINVAL)
            statsDumps_ = false;
        return Stats::Failed;
    }
    return filling.interrupted ? Stats::Stale : Stats::Taken;
}

VONDREL_EVERY_SECOND bool LinkDumpReader::putStats(NetDevSample &sample) {
    size_t count = 0;
    for (const auto &[index, counters] : stats_) {
        // In the order of the links known as a rule: looked for from the
        // same place on.
        const Known *found = nullptr;
        for (size_t i = 0; i < known_.size() && !found; ++i) {
            const Known &k = known_[(count + i) % known_.size()];
            if (k.identity.index == index)
                found = &k;
        }
        if (!found) {
            // Read before a deletion told since: gone with this sample.
            if (std::find(deleted_.begin(), deleted_.end(), index) != deleted_.end())
                continue;
            return false;
        }
        if (count < sample.interfaces.size()) {
            auto &entry = sample.interfaces[count];
            if (entry.first != found->name)
                entry.first = found->name;
            entry.second = counters;
        } else {
            sample.interfaces.emplace_back(found->name, counters);
        }
        if (sample.identities.size() <= count)
            sample.identities.resize(count + 1);
        sample.identities[count] = found->identity;
        ++count;
    }
    sample.interfaces.resize(count);
    sample.identities.resize(count);
    return true;
}

VONDREL_EVERY_SECOND bool LinkDumpReader::taken(NetDevSample &sample) {
    // Every interface of the namespace, and those that left since the last
    // sample.
    sample.complete = true;
    sample.deleted.swap(deleted_);
    deleted_.clear();
    sample.noticesLost = noticesLost_;
    noticesLost_ = false;
    return true;
}

VONDREL_EVERY_SECOND bool LinkDumpReader::read(NetDevSample &sample) {
    if (!sample.badLines.isEmpty())
        sample.badLines.clear();
    if (!sample.badNames.isEmpty())
        sample.badNames.clear();
    // The counters alone, with the notices that came before they were read
    // (still queued then) and while they were: the counters go under the
    // identities the links have after those.
    if (socket_ && !stale_ && statsDumps_) {
        const Stats stats = dumpStats();
        // A socket left with part of an answer is made anew.
        if (stats == Stats::Failed)
            close();
        else if (!stale_ && stats == Stats::Taken && putStats(sample)) {
            if (!error_.isEmpty())
                error_.clear();
            return taken(sample);
        }
    }
    // A dump the kernel says was interrupted (an interface came or went
    // meanwhile) is asked again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!socket_ && !open())
            return false;
        // Notices of changes before this dump are told by the dump itself.
        readNotices();
        stale_ = false;
        if (dumpLinks(sample)) {
            if (!error_.isEmpty())
                error_.clear();
            return taken(sample);
        }
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        close();
    }
    return false;
}

} // namespace trafficd
