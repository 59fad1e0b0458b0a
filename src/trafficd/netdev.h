// Reading the kernel's per-interface byte counters (/proc/net/dev).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace trafficd {

struct IfCounters {
    quint64 rx = 0; // bytes received
    quint64 tx = 0; // bytes sent
    bool operator==(const IfCounters &) const = default;
};

// What tells one interface from another of the same name: the kernel's
// interface index and the hardware address, read where the counters are.
struct LinkIdentity {
    static constexpr int kMaxAddress = 32; // the kernel's MAX_ADDR_LEN
    int index = -1;                        // -1: unknown
    // Bytes of address; 0: the interface has none (a tunnel), -1: unknown.
    qint8 addressLength = -1;
    std::array<quint8, kMaxAddress> address{}; // past addressLength: zero

    bool operator==(const LinkIdentity &) const = default;
    auto operator<=>(const LinkIdentity &) const = default;
    // Sets the address from its bytes (at most kMaxAddress are kept).
    void setAddress(const void *bytes, size_t size);
    // The address as the kernel writes it in /sys ("52:54:00:12:34:56");
    // empty when it has none or it is unknown.
    QString addressText() const;
    // From that text; an empty one is no address, one that does not read
    // as bytes an unknown one.
    void setAddressText(const QString &text);
};

struct NetDevSample {
    // The interfaces in file order, each once.
    std::vector<std::pair<QString, IfCounters>> interfaces;
    // Their identities, in the same order; shorter (empty) when the source
    // tells none: the missing ones are unknown.
    std::vector<LinkIdentity> identities;
    // Lines that could not be read (truncated, not numbers...), as found.
    QStringList badLines;
    // Names of the interfaces whose line could not be read (when the name
    // itself could be made out).
    QStringList badNames;
    // The list is every interface of the service's network namespace (the
    // kernel answered over rtnetlink): one missing from it is gone. False
    // for /proc/net/dev, which cannot tell.
    bool complete = false;
    // The indexes of interfaces the kernel announced deleted (or moved to
    // another network namespace) since the previous sample: whatever stands
    // under such an index now is another interface, even under the same
    // name and address.
    std::vector<int> deleted;
    // Notices were lost since the previous sample: deleted may miss some.
    bool noticesLost = false;

    const IfCounters *find(const QString &name) const;
    QStringList names() const;
    // The identity of the interface at place i (unknown when not told).
    LinkIdentity identity(size_t i) const { return i < identities.size() ? identities[i] : LinkIdentity{}; }
};

// The longest interface name the kernel gives (IFNAMSIZ less its end).
inline constexpr qsizetype kMaxInterfaceName = 15;

// Parses the content of /proc/net/dev. The two header lines (those holding
// "|" and no colon) and blank lines are skipped; a data line is
// "name: n1 n2 ... n16", the name ending at the line's last colon, with
// received bytes first and sent bytes ninth. A line with fewer than 16
// whole numbers, a number that does not fit 64 bits, no name or a name
// longer than kMaxInterfaceName bytes is bad and left out; the other lines
// still count.
NetDevSample parseNetDev(const QByteArray &text);
// The same into a sample kept from the last call: the names of interfaces
// found in the same places as last time are kept rather than made again,
// so the usual second allocates nothing.
void parseNetDevInto(const QByteArray &text, NetDevSample &sample);
// Puts an interface (its name's UTF-8 bytes) at place count of a sample being
// filled again, keeping the name already there when it is the same, and
// moves count on. The caller resizes the sample to count at the end.
void putInterface(NetDevSample &sample, size_t &count, const char *name, qsizetype size, const IfCounters &counters,
                  const LinkIdentity &identity);

// Keeps /proc/net/dev open and reads it again from the start on each call
// (the kernel regenerates it on every read from offset 0). A file that was
// replaced or removed is opened again by its path, as is one that appears
// later.
class NetDevReader {
public:
    explicit NetDevReader(QString path);
    ~NetDevReader();
    NetDevReader(const NetDevReader &) = delete;
    NetDevReader &operator=(const NetDevReader &) = delete;

    // The current content; nullopt when the file cannot be opened or read,
    // and errorText() then says why. It shares the reader's buffer: let it
    // go before the next read, which then fills the buffer in place.
    std::optional<QByteArray> read();
    QString errorText() const { return error_; }
    QString path() const { return path_; }

private:
    void closeFile();

    QString path_;
    QByteArray nativePath_;
    int fd_ = -1;
    // The kernel's own file (procfs) is never replaced: no check needed.
    bool kernelFile_ = false;
    QByteArray buffer_;
    QString error_;
};

} // namespace trafficd
