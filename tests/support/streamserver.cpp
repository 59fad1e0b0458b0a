#include "support/streamserver.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace testsupport {

namespace {

constexpr int kPollMs = 50;

// The body bytes sent on the connection this worker thread serves.
thread_local int64_t t_connectionBytes = 0;

} // namespace

const QByteArray &StreamServer::Pattern() {
    // 1 MiB of bytes that repeat only after a prime count, so that a shifted
    // or repeated piece shows.
    static const QByteArray pattern = [] {
        QByteArray b(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < b.size(); ++i)
            b[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
        return b;
    }();
    return pattern;
}

QByteArray StreamServer::Body(int64_t n) {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(n));
    while (out.size() < n)
        out += Pattern().left(static_cast<qsizetype>(std::min<int64_t>(Pattern().size(), n - out.size())));
    return out;
}

StreamServer::StreamServer(const Plan &plan, const QByteArray &status, const QByteArray &headers,
                           const QByteArray &address, quint16 port)
    : plan_(plan), status_(status), headers_(headers), address_(address) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, address_.constData(), &addr.sin_addr) == 1 &&
        ::bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && ::listen(listenFd_, 16) == 0) {
        socklen_t len = sizeof addr;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    acceptor_ = std::thread([this] { acceptLoop(); });
}

StreamServer::~StreamServer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    stopped_.notify_all();
    acceptor_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workers.swap(workers_);
    }
    for (std::thread &t : workers)
        t.join();
    ::close(listenFd_);
}

QString StreamServer::url(const QString &path) const {
    return QStringLiteral("http://%1:%2").arg(QString::fromLatin1(address_)).arg(port_) + path;
}

void StreamServer::acceptLoop() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0)
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(mutex_);
        workers_.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
            ++ended_;
        });
    }
}

// Sends all of data, waiting for room in small steps so that the server can
// stop; false once the reader has gone or the server stops.
bool StreamServer::sendAll(int fd, const char *data, int64_t size, bool countBody) {
    int64_t done = 0;
    while (done < size) {
        if (stop_)
            return false;
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, kPollMs);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        if (p.revents & (POLLERR | POLLHUP))
            return false;
        const ssize_t n = ::send(fd, data + done, static_cast<size_t>(size - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return false;
        }
        done += n;
        if (countBody) {
            sent_ += n;
            t_connectionBytes += n;
        }
    }
    return true;
}

void StreamServer::serve(int fd) {
    // The request's head.
    QByteArray head;
    while (!head.contains("\r\n\r\n")) {
        if (stop_)
            return;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        head.append(buf, static_cast<qsizetype>(n));
    }
    ++requests_;
    t_connectionBytes = 0;
    if (plan_.kind == Kind::EndlessHeadLines || plan_.kind == Kind::EndlessStatusLine)
        serveEndlessHead(fd, plan_.kind == Kind::EndlessStatusLine);
    else
        serveReply(fd);
    const int64_t mine = t_connectionBytes;
    int64_t largest = largest_.load();
    while (mine > largest && !largest_.compare_exchange_weak(largest, mine)) {
    }
}

void StreamServer::serveReply(int fd) {
    QByteArray reply = "HTTP/1.1 " + status_ +
                       "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n" + headers_;
    switch (plan_.kind) {
    case Kind::Endless:
    case Kind::EndlessDrip:
        break;
    case Kind::EndlessChunked:
        reply += "Transfer-Encoding: chunked\r\n";
        break;
    case Kind::EndlessGzip:
        reply += "Content-Encoding: gzip\r\n";
        break;
    case Kind::EndlessDeflate:
        reply += "Content-Encoding: deflate\r\n";
        break;
    default:
        reply += "Content-Length: " + QByteArray::number(static_cast<qint64>(plan_.length)) + "\r\n";
        break;
    }
    reply += "\r\n";
    if (!sendAll(fd, reply.constData(), reply.size(), false))
        return;
    serveBody(fd);
}

