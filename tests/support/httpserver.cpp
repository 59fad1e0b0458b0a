/*
 * Serves canned HTTP or HTTPS replies from a listening socket and records the requests it parses.
 * Bytes run from onConnection to onReadable, which gathers them per socket in buffers_, cuts whole
 * requests out, appends each to journal_ and hands it to answer. There the newest matching route,
 * or the fallback, makes a response, which is sent at once, after a delay, or when the test
 * releases it. A socket's entry in buffers_ stands for its being open, and answering may remove
 * it, so the code looks it up again after anything that can close a connection. Everything runs on
 * the event loop of the server's thread.
 */
#include "support/httpserver.h"

#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#ifndef VONDREL_TEST_CERTS_DIR
#define VONDREL_TEST_CERTS_DIR "."
#endif

namespace testsupport {

namespace {

QByteArray reasonFor(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// Splits at "&" and "=" before percent-decoding, so an encoded separator stays part of its value.
// "a=1%2B2&b=x+y&c" gives a = "1+2", b = "x y" and an empty c. A repeated name keeps its last
// value, because insert replaces.
QMap<QString, QString> decodeForm(const QByteArray &encoded) {
    QMap<QString, QString> out;
    for (const QByteArray &pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        QByteArray k = eq < 0 ? pair : pair.left(eq);
        QByteArray v = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Plus signs must turn into spaces before the percent-decoding; afterwards a "+" that was
        // sent as %2B would be lost too.
        k.replace('+', ' ');
        v.replace('+', ' ');
        out.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(k)),
                   QString::fromUtf8(QByteArray::fromPercentEncoding(v)));
    }
    return out;
}

} // namespace

// A missing header and one sent with an empty value both come back empty; look in headers to tell
// them apart.
QByteArray HttpRequest::header(const QByteArray &name) const {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

QMap<QString, QString> HttpRequest::form() const { return decodeForm(body); }
QMap<QString, QString> HttpRequest::queryItems() const { return decodeForm(query); }

HttpResponse HttpResponse::text(const QByteArray &body, const QByteArray &contentType) {
    HttpResponse r;
    r.body = body;
    r.headers.append({"Content-Type", contentType});
    return r;
}

// Appends without replacing: on a reply from text(), another Content-Type is sent as a second
// line. Returns the same object, so calls can be chained.
HttpResponse &HttpResponse::withHeader(const QByteArray &name, const QByteArray &value) {
    headers.append({name, value});
    return *this;
}

QString HttpServer::CaFile() { return QStringLiteral(VONDREL_TEST_CERTS_DIR "/ca.pem"); }
QString HttpServer::CertFile() { return QStringLiteral(VONDREL_TEST_CERTS_DIR "/server.pem"); }
QString HttpServer::KeyFile() { return QStringLiteral(VONDREL_TEST_CERTS_DIR "/server.key"); }

HttpServer::HttpServer(bool tls, QObject *parent) : HttpServer(tls, QStringLiteral("127.0.0.1"), parent) {}

HttpServer::HttpServer(bool tls, const QString &address, QObject *parent)
    : QObject(parent), tls_(tls), address_(address) {
    if (tls) {
        auto *ssl = new QSslServer;
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        QFile certFile(CertFile()), keyFile(KeyFile());
        certFile.open(QIODevice::ReadOnly);
        keyFile.open(QIODevice::ReadOnly);
        conf.setLocalCertificate(QSslCertificate(certFile.readAll()));
        conf.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        ssl->setSslConfiguration(conf);
        server_.reset(ssl);
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    // This signal comes once a connection is ready in the queue, which for TLS is after the
    // handshake. Several can be waiting, so the loop empties the queue.
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *s = server_->nextPendingConnection())
            onConnection(s);
    });
    // Port 0 lets the system pick a free port, so servers can run side by side; port() reads back
    // the one chosen. A failed listen shows only through isListening().
    server_->listen(QHostAddress(address), 0);
    fallback_ = [](const HttpRequest &) {
        HttpResponse r = HttpResponse::text("<html><body>Not Found</body></html>");
        r.status = 404;
        return r;
    };
}

// Stops the listening only. Accepted sockets are children of this object and are deleted by
// QObject's destructor.
HttpServer::~HttpServer() {
    server_->close();
}

bool HttpServer::isListening() const { return server_->isListening(); }
quint16 HttpServer::port() const { return server_->serverPort(); }

QString HttpServer::baseUrl() const {
    return (tls_ ? QStringLiteral("https://") : QStringLiteral("http://")) + hostPort();
}

QString HttpServer::hostPort() const {
    const bool named = tls_ && address_ == QLatin1String("127.0.0.1");
    return QStringLiteral("%1:%2").arg(named ? QStringLiteral("localhost") : address_).arg(port());
}

// Prepending puts the newest route first, and answer takes the first match, so a test can override
// an earlier route for the same path by adding another.
void HttpServer::route(const QByteArray &method, const QByteArray &path, Handler handler) {
    routes_.prepend({{method, path}, std::move(handler)});
}

void HttpServer::route(const QByteArray &method, const QByteArray &path, const HttpResponse &fixed) {
    route(method, path, [fixed](const HttpRequest &) { return fixed; });
}

