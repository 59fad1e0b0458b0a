// The shared test servers answer as their users expect.
#include "support/httpserver.h"
#include "support/smtpserver.h"
#include "support/processes.h"
#include "support/streamserver.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace testsupport;

namespace {
// Sends one request and turns a nested event loop until the reply has finished, so the caller can
// go on as if the call had blocked. The test is for null, not for empty: the default argument
// gives a GET, while an empty array that is not null would still be a POST.
QByteArray fetch(QNetworkAccessManager &nam, QNetworkRequest req, int *status, const QByteArray &post = {}) {
    QNetworkReply *reply = post.isNull() ? nam.get(req) : nam.post(req, post);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}
} // namespace

TEST(TestHttpServer, RoutesJournalAndFallback) {
    HttpServer server;
    ASSERT_TRUE(server.isListening());
    server.route("POST", "/login", [](const HttpRequest &r) {
        return HttpResponse::text("hello " + r.form().value("user").toUtf8());
    });
    QNetworkAccessManager nam;
    int status = 0;
    QNetworkRequest req(QUrl(server.baseUrl() + "/login?x=1"));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    // The %26 is part of the value, so the form has to be split before it is decoded; the other
    // way round, user would be cut to "a".
    EXPECT_EQ(fetch(nam, req, &status, "user=a%26b"), QByteArray("hello a&b"));
    EXPECT_EQ(status, 200);
    ASSERT_EQ(server.journal().size(), 1);
    // The route for "/login" matched although the URL carried "?x=1", so the query is kept apart
    // from the path.
    EXPECT_EQ(server.journal()[0].query, QByteArray("x=1"));
    fetch(nam, QNetworkRequest(QUrl(server.baseUrl() + "/nothing")), &status);
    EXPECT_EQ(status, 404);
}

TEST(TestHttpServer, ServesHttpsWithTheTestCa) {
    HttpServer server(true);
    server.route("GET", "/", HttpResponse::text("secure"));
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(server.baseUrl() + "/"));
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    auto cas = conf.caCertificates();
    // The test CA joins a copy of the default configuration, so this request alone trusts it;
    // without it the handshake fails and the body comes back empty.
    cas += QSslCertificate::fromPath(HttpServer::CaFile());
    conf.setCaCertificates(cas);
    req.setSslConfiguration(conf);
    int status = 0;
    EXPECT_EQ(fetch(nam, req, &status), QByteArray("secure"));
    EXPECT_EQ(status, 200);
}

TEST(TestSmtpServer, RecordsAMail) {
    SmtpServer server;
    QTcpSocket sock;
    sock.connectToHost(QHostAddress::LocalHost, server.port());
    // Waiting has to keep the event loop turning: the server lives in this same thread and answers
    // from its signal handlers, so a blocking read would get no reply.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sock.state() == QAbstractSocket::ConnectedState; }, 30000));
    auto readLine = [&] {
        if (!QTest::qWaitFor([&] { return sock.canReadLine(); }, 30000))
            return QByteArray();
        return sock.readLine();
    };
    EXPECT_TRUE(readLine().startsWith("220"));
    for (const char *cmd : {"HELO example.org\r\n", "MAIL FROM:<a@example.org>\r\n", "RCPT TO:<b@example.org>\r\n", "DATA\r\n"}) {
        sock.write(cmd);
        EXPECT_FALSE(readLine().isEmpty()) << cmd;
    }
    QSignalSpy spy(&server, &SmtpServer::mailReceived);
    sock.write("Subject: x\r\n\r\n..dot\r\n.\r\n");
    // The server stores the mail before it writes this reply, so once the reply is read mails() is
    // settled.
    EXPECT_TRUE(readLine().startsWith("250"));
    ASSERT_EQ(server.mails().size(), 1);
    EXPECT_EQ(server.mails()[0].from, QByteArray("<a@example.org>"));
    // The data ends after the CRLF that comes before the lone dot, and "..dot" keeps both its
    // dots.
    EXPECT_EQ(server.mails()[0].data, QByteArray("Subject: x\r\n\r\n..dot\r\n"));
}

// A reset throws away what the reader holds unread, so the reset comes only
// once the reader has taken every byte sent: a reader that reads nothing
// until the body has gone out still gets all of it, then the reset.
TEST(TestStreamServer, TheResetInTheBodyComesOnlyOnceTheReaderHasReadEveryByte) {
    constexpr int64_t kCut = 20000;
    testsupport::StreamServer server({testsupport::StreamServer::Kind::ResetMidBody, 1000 * 1000, kCut, 1, 50});
    // A plain socket reads only when told to; a QTcpSocket would move bytes into its own buffer
    // from the event loop and so count as a reader.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server.port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
    const QByteArray request = "GET /file.dat HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());
    // Nothing is read until the whole cut body has gone out.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return server.bodyBytesSent() >= kCut; }, 30000));
    // Every byte has reached this side and none is read: no reset yet.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            // FIONREAD counts the waiting bytes, the reply's head among them, without taking any.
            int unread = 0;
            return ::ioctl(fd, FIONREAD, &unread) == 0 && unread >= kCut;
        },
        30000));
    EXPECT_EQ(server.connectionsEnded(), 0) << "reset while the reader held bytes it had not read";
    QByteArray received;
    char buf[4096];
    // Emptying the receive queue is what lets the server go on to its reset, which then shows here
    // as an error from recv.
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        received.append(buf, qsizetype(n));
    }
    ::close(fd);
    const qsizetype bodyAt = received.indexOf("\r\n\r\n");
    ASSERT_GE(bodyAt, 0) << "the reply's head was lost";
    EXPECT_EQ(received.mid(bodyAt + 4), testsupport::StreamServer::Body(kCut));
    // The reset leaves when the worker closes its socket, and the count rises just after, so the
    // reader can be here first and has to wait.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server.connectionsEnded() == 1; }, 30000));
}
