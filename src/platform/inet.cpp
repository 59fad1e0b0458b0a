#include "platform/inet.h"
#include "platform/memory.h"
#include "platform/read_watch.h"

#include "base/codepage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <memory>

namespace platform {

namespace {

constexpr int kMaxRedirects = 10;

QPointer<QNetworkAccessManager> g_manager;
// The cookie store outlives the managers: one for the life of the process.
QPointer<QNetworkCookieJar> g_cookies;
// Counts down while the manager has no transfer left.
QPointer<QTimer> g_idle;

// The TLS set-up of $VONDREL_CA_FILE, worked out once while transfers run.
QString g_cachedCaFile;
QSslConfiguration *g_cachedTls = nullptr;

// Ends the manager, its connections with it, and the cookie store while the
// application object still exists.
void deleteSharedManager() {
    delete g_idle.data();
    delete g_manager.data();
    delete g_cookies.data();
    delete g_cachedTls;
    g_cachedTls = nullptr;
}

// A manager without transfers goes after this long: its connections, its
// network thread and the TLS state they hold (a parsed copy of every trusted
// authority, about 2 MB) are no longer kept between the start's update
// check and the next fetch. The steps of one fetch follow each other much
// closer and share their connections.
int g_idleManagerMs = 20000;
constexpr int kTrimAfterReleaseMs = 5000;

bool hasTransfers(const QNetworkAccessManager *manager) {
    return !manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly).isEmpty();
}

void releaseIdleManager() {
    QNetworkAccessManager *manager = g_manager;
    if (!manager)
        return;
    if (hasTransfers(manager)) {
        g_idle->start();
        return;
    }
    g_manager = nullptr;
    delete g_cachedTls;
    g_cachedTls = nullptr;
    g_cachedCaFile.clear();
    manager->deleteLater();
    // Once the manager, its network thread and their connections are gone
    // (they go after the manager, on the way out of its thread), the memory
    // they leave goes back to the system.
    QTimer::singleShot(kTrimAfterReleaseMs, [] { ReturnFreedMemory(); });
}

// One manager at a time for the process: its connection pool is shared by
// every control, and the cookie store by every manager.
// The manager follows no redirect: the control does (see redirectTarget).
QNetworkAccessManager *sharedManager() {
    if (!g_manager) {
        static bool routine = false;
        if (!routine) {
            qAddPostRoutine(deleteSharedManager);
            routine = true;
        }
        g_manager = new WatchedNetworkManager;
        g_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        if (!g_cookies)
            g_cookies = new QNetworkCookieJar;
        g_manager->setCookieJar(g_cookies);
        // The manager adopted the store; it stays when the manager goes.
        g_cookies->setParent(nullptr);
        if (!g_idle) {
            g_idle = new QTimer;
            g_idle->setSingleShot(true);
            g_idle->setInterval(g_idleManagerMs);
            QObject::connect(g_idle, &QTimer::timeout, releaseIdleManager);
        }
        QObject::connect(g_manager, &QNetworkAccessManager::finished, g_idle, [] { g_idle->start(); });
        g_idle->start();
    }
    return g_manager;
}

// The system's authorities, plus those of $VONDREL_CA_FILE when it is set.
QSslConfiguration sslConfiguration() {
    const QString caFile = qEnvironmentVariable("VONDREL_CA_FILE");
    if (caFile.isEmpty()) {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        return conf;
    }
    if (!g_cachedTls || caFile != g_cachedCaFile) {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
        authorities += QSslCertificate::fromPath(caFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        conf.setCaCertificates(authorities);
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        delete g_cachedTls;
        g_cachedTls = new QSslConfiguration(conf);
        g_cachedCaFile = caFile;
    }
    return *g_cachedTls;
}

bool isWebAddress(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QNetworkRequest makeRequest(const QUrl &url, qint64 maxBytes) {
    QNetworkRequest request(url);
    request.setAttribute(kReplyLimitAttribute, maxBytes);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The requests go out as HTTP/1.1, as the control always sent them.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setSslConfiguration(sslConfiguration());
    return request;
}

// "Name: value" lines separated by CR LF (or LF); other lines are ignored.
void applyHeaderText(QNetworkRequest &request, const QString &headerText) {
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
        request.setRawHeader(name.toLatin1(), line.mid(colon + 1).trimmed().toUtf8());
    }
}

// A reply that carries a whole HTTP response, whatever its status.
bool isWholeResponse(const QNetworkReply *reply) {
    const int error = reply->error();
    const bool httpStatusError = (error >= 201 && error <= 299) || (error >= 401 && error <= 499);
    return error == QNetworkReply::NoError ||
           (httpStatusError && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() > 0);
}

// Where a redirect reply sends the request next, or an invalid address when
// the reply is not a redirect that is followed and completes as it is: no
// Location, a target that is not an http or https address, or a step down
// from https to http.
//
// The control follows redirects itself, each hop a reply of its own. The
// manager's own following (Qt 6.4) keeps one reply for every hop and starts
// the next hop with a signal that also reaches the previous hop's worker in
// the network thread when that thread has not yet disposed of it (likely on
// a busy machine): the previous request then goes out a second time, and
// its failure (its body already spent) lands on the reply of the last hop,
// whose body is then thrown away.
QUrl redirectTarget(const QNetworkReply *reply) {
    switch (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()) {
    case 301: case 302: case 303: case 307: case 308:
        break;
    default:
        return QUrl();
    }
    if (reply->error() != QNetworkReply::NoError)
        return QUrl();
    const QByteArray location = reply->rawHeader("Location").trimmed();
    if (location.isEmpty())
        return QUrl();
    const QUrl target = reply->url().resolved(QUrl(QString::fromUtf8(location), QUrl::TolerantMode));
    if (!isWebAddress(target))
        return QUrl();
    if (reply->url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        target.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
        return QUrl();
    return target;
}

// Past this size a body takes the room for its whole limit in one step.
constexpr qint64 kGrowInOneStepBytes = 1024 * 1024;

// Appends piece to a body that may come to limit bytes (the caller refuses
// a piece that would take it past the limit). Grown by doubling, a body
// copies itself at every step and leaves each smaller block behind; once the
// allocator keeps blocks of that size on its heap (glibc does for blocks of
// up to 32 MB after the first block that large is given back), the blocks
// left stay resident, and on a busy loop the small allocations made between
// them keep them from being joined and used again, so each reply could leave
// about its own size behind. Past a megabyte the body therefore takes the
// room for its limit at once: no further copy, no block left behind, only
// the pages written become resident, and a room that large is a mapping of
// its own that goes back to the system with the body.
void appendBody(QByteArray &body, const QByteArray &piece, qint64 limit) {
    const qint64 needed = qint64(body.size()) + piece.size();
    if (needed > body.capacity() && needed > kGrowInOneStepBytes)
        body.reserve(qsizetype(std::max(needed, limit)));
    body += piece;
}

// The body length a reply announces, or -1 when it announces none.
qint64 announcedLength(const QNetworkReply *reply) {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    bool ok = false;
    const qint64 n = length.isValid() ? length.toLongLong(&ok) : -1;
    return ok && n >= 0 ? n : -1;
}

// Whether a reply ended with less body than it announced. The network layer
// (Qt 6.4) can take a connection that closes in the middle of a body for
// the end of that body: the reply then finishes without an error, its
// error arriving after it, or never. A HEAD reply, a 204 and a 304 announce
// a length but carry no body.
bool cutShort(const QNetworkReply *reply, qint64 received) {
    if (reply->operation() == QNetworkAccessManager::HeadOperation)
        return false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status == 204 || status == 304)
        return false;
    const qint64 announced = announcedLength(reply);
    return announced >= 0 && received < announced;
}

// The socket is read only as fast as the body is taken from the reply. The
// limit reaches the network thread as the request has just started: what
// arrives before it (this thread held up right then) is read at the link's
// pace, and that much more may be held for a moment.
//
// A request that carries a body (a POST, a PUT) is started by the manager
// (Qt 6.4) only once this thread is back in its loop, and the network
// thread's side of the reply does not exist before: a limit set at once goes
// nowhere, and the socket is read as fast as the peer sends. Set again right
// after that start (queued behind it), it reaches the network thread with
// the request.
void limitReading(QNetworkReply *reply) {
    reply->setReadBufferSize(InetControl::kReadBufferBytes);
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(InetControl::kReadBufferBytes); }, Qt::QueuedConnection);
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

} // namespace