void HttpServer::setFallback(Handler handler) { fallback_ = std::move(handler); }

QList<HttpRequest> HttpServer::requestsFor(const QByteArray &path) const {
    QList<HttpRequest> out;
    for (const auto &r : journal_)
        if (r.path == path)
            out.append(r);
    return out;
}

void HttpServer::clearJournal() {
    // The connections and bytes already here are taken in first, without
    // running the rest of the event loop.
    server_->waitForNewConnection(0);
    // The keys are copied because a read can find the connection closed, and the disconnected
    // handler then removes that socket from buffers_ during the loop.
    const QList<QTcpSocket *> sockets = buffers_.keys();
    for (QTcpSocket *socket : sockets)
        if (buffers_.contains(socket))
            socket->waitForReadyRead(0);
    // Cleared last, since the reads above run onReadable, which journals and answers the late
    // requests as usual.
    journal_.clear();
}

// Takes the socket over from the listening server. The buffer is made before the signals are
// connected, as onReadable ignores a socket without one.
void HttpServer::onConnection(QTcpSocket *socket) {
    socket->setParent(this);
    buffers_.insert(socket, QByteArray());
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        buffers_.remove(socket);
        // Deleted later, not here, because the signal is emitted from within the socket's own
        // code.
        socket->deleteLater();
    });
    // Bytes that came in before readyRead was connected may raise no further signal, so they are
    // read now.
    if (socket->bytesAvailable())
        onReadable(socket);
}

// Handles every complete request in the buffer, so several sent together are answered in order; an
// incomplete one stays for the next arrival.
void HttpServer::onReadable(QTcpSocket *socket) {
    if (!buffers_.contains(socket))
        return;
    buffers_[socket] += socket->readAll();
    for (;;) {
        // Looked up afresh for each request: answering one may close the
        // connection, which removes its buffer.
        const auto it = buffers_.find(socket);
        if (it == buffers_.end())
            return;
        QByteArray &buf = it.value();
        const qsizetype headEnd = buf.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = buf.left(headEnd).split('\n');
        HttpRequest req;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.target = first.value(1);
        const qsizetype q = req.target.indexOf('?');
        req.path = q < 0 ? req.target : req.target.left(q);
        req.query = q < 0 ? QByteArray() : req.target.mid(q + 1);
        // Without a Content-Length the body is taken as empty, and the bytes after the head count
        // as the next request.
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            req.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // Waits until head, blank line and body are all here: an 80-byte head with Content-Length
        // 5 needs 80 + 4 + 5 = 89 bytes. Until then nothing is removed, and the head is parsed
        // again at the next arrival.
        if (buf.size() < headEnd + 4 + length)
            return;
        req.body = buf.mid(headEnd + 4, length);
        // Must precede answer(), which can remove the buffer that buf refers to.
        buf.remove(0, headEnd + 4 + length);
        // Journaled before answering, so even a request that never gets a reply is recorded.
        journal_.append(req);
        answer(socket, req);
        emit requestReceived();
    }
}

void HttpServer::answer(QTcpSocket *socket, const HttpRequest &request) {
    Handler handler = fallback_;
    for (const auto &r : routes_) {
        if ((r.first.first.isEmpty() || r.first.first == request.method) && r.first.second == request.path) {
            handler = r.second;
            break;
        }
    }
    // The handler runs at once even for a delayed or held reply; only the sending waits.
    const HttpResponse resp = handler(request);
    // The sending may run long after the socket is deleted; the guard is null by then and the
    // reply is dropped.
    QPointer<QTcpSocket> guard(socket);
    auto send = [guard, resp] {
        if (!guard)
            return;
        switch (resp.mode) {
        case HttpResponse::Mode::NeverAnswer:
            return;
        case HttpResponse::Mode::CloseAtOnce:
            guard->abort();
            return;
        default:
            break;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(resp.status) + ' ' +
                         (resp.reason.isEmpty() ? reasonFor(resp.status) : resp.reason) + "\r\n";
        bool hasType = false;
        for (const auto &h : resp.headers) {
            out += h.first + ": " + h.second + "\r\n";
            if (h.first.compare("Content-Type", Qt::CaseInsensitive) == 0)
                hasType = true;
        }
        if (!hasType)
            out += "Content-Type: text/html\r\n";
        // Announces the full body size in CutBody mode too, so the client can notice the loss: a
        // 1000-byte body with cutAfter 100 announces 1000 and delivers 100.
        out += "Content-Length: " + QByteArray::number(resp.body.size()) + "\r\n\r\n";
        if (resp.mode == HttpResponse::Mode::CutBody) {
            out += resp.body.left(resp.cutAfter);
            guard->write(out);
            guard->flush();
            guard->disconnectFromHost();
            return;
        }
        out += resp.body;
        guard->write(out);
    };
    // The delay comes first, then hold receives the sending step. With neither, the reply is
    // written before answer returns. The timer is tied to this object and does not fire once the
    // server is gone.
    std::function<void()> step = send;
    if (resp.hold)
        step = [hold = resp.hold, send] { hold(send); };
    if (resp.delayMs > 0)
        QTimer::singleShot(resp.delayMs, this, step);
    else
        step();
}

} // namespace testsupport
