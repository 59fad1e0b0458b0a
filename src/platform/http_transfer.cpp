/*
 * Runs HTTP exchanges through libcurl on the Qt event loop. Starting one prepares an easy handle
 * and adds it to the engine's shared multi handle; libcurl then asks for socket notifiers and a
 * timer, and their events drive it forward. Its callbacks store the reply in the exchange's state
 * and mark events as pending, and the signals go out after libcurl has returned, so a receiver may
 * start, abort or delete an exchange. Cookies are shared by all exchanges, while the connections
 * are dropped after an idle time. The engine takes no locks, so everything has to stay on one
 * thread.
 */
#include "platform/http_transfer.h"
#include "platform/memory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <climits>
#include <utility>

namespace platform {

namespace {

// How long the pool of connections is kept once no exchange runs: the steps
// of one fetch follow each other much closer and share their connections,
// while the start's update check and the next fetch, far apart, do not
// keep the pool's connections and TLS state (every trusted authority, parsed)
// in memory between them.
int g_transferIdleMs = 20000;
// The memory the pool leaves goes back to the system this long after it.
constexpr int kTrimAfterPoolMs = 5000;

// Lets through only http and https addresses that name a host; start() refuses the others before
// anything is allocated.
bool isTransferScheme(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool sameHeaderName(const QByteArray &a, const char *b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

// Turns a locale name into the header's value: "de_DE" gives "de-DE,en,*", "en_GB" gives
// "en-GB,*", and an empty, "C" or "POSIX" locale gives "en,*".
QByteArray AcceptLanguageFor(const QString &localeName) {
    if (localeName.isEmpty() || localeName == QLatin1String("C") || localeName == QLatin1String("POSIX"))
        return "en,*";
    QString name = localeName;
    name.replace(QLatin1Char('_'), QLatin1Char('-'));
    if (!name.startsWith(QLatin1String("en")))
        name += QLatin1String(",en");
    return (name + QLatin1String(",*")).toLatin1();
}

// All that belongs to one exchange. libcurl holds the address of this object and of several
// buffers in it, so it must not move while easy is set; start() therefore overwrites it in place,
// and only when nothing runs. The reply and outcome stay readable after the end, until the next
// start.
struct HttpTransfer::State {
    HttpTransfer *owner = nullptr;
    CURL *easy = nullptr;
    curl_slist *headerList = nullptr;
    QByteArray urlText;
    QByteArray body; // kept while libcurl sends it
    Sink sink;
    QUrl url;
    bool headOnly = false;
    // 0 means no limit, as it does for timeoutMs and stallMs below.
    qint64 maxBody = 0;
    int timeoutMs = 0;
    int stallMs = 0;
    QElapsedTimer clock;    // since the start
    QElapsedTimer activity; // since the last byte came or went
    curl_off_t sent = 0;

    // The reply.
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool headDone = false;
    // Counts every head line of the exchange, interim heads and trailers included; a new status
    // line does not reset it.
    qint64 headBytes = 0;
    // -1 stands for no usable Content-Length.
    qint64 announced = -1;
    qint64 bodyBytes = 0;
    // These three flags keep the reason why a callback stopped the exchange. libcurl itself only
    // reports that some callback refused, so ended() looks at them before the result code.
    bool tooLarge = false;
    bool stalled = false;
    bool refused = false;

    // The outcome.
    TransferFailure failure = TransferFailure::None;
    QString errorText;
    double seconds = 0;

    // Events waiting for the event loop.
    bool queued = false;
    // Flags, not a list of events: ten body pieces arriving before one delivery lead to a single
    // progress().
    bool pendingConnected = false;
    bool pendingHead = false;
    bool pendingProgress = false;
    bool pendingFinished = false;

    char errorBuffer[CURL_ERROR_SIZE] = {};

    void clearPending() { pendingConnected = pendingHead = pendingProgress = pendingFinished = false; }
};

// The process's libcurl: one multi handle on the event loop (made when the
// first exchange starts, given up when none ran for a while) and one cookie
// store for the life of the process.
class TransferEngine : public QObject {
public:
    // Creates the engine on first use. The post routine deletes it while the application object is
    // being destroyed, since its timers and notifiers belong to the event loop.
    static TransferEngine &instance() {
        if (!engine_) {
            engine_ = new TransferEngine;
            qAddPostRoutine([] {
                delete engine_;
                engine_ = nullptr;
            });
        }
        return *engine_;
    }
    // Does not create an engine, so a query or the abort of an exchange that never started leaves
    // libcurl unloaded of any set-up.
    static TransferEngine *existing() { return engine_; }

    bool attach(HttpTransfer::State *s) {
        CURLM *m = multi();
        // Adding the handle makes libcurl ask for a timer through onTimer, and that timer's first
        // tick sets the exchange going. No signal can therefore arrive before start() has
        // returned.
        if (!m || curl_multi_add_handle(m, s->easy) != CURLM_OK)
            return false;
        running_.append(s);
        idle_.stop();
        return true;
    }

    // The handle leaves the multi before it is cleaned up, and the header list is freed after the
    // handle that points to it. Clearing easy is what makes running() false. The multi keeps the
    // connection for the next exchange; when the last one leaves, the idle countdown begins.
    void detach(HttpTransfer::State *s) {
        if (multi_ && s->easy)
            curl_multi_remove_handle(multi_, s->easy);
        if (s->easy)
            curl_easy_cleanup(s->easy);
        s->easy = nullptr;
        curl_slist_free_all(s->headerList);
        s->headerList = nullptr;
        running_.removeAll(s);
        if (running_.isEmpty() && multi_)
            idle_.start(g_transferIdleMs);
    }

    void queue(HttpTransfer::State *s) {
        // At most one entry per exchange waits in the queue; further events only set their pending
        // flags.
        if (s->queued)
            return;
        s->queued = true;
        queue_.append(QPointer<HttpTransfer>(s->owner));
    }

    CURLSH *share() const { return share_; }
    int active() const { return int(running_.size()); }
    bool held() const { return multi_ != nullptr; }
    void setIdleTime(int ms) {
        g_transferIdleMs = ms;
        // A countdown already running starts afresh with the new time.
        if (idle_.isActive())
            idle_.start(ms);
    }

private:
    // One per socket libcurl works with. curl_multi_assign attaches it to the socket, and onSocket
    // gets it back as socketp.
    struct Watch {
        curl_socket_t fd;
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    TransferEngine() {
        // OpenSSL's texts for the error codes of its crypto parts (some 1,600
        // strings in a table of their own, about 80 kB of heap for the whole
        // run) are not loaded: its messages keep their codes
        // ("error:0A00010B:lib(20)::reason(267)"), as those of its TLS part
        // always did, and libcurl's words for a certificate refused come
        // from elsewhere. Said before libcurl sets OpenSSL up, which would
        // load them.
        OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_LOAD_CONFIG, nullptr);
        curl_global_init(CURL_GLOBAL_DEFAULT);
        share_ = curl_share_init();
        // Only cookies are shared; connections are pooled by the multi handle. No lock functions
        // are set, which holds only while one thread uses the share.
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { socketAction(CURL_SOCKET_TIMEOUT, 0); });
        idle_.setSingleShot(true);
        connect(&idle_, &QTimer::timeout, this, [this] { release(); });
    }

    // Cleans up from the inside out: easy handles, the multi, the share they used, then libcurl
    // itself. Exchanges still running get no finished(); with easy cleared they count as not
    // running, and a later abort() finds nothing to free.
    ~TransferEngine() override {
        for (HttpTransfer::State *s : std::as_const(running_)) {
            if (multi_)
                curl_multi_remove_handle(multi_, s->easy);
            curl_easy_cleanup(s->easy);
            s->easy = nullptr;
            curl_slist_free_all(s->headerList);
            s->headerList = nullptr;
        }
        running_.clear();
        releaseMulti();
        curl_share_cleanup(share_);
        curl_global_cleanup();
    }

    CURLM *multi() {
        if (!multi_) {
            multi_ = curl_multi_init();
            if (!multi_)
                return nullptr;
            curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &TransferEngine::onSocket);
            curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
            curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &TransferEngine::onTimer);
            curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        }
        return multi_;
    }

