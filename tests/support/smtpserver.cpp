/*
 * Plays the server's side of SMTP from socket signals, in the thread of whoever owns it. The bytes
 * of each connection gather in a session's buffer and are cut into command lines or, once DATA is
 * accepted, into a mail. Each reply is the scripted one for its verb or else a standard text. All
 * connections share the script, the mails and the dialogue. The script is looked up at the moment
 * of use, so a greeting must be set before the client connects.
 */
#include "support/smtpserver.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace testsupport {

struct SmtpServer::Session {
    // Turns null once the socket is deleted after a disconnect, while the session stays in
    // sessions_ until the server goes.
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool inData = false;
    bool silent = false;
    SmtpMail mail;
};

SmtpServer::SmtpServer(QObject *parent) : QObject(parent), server_(std::make_unique<QTcpServer>()) {
    connect(server_.get(), &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = server_->nextPendingConnection())
            onConnection(s);
    });
    server_->listen(QHostAddress::LocalHost, 0);
}

SmtpServer::~SmtpServer() {
    server_->close();
    qDeleteAll(sessions_);
}

quint16 SmtpServer::port() const { return server_->serverPort(); }

void SmtpServer::onConnection(QTcpSocket *socket) {
    ++connections_;
    socket->setParent(this);
    auto *s = new Session;
    s->socket = socket;
    sessions_.append(s);
    connect(socket, &QTcpSocket::readyRead, this, [this, s] { onReadable(s); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        socket->deleteLater();
        emit clientClosed();
    });
    reply(s, "GREETING", greeting_);
}

// Looks up the script under verb and falls back to standard; an entry scripted as empty sends
// nothing.
void SmtpServer::reply(Session *s, const QByteArray &verb, const QByteArray &standard) {
    if (s->silent || !s->socket)
        return;
    QByteArray lines = replies_.value(verb, standard);
    if (lines.isEmpty())
        return;
    for (const QByteArray &l : lines.split('\n'))
        if (!l.trimmed().isEmpty())
            dialogue_.append("S: " + l.trimmed());
    QByteArray out = lines;
    // Reducing CRLF to LF first keeps a script that already has CRLF from ending up with "\r\r\n".
    out.replace("\r\n", "\n");
    out.replace("\n", "\r\n");
    if (!out.endsWith("\r\n"))
        out += "\r\n";
    // "250 OK\r\n" goes out as "250 " now and "OK\r\n" 30 ms later; the flush keeps the halves
    // from being joined in the socket's buffer.
    if (split_ && out.size() > 2) {
        const qsizetype half = out.size() / 2;
        s->socket->write(out.left(half));
        s->socket->flush();
        QPointer<QTcpSocket> sock = s->socket;
        const QByteArray rest = out.mid(half);
        QTimer::singleShot(30, this, [sock, rest] {
            if (sock)
                sock->write(rest);
        });
    } else {
        s->socket->write(out);
    }
    // The 50 ms outlast the 30 ms of a split reply, so its second half is written before the
    // close.
    if (verb == "QUIT" || lines.startsWith("421")) {
        QPointer<QTcpSocket> sock = s->socket;
        QTimer::singleShot(50, this, [sock] {
            if (sock)
                sock->disconnectFromHost();
        });
    }
}

void SmtpServer::onReadable(Session *s) {
    if (!s->socket)
        return;
    s->buffer += s->socket->readAll();
    // One read may bring several commands or part of one, so this goes on until what is left is
    // incomplete.
    for (;;) {
        if (s->inData) {
            qsizetype end = -1;
            // An empty mail has no line before its dot, as the CRLF of the DATA command is already
            // gone from the buffer.
            if (s->buffer.startsWith(".\r\n"))
                end = 0;
            else {
                // With "Hi\r\n.\r\n" p is 2 and end 4: the data is "Hi\r\n", and 7 bytes leave the
                // buffer.
                const qsizetype p = s->buffer.indexOf("\r\n.\r\n");
                if (p >= 0)
                    end = p + 2;
            }
            if (end < 0)
                return;
            s->mail.data = s->buffer.left(end);
            s->buffer.remove(0, end + 3);
            s->inData = false;
            dialogue_.append("C: <data " + QByteArray::number(s->mail.data.size()) + " bytes>");
            dialogue_.append("C: .");
            mails_.append(s->mail);
            if (silentAfter_ == ".")
                s->silent = true;
            reply(s, ".", "250 OK queued");
            emit mailReceived();
            continue;
        }
        const qsizetype nl = s->buffer.indexOf("\r\n");
        if (nl < 0)
            return;
        const QByteArray line = s->buffer.left(nl);
        s->buffer.remove(0, nl + 2);
        dialogue_.append("C: " + line);
        const QByteArray verb = line.split(' ').value(0).toUpper().split(':').value(0);
        const QByteArray arg = line.mid(line.indexOf(' ') + 1);
        if (silentAfter_ == verb) {
            s->silent = true;
            // The mail may follow without a 354, and its lines must still be taken as data, not as
            // commands.
            if (verb == "DATA") {
                s->inData = true;
            }
            continue;
        }
        if (verb == "HELO" || verb == "EHLO") {
            s->mail = SmtpMail();
            s->mail.heloArgument = line.mid(5).trimmed();
            reply(s, "HELO", "250 localhost");
        } else if (verb == "MAIL") {
            s->mail.from = line.mid(line.indexOf(':') + 1).trimmed();
            reply(s, "MAIL", "250 OK");
        } else if (verb == "RCPT") {
            // The scripted reply decides: after "550 no" the recipient is not recorded.
            const QByteArray r = replies_.value("RCPT", "250 OK");
            if (r.startsWith('2'))
                s->mail.to.append(line.mid(line.indexOf(':') + 1).trimmed());
            reply(s, "RCPT", "250 OK");
        } else if (verb == "DATA") {
            const QByteArray r = replies_.value("DATA", "354 End data with <CR><LF>.<CR><LF>");
            if (r.startsWith('3'))
                s->inData = true;
            reply(s, "DATA", "354 End data with <CR><LF>.<CR><LF>");
        } else if (verb == "QUIT") {
            reply(s, "QUIT", "221 Bye");
        } else if (verb == "RSET" || verb == "NOOP") {
            reply(s, verb, "250 OK");
        } else {
            (void)arg;
            // A verb not known here can still be given a scripted reply.
            reply(s, verb, "502 Command not implemented");
        }
    }
}

} // namespace testsupport
