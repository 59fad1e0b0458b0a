/*
 * Measures how quickly and how reliably an IPv4 host answers ICMP echoes. PingHost probes for a
 * usable socket, then PingHostWith calls IcmpPing ten times in a row and condenses the times into
 * a mean and a loss percentage. IcmpPing opens a socket of its own, sends one packet and
 * alternates between waitReadable and isOurReply until the answer or the time limit comes. The
 * wait runs the program's events, so other code can execute, or start another ping, before a call
 * returns.
 */
#include "nettools/ping.h"

#include "core/debuglog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nettools {

namespace {

constexpr int kEchoCount = 10;
constexpr int16_t kLost = 999;
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kEchoReplyType = 0;

// An open ICMP socket, closed when it goes.
class IcmpSocket {
public:
    IcmpSocket() = default;
    IcmpSocket(const IcmpSocket &) = delete;
    IcmpSocket &operator=(const IcmpSocket &) = delete;
    ~IcmpSocket() {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
    IcmpSocketKind kind = IcmpSocketKind::None;
};

QString pingGroupRange() {
    QFile f(QStringLiteral("/proc/sys/net/ipv4/ping_group_range"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("unreadable");
    return QString::fromLatin1(f.readAll()).simplified();
}

// Leaves s.fd at -1 and s.kind at None when both attempts fail. SOCK_NONBLOCK matters to IcmpPing,
// whose read loop drains the socket until recvfrom fails and would hang there on a blocking one.
void openSocket(IcmpSocket &s, QString *why) {
    s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
    if (s.fd >= 0) {
        s.kind = IcmpSocketKind::Datagram;
        return;
    }
    // Saved at once, since the second socket() call may overwrite errno and the message names both
    // causes.
    const int dgramErrno = errno;
    s.fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
    if (s.fd >= 0) {
        s.kind = IcmpSocketKind::Raw;
        return;
    }
    const int rawErrno = errno;
    if (why)
        *why = QStringLiteral("Ping: no ICMP socket. Datagram socket refused (%1; group %2 must lie in "
                              "net.ipv4.ping_group_range, now \"%3\"); raw socket refused (%4; needs root or "
                              "the capability CAP_NET_RAW).")
                   .arg(QString::fromLocal8Bit(std::strerror(dgramErrno)))
                   .arg(::getgid())
                   .arg(pingGroupRange(), QString::fromLocal8Bit(std::strerror(rawErrno)));
}

uint16_t checksum(const unsigned char *data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += static_cast<uint32_t>(data[size - 1] << 8);
    // Folds the carries back in, repeatedly because a fold can carry again: 0x1FFFF gives 0xFFFF +
    // 1 = 0x10000, then 0 + 1 = 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

QByteArray echoRequest(uint16_t id, uint16_t sequence, const QByteArray &payload) {
    QByteArray packet(8, '\0');
    packet[0] = static_cast<char>(kEchoRequest);
    packet[4] = static_cast<char>(id >> 8);
    packet[5] = static_cast<char>(id & 0xFF);
    packet[6] = static_cast<char>(sequence >> 8);
    packet[7] = static_cast<char>(sequence & 0xFF);
    packet += payload;
    // Summed while bytes 2 and 3 are still zero, as ICMP requires, and after everything else is in
    // place.
    const uint16_t sum = checksum(reinterpret_cast<const unsigned char *>(packet.constData()),
                                  static_cast<size_t>(packet.size()));
    packet[2] = static_cast<char>(sum >> 8);
    packet[3] = static_cast<char>(sum & 0xFF);
    return packet;
}

// Waits up to ms for fd to become readable, serving the program's events
// meanwhile. False when the time ran out.
bool waitReadable(int fd, int ms) {
    if (ms <= 0)
        return false;
    // Without an application object the wait is a plain poll; a failed or interrupted poll counts
    // as not ready.
    if (!QCoreApplication::instance()) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    QEventLoop loop;
    QSocketNotifier notifier(static_cast<qintptr>(fd), QSocketNotifier::Read);
    QTimer limit;
    limit.setSingleShot(true);
    bool ready = false;
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        ready = true;
        loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(ms);
    loop.exec();
    return ready;
}

// True when buffer holds the echo reply to our request. A raw socket hands
// over the IP header too; a datagram socket the ICMP message alone, its
// identifier set by the system to the socket's own.
bool isOurReply(const unsigned char *buf, ssize_t size, IcmpSocketKind kind, uint16_t id, uint16_t sequence,
                const QByteArray &payload) {
    ssize_t offset = 0;
    if (kind == IcmpSocketKind::Raw) {
        if (size < 20)
            return false;
        // The low four bits give the IP header's length in 32-bit words: a first byte of 0x45
        // means 5 * 4 = 20 bytes.
        offset = (buf[0] & 0x0F) * 4;
    }
    if (size - offset < 8 + payload.size())
        return false;
    const unsigned char *icmp = buf + offset;
    if (icmp[0] != kEchoReplyType || icmp[1] != 0)
        return false;
    const uint16_t replyId = static_cast<uint16_t>(icmp[4] << 8 | icmp[5]);
    const uint16_t replySeq = static_cast<uint16_t>(icmp[6] << 8 | icmp[7]);
    if (replyId != id || replySeq != sequence)
        return false;
    // The size must match exactly: with a 32-byte payload the ICMP message has 40 bytes, and a
    // longer one is rejected even when its start agrees.
    return std::memcmp(icmp + 8, payload.constData(), static_cast<size_t>(payload.size())) == 0 &&
           size - offset == 8 + payload.size();
}

} // namespace

IcmpSocketKind ProbeIcmpSocket(QString *why) {
    IcmpSocket s;
    openSocket(s, why);
    return s.kind;
}

int32_t IcmpPing(const QString &host, const QString &payload, EchoReply &reply) {
    in_addr address{};
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &address) != 1)
        return -1;
    IcmpSocket s;
    openSocket(s, nullptr);
    if (s.kind == IcmpSocketKind::None)
        return kIpGeneralFailure;

    const QByteArray data = payload.toLatin1();
    uint16_t id = static_cast<uint16_t>(QRandomGenerator::global()->generate());
    const uint16_t sequence = static_cast<uint16_t>(QRandomGenerator::global()->generate());
    const QByteArray packet = echoRequest(id, sequence, data);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = address;
    QElapsedTimer clock;
    clock.start();
    if (::sendto(s.fd, packet.constData(), static_cast<size_t>(packet.size()), 0, reinterpret_cast<sockaddr *>(&to),
                 sizeof to) < 0)
        return errno == ENETUNREACH || errno == EHOSTUNREACH ? kIpDestHostUnreachable : kIpGeneralFailure;
    // Asked after sendto, because an unbound socket gets its identifier with the first send; the
    // system reports it in the port field.
    if (s.kind == IcmpSocketKind::Datagram) {
        // The system gives the echo the socket's identifier.
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (::getsockname(s.fd, reinterpret_cast<sockaddr *>(&local), &length) == 0)
            id = ntohs(local.sin_port);
    }

    unsigned char buffer[1500];
    for (;;) {
        // Counted from the one clock, so foreign packets that wake the wait don't extend the
        // limit; at zero or below waitReadable gives up at once.
        const qint64 left = kEchoTimeoutMs - clock.elapsed();
        if (!waitReadable(s.fd, static_cast<int>(left)))
            return kIpRequestTimedOut;
        for (;;) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t got = ::recvfrom(s.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length);
            if (got < 0)
                break;
            if (from.sin_addr.s_addr == address.s_addr && isOurReply(buffer, got, s.kind, id, sequence, data)) {
                reply.Address = ntohl(from.sin_addr.s_addr);
                reply.Status = kIpSuccess;
                reply.RoundTripTime = static_cast<uint32_t>(clock.elapsed());
                reply.DataSize = static_cast<uint16_t>(data.size());
                return kIpSuccess;
            }
        }
    }
}

QString GetPingStatusText(int32_t status) { return QString::number(status); }

PingResult PingHostWith(const QString &host, const EchoFunction &echo) {
    const QString payload = QString::fromLatin1(kPingPayload);
    int16_t times[kEchoCount];
    for (int16_t &t : times) {
        EchoReply reply;
        const int32_t status = echo(host, payload, reply);
        // Any other status, IcmpPing's -1 for a malformed address included, makes the echo lost.
        // The cap keeps a long time from wrapping negative in int16_t.
        if (GetPingStatusText(status) == QLatin1String("0"))
            t = static_cast<int16_t>(std::min<uint32_t>(reply.RoundTripTime, 32767));
        else
            t = kLost;
    }
    int32_t sum = 0;
    int answered = 0;
    for (const int16_t t : times)
        if (t != kLost) {
            sum += t;
            ++answered;
        }
    if (answered == 0)
        return PingResult{};
    // With 8 answers totalling 100 ms this gives 100 / 8 = 12 ms and (10 - 8) * 100 / 10 = 20 %
    // loss.
    return PingResult{static_cast<int16_t>(sum / answered),
                      static_cast<int16_t>((kEchoCount - answered) * 100 / kEchoCount)};
}

PingResult PingHost(const QString &host) {
    QString why;
    // Probed up front so that the cause is reported once and not ten times; IcmpPing opens its
    // sockets without asking for the reason.
    if (ProbeIcmpSocket(&why) == IcmpSocketKind::None) {
        core::WriteDebugLog(why, false, false);
        std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
        return PingResult{};
    }
    return PingHostWith(host, IcmpPing);
}

} // namespace nettools