    // multi_ is cleared only after the cleanup, because closing the pooled connections can still
    // call onSocket, which uses it. Watches left after that are dropped here.
    void releaseMulti() {
        if (multi_)
            curl_multi_cleanup(multi_);
        multi_ = nullptr;
        timer_.stop();
        for (Watch *w : std::as_const(watches_))
            dropNotifiers(w);
        qDeleteAll(watches_);
        watches_.clear();
    }

    // Once no exchange ran for the idle time: the connections and their TLS
    // state go (the cookies stay).
    void release() {
        if (!running_.isEmpty() || !multi_)
            return;
        releaseMulti();
        QTimer::singleShot(kTrimAfterPoolMs, [] { ReturnFreedMemory(); });
    }

    // May run inside a notifier's own activated signal, through socketAction and onSocket, so the
    // notifiers are switched off at once but deleted later.
    static void dropNotifiers(Watch *w) {
        for (QSocketNotifier *n : {w->read, w->write}) {
            if (n) {
                n->setEnabled(false);
                n->deleteLater();
            }
        }
        w->read = w->write = nullptr;
    }

    QSocketNotifier *notifier(Watch *w, QSocketNotifier::Type type) {
        QSocketNotifier *&n = type == QSocketNotifier::Read ? w->read : w->write;
        if (!n) {
            n = new QSocketNotifier(qintptr(w->fd), type, this);
            // The lambda takes the descriptor rather than the Watch, which onSocket may delete
            // while the notifier still awaits its deferred deletion.
            const curl_socket_t fd = w->fd;
            const int events = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
            connect(n, &QSocketNotifier::activated, this, [this, fd, events] { socketAction(fd, events); });
        }
        return n;
    }

