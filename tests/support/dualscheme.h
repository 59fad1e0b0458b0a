// One loopback port that answers HTTPS and plain HTTP alike, for sites whose
// pages switch scheme on one host and port: a connection that opens with a
// TLS handshake is passed to an HTTPS server, any other to a plain HTTP
// server. Each keeps its own routes and journal, so a test sees which
// requests came over which scheme. Point VONDREL_CA_FILE at
// HttpServer::CaFile() and address the port as "localhost:PORT".
#pragma once

#include "support/httpserver.h"

#include <QObject>
#include <QString>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

class DualSchemeServer : public QObject {
    Q_OBJECT
public:
    explicit DualSchemeServer(QObject *parent = nullptr);
    ~DualSchemeServer() override;

    HttpServer &secure() { return secure_; }
    HttpServer &plain() { return plain_; }
    quint16 port() const;
    QString hostPort() const;   // "localhost:PORT"

private:
    void onConnection(QTcpSocket *client);

    HttpServer secure_{true};
    HttpServer plain_{false};
    std::unique_ptr<QTcpServer> server_;
};

} // namespace testsupport
