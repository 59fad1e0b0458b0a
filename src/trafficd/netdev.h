// Reading the kernel's per-interface byte counters (/proc/net/dev).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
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

struct NetDevSample {
    // The interfaces in file order, each once.
    std::vector<std::pair<QString, IfCounters>> interfaces;
    // Lines that could not be read (truncated, not numbers...), as found.
    QStringList badLines;
    // Names of the interfaces whose line could not be read (when the name
    // itself could be made out).
    QStringList badNames;

    const IfCounters *find(const QString &name) const;
    QStringList names() const;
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
