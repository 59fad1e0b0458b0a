// The socket layer: address look-up, port checks, connection outcomes as
// the socket's signals with their error numbers and texts, sending.
#include "nettools/winsock.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>

using namespace nettools;

TEST(Winsock, AddressesResolveFromDottedTextOrTheHostsFileOnly) {
    // The first octet is the highest byte: 192, 0, 2 and 7 become C0, 00, 02 and 07. The next line
    // turns the same number back into text.
    EXPECT_EQ(WinsockResolveHost("192.0.2.7"), 0xC0000207);
    EXPECT_EQ(WinsockAddrToText(0xC0000207), "192.0.2.7");
    EXPECT_EQ(WinsockResolveHost("localhost"), 0x7F000001);   // from /etc/hosts, no name server asked
    EXPECT_EQ(WinsockResolveHost(""), -1);
    EXPECT_EQ(WinsockResolveHost("no such host"), -1);
    EXPECT_EQ(WinsockResolveHost("::1"), -1);                 // IPv4 only
    // A look-up that cannot start before its deadline is not tried.
    EXPECT_EQ(WinsockResolveHost("localhost", QDeadlineTimer(0)), -1);
}

TEST(Winsock, ConnectRefusesBadPortsAndUnknownHostsWithoutASocket) {
    QObject parent;
    QString text = "unchanged";
    // 65535 fits in 16 bits but is refused all the same. Each refusal returns null, leaves the
    // caller's text as it was and adds no child to the parent.
    EXPECT_EQ(WinsockConnect("127.0.0.1", 65535, text, &parent), nullptr);
    EXPECT_EQ(WinsockConnect("127.0.0.1", -1, text, &parent), nullptr);
    EXPECT_EQ(WinsockConnect("no such host", 25, text, &parent), nullptr);
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(parent.children().isEmpty());
}

TEST(Winsock, ConnectionOutcomesArriveAsTheSocketsSignals) {
    QTcpServer listening;
    // Port 0 lets the system pick a free port, so the test cannot clash with a service already
    // running.
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    QObject parent;
    QString text;
    QTcpSocket *socket = WinsockConnect("127.0.0.1", listening.serverPort(), text, &parent);
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->parent(), &parent);
    EXPECT_EQ(text, QStringLiteral("127.0.0.1:%1").arg(listening.serverPort()));
    QSignalSpy connected(socket, &QTcpSocket::connected);
    // The connection may be up before the spy is attached. The spy would then wait for a signal
    // already sent, so the state is checked first.
    ASSERT_TRUE(socket->state() == QAbstractSocket::ConnectedState || connected.wait(30000));
    EXPECT_EQ(WinsockSetLinger(socket, 1, 0), 0);

    ASSERT_TRUE(listening.hasPendingConnections() || listening.waitForNewConnection(30000));
    // Declared after the server, the pointer deletes the accepted socket before the server, its Qt
    // parent, could delete it too.
    std::unique_ptr<QTcpSocket> peer(listening.nextPendingConnection());
    EXPECT_EQ(WinsockSend(socket, QByteArray()), 0);
    // The count is in UTF-8 bytes, not characters: five for "HELO ", two for é and two for the
    // line end make 9.
    EXPECT_EQ(WinsockSend(socket, QString::fromUtf8("HELO é\r\n")), 9);
    ASSERT_TRUE(socket->waitForBytesWritten(30000));
    QByteArray got;
    // TCP keeps no message boundaries, so the bytes may come in pieces. A timeout also ends the
    // loop, and the comparison below then fails.
    while (got.size() < 9 && peer->waitForReadyRead(30000))
        got += peer->readAll();
    EXPECT_EQ(got, QByteArray("HELO \xC3\xA9\r\n"));

    // Read before close(), since a server that is not listening reports port 0.
    const quint16 closedPort = listening.serverPort();
    listening.close();
    peer.reset();
    QTcpSocket *refused = WinsockConnect("127.0.0.1", closedPort, text, &parent);
    ASSERT_NE(refused, nullptr);
    QSignalSpy failed(refused, &QTcpSocket::errorOccurred);
    // A refusal may likewise come before the spy exists, leaving the socket unconnected with its
    // error already set.
    ASSERT_TRUE(refused->state() == QAbstractSocket::UnconnectedState || failed.wait(30000));
    EXPECT_EQ(WinsockSelectError(refused->error()), 10061);
    EXPECT_EQ(WinsockErrorText(WinsockSelectError(refused->error())), "Connection refused.");
}

TEST(Winsock, ErrorNumbersHaveTheirTextsAndOthersNone) {
    EXPECT_EQ(WinsockErrorText(10054), "Connection reset by peer.");
    EXPECT_EQ(WinsockErrorText(10004), "Interrupted system call.");
    EXPECT_EQ(WinsockErrorText(11004), "Valid name, no data record of requested type.");
    EXPECT_EQ(WinsockErrorText(0), "");
    // An unlisted number gives an empty text, even one lying between numbers that have texts.
    EXPECT_EQ(WinsockErrorText(10005), "");
    EXPECT_EQ(WinsockSelectError(QAbstractSocket::HostNotFoundError), 11001);
    EXPECT_EQ(WinsockSelectError(QAbstractSocket::SocketTimeoutError), 10060);
    EXPECT_EQ(WinsockErrorText(WinsockSelectError(QAbstractSocket::RemoteHostClosedError)), "Disconnect.");
    QString description;
    EXPECT_TRUE(WinsockStartup(description));
    EXPECT_FALSE(description.isEmpty());
}