    // libcurl calls this when its interest in a socket changes. On removal the Watch goes;
    // otherwise one is made on first sight and its notifiers are switched to match what.
    static int onSocket(CURL *, curl_socket_t fd, int what, void *userp, void *socketp) {
        auto *self = static_cast<TransferEngine *>(userp);
        auto *w = static_cast<Watch *>(socketp);
        if (what == CURL_POLL_REMOVE) {
            if (w) {
                dropNotifiers(w);
                self->watches_.removeAll(w);
                delete w;
                curl_multi_assign(self->multi_, fd, nullptr);
            }
            return 0;
        }
        if (!w) {
            w = new Watch{fd};
            self->watches_.append(w);
            curl_multi_assign(self->multi_, fd, w);
        }
        const bool in = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
        const bool out = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
        // A notifier is created only when first wanted, and an existing one is switched off when
        // no longer wanted. Going from CURL_POLL_IN to CURL_POLL_OUT disables the read notifier
        // and creates the write one.
        if (in || w->read)
            self->notifier(w, QSocketNotifier::Read)->setEnabled(in);
        if (out || w->write)
            self->notifier(w, QSocketNotifier::Write)->setEnabled(out);
        return 0;
    }

    static int onTimer(CURLM *, long ms, void *userp) {
        auto *self = static_cast<TransferEngine *>(userp);
        // -1 cancels the timer. 0 still goes through the event loop, because libcurl must not be
        // called again from within this callback.
        if (ms < 0)
            self->timer_.stop();
        else
            self->timer_.start(int(std::min<long>(ms, INT_MAX)));
        return 0;
    }

