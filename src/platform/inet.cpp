#include "platform/inet.h"
#include "platform/http_transfer.h"

#include "base/codepage.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <functional>

namespace platform {

namespace {

constexpr int kMaxInetRedirects = 10;

bool isInetAddress(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Past this size a body takes the room for its whole limit in one step.
constexpr qint64 kGrowInOneStepBytes = 1024 * 1024;

// Appends a piece to a body that may come to limit bytes (the transfer
// refuses a piece that would take it past the limit). Grown by doubling, a
// body copies itself at every step and leaves each smaller block behind;
// once the allocator keeps blocks of that size on its heap (glibc does for
// blocks of up to 32 MB after the first block that large is given back),
// the blocks left stay resident, and on a busy loop the small allocations
// made between them keep them from being joined and used again, so each
// reply could leave about its own size behind. Past a megabyte the body
// therefore takes the room for its limit at once: no further copy, no block
// left behind, only the pages written become resident, and a room that
// large is a mapping of its own that goes back to the system with the body.
void appendInetBody(QByteArray &body, const char *data, qint64 size, qint64 limit) {
    const qint64 needed = qint64(body.size()) + size;
    if (needed > body.capacity() && needed > kGrowInOneStepBytes)
        body.reserve(qsizetype(std::max(needed, limit)));
    body.append(data, qsizetype(size));
}

// "Name: value" lines separated by CR LF (or LF); other lines are ignored,
// and a later line of a name replaces an earlier one.
QList<QPair<QByteArray, QByteArray>> headerLines(const QString &headerText) {
    QList<QPair<QByteArray, QByteArray>> lines;
    QString text = headerText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString name = line.left(colon).trimmed();
        if (name.isEmpty() || name.contains(QLatin1Char(' ')))
            continue;
        const QByteArray key = name.toLatin1();
        lines.removeIf([&key](const auto &h) { return h.first.compare(key, Qt::CaseInsensitive) == 0; });
        lines.append({key, line.mid(colon + 1).trimmed().toUtf8()});
    }
    return lines;
}

void dropHeader(QList<QPair<QByteArray, QByteArray>> &headers, const char *name) {
    headers.removeIf([name](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

bool hasHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const char *name) {
    return std::any_of(headers.begin(), headers.end(),
                       [name](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QByteArray charsetOf(const QByteArray &contentType) {
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray param = part.trimmed();
        if (param.size() > 8 && param.left(8).toLower() == "charset=") {
            QByteArray value = param.mid(8).trimmed();
            if (value.size() >= 2 && (value.startsWith('"') || value.startsWith('\'')) &&
                value.endsWith(value.at(0)))
                value = value.mid(1, value.size() - 2);
            return value.trimmed().toLower();
        }
    }
    return QByteArray();
}

// Whether two addresses are one origin: the same scheme, host and port (an
// absent port read as the scheme's own).
bool sameOrigin(const QUrl &a, const QUrl &b) {
    auto portOf = [](const QUrl &u) {
        return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

// The caller's headers as a hop to url sends them: a hop away from the
// request's own origin carries none of the caller's credentials (its
// cookies for that origin come from the shared store alone), as curl and
// browsers do.
QList<QPair<QByteArray, QByteArray>> headersForHop(const QList<QPair<QByteArray, QByteArray>> &headers,
                                                   const QUrl &origin, const QUrl &url) {
    if (sameOrigin(origin, url))
        return headers;
    QList<QPair<QByteArray, QByteArray>> kept = headers;
    for (const char *credential : {"Authorization", "Proxy-Authorization", "Cookie"})
        dropHeader(kept, credential);
    return kept;
}

QByteArray firstHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const char *name) {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

} // namespace

// One request of a control, with the hops its redirects take. Its transfer
// goes with the event loop: the request may end inside one of the
// transfer's own events.
struct InetRequest {
    HttpTransfer *transfer = new HttpTransfer;
    QByteArray method = "GET";
    QByteArray data;
    bool hasData = false;
    QList<QPair<QByteArray, QByteArray>> headers;
    // The address the request was made to: its credentials belong there.
    QUrl origin;
    qint64 maxBytes = 0;
    QDeadlineTimer deadline{QDeadlineTimer::Forever};
    int redirects = 0;
    // The hop's body.
    QByteArray body;

    // The outcome: a whole reply, or why none came.
    bool whole = false;
    int status = 0;
    QString info;
    QList<QPair<QByteArray, QByteArray>> replyHeaders;

    // Body of the reply came; the request ended.
    std::function<void()> onReceiving;
    std::function<void()> onEnd;

    InetRequest() {
        QObject::connect(transfer, &HttpTransfer::progress, transfer, [this] {
            // The body of a redirect that is followed is no part of the reply.
            // Called through a copy: the request may go in its handlers.
            if (onReceiving && !redirectTarget().isValid()) {
                const std::function<void()> received = onReceiving;
                received();
            }
        });
        QObject::connect(transfer, &HttpTransfer::finished, transfer, [this] { hopEnded(); });
    }
    ~InetRequest() {
        transfer->disconnect();
        transfer->abort();
        transfer->deleteLater();
    }
    InetRequest(const InetRequest &) = delete;
    InetRequest &operator=(const InetRequest &) = delete;

    bool startHop(const QUrl &url) {
        if (origin.isEmpty())
            origin = url;
        TransferRequest r;
        r.url = url;
        r.method = method;
        r.hasBody = hasData;
        r.body = data;
        r.headers = headersForHop(headers, origin, url);
        r.maxBodyBytes = maxBytes;
        if (!deadline.isForever()) {
            const qint64 left = deadline.remainingTime();
            if (left <= 0)
                return false;
            r.timeoutMs = int(std::min<qint64>(left, INT_MAX));
        }
        body.clear();
        return transfer->start(r, [this](const char *piece, qint64 size) {
            appendInetBody(body, piece, size, maxBytes);
            return true;
        });
    }

    // Where a redirect reply sends the request next, or an invalid address
    // when the reply is not a redirect that is followed and completes as it
    // is: no Location, a target that is not an http or https address, or a
    // step down from https to http.
    QUrl redirectTarget() const {
        switch (transfer->status()) {
        case 301: case 302: case 303: case 307: case 308:
            break;
        default:
            return QUrl();
        }
        const QByteArray location = transfer->header("Location").trimmed();
        if (location.isEmpty())
            return QUrl();
        const QUrl target = transfer->url().resolved(QUrl(QString::fromUtf8(location), QUrl::TolerantMode));
        if (!isInetAddress(target))
            return QUrl();
        if (transfer->url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
            target.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
            return QUrl();
        return target;
    }

    void hopEnded() {
        status = transfer->status();
        replyHeaders = transfer->headers();
        switch (transfer->failure()) {
        case TransferFailure::None: {
            const QUrl next = redirectTarget();
            if (!next.isValid()) {
                whole = true;
                info = QString::fromLatin1(transfer->reason());
                break;
            }
            if (redirects >= kMaxInetRedirects) {
                info = QStringLiteral("Too many redirects");
                break;
            }
            // Followed as a browser does: 307 and 308 repeat the method and
            // the body, the others continue with GET (a HEAD stays HEAD). The
            // cookies the redirect set are kept; the next hop sends those of
            // its address. The caller's credentials go only to the
            // request's own origin (headersForHop).
            ++redirects;
            if (status != 307 && status != 308 && method != "GET" && method != "HEAD") {
                method = "GET";
                data.clear();
                hasData = false;
                dropHeader(headers, "Content-Type");
            }
            if (startHop(next))
                return;
            info = QStringLiteral("Request timed out");
            break;
        }
        case TransferFailure::TooLarge:
            info = QStringLiteral("Reply too large");
            break;
        case TransferFailure::CutShort:
            info = QStringLiteral("Reply cut short");
            break;
        case TransferFailure::TimedOut:
        case TransferFailure::Stalled:
            info = QStringLiteral("Request timed out");
            break;
        case TransferFailure::Refused:
        case TransferFailure::Failed:
            info = transfer->errorText();
            break;
        }
        if (!whole)
            body.clear();
        if (onEnd) {
            const std::function<void()> end = onEnd;
            end();
        }
    }
};

InetControl::InetControl(QObject *parent) : QObject(parent) {}

InetControl::~InetControl() = default;

QString InetControl::DecodeBody(const QByteArray &body, const QByteArray &contentType) {
    const QByteArray charset = charsetOf(contentType);
    if (charset == "utf-8" || charset == "utf8" || charset == "unicode-1-1-utf-8") {
        QStringDecoder decoder(QStringConverter::Utf8);
        return decoder.decode(body);
    }
    if (charset == "utf-16" || charset == "utf-16le" || charset == "utf-16be") {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    // Windows-1252 for Latin-1 and ASCII labels (as browsers read them), for
    // no label and for labels we do not know.
    return vb::FromWindows1252(body);
}

bool InetControl::Execute(const QString &url, const QString &operation, const QString &data,
                          const QString &requestHeaders) {
    return ExecuteBytes(url, operation, data.toUtf8(), requestHeaders);
}

bool InetControl::ExecuteBytes(const QString &url, const QString &operation, const QByteArray &data,
                               const QString &requestHeaders) {
    if (executing_)
        return false;
    const QUrl address(url, QUrl::TolerantMode);
    if (!isInetAddress(address))
        return false;
    clearReply();

    auto request = std::make_unique<InetRequest>();
    request->method = operation.trimmed().isEmpty() ? QByteArray("GET") : operation.trimmed().toUpper().toLatin1();
    request->data = data;
    // A POST and a PUT carry their body, an empty one too; another method
    // carries one when it is given.
    request->hasData = request->method != "HEAD" &&
                       (request->method == "POST" || request->method == "PUT" || !data.isEmpty());
    request->headers = headerLines(requestHeaders);
    // The body's length is the transfer's to give.
    dropHeader(request->headers, "Content-Length");
    if (!data.isEmpty() && !hasHeader(request->headers, "Content-Type"))
        request->headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    request->maxBytes = std::max<qint64>(0, MaxReplyBytes);
    if (RequestTimeout > 0)
        request->deadline = QDeadlineTimer(qint64(RequestTimeout) * 1000);
    request->onReceiving = [this] {
        if (!receiving_) {
            receiving_ = true;
            emit StateChanged(icReceivingResponse);
        }
    };
    request->onEnd = [this] { requestEnded(); };
    if (!request->startHop(address))
        return false;
    // The request before (ended) goes now, outside its own events.
    request_ = std::move(request);
    executing_ = true;
    emit StateChanged(icRequesting);
    return true;
}

void InetControl::requestEnded() {
    if (!request_ || !executing_)
        return;
    executing_ = false;
    InetRequest &r = *request_;
    if (r.whole) {
        body_ = std::move(r.body);
        responseCode_ = r.status;
        headers_ = r.replyHeaders;
    } else {
        // No whole reply came: no status nor head stands for it, so that no
        // caller takes the status of a reply that broke off (a 200 cut
        // short, or past its limit) for a success.
        body_.clear();
        responseCode_ = 0;
        headers_.clear();
    }
    responseInfo_ = r.info;
    const QPointer<InetControl> self(this);
    emit StateChanged(r.whole ? icResponseCompleted : icError);
    if (self)
        emit Finished();
}

bool InetControl::StillExecuting() const { return executing_; }

void InetControl::clearReply() {
    body_.clear();
    text_.clear();
    textReady_ = false;
    textPos_ = 0;
    bytePos_ = 0;
    responseCode_ = 0;
    responseInfo_.clear();
    headers_.clear();
    receiving_ = false;
}

void InetControl::Cancel() {
    if (!executing_)
        return;
    request_.reset();
    executing_ = false;
    clearReply();
    emit Finished();
}

QString InetControl::ResponseText() const { return DecodeBody(body_, firstHeader(headers_, "Content-Type")); }

QByteArray InetControl::ResponseBytes() const { return body_; }

QString InetControl::GetChunk(int size) {
    if (executing_ || size <= 0)
        return QString();
    if (!textReady_) {
        text_ = ResponseText();
        textReady_ = true;
    }
    const QString piece = text_.mid(textPos_, size);
    textPos_ += piece.size();
    return piece;
}

QByteArray InetControl::GetChunkBytes(int size) {
    if (executing_ || size <= 0)
        return QByteArray();
    const QByteArray piece = body_.mid(bytePos_, size);
    bytePos_ += piece.size();
    return piece;
}

QString InetControl::GetHeader(const QString &name) const {
    if (name.isEmpty()) {
        QString all;
        for (const auto &h : headers_)
            all += QString::fromLatin1(h.first) + QStringLiteral(": ") + QString::fromLatin1(h.second) +
                   QStringLiteral("\r\n");
        return all;
    }
    QStringList values;
    for (const auto &h : headers_)
        if (QString::fromLatin1(h.first).compare(name, Qt::CaseInsensitive) == 0)
            values << QString::fromLatin1(h.second);
    return values.join(QStringLiteral(", "));
}

QString InetControl::OpenURL(const QString &url) {
    if (executing_)
        return QString();
    const QUrl address(url, QUrl::TolerantMode);
    if (!isInetAddress(address))
        return QString();
    InetRequest request;
    request.maxBytes = std::max<qint64>(0, MaxReplyBytes);
    if (RequestTimeout > 0)
        request.deadline = QDeadlineTimer(qint64(RequestTimeout) * 1000);
    QEventLoop loop;
    bool ended = false;
    request.onEnd = [&] {
        ended = true;
        loop.quit();
    };
    if (!request.startHop(address))
        return QString();
    // Left early only when the program's loops are told to end: the request
    // goes with it.
    if (!ended)
        loop.exec();
    if (!ended || !request.whole)
        return QString();
    return DecodeBody(request.body, firstHeader(request.replyHeaders, "Content-Type"));
}

} // namespace platform
