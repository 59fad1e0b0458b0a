// The warning mail: one plain-text mail over SMTP without authentication
// (HELO, MAIL FROM, RCPT TO, DATA, the message, QUIT) inside one time limit.
//
// The message is UTF-8 and says so (text/plain; charset=UTF-8, 8bit); a
// subject or display name with other than ASCII letters goes out as encoded
// words; lines of the body that begin with "." are dot-stuffed; the Date and
// Message-ID headers follow the mail format.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace nettools {

// The whole dialogue after the connection must end within this time.
inline constexpr int kSmtpLimitMs = 60000;

// What one SendMail call went through, for the caller's report.
struct SmtpOutcome {
    int16_t result = 0;          // as returned
    int progress = 0;            // positive replies counted (0 to 6)
    bool connected = false;
    bool timedOut = false;
    int lastReplyCode = 0;
    QString lastReply;           // the last complete server reply, lines joined by " "
    int socketError = 0;         // WinsockSelectError numbering; 0 for none
    QString socketErrorText;
    QStringList trace;           // the progress texts, in order
    QString failure;             // one line saying why the mail did not go ("" after success)
};

// Reads a server's replies from the bytes it sends, within bounds: a line
// may hold kMaxLine bytes (a reply line is at most 512 by the mail protocol),
// a reply with its continuation lines kMaxReply. Lines that are no reply
// line (no three digits at the start) are skipped but count towards the
// reply's size. Work is linear in the bytes fed.
class SmtpReplyReader {
public:
    static constexpr qsizetype kMaxLine = 4096;
    static constexpr qsizetype kMaxReply = 65536;
    struct Reply {
        int code = 0;
        QString text;   // the reply's lines joined by " "
    };
    // Adds received bytes and appends the replies they complete. False once
    // the server has broken a bound (error() says which); the reader then
    // takes nothing more.
    bool feed(const QByteArray &bytes, QList<Reply> &replies);
    QString error() const { return error_; }

private:
    bool takeLine(QByteArray line, QList<Reply> &replies);
    QByteArray partial_;   // an unfinished line
    QByteArray reply_;     // the reply's lines so far
    qsizetype replyBytes_ = 0;
    QString error_;
};

// Sends one mail. port is read by its leading number. Result: 1 the server
// accepted the mail and answered QUIT; 0 a step timed out (the limit runs
// from the start until the connection, then again from the connection on);
// -1 failure: no such host or port, no connection, the connection lost, or
// a 4xx/5xx reply. Events keep being served while it waits (a local event
// loop); it never returns before the dialogue has ended one way or the other.
int16_t SendMail(const QString &server, const QString &port, const QString &senderAddress,
                 const QString &recipientAddress, const QString &senderName, const QString &recipientName,
                 const QString &replyToAddress, const QString &subject, const QString &body,
                 SmtpOutcome *outcome = nullptr, int limitMs = kSmtpLimitMs);

// The text behind the first "@" of an address (the whole address without one).
QString AddressDomain(const QString &address);

// "Message-ID: <" 14 random digits "." 5 random digits ".qmail@" domain ">"
// ("localhost" stands in for an empty domain).
QString MakeMessageId(const QString &domain);

// A whole number from low + 1 to high, from a securely seeded generator.
double RandomBetween(double low, double high);

// The date-time in the mail format: "Tue, 4 Jun 2024 13:05:09 +0200".
QString MailDate(const QDateTime &when);

// A header text: as it is when it is printable ASCII, else as UTF-8
// encoded words ("=?UTF-8?B?...?="), folded so that no line passes 76
// characters after a header name of up to 14. Line breaks become blanks.
QByteArray EncodeHeaderText(const QString &text);

// A display name for "FROM"/"TO": encoded words for other than ASCII, a
// quoted string when it holds characters with a meaning in addresses.
QByteArray EncodeDisplayName(const QString &name);

// Line ends made CR LF and a "." doubled at the start of every line.
QByteArray DotStuff(const QByteArray &text);

// The DATA part of the mail, from the first header up to and including the
// end mark CR LF "." CR LF, dot-stuffed. when is the Date; messageId the
// header line of MakeMessageId.
QByteArray BuildMailMessage(const QString &messageId, const QDateTime &when, const QString &senderAddress,
                            const QString &recipientAddress, const QString &senderName,
                            const QString &recipientName, const QString &replyToAddress, const QString &subject,
                            const QString &body);

} // namespace nettools