    // The one place that drives the exchanges. The order matters: libcurl's callbacks first record
    // what happened, then finished exchanges are taken off the multi, and only then are signals
    // emitted, when no libcurl call is on the stack.
    void socketAction(curl_socket_t fd, int events) {
        if (!multi_)
            return;
        int stillRunning = 0;
        curl_multi_socket_action(multi_, fd, events, &stillRunning);
        collectDone();
        deliverQueued();
    }

    void collectDone() {
        int left = 0;
        while (multi_) {
            CURLMsg *msg = curl_multi_info_read(multi_, &left);
            if (!msg)
                break;
            if (msg->msg != CURLMSG_DONE)
                continue;
            // Both values are copied out first: ended() removes the handle from the multi, after
            // which msg is no longer valid.
            CURL *easy = msg->easy_handle;
            const CURLcode code = msg->data.result;
            char *state = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &state);
            auto *s = reinterpret_cast<HttpTransfer::State *>(state);
            // The handle must still be the state's current one before its exchange is ended.
            if (s && s->owner && s->easy == easy)
                s->owner->ended(int(code));
        }
    }

    void deliverQueued() {
        while (!queue_.isEmpty()) {
            // The entry is taken out before delivery, so a receiver that runs an event loop of its
            // own and gets back here does not meet it again. An exchange deleted meanwhile reads
            // as null and is skipped.
            const QPointer<HttpTransfer> t = queue_.takeFirst();
            if (t)
                t->deliver();
        }
    }

    static inline TransferEngine *engine_ = nullptr;
    CURLM *multi_ = nullptr;
    CURLSH *share_ = nullptr;
    QTimer timer_;
    QTimer idle_;
    // Plain pointers are enough here, as an exchange's destructor aborts it and so takes it off
    // the list.
    QList<HttpTransfer::State *> running_;
    QList<QPointer<HttpTransfer>> queue_;
    QList<Watch *> watches_;
};

