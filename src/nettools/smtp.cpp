/*
 * Sends one plain-text mail through an SMTP server and blocks until the dialogue ends. SendMail
 * prepares the commands in the order they go out, the whole message being one of them, and hands
 * them to a Dialogue. There the socket's signals carry the work: received bytes pass through
 * SmtpReplyReader, finished replies go to onReply, and a fitting one advances out_.progress, which
 * is also the index of the next command. Every ending goes through finish, which sets the result
 * and stops the local event loop.
 */
#include "nettools/smtp.h"

#include "base/values.h"
#include "core/context.h"
#include "nettools/winsock.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <cctype>
#include <cmath>
#include <memory>

namespace nettools {

namespace {

// A header or command value on one line.
QString oneLine(const QString &text) {
    QString out = text;
    // The pair goes first, so that a CRLF becomes one space and not two. With no line break left,
    // a value can't start a header or command line of its own.
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

// An address inside angle brackets: no line breaks, no brackets.
QByteArray bracketed(const QString &address) {
    QString a = oneLine(address).trimmed();
    a.remove(QLatin1Char('<'));
    a.remove(QLatin1Char('>'));
    return "<" + a.toUtf8() + ">";
}

bool isPlainAscii(const QString &text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

QDateTime clockNow() {
    core::Clock *clock = core::ctx().clock;
    return clock ? clock->now() : QDateTime::currentDateTime();
}

// One SMTP dialogue: the socket's signals drive the steps, a local event
// loop waits for the end.
class Dialogue {
public:
    Dialogue(SmtpOutcome &out, int limitMs) : out_(out), limitMs_(limitMs) {}

    // Returns 1 when the mail was sent, 0 on a timeout and -1 on any other failure. An object
    // serves for one run, since done_ and greeting_ are not reset.
    int16_t run(const QString &server, int port, QList<QByteArray> commands) {
        commands_ = std::move(commands);
        log(QStringLiteral("Will timeout in %1 seconds").arg(limitMs_ / 1000));

        QString addressText;
        // Started before WinsockConnect, so the time that call takes comes off the wait for the
        // connection: 3 of 10 seconds used leave the timer 7.
        QDeadlineTimer connectDeadline(limitMs_);
        socket_.reset(WinsockConnect(server, port, addressText, nullptr, connectDeadline));
        log(QStringLiteral("Connect socket return value %1").arg(socket_ ? QStringLiteral("0") : QStringLiteral("-1")));
        log(QStringLiteral("Connected to %1 at port %2").arg(server).arg(port));
        if (!socket_) {
            log(QStringLiteral("Error -Invalid Socket"));
            out_.failure = server.trimmed().isEmpty()
                               ? QStringLiteral("no mail server set")
                               : QStringLiteral("mail server %1 port %2 not found").arg(server).arg(port);
            return finish(-1);
        }

        // What the server sends waits in a bounded buffer; the reader bounds the rest.
        socket_->setReadBufferSize(SmtpReplyReader::kMaxReply);
        QObject::connect(socket_.get(), &QTcpSocket::connected, &loop_, [this] { onConnected(); });
        QObject::connect(socket_.get(), &QTcpSocket::readyRead, &loop_, [this] { onReadable(); });
        QObject::connect(socket_.get(), &QTcpSocket::errorOccurred, &loop_,
                         [this](QAbstractSocket::SocketError e) { onError(e); });
        QObject::connect(socket_.get(), &QTcpSocket::disconnected, &loop_, [this] { onClosed(); });
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &loop_, [this] { onDeadline(); });
        timer_.start(std::max<qint64>(0, connectDeadline.remainingTime()));
        // A connection refused at once has already reported itself.
        if (socket_->state() == QAbstractSocket::UnconnectedState)
            onError(socket_->error());
        else if (socket_->state() == QAbstractSocket::ConnectedState)
            onConnected();

        // A handler called just above may already have finished the dialogue. exit() before exec()
        // has no effect, so entering the loop then would wait for good.
        if (!done_)
            loop_.exec();
        timer_.stop();
        return out_.result;
    }

private:
    void log(const QString &text) { out_.trace.append(text); }

    // The first ending wins; later calls change nothing. The signals are cut before the socket is
    // closed, so that closing it doesn't lead back into onClosed.
    int16_t finish(int16_t result) {
        if (done_)
            return out_.result;
        done_ = true;
        out_.result = result;
        timer_.stop();
        if (socket_) {
            socket_->disconnect(&loop_);
            // Success closes in order and lets pending data go out. Otherwise the linger option is
            // set while the socket is still open, and abort() drops the connection at once.
            if (result == 1) {
                socket_->disconnectFromHost();
            } else {
                WinsockSetLinger(socket_.get(), 1, 0);
                socket_->abort();
            }
        }
        loop_.exit(result);
        return result;
    }

    void fail(const QString &why) {
        out_.failure = why;
        finish(-1);
    }

    void onConnected() {
        if (done_)
            return;
        out_.connected = true;
        // Gives the whole dialogue a fresh limit from here on, which replies don't restart. With a
        // limit of 10 seconds, connecting and talking together can take about 20.
        timer_.start(limitMs_);
        log(QStringLiteral("Connection Established..."));
    }

    void onError(QAbstractSocket::SocketError error) {
        if (done_)
            return;
        out_.socketError = WinsockSelectError(error);
        out_.socketErrorText = WinsockErrorText(out_.socketError);
        if (out_.socketErrorText.isEmpty() && socket_)
            out_.socketErrorText = socket_->errorString();
        if (!out_.connected) {
            log(QStringLiteral("Error .. No connection"));
            fail(QStringLiteral("no connection: %1").arg(out_.socketErrorText));
        } else {
            log(QStringLiteral("Error in between smtp - fatal"));
            fail(QStringLiteral("connection lost at step %1: %2").arg(out_.progress).arg(out_.socketErrorText));
        }
    }

    void onClosed() {
        if (done_)
            return;
        log(QStringLiteral("Error in between smtp - fatal"));
        fail(QStringLiteral("the server closed the connection at step %1").arg(out_.progress));
    }

    void onDeadline() {
        if (done_)
            return;
        out_.timedOut = true;
        log(QStringLiteral("Timeout at progress step %1").arg(out_.progress));
        out_.failure = out_.connected
                           ? QStringLiteral("no answer from the server in time (step %1)").arg(out_.progress)
                           : QStringLiteral("no connection in time");
        finish(0);
    }

    void onReadable() {
        QList<SmtpReplyReader::Reply> replies;
        // Replies completed before a reader error are still in the list and are handled first; the
        // error counts only if none of them ended the dialogue.
        const bool ok = reader_.feed(socket_->readAll(), replies);
        for (const SmtpReplyReader::Reply &r : replies) {
            if (done_)
                return;
            out_.lastReplyCode = r.code;
            out_.lastReply = r.text;
            onReply(r.code);
        }
        if (!ok && !done_) {
            log(QStringLiteral("Error in between smtp - fatal"));
            fail(reader_.error());
        }
    }

    void onReply(int code) {
        if (code >= 400) {
            log(QStringLiteral("Error in between smtp - fatal"));
            fail(QStringLiteral("refused by the server: %1").arg(out_.lastReply));
            return;
        }
        // Nothing is sent until a 220 arrives. Unfitting codes below 400 are ignored, here and
        // further down, which leaves the deadline to end a dialogue that gets nothing better.
        if (!greeting_) {
            if (code == 220) {
                greeting_ = true;
                send();
            }
            return;
        }
        // The answer the command just sent needs: 354 to DATA, 2xx to the others.
        const bool positive = out_.progress == 3 ? code / 100 == 3 : code / 100 == 2;
        if (!positive)
            return;
        // The 250 to HELO moves progress from 0 to 1 and sends MAIL FROM; the 354 to DATA moves it
        // from 3 to 4 and sends the message. At 6 the QUIT at index 5 has been answered too, and
        // only then is the mail reported as sent.
        ++out_.progress;
        if (out_.progress == 6) {
            log(QStringLiteral("Mail sent succesfully"));
            finish(1);
            return;
        }
        send();
    }

    void send() {
        if (out_.progress == 4)
            log(QStringLiteral("Beginning transfer of body..."));
        if (WinsockSend(socket_.get(), commands_.value(out_.progress)) < 0) {
            log(QStringLiteral("Error in between smtp - fatal"));
            fail(QStringLiteral("could not send to the server: %1").arg(socket_->errorString()));
        }
    }

    SmtpOutcome &out_;
    int limitMs_;
    QList<QByteArray> commands_;
    // Declared before loop_ and so destroyed after it: by then the connections made with loop_ as
    // context are gone, and the dying socket can't call into a half-destroyed object.
    std::unique_ptr<QTcpSocket> socket_;
    QEventLoop loop_;
    QTimer timer_;
    SmtpReplyReader reader_;
    bool greeting_ = false;
    bool done_ = false;
};

} // namespace

// Cuts the byte stream into lines however it is split on arrival: "25" and then "0 ok\r\n" give
// one reply with code 250. An unfinished line waits in partial_. After an error further calls
// return false at once.
bool SmtpReplyReader::feed(const QByteArray &bytes, QList<Reply> &replies) {
    if (!error_.isEmpty())
        return false;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', from);
        const qsizetype end = nl < 0 ? bytes.size() : nl;
        // Tested before appending, so partial_ stays within kMaxLine bytes even if no line end
        // ever comes.
        if (partial_.size() + (end - from) > kMaxLine) {
            error_ = QStringLiteral("the server sent a reply line longer than %1 bytes").arg(kMaxLine);
            partial_.clear();
            return false;
        }
        partial_.append(bytes.constData() + from, end - from);
        if (nl < 0)
            break;
        from = nl + 1;
        QByteArray line;
        line.swap(partial_);
        if (!takeLine(std::move(line), replies))
            return false;
    }
    return true;
}

bool SmtpReplyReader::takeLine(QByteArray line, QList<Reply> &replies) {
    if (line.endsWith('\r'))
        line.chop(1);
    // Lines skipped below count too, the 1 standing for the line end, so a stream of lines without
    // a code also reaches the limit.
    replyBytes_ += line.size() + 1;
    if (replyBytes_ > kMaxReply) {
        error_ = QStringLiteral("the server sent a reply longer than %1 bytes").arg(kMaxReply);
        reply_.clear();
        return false;
    }
    // A reply line: three digits, then "-" when more lines follow.
    if (line.size() < 3 || !isdigit(uchar(line[0])) || !isdigit(uchar(line[1])) || !isdigit(uchar(line[2])))
        return true;
    if (!reply_.isEmpty())
        reply_ += ' ';
    reply_ += line;
    if (line.size() > 3 && line[3] == '-')
        return true;
    // The last line gives the code and the text holds them all: "250-a" and "250 b" become code
    // 250 with "250-a 250 b".
    replies.append(Reply{line.left(3).toInt(), QString::fromUtf8(reply_)});
    reply_.clear();
    replyBytes_ = 0;
    return true;
}

QString AddressDomain(const QString &address) {
    const int at = address.indexOf(QLatin1Char('@'));
    return at < 0 ? address : address.mid(at + 1);
}

double RandomBetween(double low, double high) {
    const double r = QRandomGenerator::global()->generateDouble();
    // The random factor lies in [0, 1), so whole bounds give whole numbers from low + 1 to high:
    // 9999 and 99999 yield 10000 to 99999.
    return std::floor((high - low) * r + 1) + low;
}

// Returns the whole header line without its line end, which BuildMailMessage adds. Brackets and
// spaces would break the <...> form, so they are removed from the domain.
QString MakeMessageId(const QString &domain) {
    QString d = oneLine(domain).trimmed();
    d.remove(QLatin1Char('<'));
    d.remove(QLatin1Char('>'));
    d.remove(QLatin1Char(' '));
    if (d.isEmpty())
        d = QStringLiteral("localhost");
    const auto first = qint64(RandomBetween(9999999999999.0, 99999999999999.0));
    const auto second = qint64(RandomBetween(9999.0, 99999.0));
    return QStringLiteral("Message-ID: <%1.%2.qmail@%3>").arg(first).arg(second).arg(d);
}

// The names come from fixed tables because mail dates are in English whatever the locale. The date
// must be valid, since its weekday and month index those tables.
QString MailDate(const QDateTime &when) {
    static const char *const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = when.date();
    const int offset = when.offsetFromUtc() / 60;
    // Sign and size are written apart: an offset of -210 minutes becomes "-", 210 / 60 = 03 and
    // 210 % 60 = 30, together "-0330".
    const int absOffset = std::abs(offset);
    return QStringLiteral("%1, %2 %3 %4 %5 %6%7%8")
        .arg(QLatin1String(kDays[date.dayOfWeek() - 1]))
        .arg(date.day())
        .arg(QLatin1String(kMonths[date.month() - 1]))
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(when.time().toString(QStringLiteral("HH:mm:ss")))
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(absOffset / 60, 2, 10, QLatin1Char('0'))
        .arg(absOffset % 60, 2, 10, QLatin1Char('0'));
}

QByteArray EncodeHeaderText(const QString &text) {
    const QString line = oneLine(text);
    // Plain text holding "=?" is encoded too, or a mail reader could take it for an encoded word.
    if (isPlainAscii(line) && !line.contains(QLatin1String("=?")))
        return line.toLatin1();
    // Encoded words of at most 36 bytes each (60 characters with the base64
    // of the bytes), cut between characters, never inside one: a line stays
    // within 76 characters even after the header's name.
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < line.size();) {
        const qsizetype n = line.at(i).isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
        const QByteArray bytes = line.mid(i, n).toUtf8();
        if (chunk.size() + bytes.size() > 36) {
            words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
            chunk.clear();
        }
        chunk += bytes;
        i += n;
    }
    if (!chunk.isEmpty())
        words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
    // A line break followed by a space continues the header, and readers drop that gap between
    // encoded words.
    return words.join("\r\n ");
}

