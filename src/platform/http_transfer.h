// One HTTP or HTTPS exchange (a request and its reply) over libcurl, run on
// the thread's event loop: libcurl's multi interface is driven by socket
// notifiers and one timer, so nothing blocks and no thread is started. Every
// transfer of the program goes through this class; the Internet transfer
// control and the download control are built on it.
//
// - Every byte is counted where it arrives: the reply's head (at most
//   kMaxHeadBytes, whatever its lines), and its body as libcurl hands it
//   over, decoded (gzip, deflate, br, zstd as the library knows them), the
//   body of a 401, a 407 or a redirect included. Past the request's byte
//   limit, or announced past it, the exchange ends at once as TooLarge.
// - The time limit covers the whole exchange; the stall limit the longest
//   it may go without a byte (connecting included).
// - No redirect is followed here: a redirect reply is a reply like another,
//   and its readers decide (only http and https are ever spoken).
// - Every exchange of the process shares one cookie store, kept for the life
//   of the process, and one pool of connections, given up with its TLS state
//   once no exchange has run for a while (SetTransferIdleTime).
// - TLS peers are always verified, against the system's authorities plus
//   those in the PEM file named by $VONDREL_CA_FILE; a plain http exchange
//   reads no certificate and makes no TLS context.
// - Proxies come from the environment as the user sets them (http_proxy,
//   https_proxy, no_proxy).
// - Events are never raised from inside libcurl: they come from the event
//   loop, in the order connected, headReceived, progress, finished, so a
//   handler may start, abort or delete transfers freely.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

namespace platform {

struct TransferRequest {
    QUrl url;                  // an http or https address
    QByteArray method = "GET"; // "HEAD" asks for a head only
    // The body, sent (with its length) when hasBody is set, whatever the
    // method; it goes out with no Content-Type unless a header names one.
    bool hasBody = false;
    QByteArray body;
    // Header lines sent as given, after the defaults (a User-Agent, an
    // Accept-Language from the user's locale, the encodings the library
    // decodes); one of the same name replaces a default, and an empty
    // value takes the header away.
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 maxBodyBytes = 0; // 0: no limit
    int timeoutMs = 0;       // the whole exchange; 0: no limit
    int stallMs = 0;         // the longest without a byte; 0: no limit
    int receiveBufferBytes = 0; // what one read takes at most; 0: libcurl's
};

enum class TransferFailure {
    None,     // a whole reply came (any status)
    TooLarge, // the head or the body went, or was announced, past its limit
    TimedOut, // the time limit
    Stalled,  // no byte for the stall limit
    CutShort, // the connection ended before the body announced was whole
    Refused,  // the sink refused a piece of the body
    Failed,   // anything else (no connection, TLS, a reply that is no HTTP)
};

class HttpTransfer : public QObject {
    Q_OBJECT
public:
    // Takes each piece of the body as it arrives; false ends the exchange
    // (Refused). Called from inside libcurl: it must not start, abort or
    // delete a transfer.
    using Sink = std::function<bool(const char *data, qint64 size)>;

    static constexpr qint64 kMaxHeadBytes = 256 * 1024;

    explicit HttpTransfer(QObject *parent = nullptr);
    ~HttpTransfer() override;

    // Starts an exchange; false, with nothing started, while one runs or
    // when the address is not an http or https one.
    bool start(const TransferRequest &request, Sink sink = Sink());
    // Ends the running exchange; no event of it follows.
    void abort();
    bool running() const;

    // The reply's head, once headReceived has come (interim 1xx heads are
    // passed over): its status, reason phrase and header lines in order.
    bool headComplete() const;
    int status() const;
    QByteArray reason() const;
    const QList<QPair<QByteArray, QByteArray>> &headers() const;
    // The first header of that name (any letter case), or an empty value.
    QByteArray header(const QByteArray &name) const;
    // The body length the head announces, or -1.
    qint64 announcedLength() const;
    // Body bytes received so far (decoded).
    qint64 bodyBytes() const;
    // The address the exchange went to.
    QUrl url() const;

    // Once finished: why it ended, a text for the user's log, and the
    // exchange's own time in seconds (from its start, connecting included,
    // to its end; while it runs, so far).
    TransferFailure failure() const;
    QString errorText() const;
    double seconds() const;

    // The exchange's state, the transfer layer's own.
    struct State;

signals:
    // The request goes out on a connection (new or reused).
    void connected();
    // The final head has come.
    void headReceived();
    // More of the body came: received so far, and the announced length or -1.
    void progress(qint64 received, qint64 total);
    // The exchange ended, whole or not (failure()).
    void finished();

private:
    friend class TransferEngine;
    void deliver();
    void ended(int code);
    std::unique_ptr<State> s_;
};

// Exchanges running in the process now.
int ActiveTransfers();
// Whether the shared pool of connections (and the TLS state that comes with
// it) is held now.
bool TransfersHeld();
// How long the pool is kept once no exchange runs (tests shorten it).
void SetTransferIdleTime(int ms);

// The Accept-Language the exchanges send for a locale name ("nl_BE", "C").
QByteArray AcceptLanguageFor(const QString &localeName);

} // namespace platform