namespace {

using TransferState = HttpTransfer::State;

// The authorities a TLS peer is verified against: the system's, from its
// folder of hashed certificates (each read only when a chain names it),
// plus those of extraFile. libcurl's default would also parse the system's
// whole bundle for every new connection (tens of milliseconds each).
// Without a folder of the system's, its bundle and extraFile together.
void trustAuthorities(CURL *e, const QByteArray &extraFile) {
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    // The capath field exists only from that age of the version data on, so the age is tested
    // before it is read.
    const bool folder = info && info->age >= CURLVERSION_SEVENTH && info->capath && *info->capath;
    if (folder) {
        // Null takes away the default bundle; the hashed folder stays in force as libcurl's
        // default.
        curl_easy_setopt(e, CURLOPT_CAINFO, extraFile.isEmpty() ? nullptr : extraFile.constData());
        return;
    }
    // With neither a folder nor an extra file, libcurl's defaults stand unchanged.
    if (extraFile.isEmpty())
        return;
    // A blob takes the place of the bundle file, so both files have to be joined in it. The line
    // feed keeps the last line of one from running into the first of the next; a file that cannot
    // be opened adds nothing.
    QByteArray both;
    for (const QByteArray &path : {QByteArray(info && info->age >= CURLVERSION_SEVENTH ? info->cainfo : nullptr),
                                   extraFile}) {
        QFile file(QFile::decodeName(path));
        if (!path.isEmpty() && file.open(QIODevice::ReadOnly))
            both += file.readAll() + '\n';
    }
    // CURL_BLOB_COPY is needed because both ends with this function.
    curl_blob blob{both.data(), size_t(both.size()), CURL_BLOB_COPY};
    curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
}

// A line of the reply's head, as libcurl hands each one over (the status
// line, a header, the blank line that ends the head, or a trailer).
size_t onHeadLine(char *data, size_t size, size_t count, void *userp) {
    auto *s = static_cast<TransferState *>(userp);
    const size_t n = size * count;
    s->activity.restart();
    s->headBytes += qint64(n);
    // Checked before the line is stored. Returning a count other than n makes libcurl end the
    // exchange, and tooLarge tells ended() why.
    if (s->headBytes > HttpTransfer::kMaxHeadBytes) {
        s->tooLarge = true;
        return 0;
    }
    // Lines after the head are trailers: they count towards the limit but are not added to the
    // headers.
    if (s->headDone)
        return n;
    QByteArray line(data, qsizetype(n));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        // A new head (after an interim 1xx one, the final one).
        const QList<QByteArray> parts = line.split(' ');
        // For "HTTP/1.1 404 Not Found" the second part gives 404, and the second space, at index
        // 12, starts the reason "Not Found". "HTTP/1.1 200" has no second space and gets an empty
        // reason.
        s->status = parts.value(1).toInt();
        const qsizetype reasonAt = line.indexOf(' ', line.indexOf(' ') + 1);
        s->reason = reasonAt > 0 ? line.mid(reasonAt + 1).trimmed() : QByteArray();
        s->headers.clear();
        s->announced = -1;
        return n;
    }
    if (line.isEmpty()) {
        // The blank line after an interim head does not complete the reply, since the final head
        // is still to come.
        if (s->status >= 100 && s->status < 200)
            return n;
        s->headDone = true;
        s->pendingHead = true;
        TransferEngine::instance().queue(s);
        return n;
    }
    // A folded line continues the header before it and is joined to its value with one space.
    if ((line.startsWith(' ') || line.startsWith('\t')) && !s->headers.isEmpty()) {
        s->headers.last().second += ' ' + line.trimmed();
        return n;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return n;
    const QByteArray name = line.left(colon).trimmed();
    const QByteArray value = line.mid(colon + 1).trimmed();
    s->headers.append({name, value});
    if (sameHeaderName(name, "Content-Length") && s->status >= 200) {
        bool ok = false;
        // "abc" or "-5" gives -1, as if no length had been announced. For a compressed reply this
        // is the encoded size, while bodyBytes counts decoded bytes, so progress can pass it.
        const qint64 length = value.toLongLong(&ok);
        s->announced = ok && length >= 0 ? length : -1;
        // A body announced past the limit is refused before it comes (a
        // HEAD's, a 204's and a 304's announce one that does not come).
        const bool bodyFollows = !s->headOnly && s->status != 204 && s->status != 304;
        if (bodyFollows && s->maxBody > 0 && s->announced > s->maxBody) {
            s->tooLarge = true;
            return 0;
        }
    }
    return n;
}

size_t onBodyPiece(char *data, size_t size, size_t count, void *userp) {
    auto *s = static_cast<TransferState *>(userp);
    const size_t n = size * count;
    if (n == 0)
        return 0;
    s->activity.restart();
    s->bodyBytes += qint64(n);
    // The limit is tested before the sink sees the piece: with a limit of 1000 and 900 bytes
    // passed on, a piece of 200 ends the exchange and the sink keeps its 900. bodyBytes then reads
    // 1100.
    if (s->maxBody > 0 && s->bodyBytes > s->maxBody) {
        s->tooLarge = true;
        return 0;
    }
    // The sink runs inside libcurl's call, so it stops the exchange by returning false and not by
    // calling abort().
    if (s->sink && !s->sink(data, qint64(n))) {
        s->refused = true;
        return 0;
    }
    if (!s->pendingProgress) {
        s->pendingProgress = true;
        TransferEngine::instance().queue(s);
    }
    return n;
}

// Called at least once a second while the exchange runs (the low-speed
// check wakes libcurl that often): ends an exchange that went the stall
// limit without a byte, to the millisecond the wake-ups allow.
int onTick(void *userp, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
    auto *s = static_cast<TransferState *>(userp);
    // Bytes sent have no callback of their own, so a change of the running total is what shows
    // them; received ones restart the clock in onHeadLine and onBodyPiece.
    if (sent != s->sent) {
        s->sent = sent;
        s->activity.restart();
    }
    if (s->stallMs > 0 && s->activity.hasExpired(s->stallMs)) {
        s->stalled = true;
        return 1;
    }
    return 0;
}

// libcurl calls this once the connection is ready, new or reused and with TLS done, just before
// the request goes out. The stall clock thus starts afresh for the request.
int onRequestSent(void *userp, char *, char *, int, int) {
    auto *s = static_cast<TransferState *>(userp);
    s->activity.restart();
    s->pendingConnected = true;
    TransferEngine::instance().queue(s);
    return CURL_PREREQFUNC_OK;
}

} // namespace

