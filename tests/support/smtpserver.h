// A scripted SMTP server on 127.0.0.1 for tests. It records the whole
// dialogue and every mail it accepts, and can refuse, fall silent, or split
// and join its replies across writes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

struct SmtpMail {
    QByteArray heloArgument;
    QByteArray from;            // MAIL FROM argument as sent
    QList<QByteArray> to;       // RCPT TO arguments as sent
    QByteArray data;            // the DATA bytes as sent, without the final ".\r\n", not un-stuffed
};

class SmtpServer : public QObject {
    Q_OBJECT
public:
    explicit SmtpServer(QObject *parent = nullptr);
    ~SmtpServer() override;

    quint16 port() const;

    // The greeting (default "220 localhost ESMTP test").
    void setGreeting(const QByteArray &lines) { greeting_ = lines; }
    // Reply for a command verb ("HELO", "MAIL", "RCPT", "DATA", "QUIT", or "." for the end of the data).
    void setReply(const QByteArray &verb, const QByteArray &lines) { replies_[verb] = lines; }
    // Say nothing more once the client has sent this verb.
    void setSilentAfter(const QByteArray &verb) { silentAfter_ = verb; }
    // Send each reply in two writes, the second after a short pause.
    void setSplitReplies(bool on) { split_ = on; }

    const QList<SmtpMail> &mails() const { return mails_; }
    // Every line, prefixed "C: " (client) or "S: " (server).
    const QList<QByteArray> &dialogue() const { return dialogue_; }
    int connections() const { return connections_; }

signals:
    void mailReceived();
    void clientClosed();

private:
    struct Session;
    void onConnection(QTcpSocket *socket);
    void onReadable(Session *s);
    void reply(Session *s, const QByteArray &verb, const QByteArray &standard);

    std::unique_ptr<QTcpServer> server_;
    QByteArray greeting_ = "220 localhost ESMTP test";
    QMap<QByteArray, QByteArray> replies_;
    QByteArray silentAfter_;
    bool split_ = false;
    QList<SmtpMail> mails_;
    QList<QByteArray> dialogue_;
    int connections_ = 0;
    QList<Session *> sessions_;
};

} // namespace testsupport
