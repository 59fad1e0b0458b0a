// The Internet transfer control: HTTP and HTTPS requests with the members the
// provider modules, the update check and the log sync use, over the
// process's one transfer layer (http_transfer.h, libcurl).
//
// - Execute starts one request and returns at once; the control reports its
//   progress through StateChanged (icRequesting, icReceivingResponse, then
//   icResponseCompleted or icError) and then Finished. A reply with any HTTP
//   status (a 401 or 504 page too) completes: its body is read with GetChunk,
//   its status with ResponseCode. A request that fails before a whole reply
//   has arrived (connection refused, name not found, TLS failure, a reply cut
//   short of its announced length or by a reset, the request time-out, a
//   head or body past its limit) ends in icError and has no body.
// - OpenURL fetches a document and waits for it (a local event loop, so
//   windows and timers stay live), within RequestTimeout.
// - Every control of the process shares one cookie store, kept for the life
//   of the process, and one pool of connections.
// - TLS peers are always verified against the system's certificate
//   authorities plus those in the PEM file named by $VONDREL_CA_FILE; a plain
//   http request reads no certificate.
// - Reply text is decoded by the charset the reply declares in its
//   Content-Type, else as Windows-1252.
// - Redirects are followed as a browser does: 301, 302 and 303 continue with
//   GET (a HEAD stays HEAD), 307 and 308 repeat the method and body; cookies
//   set on the way are kept. A hop to another scheme, host or port than the
//   request's own sends none of the Authorization, Proxy-Authorization and
//   Cookie headers given to Execute (the shared cookie store still sends
//   that host's own cookies). A redirect from HTTPS to HTTP, or to an address
//   that is not http or https, is not followed: the redirect reply itself
//   completes. At most 10 redirects per request.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <memory>

namespace platform {

// The control's state codes, as its state-change event carries them.
enum InetState : int {
    icNone = 0,
    icHostResolvingHost = 1,
    icHostResolved = 2,
    icConnecting = 3,
    icConnected = 4,
    icRequesting = 5,
    icRequestSent = 6,
    icReceivingResponse = 7,
    icResponseReceived = 8,
    icDisconnecting = 9,
    icDisconnected = 10,
    icError = 11,
    icResponseCompleted = 12,
};

struct InetRequest;

class InetControl : public QObject {
    Q_OBJECT
public:
    explicit InetControl(QObject *parent = nullptr);
    ~InetControl() override;

    // Seconds a request may take from start to its last byte, its redirects
    // included (0: no limit). Read when a request starts.
    int RequestTimeout = 60;

    // The most a reply's body may hold: a longer reply, or one that
    // announces a longer body, is broken off where it arrives and ends in
    // the error state ("Reply too large"), so a peer that never stops sending
    // cannot fill the memory; so is a head past the transfer layer's limit.
    // Read when a request starts; each reader sets what it needs,
    // kMaxReplyBytes unless it says otherwise.
    static constexpr qint64 kMaxReplyBytes = 32 * 1024 * 1024;
    qint64 MaxReplyBytes = kMaxReplyBytes;

    // Starts a request. operation: "GET" when empty, else the HTTP method
    // ("POST", "HEAD", ...). data: the request body, sent as UTF-8.
    // requestHeaders: "Name: value" lines separated by CR LF (a bare LF is
    // accepted too). False, with nothing started, while a request is still
    // running or when the address is not an http or https address.
    bool Execute(const QString &url, const QString &operation = QString(), const QString &data = QString(),
                 const QString &requestHeaders = QString());
    // The same with a body given as bytes.
    bool ExecuteBytes(const QString &url, const QString &operation, const QByteArray &data,
                      const QString &requestHeaders = QString());

    // True from Execute until the request completes, fails or is cancelled.
    bool StillExecuting() const;

    // Ends the running request, keeping nothing of it; no state event
    // follows (Finished does). Does nothing when no request runs.
    void Cancel();

    // The next piece of the completed reply's body: up to size characters of
    // its text (GetChunk) or size bytes (GetChunkBytes); empty once all of it
    // has been read. The two read the same body independently.
    QString GetChunk(int size);
    QByteArray GetChunkBytes(int size);

    // The whole body of the last completed reply, as text and as bytes.
    QString ResponseText() const;
    QByteArray ResponseBytes() const;

    // Fetches url with GET and waits for it; returns the body as text (the
    // body of an error page too), empty on failure or while a request of
    // Execute is still running. Leaves the state of Execute's request alone.
    QString OpenURL(const QString &url);

    // The HTTP status of the last reply (0 when no whole reply came: every
    // request that ended in icError), and for icError the reason of the
    // failure (else the status's reason phrase).
    int ResponseCode() const { return responseCode_; }
    QString ResponseInfo() const { return responseInfo_; }
    // A header of the last reply by name (any letter case; several values
    // joined by ", "), or with an empty name every header as "Name: value"
    // lines ended by CR LF. Only the requests of Execute that complete set
    // these.
    QString GetHeader(const QString &name = QString()) const;

    // Text of a body as a reply with this Content-Type header declares it:
    // its charset when it names one we know, else Windows-1252.
    static QString DecodeBody(const QByteArray &body, const QByteArray &contentType);

signals:
    // The control's state changes (InetState codes).
    void StateChanged(int State);
    // The request of Execute has ended: completed, failed or cancelled.
    // Emitted after the StateChanged handlers of the end have run.
    void Finished();

private:
    void requestEnded();
    void clearReply();

    std::unique_ptr<InetRequest> request_;
    bool executing_ = false;
    bool receiving_ = false;
    QByteArray body_;
    QString text_;
    bool textReady_ = false;
    qsizetype textPos_ = 0;
    qsizetype bytePos_ = 0;
    int responseCode_ = 0;
    QString responseInfo_;
    QList<QPair<QByteArray, QByteArray>> headers_;
};

} // namespace platform