HttpTransfer::HttpTransfer(QObject *parent) : QObject(parent), s_(std::make_unique<State>()) { s_->owner = this; }

// Ends a running exchange without any signal, so libcurl is left with no pointer into the state.
HttpTransfer::~HttpTransfer() { abort(); }

bool HttpTransfer::running() const { return s_->easy != nullptr; }

// Answers false when an exchange is already running, the address is unfit or libcurl cannot take
// the request; no signal follows then. After true, the outcome arrives through finished() unless
// the exchange is aborted.
bool HttpTransfer::start(const TransferRequest &request, Sink sink) {
    if (running() || !isTransferScheme(request.url))
        return false;
    TransferEngine &engine = TransferEngine::instance();
    State &s = *s_;
    // An entry of the previous exchange may still wait in the engine's queue. Keeping the flag
    // prevents a second entry, and with the pending flags reset the old one announces nothing by
    // itself.
    const bool queued = s.queued;
    s = State();
    s.owner = this;
    s.queued = queued;
    s.url = request.url;
    s.urlText = request.url.toEncoded();
    s.body = request.body;
    s.sink = std::move(sink);
    s.headOnly = request.method == "HEAD";
    // Negative limits become 0 and so mean no limit.
    s.maxBody = std::max<qint64>(0, request.maxBodyBytes);
    s.timeoutMs = std::max(0, request.timeoutMs);
    s.stallMs = std::max(0, request.stallMs);

    CURL *e = curl_easy_init();
    if (!e)
        return false;
    s.easy = e;
    // libcurl copies this string, but the body, the error buffer and the header list set below are
    // only pointed to and must live as long as the handle.
    curl_easy_setopt(e, CURLOPT_URL, s.urlText.constData());
    // Read back in collectDone to get from a finished handle to its exchange.
    curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<char *>(&s));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s.errorBuffer);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A redirect is not followed; the 3xx reply itself is the result, with its Location among the
    // headers.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Without this a proxy's answer to CONNECT would reach onHeadLine, and its blank line would
    // mark the head as complete before the real reply.
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_SHARE, engine.share());
    // The cookie engine on, with the shared store and no file.
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");
    // Every encoding the library decodes; the body's limit counts what it
    // gives, decoded.
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    trustAuthorities(e, qgetenv("VONDREL_CA_FILE"));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeadLine);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &s);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBodyPiece);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &onRequestSent);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &s);
    if (request.receiveBufferBytes > 0)
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, long(request.receiveBufferBytes));
    if (s.timeoutMs > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(s.timeoutMs));
    if (s.stallMs > 0) {
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(s.stallMs));
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // libcurl takes whole seconds here, so the limit is rounded up: 1500 ms gives 2 and 200 ms
        // gives 1. The finer limit is kept by onTick.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(std::max(1, (s.stallMs + 999) / 1000)));
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &onTick);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &s);
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    }

    // Tells libcurl not to wait for a body, even if Content-Length announces one.
    if (s.headOnly) {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (request.hasBody) {
        // The explicit size lets a body contain zero bytes. Setting the fields makes the request a
        // POST; for another method, such as PUT, only the word in the request line is replaced.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(s.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, s.body.constData());
        if (request.method != "POST")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.constData());
    } else if (request.method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }

    // The head as the program always sent it: the defaults first, each
    // replaced by the caller's line of the same name.
    auto given = [&request](const char *name) {
        return std::any_of(request.headers.begin(), request.headers.end(),
                           [name](const auto &h) { return sameHeaderName(h.first, name); });
    };
    // libcurl copies the text, so a temporary line will do.
    auto add = [&s](const QByteArray &line) { s.headerList = curl_slist_append(s.headerList, line.constData()); };
    if (!given("User-Agent"))
        add("User-Agent: Mozilla/5.0");
    if (!given("Accept-Language"))
        add("Accept-Language: " + AcceptLanguageFor(QLocale::system().name()));
    // A name with nothing after the colon tells libcurl to leave out the header it would add
    // itself. For Expect this also avoids waiting for an interim reply before a large body is
    // sent.
    if (!given("Accept"))
        add("Accept:");
    if (!given("Expect"))
        add("Expect:");
    if (request.hasBody && !given("Content-Type"))
        add("Content-Type:");
    // By the same rule, a caller's header with an empty value is left out, not sent empty.
    for (const auto &h : request.headers)
        add(h.first + ':' + (h.second.isEmpty() ? QByteArray() : ' ' + h.second));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, s.headerList);

    s.clock.start();
    s.activity.start();
    // A handle that was not attached is unknown to the engine, so it is freed here and not by
    // detach().
    if (!engine.attach(&s)) {
        curl_easy_cleanup(e);
        s.easy = nullptr;
        curl_slist_free_all(s.headerList);
        s.headerList = nullptr;
        return false;
    }
    return true;
}

