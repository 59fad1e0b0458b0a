// A small HTTP/1.1 server on 127.0.0.1 for tests: routes, a journal of the
// requests it received, and slow, silent or broken replies on demand. With
// tls = true it speaks HTTPS with the test certificate (certs/server.pem),
// signed by certs/ca.pem (point VONDREL_CA_FILE at CaFile()).
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

struct HttpRequest {
    QByteArray method;
    QByteArray target;                   // path and query as sent
    QByteArray path;                     // without the query
    QByteArray query;                    // after "?", as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const; // first match, ignoring case
    // Decoded form fields of an application/x-www-form-urlencoded body.
    QMap<QString, QString> form() const;
    QMap<QString, QString> queryItems() const;
};

struct HttpResponse {
    enum class Mode {
        Normal,        // send the reply
        NeverAnswer,   // keep the connection open and say nothing
        CloseAtOnce,   // close the connection without a reply
        CutBody,       // send the head and part of the body, then close
    };
    int status = 200;
    QByteArray reason;                   // empty: the usual phrase
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;                     // wait before answering
    Mode mode = Mode::Normal;
    int cutAfter = 0;                    // CutBody: body bytes sent before closing
    // When set, the reply waits until the test sends it: hold is given the
    // sending step (after delayMs) and calls it when the test is ready.
    std::function<void(std::function<void()> send)> hold{};

    static HttpResponse text(const QByteArray &body, const QByteArray &contentType = "text/html");
    HttpResponse &withHeader(const QByteArray &name, const QByteArray &value);
};

class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit HttpServer(bool tls = false, QObject *parent = nullptr);
    // A server on another loopback address ("127.0.0.2"): a host of its own
    // for the clients, on a port of its own.
    HttpServer(bool tls, const QString &address, QObject *parent = nullptr);
    ~HttpServer() override;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:PORT" or "https://localhost:PORT" (another address
    // stands for itself in both).
    QString baseUrl() const;
    QString hostPort() const;

    // method "" matches every method; path matched without the query, exactly.
    void route(const QByteArray &method, const QByteArray &path, Handler handler);
    void route(const QByteArray &method, const QByteArray &path, const HttpResponse &fixed);
    // Replies for paths without a route (default 404).
    void setFallback(Handler handler);

    const QList<HttpRequest> &journal() const { return journal_; }
    // Forgets the requests received so far, those already on their way
    // included: a client that gave up on a request just after sending it
    // leaves it waiting here, and it belongs to what is forgotten.
    void clearJournal();
    // Requests received for one path.
    QList<HttpRequest> requestsFor(const QByteArray &path) const;

    static QString CaFile();
    static QString CertFile();
    static QString KeyFile();

signals:
    void requestReceived();

private:
    void onConnection(QTcpSocket *socket);
    void onReadable(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const HttpRequest &request);

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    QString address_;
    QList<std::pair<std::pair<QByteArray, QByteArray>, Handler>> routes_;
    Handler fallback_;
    QList<HttpRequest> journal_;
    QMap<QTcpSocket *, QByteArray> buffers_;
};

} // namespace testsupport
