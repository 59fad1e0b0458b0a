#include "platform/read_watch.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/tcp.h>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr char kCutProperty[] = "_vondrel_cut_unseen";
constexpr int kLookMs = 20;
// How long a reply that ended early is watched after its end.
constexpr int kWatchBrokenMs = 3000;
// What a network thread reads beside the bodies it hands over: heads, TLS
// records and chunk marks around every body (a sixteenth of it), a little of
// its own (certificates looked up while a connection is made), and what it
// read for other replies before their readers' limits reached it or after
// they ended (a few megabytes each at most).
constexpr qint64 kReadSlackBytes = 16 * 1024 * 1024;
constexpr int kFramingShare = 16;

// The name the network layer gives its thread ("QNetworkAccessManager
// thread"), as the system keeps it: its first 15 bytes.
constexpr char kNetworkThreadName[] = "QNetworkAccessM";

// The whole of a small file of /proc, or an empty string.
std::string readSmallFile(const char *path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[512];
    std::string text;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
        if (text.size() > 4096)
            break;
    }
    ::close(fd);
    return text;
}

// The bytes a thread of this process has read so far ("rchar" of its io
// counts), or -1.
qint64 threadBytesRead(const char *tid) {
    const std::string io = readSmallFile((std::string("/proc/self/task/") + tid + "/io").c_str());
    const size_t at = io.find("rchar:");
    if (at == std::string::npos)
        return -1;
    return std::strtoll(io.c_str() + at + 6, nullptr, 10);
}

bool isNetworkThread(const char *tid) {
    const std::string name = readSmallFile((std::string("/proc/self/task/") + tid + "/comm").c_str());
    return name.compare(0, sizeof kNetworkThreadName - 1, kNetworkThreadName) == 0;
}

// What every network thread of the process has read, summed over the life
// of the process: a thread that ends keeps its part in the sum.
class ThreadBytes {
public:
    // rescan: look for the network threads anew (as a request starts).
    // Otherwise only the threads found before are read, and they are looked
    // for again only when none is known yet or one of them has ended.
    qint64 total(bool rescan) {
        if (rescan || threads_.empty() || !readKnown())
            findThreads();
        return total_;
    }

private:
    bool readKnown() {
        for (const std::string &tid : threads_) {
            const qint64 read = threadBytesRead(tid.c_str());
            if (read < 0)
                return false;
            add(tid, read);
        }
        return true;
    }

    void findThreads() {
        threads_.clear();
        DIR *dir = ::opendir("/proc/self/task");
        if (!dir)
            return;
        while (const dirent *entry = ::readdir(dir)) {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || !isNetworkThread(entry->d_name))
                continue;
            const qint64 read = threadBytesRead(entry->d_name);
            if (read < 0)
                continue;
            threads_.emplace_back(entry->d_name);
            add(threads_.back(), read);
        }
        ::closedir(dir);
    }

    void add(const std::string &tid, qint64 read) {
        qint64 &last = last_[tid];
        if (read > last) {
            total_ += read - last;
            last = read;
        }
    }

    std::vector<std::string> threads_;
    std::map<std::string, qint64> last_;
    qint64 total_ = 0;
};

// A TCP connection of the process: its descriptor, its peer's port and the
// bytes it has received so far.
struct TcpSocket {
    int fd = -1;
    unsigned long long inode = 0;
    quint16 peerPort = 0;
    quint64 received = 0;
};

bool describeTcpSocket(int fd, TcpSocket &socket) {
    int type = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
        return false;
    sockaddr_storage peer{};
    length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return false;
    if (peer.ss_family == AF_INET)
        socket.peerPort = ntohs(reinterpret_cast<const sockaddr_in *>(&peer)->sin_port);
    else if (peer.ss_family == AF_INET6)
        socket.peerPort = ntohs(reinterpret_cast<const sockaddr_in6 *>(&peer)->sin6_port);
    else
        return false;
    tcp_info info{};
    length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return false;
    socket.fd = fd;
    socket.received = info.tcpi_bytes_received;
    return true;
}

// Every TCP connection the process holds now.
std::vector<TcpSocket> tcpSockets() {
    std::vector<TcpSocket> sockets;
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return sockets;
    const int own = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd == own)
            continue;
        char link[64] = {};
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(path, link, sizeof link - 1);
        if (n <= 0 || std::strncmp(link, "socket:[", 8) != 0)
            continue;
        TcpSocket socket;
        socket.inode = std::strtoull(link + 8, nullptr, 10);
        if (describeTcpSocket(fd, socket))
            sockets.push_back(socket);
    }
    ::closedir(dir);
    return sockets;
}

// Ends a connection under its owner: a connect to no address dissolves it
// with a reset, so the peer stops at once, its data still queued here goes,
// and the owner's next look at the descriptor finds it reset (the
// descriptor itself stays the owner's).
void resetConnection(int fd) {
    sockaddr none{};
    none.sa_family = AF_UNSPEC;
    (void)::connect(fd, &none, sizeof none);
}

ThreadBytes &threadBytes() {
    static ThreadBytes bytes;
    return bytes;
}

} // namespace

struct WatchedNetworkManager::Watched {
    QPointer<QNetworkReply> reply;
    quint64 id = 0;
    qint64 limit = kDefaultReplyLimit;
    qint64 readAtStart = 0;
    qint64 handedAtStart = 0;
    qint64 handed = 0;
    bool headShown = false;
    // Ended before its whole reply (broken off or failed), and since when:
    // its connection may still be read until the network thread gets to
    // the end.
    bool broken = false;
    QElapsedTimer brokenFor;
    // The port the request goes to, and what each connection of the process
    // had received when it started.
    quint16 port = 0;
    std::map<unsigned long long, quint64> receivedAtStart;
    // What the network thread held unseen when the request was last cut.
    qint64 unseenAtCut = -1;