void HttpTransfer::abort() {
    // Cleared even when nothing runs, so events of an ended exchange that are still queued are not
    // announced after an abort. finished() is not emitted for an aborted exchange, while the reply
    // received so far stays readable.
    s_->clearPending();
    if (!s_->easy)
        return;
    if (TransferEngine *engine = TransferEngine::existing())
        engine->detach(s_.get());
}

// Turns libcurl's result into the failure and its text, then queues finished(). Reasons noted by
// the callbacks come first, because libcurl's code for them is a general one. The time and the
// error text are read before detach() cleans up the handle.
void HttpTransfer::ended(int code) {
    State &s = *s_;
    curl_off_t micros = 0;
    if (curl_easy_getinfo(s.easy, CURLINFO_TOTAL_TIME_T, &micros) == CURLE_OK)
        s.seconds = double(micros) / 1e6;
    const CURLcode result = CURLcode(code);
    const QString libraryText = QString::fromLocal8Bit(s.errorBuffer[0] ? s.errorBuffer : curl_easy_strerror(result));
    if (s.tooLarge) {
        s.failure = TransferFailure::TooLarge;
    } else if (s.stalled) {
        s.failure = TransferFailure::Stalled;
    } else if (s.refused) {
        s.failure = TransferFailure::Refused;
    } else if (result == CURLE_OK) {
        // A transfer libcurl calls successful but that brought no complete head still counts as
        // failed.
        s.failure = s.headDone ? TransferFailure::None : TransferFailure::Failed;
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
        // libcurl's own stall (its connect limit, its low-speed check) comes
        // before the time limit.
        const bool pastTimeLimit = s.timeoutMs > 0 && s.clock.elapsed() >= s.timeoutMs - 50;
        s.failure = s.stallMs > 0 && !pastTimeLimit ? TransferFailure::Stalled : TransferFailure::TimedOut;
    } else if (result == CURLE_PARTIAL_FILE) {
        s.failure = TransferFailure::CutShort;
    } else if (!s.headDone && (result == CURLE_OUT_OF_MEMORY || result == CURLE_FILESIZE_EXCEEDED ||
                               (result == CURLE_RECV_ERROR && libraryText.contains(QLatin1String("header"),
                                                                                    Qt::CaseInsensitive)))) {
        // A head past libcurl's own limits (a line of 100 kB, 300 kB in all).
        s.failure = TransferFailure::TooLarge;
    } else {
        s.failure = TransferFailure::Failed;
    }
    switch (s.failure) {
    case TransferFailure::None:
        break;
    case TransferFailure::TooLarge:
        s.errorText = QStringLiteral("Reply too large");
        break;
    case TransferFailure::TimedOut:
        s.errorText = QStringLiteral("Timed out");
        break;
    case TransferFailure::Stalled:
        // Divided as a floating-point number, so 1500 ms reads "1.5".
        s.errorText = QStringLiteral("No data for %1 seconds").arg(s.stallMs / 1000.0);
        break;
    case TransferFailure::CutShort:
        s.errorText = QStringLiteral("Reply cut short");
        break;
    case TransferFailure::Refused:
        s.errorText = QStringLiteral("Body refused");
        break;
    case TransferFailure::Failed:
        s.errorText = result == CURLE_OK ? QStringLiteral("No HTTP reply") : libraryText;
        break;
    }
    TransferEngine &engine = TransferEngine::instance();
    // Detached before the event is queued, so running() is already false when finished() arrives
    // and its receiver can start the next exchange on the same object.
    engine.detach(&s);
    s.pendingFinished = true;
    engine.queue(&s);
}