// Zeros without end, compressed as they go (about a thousand to one): the
// reader inflates far more than comes over the wire.
void StreamServer::serveCompressed(int fd, bool gzip) {
    z_stream z{};
    if (::deflateInit2(&z, 9, Z_DEFLATED, gzip ? 31 : 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    static const std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> out(64 * 1024);
    bool open = true;
    while (open && !stop_) {
        z.next_in = const_cast<unsigned char *>(zeros.data());
        z.avail_in = static_cast<uInt>(zeros.size());
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            ::deflate(&z, Z_SYNC_FLUSH);
            const int64_t n = static_cast<int64_t>(out.size() - z.avail_out);
            if (n > 0 && !sendAll(fd, reinterpret_cast<const char *>(out.data()), n, true)) {
                open = false;
                break;
            }
        } while (z.avail_out == 0);
    }
    ::deflateEnd(&z);
}

// A head that never ends: header lines of about a hundred bytes each, or a
// status line that goes on and on. Its bytes count as the body's.
void StreamServer::serveEndlessHead(int fd, bool statusLine) {
    const QByteArray start = statusLine ? QByteArray("HTTP/1.1 200 O") : "HTTP/1.1 " + status_ + "\r\n";
    if (!sendAll(fd, start.constData(), start.size(), true))
        return;
    QByteArray block;
    if (statusLine) {
        block = QByteArray(64 * 1024, 'K');
    } else {
        for (int i = 0; block.size() < 64 * 1024; ++i)
            block += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(80, 'f') + "\r\n";
    }
    while (sendAll(fd, block.constData(), block.size(), true)) {
    }
}

void StreamServer::serveBody(int fd) {
    const QByteArray &pattern = Pattern();
    switch (plan_.kind) {
    case Kind::File: {
        int64_t left = plan_.length;
        while (left > 0) {
            const int64_t n = std::min<int64_t>(left, pattern.size());
            if (!sendAll(fd, pattern.constData(), n, true))
                return;
            left -= n;
        }
        ::shutdown(fd, SHUT_WR);
        // Until the reader has taken the last byte and hung up.
        char sink[256];
        for (int i = 0; i < 200 && !stop_; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, kPollMs) > 0 && ::recv(fd, sink, sizeof sink, 0) <= 0)
                break;
        }
        return;
    }
    case Kind::Endless:
    case Kind::HugeLength:
        while (sendAll(fd, pattern.constData(), pattern.size(), true)) {
        }
        return;
    case Kind::EndlessChunked: {
        const QByteArray size = QByteArray::number(static_cast<qint64>(pattern.size()), 16) + "\r\n";
        while (sendAll(fd, size.constData(), size.size(), true) &&
               sendAll(fd, pattern.constData(), pattern.size(), true) && sendAll(fd, "\r\n", 2, true)) {
        }
        return;
    }
    case Kind::EndlessGzip:
    case Kind::EndlessDeflate:
        serveCompressed(fd, plan_.kind == Kind::EndlessGzip);
        return;
    case Kind::EndlessHeadLines:
    case Kind::EndlessStatusLine:
        return;
    case Kind::Drip:
    case Kind::EndlessDrip: {
        const bool endless = plan_.kind == Kind::EndlessDrip;
        int64_t at = 0;
        while ((endless || at < plan_.length) && !stop_) {
            const int64_t n = endless ? plan_.dripBytes : std::min<int64_t>(plan_.dripBytes, plan_.length - at);
            if (!sendAll(fd, pattern.constData() + (at % pattern.size()), n, true))
                return;
            at += n;
            // The drip's pace is the peer's own; a stopped server ends it at once.
            if (waitForStop(plan_.dripMs))
                return;
        }
        return;
    }
    case Kind::ResetMidBody: {
        if (!sendAll(fd, pattern.constData(), std::min<int64_t>(plan_.cutAfter, pattern.size()), true))
            return;
        // Until the reader has taken every byte sent (nothing is left in
        // this side's send queue nor in the reader's receive queue; the
        // kernel gives no signal for either, so it is asked), then end with
        // a reset, not a close. A reset throws away what the reader's side
        // holds unread: a reader that had not read the reply's head yet
        // would see a connection that failed before any answer, which a
        // client may send its request again on.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            int queued = 0;
            if (::ioctl(fd, TIOCOUTQ, &queued) != 0 ||
                (queued == 0 && PeerUnreadBytes(fd) <= 0) || std::chrono::steady_clock::now() >= until ||
                waitForStop(1))
                break;
        }
        const linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        return;
    }
    }
}

int64_t StreamServer::PeerUnreadBytes(int fd) {
    sockaddr_in local{}, peer{};
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localSize) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0 || local.sin_family != AF_INET)
        return -1;
    // The kernel's table of TCP sockets names each by its own address and its
    // peer's, as "%08X:%04X" (the address as it lies in memory, the port in
    // host order), with its queues as "tx:rx" in hexadecimal. The reader's
    // socket is the one whose own address is this socket's peer.
    char readerSide[32], serverSide[32];
    std::snprintf(readerSide, sizeof readerSide, "%08X:%04X", peer.sin_addr.s_addr, ntohs(peer.sin_port));
    std::snprintf(serverSide, sizeof serverSide, "%08X:%04X", local.sin_addr.s_addr, ntohs(local.sin_port));
    std::FILE *table = std::fopen("/proc/net/tcp", "re");
    if (!table)
        return -1;
    int64_t unread = -1;
    char line[512];
    while (std::fgets(line, sizeof line, table)) {
        char own[64] = {}, other[64] = {};
        unsigned long tx = 0, rx = 0;
        if (std::sscanf(line, " %*d: %63s %63s %*x %lx:%lx", own, other, &tx, &rx) == 4 &&
            std::strcmp(own, readerSide) == 0 && std::strcmp(other, serverSide) == 0) {
            unread = static_cast<int64_t>(rx);
            break;
        }
    }
    std::fclose(table);
    return unread;
}

bool StreamServer::waitForStop(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

} // namespace testsupport
