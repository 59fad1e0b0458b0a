// The socket layer of the warning mail: a TCP client connection whose
// events (connected, readable, closed, failed) are the QTcpSocket's signals.
// The caller owns the socket it gets back and closes it.
#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <cstdint>

class QObject;
class QTcpSocket;

namespace nettools {

// Nothing needs starting on this system; fills description with the name of
// the socket library and answers true.
bool WinsockStartup(QString &description);

// The IPv4 address of host in host byte order: a dotted address is used as
// it is, any other name is looked up (events keep being served while the
// look-up runs; it ends at the deadline at the latest). -1 when the name is
// not found, has no IPv4 address or the deadline passes.
int64_t WinsockResolveHost(const QString &host, const QDeadlineTimer &deadline = QDeadlineTimer(60000));

// Dotted text of an IPv4 address in host byte order.
QString WinsockAddrToText(uint32_t address);

// Resolves host and starts connecting to it; the outcome arrives as the
// socket's connected() or errorOccurred() signal. addressText receives the
// resolved address and the port ("192.0.2.7:25"). Null (the failure value)
// when the port is outside 0..65534 or the host is not found; no socket is
// left behind then. The socket is made a child of parent.
QTcpSocket *WinsockConnect(const QString &host, int port, QString &addressText, QObject *parent,
                           const QDeadlineTimer &deadline = QDeadlineTimer(60000));

// Linger on with the given seconds (0: closing resets the connection at
// once instead of draining it). 0, or -1 when the option cannot be set or
// read back (no connection yet, for instance).
int32_t WinsockSetLinger(QTcpSocket *socket, int16_t onOff, int16_t seconds);

// Queues data on the socket: a byte array unchanged, a text as UTF-8.
// Returns the number of bytes queued, -1 on failure, 0 (nothing sent) for
// empty data.
int64_t WinsockSend(QTcpSocket *socket, const QByteArray &data);
int64_t WinsockSend(QTcpSocket *socket, const QString &data);

// The socket-error number of an error notification (the numbering of the
// error texts below); 0 for none.
int16_t WinsockSelectError(QAbstractSocket::SocketError error);

// English text of a socket-error number; "" for a number not in the table.
QString WinsockErrorText(int32_t code);

} // namespace nettools