// Emits what is pending in the order connected, headReceived, progress, finished. Each flag is
// cleared before its signal, and an abort() in a receiver clears the rest. A receiver may also
// delete the object, and s with it, hence the check of self after each signal that has code
// following it.
void HttpTransfer::deliver() {
    State &s = *s_;
    // Reset first, so that events arising during the signals get a queue entry of their own.
    s.queued = false;
    const QPointer<HttpTransfer> self(this);
    if (s.pendingConnected) {
        s.pendingConnected = false;
        emit connected();
        if (!self)
            return;
    }
    if (s.pendingHead) {
        s.pendingHead = false;
        emit headReceived();
        if (!self)
            return;
    }
    if (s.pendingProgress) {
        s.pendingProgress = false;
        emit progress(s.bodyBytes, s.announced);
        if (!self)
            return;
    }
    if (s.pendingFinished) {
        s.pendingFinished = false;
        emit finished();
    }
}

bool HttpTransfer::headComplete() const { return s_->headDone; }
int HttpTransfer::status() const { return s_->status; }
QByteArray HttpTransfer::reason() const { return s_->reason; }
const QList<QPair<QByteArray, QByteArray>> &HttpTransfer::headers() const { return s_->headers; }

// The name is matched without regard to case and the first of several equal headers wins; a
// missing header and an empty one both read as empty.
QByteArray HttpTransfer::header(const QByteArray &name) const {
    for (const auto &h : s_->headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

qint64 HttpTransfer::announcedLength() const { return s_->announced; }
qint64 HttpTransfer::bodyBytes() const { return s_->bodyBytes; }
QUrl HttpTransfer::url() const { return s_->url; }
TransferFailure HttpTransfer::failure() const { return s_->failure; }
QString HttpTransfer::errorText() const { return s_->errorText; }
double HttpTransfer::seconds() const {
    // While running this is the time since start(), afterwards libcurl's total. An aborted
    // exchange reads 0, as only ended() stores a total.
    return running() ? double(s_->clock.nsecsElapsed()) / 1e9 : s_->seconds;
}

int ActiveTransfers() {
    // No engine yet means no exchange has got as far as needing one, so the answer is 0 without
    // creating it.
    const TransferEngine *engine = TransferEngine::existing();
    return engine ? engine->active() : 0;
}

bool TransfersHeld() {
    const TransferEngine *engine = TransferEngine::existing();
    // Stays true after the last exchange until the idle time has released the pool.
    return engine && engine->held();
}

void SetTransferIdleTime(int ms) {
    if (TransferEngine *engine = TransferEngine::existing())
        engine->setIdleTime(ms);
    else
        g_transferIdleMs = ms;
}

} // namespace platform
