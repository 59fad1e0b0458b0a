// Round-trip time and loss of ICMP echoes to one IPv4 host.
//
// The echoes go out over an ICMP datagram socket where the system allows it
// (the process's group lies in net.ipv4.ping_group_range), else over a raw
// ICMP socket (root or CAP_NET_RAW). Replies are matched by identifier,
// sequence number and payload, so a raw socket, which sees every reply on the
// machine, takes only its own. Each echo waits at most 500 ms while the
// program's windows and timers stay live. The host is a dotted IPv4 address;
// no name is looked up.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace nettools {

// Round-trip milliseconds and loss percent; 999 ms with 100 % when no echo
// was answered.
struct PingResult {
    int16_t ms = 999;
    int16_t loss = 100;
    bool operator==(const PingResult &) const = default;
};

// What one echo gave: the status (0 success) and the round trip in whole
// milliseconds.
struct EchoReply {
    uint32_t Address = 0;
    int32_t Status = 0;
    uint32_t RoundTripTime = 0;
    uint16_t DataSize = 0;
};

// The 32 characters every echo carries.
inline constexpr char kPingPayload[] = "01234567890123456789012345678912";
// How long one echo waits for its answer.
inline constexpr int kEchoTimeoutMs = 500;

// Status codes of an echo.
inline constexpr int32_t kIpSuccess = 0;
inline constexpr int32_t kIpDestHostUnreachable = 11003;
inline constexpr int32_t kIpRequestTimedOut = 11010;
inline constexpr int32_t kIpGeneralFailure = 11050;

// Which socket the echoes use.
enum class IcmpSocketKind { None, Datagram, Raw };

// Opens the socket the echoes go through: datagram first, else raw. With
// None, why (when given) says what refused both.
IcmpSocketKind ProbeIcmpSocket(QString *why = nullptr);

// One echo to host with payload. -1 when host is not a four-part dotted IPv4
// address; else the echo's status (kIpSuccess, kIpRequestTimedOut, ...),
// and on success reply holds the round trip.
int32_t IcmpPing(const QString &host, const QString &payload, EchoReply &reply);

// The status as decimal text ("0" for success).
QString GetPingStatusText(int32_t status);

// One echo as PingHost sends it: host, payload, reply; returns the status.
using EchoFunction = std::function<int32_t(const QString &, const QString &, EchoReply &)>;

// Ten echoes one after another: the mean round trip of the answered ones
// (whole ms, rounded down) and the share of unanswered ones. An answer of
// exactly 999 ms counts as lost. When no socket can be opened every echo
// fails, and one line naming the cause goes to the debug log and stderr.
PingResult PingHost(const QString &host);
// The same with the echo given (tests feed outcomes through it).
PingResult PingHostWith(const QString &host, const EchoFunction &echo);

} // namespace nettools
