// The shared test servers answer as their users expect.
#include "support/httpserver.h"
#include "support/smtpserver.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {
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
    EXPECT_EQ(fetch(nam, req, &status, "user=a%26b"), QByteArray("hello a&b"));
    EXPECT_EQ(status, 200);
    ASSERT_EQ(server.journal().size(), 1);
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
    EXPECT_TRUE(readLine().startsWith("250"));
    ASSERT_EQ(server.mails().size(), 1);
    EXPECT_EQ(server.mails()[0].from, QByteArray("<a@example.org>"));
    EXPECT_EQ(server.mails()[0].data, QByteArray("Subject: x\r\n\r\n..dot\r\n"));
}
