/*
 * Gives the warning mail a small socket layer: a host name or dotted text becomes an IPv4 number,
 * a QTcpSocket is started towards it, and queued data and socket failures are reported as plain
 * numbers. Connecting resolves the host first and hands the socket the finished address, so the
 * only wait is the look-up, which is bounded by the caller's deadline. Failures travel as return
 * values (-1, a null pointer or an empty text). The numbers made from Qt's socket errors are the
 * keys of the table of English texts at the end.
 */
#include "nettools/winsock.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace nettools {

bool WinsockStartup(QString &description) {
    // qVersion() is the Qt library loaded at run time, which can differ from the one compiled
    // against.
    description = QStringLiteral("Qt %1 sockets").arg(QString::fromLatin1(qVersion()));
    return true;
}

int64_t WinsockResolveHost(const QString &host, const QDeadlineTimer &deadline) {
    const QString name = host.trimmed();
    if (name.isEmpty())
        return -1;
    // An IPv6 literal parses here too and ends as -1 without a look-up, since callers can only
    // take 32 bits.
    QHostAddress dotted;
    if (dotted.setAddress(name))
        return dotted.protocol() == QAbstractSocket::IPv4Protocol ? int64_t(dotted.toIPv4Address()) : -1;
    if (deadline.hasExpired())
        return -1;

    // The look-up runs in Qt's resolver thread; this loop keeps serving
    // events meanwhile and ends with the answer or at the deadline.
    QEventLoop loop;
    int64_t result = -1;
    bool answered = false;
    // Ties the callback to this call: once context is destroyed Qt no longer invokes the lambda,
    // whose captured references would then point at dead locals. It is declared after them and so
    // is destroyed before them.
    QObject context;
    const int id = QHostInfo::lookupHost(name, &context, [&](const QHostInfo &info) {
        answered = true;
        if (info.error() == QHostInfo::NoError) {
            // The first IPv4 address in the resolver's order wins; IPv6 entries before it are
            // skipped, and a host with IPv6 addresses alone leaves result at -1.
            for (const QHostAddress &a : info.addresses()) {
                if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                    result = a.toIPv4Address();
                    break;
                }
            }
        }
        loop.quit();
    });
    // quit() has no effect on a loop that is not running yet, so an answer given during lookupHost
    // itself must skip the loop, or exec() would sit until the timer fires.
    if (!answered) {
        QTimer timer;
        timer.setSingleShot(true);
        // Qt's default coarse timer may be off by 5 percent, which is 3 seconds on the default
        // 60-second deadline.
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(std::max<qint64>(0, deadline.remainingTime()));
        loop.exec();
        if (!answered)
            QHostInfo::abortHostLookup(id);
    }
    return result;
}

QString WinsockAddrToText(uint32_t address) { return QHostAddress(address).toString(); }

QTcpSocket *WinsockConnect(const QString &host, int port, QString &addressText, QObject *parent,
                           const QDeadlineTimer &deadline) {
    // Tested before the look-up, so a bad port costs no waiting. 65534 is the highest port let
    // through; 65535 is refused.
    if (port < 0 || port >= 0xFFFF)
        return nullptr;
    const int64_t address = WinsockResolveHost(host, deadline);
    if (address < 0)
        return nullptr;
    // Written only once the host is resolved; on a null return the caller's text is left as it
    // was.
    addressText = WinsockAddrToText(uint32_t(address)) + QLatin1Char(':') + QString::number(port);
    auto *socket = new QTcpSocket(parent);
    // Passing the address instead of the name spares a second look-up inside the socket, and makes
    // the peer the one shown in addressText.
    socket->connectToHost(QHostAddress(uint32_t(address)), quint16(port));
    return socket;
}