QByteArray EncodeDisplayName(const QString &name) {
    const QString line = oneLine(name).trimmed();
    if (!isPlainAscii(line))
        return EncodeHeaderText(line);
    static const QString kSpecials = QStringLiteral("()<>[]:;@\\,.\"");
    bool special = false;
    for (QChar c : line)
        special = special || kSpecials.contains(c);
    if (!special)
        return line.toLatin1();
    QString quoted = line;
    // Backslashes go first; the other way round, those added before the quotes would be doubled.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return "\"" + quoted.toLatin1() + "\"";
}

QByteArray DotStuff(const QByteArray &text) {
    QByteArray lines = text;
    // All line ends become \n before \n becomes \r\n, so an existing pair isn't doubled and a lone
    // \r or \n is completed.
    lines.replace("\r\n", "\n");
    lines.replace('\r', '\n');
    lines.replace("\n", "\r\n");
    // A lone dot on a line ends the message in SMTP, so a leading dot gets a second one, which the
    // server removes. The first line has no \r\n before it and needs its own test: ".a\n.b"
    // becomes "..a\r\n..b".
    if (lines.startsWith('.'))
        lines.prepend('.');
    lines.replace("\r\n.", "\r\n..");
    return lines;
}

QByteArray BuildMailMessage(const QString &messageId, const QDateTime &when, const QString &senderAddress,
                            const QString &recipientAddress, const QString &senderName,
                            const QString &recipientName, const QString &replyToAddress, const QString &subject,
                            const QString &body) {
    QByteArray m;
    m += oneLine(messageId).toUtf8() + "\r\n";
    m += "Date: " + MailDate(when).toLatin1() + "\r\n";
    m += "FROM: " + EncodeDisplayName(senderName) + " " + bracketed(senderAddress) + "\r\n";
    m += "TO: " + EncodeDisplayName(recipientName) + " " + bracketed(recipientAddress) + "\r\n";
    m += "Reply-to:  " + bracketed(replyToAddress) + "\r\n";
    m += "SUBJECT: " + EncodeHeaderText(subject) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: 8bit\r\n";
    // The first \r\n ends the headers; the second makes the body start with an empty line.
    m += "\r\n\r\n" + body.toUtf8() + "\r\n";
    // The closing dot is added after DotStuff, which would double it and leave the server waiting
    // for the end.
    return DotStuff(m) + "\r\n.\r\n";
}