    // A reply whose head was shown is read only as fast as its reader takes
    // it, so what it holds is bounded, also once it has ended; one whose
    // head never came is watched until some time after its end.
    bool watching() const { return !headShown; }
};

struct WatchedNetworkManager::State {
    std::vector<Watched> watched;
    quint64 lastId = 0;
    // Body bytes handed to every reply of the manager so far.
    qint64 handed = 0;
    QTimer *timer = nullptr;

    Watched *find(quint64 id) {
        for (Watched &w : watched)
            if (w.id == id)
                return &w;
        return nullptr;
    }
};

bool CutUnseen(const QNetworkReply *reply) { return reply && reply->property(kCutProperty).toBool(); }

WatchedNetworkManager::WatchedNetworkManager(QObject *parent) : QNetworkAccessManager(parent), state_(new State) {
    state_->timer = new QTimer(this);
    state_->timer->setInterval(kLookMs);
    connect(state_->timer, &QTimer::timeout, this, &WatchedNetworkManager::look);
}

WatchedNetworkManager::~WatchedNetworkManager() { delete state_; }

QNetworkReply *WatchedNetworkManager::createRequest(Operation op, const QNetworkRequest &request,
                                                     QIODevice *outgoingData) {
    // What was read and received so far is taken before the request starts:
    // a request without a body starts at once, and its reader limits how far
    // ahead the socket is read only once this returns.
    Watched w;
    w.id = ++state_->lastId;
    bool ok = false;
    const qint64 limit = request.attribute(kReplyLimitAttribute).toLongLong(&ok);
    if (ok && limit > 0)
        w.limit = limit;
    w.readAtStart = threadBytes().total(true);
    w.handedAtStart = state_->handed;
    const QUrl url = request.url();
    w.port = quint16(url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
    for (const TcpSocket &socket : tcpSockets())
        w.receivedAtStart[socket.inode] = socket.received;
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    w.reply = reply;
    state_->watched.push_back(std::move(w));

    const quint64 id = state_->lastId;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, id] {
        if (Watched *each = state_->find(id))
            each->headShown = true;
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, id](qint64 received, qint64) {
        Watched *each = state_->find(id);
        if (each && received > each->handed) {
            state_->handed += received - each->handed;
            each->handed = received;
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, id, reply] {
        Watched *each = state_->find(id);
        if (!each)
            return;
        if (reply->error() == QNetworkReply::NoError || each->headShown) {
            // The whole reply came, or one read only as fast as its reader
            // took it: its connection is read no further for it.
            std::erase_if(state_->watched, [id](const Watched &w) { return w.id == id; });
            return;
        }
        each->broken = true;
        each->brokenFor.start();
        if (!state_->timer->isActive())
            state_->timer->start();
    });
    if (!state_->timer->isActive())
        state_->timer->start();
    return reply;
}

void WatchedNetworkManager::look() {
    std::vector<Watched> &watched = state_->watched;
    // A reply that ended early and whose connection no one went on reading
    // meanwhile is let go.
    std::erase_if(watched, [](const Watched &w) { return w.broken && w.brokenFor.hasExpired(kWatchBrokenMs); });
    bool waiting = false;
    for (const Watched &w : watched)
        waiting = waiting || w.watching();
    if (!waiting) {
        // Looked at again when the next request starts.
        state_->timer->stop();
        return;
    }
    const qint64 read = threadBytes().total(false);
    std::vector<QPointer<QNetworkReply>> cut;
    std::vector<TcpSocket> sockets;
    bool socketsRead = false;
    for (Watched &w : watched) {
        if (!w.watching())
            continue;
        const qint64 handed = state_->handed - w.handedAtStart;
        const qint64 unseen = read - w.readAtStart - handed;
        const qint64 allowed = w.unseenAtCut >= 0 ? w.unseenAtCut + kReadSlackBytes
                                                  : w.limit + kReadSlackBytes + handed / kFramingShare;
        if (unseen <= allowed)
            continue;
        w.unseenAtCut = unseen;
        cut.push_back(w.reply);
        // The network thread may not look at an abort for a long time: it
        // reads on as long as the peer keeps its socket full; or it leaves
        // the connection open and unread. The connection to the request's
        // port that took the most since the request started is shut down
        // under it, so that its next read ends and the peer stops.
        if (!socketsRead) {
            sockets = tcpSockets();
            socketsRead = true;
        }
        const TcpSocket *busiest = nullptr;
        quint64 most = 0;
        for (const TcpSocket &socket : sockets) {
            const auto before = w.receivedAtStart.find(socket.inode);
            const quint64 since = socket.received - (before == w.receivedAtStart.end() ? 0 : before->second);
            if (socket.peerPort == w.port && since > most) {
                busiest = &socket;
                most = since;
            }
        }
        if (busiest)
            resetConnection(busiest->fd);
    }
    // Broken off after the look: an abort runs its reader's handlers, which
    // may start the next request.
    for (const QPointer<QNetworkReply> &reply : cut) {
        if (!reply || reply->isFinished())
            continue;
        reply->setProperty(kCutProperty, true);
        reply->abort();
    }
}

} // namespace platform
