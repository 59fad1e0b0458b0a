// Reading the kernel's interfaces from its routing socket (rtnetlink), in
// the network namespace the service runs in: each interface's name, index,
// hardware address and 64-bit byte counters.
#pragma once

#include "trafficd/netdev.h"

#include <QString>
#include <vector>

struct mnl_socket;
struct nlmsghdr;

namespace trafficd {

struct StatsTaking;

// A link dump gives all four together, but costs a few times what the
// counters alone cost (the kernel fills some forty attributes a link). The
// reader therefore listens to the kernel's link notices: while none came
// since its last link dump, the names, indexes and addresses it gave still
// hold, and the counters alone are asked for (a stats dump, by index). Any
// notice (a link made, deleted, moved in or out, renamed, given another
// address, or notices lost), an index it does not know, or a notice that
// comes while the counters are read, and the link dump is asked again and
// gives the sample. A change is told before another interface can take the
// name or index of one that left, so no counters are ever put under the
// identity of another interface.
class LinkDumpReader {
public:
    LinkDumpReader();
    ~LinkDumpReader();
    LinkDumpReader(const LinkDumpReader &) = delete;
    LinkDumpReader &operator=(const LinkDumpReader &) = delete;

    // Fills sample with every interface the kernel lists now, in its order,
    // the names of those in the same places as last time kept (the usual
    // second allocates nothing); false when the kernel could not be asked,
    // and errorText() then says why.
    bool read(NetDevSample &sample);
    QString errorText() const { return error_; }
    // Link dumps asked so far (the first, then one after each change).
    quint64 linkDumps() const { return linkDumps_; }

private:
    bool open();
    void close();
    // Sends a dump request of type and runs every message of the answer
    // through take; false when the kernel could not be asked or refused.
    bool dump(int type, int (*take)(const ::nlmsghdr *, void *), void *data);
    bool dumpLinks(NetDevSample &sample);
    // The counters alone, under the identities of the last link dump.
    enum class Stats {
        Taken,   // the sample holds them
        Stale,   // an index the link dump did not give, or the list changed
        Failed,  // not asked, or not answered whole (errno says why)
    };
    Stats dumpStats(NetDevSample &sample);
    // Whether a link notice came (or some were lost) since the last call.
    bool linksChanged();

    struct Known {
        QString name;
        LinkIdentity identity;
    };
    // The interfaces of the last link dump, in its order.
    std::vector<Known> known_;

    mnl_socket *socket_ = nullptr;
    mnl_socket *notices_ = nullptr;
    unsigned portId_ = 0;
    unsigned sequence_ = 0;
    std::vector<char> buffer_;
    bool stale_ = true;         // the next read asks for the link dump
    bool statsDumps_ = true;    // the kernel answers stats dumps
    quint64 linkDumps_ = 0;
    QString error_;
    friend struct StatsTaking;
};

} // namespace trafficd