int16_t SendMail(const QString &server, const QString &port, const QString &senderAddress,
                 const QString &recipientAddress, const QString &senderName, const QString &recipientName,
                 const QString &replyToAddress, const QString &subject, const QString &body,
                 SmtpOutcome *outcome, int limitMs) {
    SmtpOutcome local;
    SmtpOutcome &out = outcome ? *outcome : local;
    out = SmtpOutcome();

    const double portValue = vb::Round(vb::Val(port));
    // The range is checked while the value is still a double, since converting an oversized one to
    // int is undefined. A port of 70000 becomes -1.
    const int portNumber = portValue >= 0 && portValue <= 65535 ? int(portValue) : -1;

    // A command's index is the progress step at which it goes out. onReply expects a 3xx at index
    // 3 and ends after index 5, and send logs index 4 as the body, so adding or moving a command
    // means changing those numbers as well. The message is built, and dated, before the connection
    // is made.
    const QList<QByteArray> commands = {
        "HELO " + oneLine(AddressDomain(senderAddress)).trimmed().toUtf8() + "\r\n",
        "MAIL FROM: " + bracketed(senderAddress) + "\r\n",
        "RCPT TO: " + bracketed(recipientAddress) + "\r\n",
        "DATA\r\n",
        BuildMailMessage(MakeMessageId(AddressDomain(senderAddress)), clockNow(), senderAddress, recipientAddress,
                         senderName, recipientName, replyToAddress, subject, body),
        "QUIT\r\n",
    };
    Dialogue dialogue(out, limitMs);
    return dialogue.run(server, portNumber, commands);
}

} // namespace nettools