// Works on the descriptor directly, so the socket must already have one.
int32_t WinsockSetLinger(QTcpSocket *socket, int16_t onOff, int16_t seconds) {
    if (!socket || socket->socketDescriptor() < 0)
        return -1;
    const int fd = int(socket->socketDescriptor());
    linger value{onOff, seconds};
    if (::setsockopt(fd, SOL_SOCKET, SO_LINGER, &value, sizeof value) != 0)
        return -1;
    // Only the success of reading the option back counts; the values read are not compared with
    // those set.
    linger readBack{};
    socklen_t length = sizeof readBack;
    if (::getsockopt(fd, SOL_SOCKET, SO_LINGER, &readBack, &length) != 0)
        return -1;
    return 0;
}

int64_t WinsockSend(QTcpSocket *socket, const QByteArray &data) {
    // Empty data is answered before the socket is looked at, so it gives 0 even with a null
    // socket.
    if (data.isEmpty())
        return 0;
    if (!socket)
        return -1;
    return socket->write(data);
}

// The count returned is of UTF-8 bytes, not characters: "é" counts as 2.
int64_t WinsockSend(QTcpSocket *socket, const QString &data) { return WinsockSend(socket, data.toUtf8()); }

int16_t WinsockSelectError(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::RemoteHostClosedError: return 10101;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::DatagramTooLargeError: return 10040;
    case QAbstractSocket::NetworkError: return 10050;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    case QAbstractSocket::UnfinishedSocketOperationError: return 10036;
    case QAbstractSocket::OperationError: return 10022;
    // Also taken by the proxy and TLS errors; WinsockErrorText has no row for -1 and gives an
    // empty text for it.
    default: return -1;   // an error without a number of its own
    }
}

QString WinsockErrorText(int32_t code) {
    struct Row {
        int32_t code;
        const char *text;
    };
    static constexpr Row kRows[] = {
        {10004, "Interrupted system call."},
        {10009, "Bad file number."},
        {10013, "Permission Denied."},
        {10014, "Bad Address."},
        {10022, "Invalid Argument."},
        {10024, "Too many open files."},
        {10035, "Operation would block."},
        {10036, "Operation now in progress."},
        {10037, "Operation already in progress."},
        {10038, "Socket operation on nonsocket."},
        {10039, "Destination address required."},
        {10040, "Message too long."},
        {10041, "Protocol wrong type for socket."},
        {10042, "Protocol not available."},
        {10043, "Protocol not supported."},
        {10044, "Socket type not supported."},
        {10045, "Operation not supported on socket."},
        {10046, "Protocol family not supported."},
        {10047, "Address family not supported by protocol family."},
        {10048, "Address already in use."},
        {10049, "Can't assign requested address."},
        {10050, "Network is down."},
        {10051, "Network is unreachable."},
        {10052, "Network dropped connection."},
        {10053, "Software caused connection abort."},
        {10054, "Connection reset by peer."},
        {10055, "No buffer space available."},
        {10056, "Socket is already connected."},
        {10057, "Socket is not connected."},
        {10058, "Can't send after socket shutdown."},
        {10059, "Too many references: can't splice."},
        {10060, "Connection timed out."},
        {10061, "Connection refused."},
        {10062, "Too many levels of symbolic links."},
        {10063, "File name too long."},
        {10064, "Host is down."},
        {10065, "No route to host."},
        {10066, "Directory not empty."},
        {10067, "Too many processes."},
        {10068, "Too many users."},
        {10069, "Disk quota exceeded."},
        {10070, "Stale NFS file handle."},
        {10071, "Too many levels of remote in path."},
        {10091, "Network subsystem is unusable."},
        {10092, "Winsock DLL cannot support this application."},
        {10093, "Winsock not initialized."},
        {10101, "Disconnect."},
        {11001, "Host not found."},
        {11002, "Nonauthoritative host not found."},
        {11003, "Nonrecoverable error."},
        {11004, "Valid name, no data record of requested type."},
    };
    // A plain scan from the top, so the rows need no particular order.
    for (const Row &r : kRows)
        if (r.code == code)
            return QString::fromLatin1(r.text);
    return QString();
}

} // namespace nettools
