/*
 * Listens on one loopback port and relays each connection to one of two inner servers, chosen by
 * its first byte. That byte is only looked at, so the chosen server receives the stream whole.
 * Once the choice is made, bytes and disconnects pass in both directions.
 */
#include "support/dualscheme.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace testsupport {

namespace {

constexpr char kTlsHandshake = 0x16;   // the first byte of a TLS record carrying a handshake

} // namespace

DualSchemeServer::DualSchemeServer(QObject *parent) : QObject(parent), server_(std::make_unique<QTcpServer>()) {
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *s = server_->nextPendingConnection())
            onConnection(s);
    });
    // Port 0 lets the system pick a free one, which port() then reports.
    server_->listen(QHostAddress::LocalHost, 0);
}

DualSchemeServer::~DualSchemeServer() { server_->close(); }

quint16 DualSchemeServer::port() const { return server_->serverPort(); }

QString DualSchemeServer::hostPort() const { return QStringLiteral("localhost:%1").arg(port()); }

void DualSchemeServer::onConnection(QTcpSocket *client) {
    client->setParent(this);
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    // The first byte chooses the server; from then on bytes pass both ways.
    auto choose = [this, client] {
        // This slot stays connected after the choice, so the mark keeps later data from opening a
        // second upstream.
        if (client->property("passed").toBool())
            return;
        char first = 0;
        if (client->peek(&first, 1) < 1)
            return;
        client->setProperty("passed", true);
        auto *upstream = new QTcpSocket(client);
        const quint16 port = first == kTlsHandshake ? secure_.port() : plain_.port();
        // Bytes that come before the upstream is connected wait in the client's buffer; its
        // connected signal runs this again and sends them.
        auto forward = [client, upstream] {
            if (upstream->state() == QAbstractSocket::ConnectedState && client->bytesAvailable())
                upstream->write(client->readAll());
        };
        connect(upstream, &QTcpSocket::connected, client, forward);
        connect(client, &QTcpSocket::readyRead, upstream, forward);
        connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
        connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        connect(client, &QTcpSocket::disconnected, upstream, [upstream] { upstream->disconnectFromHost(); });
        upstream->connectToHost(QHostAddress::LocalHost, port);
    };
    connect(client, &QTcpSocket::readyRead, this, choose);
    // Data that arrived before the slot was connected would give no new signal.
    if (client->bytesAvailable())
        choose();
}

} // namespace testsupport
