// A loopback HTTP peer on its own thread that sends replies a program must
// not trust: a body that never ends (plain, chunked, or compressed so that it
// inflates without end), one that announces a huge length, one that drips,
// one cut by a reset, a head that never ends, or a plain file of any size
// sent as fast as the reader takes it. Being on its own thread, it goes on
// sending while the program under test is busy, as a remote server would.
// Every request on any path gets the same reply; each connection carries one.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class StreamServer {
public:
    enum class Kind {
        File,          // `length` bytes of Pattern(), Content-Length given
        Endless,       // no length, bytes until the reader hangs up
        HugeLength,    // Content-Length `length`, bytes until the reader hangs up
        Drip,          // Content-Length `length`, `dripBytes` every `dripMs`
        EndlessDrip,   // no length, `dripBytes` every `dripMs` until the reader hangs up
        ResetMidBody,  // Content-Length `length`, `cutAfter` bytes, then a reset (RST)
        EndlessChunked,    // chunked, 1 MiB chunks until the reader hangs up
        EndlessGzip,       // Content-Encoding gzip: zeros without end, compressed
        EndlessDeflate,    // Content-Encoding deflate: the same as a zlib stream
        EndlessHeadLines,  // a status line, then header lines without end
        EndlessStatusLine, // a status line that never ends
    };
    struct Plan {
        Kind kind = Kind::File;
        int64_t length = 0;
        int64_t cutAfter = 0;
        int dripBytes = 1;
        int dripMs = 50;
    };

    // status: the reply's status line after "HTTP/1.1 "; headers: header
    // lines of its own ("Name: value\r\n" each). It listens on a loopback
    // address (any of 127.0.0.0/8) and port (0: one the system gives).
    explicit StreamServer(const Plan &plan, const QByteArray &status = "200 OK",
                          const QByteArray &headers = QByteArray(), const QByteArray &address = "127.0.0.1",
                          quint16 port = 0);
    ~StreamServer();
    StreamServer(const StreamServer &) = delete;
    StreamServer &operator=(const StreamServer &) = delete;

    quint16 port() const { return port_; }
    bool isListening() const { return port_ != 0; }
    // "http://ADDRESS:PORT" followed by path.
    QString url(const QString &path = QStringLiteral("/file.dat")) const;

    // Body bytes sent so far (for the endless heads, head bytes; for the
    // compressed bodies, the bytes on the wire), over every connection, and
    // the most that one connection took.
    int64_t bodyBytesSent() const { return sent_.load(); }
    int64_t largestConnectionBytes() const { return largest_.load(); }
    // Requests answered, and connections whose sending has ended (the reader
    // hung up, the reply was whole, or it was reset).
    int requests() const { return requests_.load(); }
    int connectionsEnded() const { return ended_.load(); }

    // The body's bytes: byte i is Pattern()[i % Pattern().size()].
    static const QByteArray &Pattern();
    // The first n bytes of the body.
    static QByteArray Body(int64_t n);

private:
    void acceptLoop();
    void serve(int fd);
    bool sendAll(int fd, const char *data, int64_t size, bool countBody);
    void serveReply(int fd);
    void serveBody(int fd);
    void serveCompressed(int fd, bool gzip);
    void serveEndlessHead(int fd, bool statusLine);
    // Waits up to ms for the server to be stopped; true once it is.
    bool waitForStop(int ms);
    // The bytes the peer of the connected socket fd has received and not
    // read yet (both ends on this machine); -1 when it is not known.
    static int64_t PeerUnreadBytes(int fd);

    Plan plan_;
    QByteArray status_;
    QByteArray headers_;
    QByteArray address_;
    int listenFd_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> sent_{0};
    std::atomic<int64_t> largest_{0};
    std::atomic<int> requests_{0};
    std::atomic<int> ended_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    std::vector<std::thread> workers_;
};

} // namespace testsupport
