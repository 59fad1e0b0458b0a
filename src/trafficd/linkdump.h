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
struct Noticing;

// A link dump gives all four together, but costs a few times what the
// counters alone cost (the kernel fills some forty attributes a link). The
// reader therefore asks for it once, then listens to the kernel's link
// notices: each second it asks for the counters alone (a stats dump, by
// index), reads the notices that came before them and while they were read,
// in the order the kernel gave them, and puts the counters under the names,
// indexes and addresses the links have after those. A notice
// of a link made, moved in, renamed or given another address tells the whole
// link as a link dump would; one of a link deleted or moved out takes it
// away. Only when the notices cannot tell (notices lost, one that cannot be
// read), or the counters name an index no notice told, is the link dump
// asked again and gives the sample. A change is told before another
// interface can take the name or index of one that left, so no counters are
// ever put under the identity of another interface: the indexes of links
// announced deleted (or moved out) go with the next sample, even when
// another link stands under the same name and index by then.
//
// The reader listens to the IPv4 address notices too: they ask no link dump,
// but tell which links' adapter records are to be read again.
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
    // Link dumps asked so far (the first, then one after each change the
    // notices could not tell).
    quint64 linkDumps() const { return linkDumps_; }
    // Changes each time the links known change: a link dump, or notices
    // that told of a link.
    quint64 linksVersion() const { return linksVersion_; }

    // What the last link dump told of one link.
    struct Link {
        QString name;
        LinkIdentity identity;
        int linkType = -1; // the kernel's link type (ARPHRD_*)
    };
    // The links of the last link dump, in its order.
    const std::vector<Link> &links() const { return known_; }
    // The indexes of links whose record may have changed beyond what the link
    // dump tells (a link notice, an IPv4 address given or taken) since the
    // last call, whether they may all have (notices lost, a socket made
    // anew), and whether an IPv4 address may have changed anywhere (then
    // too): taken, the list starts again empty.
    std::vector<int> takeTouched(bool &all, bool &addresses);
    // The first IPv4 address of each link that has one, dotted, by index;
    // false when the kernel could not be asked.
    bool ipv4Addresses(std::vector<std::pair<int, QString>> &out);

private:
    bool open();
    void close();
    // Sends a dump request of type and runs every message of the answer
    // through take; false when the kernel could not be asked or refused.
    bool dump(int type, int (*take)(const ::nlmsghdr *, void *), void *data);
    bool dumpLinks(NetDevSample &sample);
    // A sample read whole: marked complete, with the deletions told since
    // the last one.
    bool taken(NetDevSample &sample);
    // The counters alone, by index (stats_).
    enum class Stats {
        Taken,   // stats_ holds them
        Stale,   // the list changed while it was read
        Failed,  // not asked, or not answered whole (errno says why)
    };
    Stats dumpStats();
    // Fills sample with the counters of stats_ under the links known; false
    // when one has an index no link dump or notice told (and no deletion).
    bool putStats(NetDevSample &sample);
    // Reads the notices that came since the last call and applies them to
    // the links known (stale_ when one cannot be applied); the deleted links
    // and the touched ones are kept for the next sample and takeTouched.
    void readNotices();
    void touch(int index);

    using Known = Link;
    // The interfaces of the last link dump, in its order.
    std::vector<Known> known_;
    // Announced deleted since the last sample; notices lost meanwhile.
    std::vector<int> deleted_;
    bool noticesLost_ = false;
    std::vector<int> touched_;
    bool allTouched_ = true;
    bool addressesTouched_ = true;
    std::vector<int> types_; // the link dump's link types, filled in place
    // The last stats dump: each index's counters, in the kernel's order.
    std::vector<std::pair<int, IfCounters>> stats_;

    mnl_socket *socket_ = nullptr;
    // The stats dumps' own socket, read a page at a time, which hears the
    // link and IPv4 address notices too (see dump()).
    mnl_socket *statsSocket_ = nullptr;
    unsigned portId_ = 0;
    unsigned statsPortId_ = 0;
    unsigned sequence_ = 0;
    std::vector<char> buffer_;
    // The stats socket's reads: a page (libmnl's size), found once.
    size_t statsRoom_;
    bool stale_ = true;         // the next read asks for the link dump
    bool statsDumps_ = true;    // the kernel answers stats dumps
    quint64 linkDumps_ = 0;
    quint64 linksVersion_ = 0;
    QString error_;
    friend struct StatsTaking;
    friend struct Noticing;
};

} // namespace trafficd
