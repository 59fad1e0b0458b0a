// Reading the kernel's interfaces from its routing socket (rtnetlink): one
// link dump gives each interface's name, index, hardware address and 64-bit
// byte counters together, all of the network namespace the service runs in.
#pragma once

#include "trafficd/netdev.h"

#include <QString>
#include <vector>

struct mnl_socket;

namespace trafficd {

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

private:
    bool open();
    void close();
    bool dump(NetDevSample &sample);

    mnl_socket *socket_ = nullptr;
    unsigned portId_ = 0;
    unsigned sequence_ = 0;
    std::vector<char> buffer_;
    QString error_;
};

} // namespace trafficd