QNetworkAccessManager *SharedNetworkManager() { return sharedManager(); }
bool NetworkManagerHeld() { return g_manager; }

void SetNetworkManagerIdleTime(int ms) {
    g_idleManagerMs = ms;
    if (g_idle)
        g_idle->setInterval(ms);
}
QSslConfiguration TlsConfiguration() { return sslConfiguration(); }

InetControl::InetControl(QObject *parent) : QObject(parent), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &InetControl::onTimeout);
}

InetControl::~InetControl() {
    if (reply_) {
        QNetworkReply *reply = reply_;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

QNetworkCookieJar *InetControl::CookieJar() { return sharedManager()->cookieJar(); }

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
    if (!isWebAddress(address))
        return false;
    clearReply();

    method_ = operation.trimmed().isEmpty() ? QByteArray("GET") : operation.trimmed().toUpper().toLatin1();
    data_ = data;
    headerText_ = requestHeaders;
    dropBodyHeaders_ = false;
    redirects_ = 0;
    maxBytes_ = std::max<qint64>(0, MaxReplyBytes);
    sendHop(address);
    executing_ = true;
    armTimer(RequestTimeout);
    emit StateChanged(icRequesting);
    return true;
}

void InetControl::sendHop(const QUrl &url) {
    QNetworkRequest request = makeRequest(url, maxBytes_);
    applyHeaderText(request, headerText_);
    if (dropBodyHeaders_) {
        // The body was left behind on a redirect that turned the request
        // into a GET; its description goes with it.
        request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        request.setRawHeader("Content-Length", QByteArray());
    } else if (!data_.isEmpty() && request.header(QNetworkRequest::ContentTypeHeader).isNull() &&
               request.rawHeader("Content-Type").isEmpty()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    }

    QNetworkAccessManager *manager = sharedManager();
    QNetworkReply *reply = nullptr;
    if (method_ == "GET" && data_.isEmpty())
        reply = manager->get(request);
    else if (method_ == "HEAD")
        reply = manager->head(request);
    else if (method_ == "POST")
        reply = manager->post(request, data_);
    else if (method_ == "PUT")
        reply = manager->put(request, data_);
    else
        reply = manager->sendCustomRequest(request, method_, data_);

    limitReading(reply);
    reply_ = reply;
    hopBytes_ = 0;
    // A body announced past the limit is refused before it comes.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply == reply_ && announcedLength(reply) > maxBytes_ && !reply->isFinished()) {
            tooLarge_ = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply != reply_)
            return;
        // Counted as it comes, the body of a redirect too; past the limit
        // the transfer ends at once.
        const QByteArray piece = reply->readAll();
        hopBytes_ += piece.size();
        if (hopBytes_ > maxBytes_) {
            tooLarge_ = true;
            reply->abort();
            return;
        }
        // The body of a redirect that is followed is no part of the reply.
        if (redirectTarget(reply).isValid())
            return;
        appendBody(body_, piece, maxBytes_);
        if (!receiving_) {
            receiving_ = true;
            emit StateChanged(icReceivingResponse);
        }
    });
    connect(reply, &QNetworkReply::finished, this, &InetControl::onReplyFinished);
}

