#include "trafficd/linkdump.h"

#include <libmnl/libmnl.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <net/if.h>

namespace trafficd {

namespace {

// One dump's pass over the answer's messages.
struct Filling {
    NetDevSample *sample = nullptr;
    size_t count = 0;
    bool interrupted = false;
};

// Room for one read of a dump's answer (the kernel fills up to 32 kB).
constexpr size_t kDumpRoom = 32768;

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

int keepAttribute(const nlattr *attribute, void *data) {
    const auto **table = static_cast<const nlattr **>(data);
    const int type = mnl_attr_get_type(attribute);
    if (type < 0 || type > IFLA_MAX)
        return MNL_CB_OK;
    table[type] = attribute;
    return MNL_CB_OK;
}

int takeLink(const nlmsghdr *message, void *data) {
    auto &filling = *static_cast<Filling *>(data);
    if (message->nlmsg_flags & NLM_F_DUMP_INTR)
        filling.interrupted = true;
    if (message->nlmsg_type != RTM_NEWLINK || message->nlmsg_len < mnl_nlmsg_size(sizeof(ifinfomsg)))
        return MNL_CB_OK;
    const auto *info = static_cast<const ifinfomsg *>(mnl_nlmsg_get_payload(message));
    const nlattr *table[IFLA_MAX + 1] = {};
    if (mnl_attr_parse(message, sizeof(ifinfomsg), keepAttribute, table) != MNL_CB_OK)
        return MNL_CB_OK;
    const nlattr *name = table[IFLA_IFNAME];
    if (!name || mnl_attr_validate(name, MNL_TYPE_NUL_STRING) < 0)
        return MNL_CB_OK;
    const char *text = mnl_attr_get_str(name);
    const size_t size = ::strnlen(text, IFNAMSIZ);
    if (size == 0 || size >= IFNAMSIZ)
        return MNL_CB_OK;
    // The 64-bit counters, else (older kernels) the 32-bit ones.
    IfCounters counters;
    if (const nlattr *stats = table[IFLA_STATS64];
        stats && mnl_attr_get_payload_len(stats) >= offsetof(rtnl_link_stats64, tx_bytes) + sizeof(quint64)) {
        const void *p = mnl_attr_get_payload(stats);
        counters = {field64(p, offsetof(rtnl_link_stats64, rx_bytes)), field64(p, offsetof(rtnl_link_stats64, tx_bytes))};
    } else if (const nlattr *stats32 = table[IFLA_STATS];
               stats32 && mnl_attr_get_payload_len(stats32) >= offsetof(rtnl_link_stats, tx_bytes) + sizeof(quint32)) {
        const void *p = mnl_attr_get_payload(stats32);
        counters = {field32(p, offsetof(rtnl_link_stats, rx_bytes)), field32(p, offsetof(rtnl_link_stats, tx_bytes))};
    } else {
        return MNL_CB_OK;
    }
    LinkIdentity identity;
    identity.index = info->ifi_index > 0 ? info->ifi_index : -1;
    if (const nlattr *address = table[IFLA_ADDRESS])
        identity.setAddress(mnl_attr_get_payload(address), mnl_attr_get_payload_len(address));
    else
        identity.setAddress(nullptr, 0);
    putInterface(*filling.sample, filling.count, text, qsizetype(size), counters, identity);
    return MNL_CB_OK;
}

} // namespace

LinkDumpReader::LinkDumpReader() : buffer_(kDumpRoom) {}

LinkDumpReader::~LinkDumpReader() { close(); }

void LinkDumpReader::close() {
    if (socket_)
        mnl_socket_close(socket_);
    socket_ = nullptr;
}

bool LinkDumpReader::open() {
    socket_ = mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC);
    if (!socket_ || mnl_socket_bind(socket_, 0, MNL_SOCKET_AUTOPID) < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        close();
        return false;
    }
    portId_ = mnl_socket_get_portid(socket_);
    return true;
}

bool LinkDumpReader::dump(NetDevSample &sample) {
    char request[MNL_ALIGN(sizeof(nlmsghdr)) + MNL_ALIGN(sizeof(ifinfomsg))] = {};
    nlmsghdr *message = mnl_nlmsg_put_header(request);
    message->nlmsg_type = RTM_GETLINK;
    message->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message->nlmsg_seq = ++sequence_;
    auto *info = static_cast<ifinfomsg *>(mnl_nlmsg_put_extra_header(message, sizeof(ifinfomsg)));
    info->ifi_family = AF_UNSPEC;
    if (mnl_socket_sendto(socket_, message, message->nlmsg_len) < 0)
        return false;
    Filling filling{&sample, 0};
    for (;;) {
        const ssize_t n = mnl_socket_recvfrom(socket_, buffer_.data(), buffer_.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        const int result = mnl_cb_run(buffer_.data(), size_t(n), sequence_, portId_, takeLink, &filling);
        if (result == MNL_CB_STOP)
            break;
        if (result < 0)
            return false;
    }
    if (filling.interrupted) {
        errno = EINTR;
        return false;
    }
    sample.interfaces.resize(filling.count);
    sample.identities.resize(filling.count);
    return true;
}

bool LinkDumpReader::read(NetDevSample &sample) {
    if (!sample.badLines.isEmpty())
        sample.badLines.clear();
    if (!sample.badNames.isEmpty())
        sample.badNames.clear();
    // A dump the kernel says was interrupted (an interface came or went
    // meanwhile) is asked again; a socket left with part of an answer is
    // made anew.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!socket_ && !open())
            return false;
        if (dump(sample)) {
            if (!error_.isEmpty())
                error_.clear();
            return true;
        }
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        close();
    }
    return false;
}

} // namespace trafficd