void InetControl::armTimer(int seconds) {
    timer_->stop();
    if (seconds > 0)
        timer_->start(seconds * 1000);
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
    tooLarge_ = false;
}

void InetControl::onReplyFinished() {
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != reply_)
        return;
    // Broken off by the manager: the network thread held more of its body
    // than the limit before showing any of it.
    if (CutUnseen(reply))
        tooLarge_ = true;
    const QUrl next = redirectTarget(reply);
    if (next.isValid() && redirects_ < kMaxRedirects) {
        // Followed as a browser does: 307 and 308 repeat the method and the
        // body, the others continue with GET (a HEAD stays HEAD). The
        // manager has kept the cookies the redirect set; the next hop
        // sends those of its address.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply_ = nullptr;
        reply->disconnect(this);
        reply->deleteLater();
        ++redirects_;
        if (status != 307 && status != 308 && method_ != "GET" && method_ != "HEAD") {
            method_ = "GET";
            data_.clear();
            dropBodyHeaders_ = true;
        }
        sendHop(next);
        return;
    }
    timer_->stop();
    if (!tooLarge_) {
        const QByteArray rest = reply->readAll();
        hopBytes_ += rest.size();
        tooLarge_ = hopBytes_ > maxBytes_;
        if (!tooLarge_)
            appendBody(body_, rest, maxBytes_);
    }
    responseCode_ = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    headers_ = reply->rawHeaderPairs();
    const bool shortBody = !tooLarge_ && isWholeResponse(reply) && cutShort(reply, body_.size());
    const bool whole = isWholeResponse(reply) && !next.isValid() && !tooLarge_ && !shortBody;
    if (tooLarge_)
        responseInfo_ = QStringLiteral("Reply too large");
    else if (shortBody)
        responseInfo_ = QStringLiteral("Reply cut short");
    else if (!whole)
        responseInfo_ = next.isValid() ? QStringLiteral("Too many redirects") : reply->errorString();
    else
        responseInfo_ = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    reply_ = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    executing_ = false;
    if (!whole) {
        // No whole reply came: no status nor head stands for it, so that
        // no caller takes the status of a reply that broke off (a 200 cut
        // short, or past its limit) for a success.
        body_.clear();
        responseCode_ = 0;
        headers_.clear();
        emit StateChanged(icError);
    } else {
        emit StateChanged(icResponseCompleted);
    }
    emit Finished();
}

void InetControl::onTimeout() {
    if (!reply_)
        return;
    QNetworkReply *reply = reply_;
    reply_ = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    executing_ = false;
    body_.clear();
    headers_.clear();
    responseCode_ = 0;
    responseInfo_ = QStringLiteral("Request timed out");
    emit StateChanged(icError);
    emit Finished();
}

void InetControl::Cancel() {
    if (!reply_)
        return;
    QNetworkReply *reply = reply_;
    reply_ = nullptr;
    timer_->stop();
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    executing_ = false;
    clearReply();
    emit Finished();
}

QString InetControl::ResponseText() const {
    return DecodeBody(body_, GetHeader(QStringLiteral("Content-Type")).toLatin1());
}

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
    QUrl address(url, QUrl::TolerantMode);
    if (!isWebAddress(address))
        return QString();
    const qint64 maxBytes = std::max<qint64>(0, MaxReplyBytes);
    const QDeadlineTimer deadline = RequestTimeout > 0 ? QDeadlineTimer(qint64(RequestTimeout) * 1000)
                                                       : QDeadlineTimer(QDeadlineTimer::Forever);
    for (int redirects = 0;; ++redirects) {
        // Ended without a blanket disconnect: the reply reaches the network
        // thread through signals of its own, and an abort that cannot get
        // there leaves the connection open and the peer sending.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
            sharedManager()->get(makeRequest(address, maxBytes)), [](QNetworkReply *r) {
                if (!r->isFinished())
                    r->abort();
                r->deleteLater();
            });
        QNetworkReply *raw = reply.get();
        limitReading(raw);
        // The body is taken as it comes and counted; past the limit, or
        // announced past it, the reply is broken off (and so no whole reply).
        QByteArray body;
        bool tooLarge = false;
        auto take = [&] {
            if (tooLarge)
                return;
            const QByteArray piece = raw->readAll();
            if (qint64(body.size()) + piece.size() > maxBytes) {
                tooLarge = true;
                body.clear();
                if (!raw->isFinished())
                    raw->abort();
                return;
            }
            appendBody(body, piece, maxBytes);
        };
        QEventLoop loop;
        connect(raw, &QNetworkReply::metaDataChanged, &loop, [&] {
            if (!tooLarge && announcedLength(raw) > maxBytes && !raw->isFinished()) {
                tooLarge = true;
                raw->abort();
            }
        });
        connect(raw, &QNetworkReply::readyRead, &loop, take);
        if (!raw->isFinished()) {
            QTimer limit;
            limit.setSingleShot(true);
            connect(raw, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
            if (!deadline.isForever())
                limit.start(int(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX)));
            loop.exec();
        }
        raw->disconnect(&loop);
        if (!raw->isFinished() || tooLarge || !isWholeResponse(raw))
            return QString();
        take();
        if (tooLarge || cutShort(raw, body.size()))
            return QString();
        const QUrl next = redirectTarget(raw);
        if (!next.isValid())
            return DecodeBody(body, raw->rawHeader("Content-Type"));
        if (redirects == kMaxRedirects)
            return QString();
        address = next;
    }
}

} // namespace platform
