// The warning mail's SMTP dialogue against a scripted server on loopback:
// envelope, headers and body as sent, dot-stuffing, non-ASCII text,
// refusals, silence, split and joined replies, and addresses that never
// connect.
#include "core/context.h"
#include "nettools/smtp.h"
#include "support/peakmemory.h"
#include "support/smtpserver.h"
#include "support/tempenv.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimeZone>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace nettools;
using testsupport::SmtpServer;

namespace {

// Gives the Date header one exact expected value; the offset is fixed at 7200 seconds, so the time
// zone of the machine plays no part.
class FixedClock : public core::Clock {
public:
    QDateTime now() const override {
        return QDateTime(QDate(2024, 6, 4), QTime(13, 5, 9), QTimeZone(7200));
    }
};

// Undoes the dot-stuffing of received DATA bytes.
QByteArray unstuff(const QByteArray &data) {
    QByteArray out = data;
    // The first line has no CR LF in front of it, so the replacement below would miss its doubled
    // dot.
    if (out.startsWith(".."))
        out.remove(0, 1);
    // Each later line that starts with two dots loses one: "..x" becomes ".x" and "...two" becomes
    // "..two".
    out.replace("\r\n..", "\r\n.");
    return out;
}

// Decodes a header value made of UTF-8 encoded words (folded or not).
QString decodeWords(const QByteArray &value) {
    // The bytes of all words are joined before they are read as UTF-8, so a character whose bytes
    // fell into two words still comes out whole.
    QByteArray bytes;
    for (QByteArray word : value.split('\n')) {
        word = word.trimmed();
        // One part that is not an encoded word makes the whole value count as plain text, returned
        // undecoded.
        if (!word.startsWith("=?UTF-8?B?") || !word.endsWith("?="))
            return QString::fromUtf8(value);
        // The prefix "=?UTF-8?B?" is 10 characters long, and 12 with the closing "?=". For
        // "=?UTF-8?B?Sm9z?=", 16 characters, the slice is the four characters "Sm9z".
        bytes += QByteArray::fromBase64(word.mid(10, word.size() - 12));
    }
    return QString::fromUtf8(bytes);
}

// A received mail taken apart for comparison. A folded header stays one entry with a newline
// between its parts, so a test can still measure each part.
struct Parsed {
    QList<QByteArray> headers;   // unfolded header lines, in order
    QByteArray body;             // everything after the blank line, un-stuffed
};

Parsed parse(const QByteArray &data) {
    Parsed p;
    // The blank line belongs to neither half: the body starts four bytes after this index, behind
    // both line ends.
    const qsizetype end = data.indexOf("\r\n\r\n");
    for (const QByteArray &line : data.left(end).split('\n')) {
        QByteArray l = line;
        if (l.endsWith('\r'))
            l.chop(1);
        // A line that begins with a space continues the header above it. It is attached with a
        // bare newline, the mark that decodeWords splits on.
        if (l.startsWith(' ') && !p.headers.isEmpty())
            p.headers.last() += "\n" + l;
        else
            p.headers.append(l);
    }
    // The split comes before the unstuffing, so the body's first line has lost its CR LF; that is
    // the case unstuff handles on its own.
    p.body = unstuff(data.mid(end + 4));
    return p;
}

class SmtpTest : public ::testing::Test {
protected:
    // SendMail takes no clock argument; the time reaches it through the shared context, so the
    // clock has to be in place before the first mail.
    void SetUp() override { context->clock = &clock; }

    // Fills in the same address and names for each mail, so a test states only what it varies. The
    // result is 1 for a delivered mail, -1 for a failure and 0 for a timeout; the details land in
    // the shared `outcome`, which each further call is handed again.
    int16_t send(const QString &server, const QString &port, const QString &subject, const QString &body,
                 int limitMs = 5000) {
        return SendMail(server, port, "jan@example.com", "jan@example.com", "Vondrel", "jan@example.com",
                        "jan@example.com", subject, body, &outcome, limitMs);
    }
    QString port() const { return QString::number(server.port()); }
    // The client's command lines the server saw.
    QList<QByteArray> commands() const {
        // Entries marked "C: " are kept without that mark and the server's replies are dropped.
        // The mail text counts as one entry, starting with "<data ".
        QList<QByteArray> out;
        for (const QByteArray &l : server.dialogue())
            if (l.startsWith("C: "))
                out.append(l.mid(3));
        return out;
    }

    // The order of these members matters: the context is built from env's registry path, so env
    // must exist before it and outlive it.
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    FixedClock clock;
    SmtpServer server;
    SmtpOutcome outcome;
};

} // namespace

TEST_F(SmtpTest, DeliversTheMailWithItsEnvelopeHeadersAndBody) {
    const QString body = "Dear,\r\n\r\nYou are receiving this mail.\r\nKind regards,";
    ASSERT_EQ(send("localhost", port(), "Telenet Warning", body), 1) << outcome.failure.toStdString();
    // Progress 6 is the end of the dialogue; the refusals and timeouts further down stop at 0 to
    // 4.
    EXPECT_EQ(outcome.progress, 6);

    QList<QByteArray> sent = commands();
    ASSERT_EQ(sent.size(), 7);
    // Entry 4 is the mail text between DATA and the closing dot. Taking it out moves "." and QUIT
    // up by one, and the six remaining commands can be compared as one list.
    EXPECT_TRUE(sent.takeAt(4).startsWith("<data "));
    EXPECT_EQ(sent, (QList<QByteArray>{"HELO example.com", "MAIL FROM: <jan@example.com>",
                                       "RCPT TO: <jan@example.com>", "DATA", ".", "QUIT"}));
    ASSERT_EQ(server.mails().size(), 1);
    const testsupport::SmtpMail &mail = server.mails().first();
    EXPECT_EQ(mail.heloArgument, "example.com");
    EXPECT_EQ(mail.from, "<jan@example.com>");
    EXPECT_EQ(mail.to, QList<QByteArray>{"<jan@example.com>"});

    const Parsed p = parse(mail.data);
    // This has to be an ASSERT: the checks below index up to 8, which a shorter list would not
    // have.
    ASSERT_EQ(p.headers.size(), 9);
    // The numbers of the id are not known beforehand, so only the shape is matched: 14 digits, 5
    // digits, then the domain of the mail addresses.
    EXPECT_TRUE(QRegularExpression(R"(^Message-ID: <\d{14}\.\d{5}\.qmail@example\.com>$)")
                    .match(QString::fromLatin1(p.headers[0]))
                    .hasMatch())
        << p.headers[0].toStdString();
    // The day has no leading zero, and the clock's 7200 seconds are written as +0200.
    EXPECT_EQ(p.headers[1], "Date: Tue, 4 Jun 2024 13:05:09 +0200");
    EXPECT_EQ(p.headers[2], "FROM: Vondrel <jan@example.com>");
    // A display name that is itself an address needs quotes because of its @; the plain word
    // "Vondrel" above goes without them.
    EXPECT_EQ(p.headers[3], "TO: \"jan@example.com\" <jan@example.com>");
    // The two spaces belong to the expected text: the header carries no display name and is
    // compared byte for byte.
    EXPECT_EQ(p.headers[4], "Reply-to:  <jan@example.com>");
    EXPECT_EQ(p.headers[5], "SUBJECT: Telenet Warning");
    EXPECT_EQ(p.headers[6], "MIME-Version: 1.0");
    EXPECT_EQ(p.headers[7], "Content-Type: text/plain; charset=UTF-8");
    EXPECT_EQ(p.headers[8], "Content-Transfer-Encoding: 8bit");
    // One empty line before the body, one after it.
    EXPECT_EQ(p.body, "\r\n" + body.toUtf8() + "\r\n\r\n");
}

TEST_F(SmtpTest, BodyLinesStartingWithADotAreStuffedAndArriveWhole) {
    // Covers a lone dot, which would end the mail if it were sent as it stands, a dot before text,
    // two dots, and a bare LF in front of the last line.
    const QString body = "first\r\n.\r\n.x\r\n..two\nlast .";
    ASSERT_EQ(send("127.0.0.1", port(), "dots", body), 1) << outcome.failure.toStdString();
    ASSERT_EQ(server.mails().size(), 1);
    const QByteArray data = server.mails().first().data;
    // Each leading dot gains one more, so "..two" travels as "...two". The bare LF arrives as CR
    // LF, and the dot that ends "last ." stays single.
    EXPECT_TRUE(data.contains("\r\nfirst\r\n..\r\n..x\r\n...two\r\nlast .\r\n")) << data.toStdString();
    EXPECT_EQ(parse(data).body, "\r\nfirst\r\n.\r\n.x\r\n..two\r\nlast .\r\n\r\n");
    EXPECT_FALSE(commands().contains("x"));
}

TEST_F(SmtpTest, NonAsciiSubjectAndBodyArriveAsDeclaredUtf8) {
    // Too long for a single encoded word: the 40 letters é alone are 80 bytes of UTF-8 and 108
    // characters of base64. The emoji is a surrogate pair in the QString and must not be torn.
    const QString subject = QString::fromUtf8("Telenet Überschreitung – dépassé € 😀 ") + QString(40, QChar(u'é'));
    const QString body = QString::fromUtf8("Gebruikt: 12,5 GB\r\nnaïve café – 100 €\r\nŁódź");
    ASSERT_EQ(send("127.0.0.1", port(), subject, body), 1) << outcome.failure.toStdString();
    ASSERT_EQ(server.mails().size(), 1);
    const Parsed p = parse(server.mails().first().data);
    ASSERT_GE(p.headers.size(), 6);
    const QByteArray subjectLine = p.headers[5];
    ASSERT_TRUE(subjectLine.startsWith("SUBJECT: "));
    for (const QByteArray &part : subjectLine.split('\n')) {
        // RFC 2047 limits a header line that holds an encoded word to 76 characters. The leading
        // space of a continuation line is counted here too.
        EXPECT_LE(part.size(), 76) << part.toStdString();
        // Where char is signed, a byte above 127 is negative and would pass the comparison, hence
        // the cast to uchar.
        for (char ch : part)
            EXPECT_LT(uchar(ch), 0x80) << "header byte above ASCII";
    }
    // "SUBJECT: " takes nine characters; only the encoded words behind it go to the decoder.
    EXPECT_EQ(decodeWords(subjectLine.mid(9)), subject);
    EXPECT_EQ(p.headers[7], "Content-Type: text/plain; charset=UTF-8");
    EXPECT_EQ(p.body, "\r\n" + body.toUtf8() + "\r\n\r\n");
}

TEST_F(SmtpTest, RefusalsEndTheDialogueAtOnceWithFailure) {
    struct Case {
        const char *name;
        std::function<void(SmtpServer &)> script;
        // Compared with whole command lines, so it must be spelled as the client would send it,
        // address included.
        QByteArray neverSent;
        int progress;
    };
    // The progress tells which answers had been accepted: 0 none yet, 1 up to HELO, 2 up to MAIL,
    // and 4 when only the answer to the mail text was still due.
    const Case cases[] = {
        {"550 to RCPT", [](SmtpServer &s) { s.setReply("RCPT", "550 5.1.1 No such user"); }, "DATA", 2},
        {"421 greeting", [](SmtpServer &s) { s.setGreeting("421 Service not available"); }, "HELO example.com", 0},
        {"530 to MAIL", [](SmtpServer &s) { s.setReply("MAIL", "530 Authentication required"); }, "RCPT TO: <jan@example.com>", 1},
        {"554 after the data", [](SmtpServer &s) { s.setReply(".", "554 Message rejected"); }, "QUIT", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case scripts a server of its own, so no reply set here carries over to the next
        // one.
        SmtpServer refusing;
        c.script(refusing);
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(SendMail("127.0.0.1", QString::number(refusing.port()), "jan@example.com", "jan@example.com",
                           "Vondrel", "jan@example.com", "jan@example.com", "s", "b", &outcome, 20000),
                  -1);
        // SendMail may take 20 seconds here; ending in under 5 shows that the refusal ended the
        // dialogue and not the time limit.
        EXPECT_LT(t.elapsed(), 5000);
        EXPECT_EQ(outcome.progress, c.progress);
        EXPECT_FALSE(outcome.timedOut);
        // The failure text must quote the server's code, for instance 550 for the refused RCPT.
        EXPECT_TRUE(outcome.failure.contains(QString::number(outcome.lastReplyCode))) << outcome.failure.toStdString();
        QList<QByteArray> sent;
        for (const QByteArray &l : refusing.dialogue())
            if (l.startsWith("C: "))
                sent.append(l.mid(3));
        EXPECT_FALSE(sent.contains(c.neverSent));
    }
}

TEST_F(SmtpTest, SilentServerTimesOutWithinTheLimitAndTheSocketIsClosed) {
    struct Case {
        // The command after which the server stops answering; `progress` is the step the client is
        // then stuck at.
        QByteArray silentAfter;
        int progress;
    };
    for (const Case &c : {Case{"DATA", 3}, Case{".", 4}, Case{"HELO", 0}}) {
        SCOPED_TRACE(c.silentAfter.toStdString());
        SmtpServer silent;
        silent.setSilentAfter(c.silentAfter);
        // A spy records only from its creation on, and the close may already arrive while SendMail
        // is running, so it is set up first.
        QSignalSpy closed(&silent, &SmtpServer::clientClosed);
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(SendMail("127.0.0.1", QString::number(silent.port()), "jan@example.com", "jan@example.com",
                           "Vondrel", "jan@example.com", "jan@example.com", "s", "b", &outcome, 800),
                  0);
        // Nearly the whole 800 ms must pass, with 10 ms of room for coarse timers; the upper bound
        // catches a call that waits on past its limit.
        EXPECT_GE(t.elapsed(), 790);
        EXPECT_LT(t.elapsed(), 3000);
        EXPECT_TRUE(outcome.timedOut);
        EXPECT_EQ(outcome.progress, c.progress);
        EXPECT_TRUE(outcome.trace.contains(QStringLiteral("Timeout at progress step %1").arg(c.progress)));
        // wait() looks only for a further signal, so a close that was already recorded has to be
        // checked first.
        EXPECT_TRUE(closed.count() > 0 || closed.wait(30000));
    }
}

TEST_F(SmtpTest, RepliesSplitOrJoinedAcrossReadsCountOnceEach) {
    struct Case {
        const char *name;
        std::function<void(SmtpServer &)> script;
    };
    const Case cases[] = {
        {"every reply in two writes", [](SmtpServer &s) { s.setSplitReplies(true); }},
        {"several lines in one write",
         [](SmtpServer &s) {
             // A hyphen after the code announces another line and a space ends the reply, so these
             // three lines are one greeting. A client that counted lines would run ahead of the
             // server.
             s.setGreeting("220-mail.example.com ESMTP\n220-no UCE\n220 ready");
             s.setReply("HELO", "250-mail.example.com\n250-SIZE 1000000\n250 8BITMIME");
             s.setReply("RCPT", "250-first line\n250 accepted");
         }},
        {"both",
         [](SmtpServer &s) {
             s.setSplitReplies(true);
             s.setReply("HELO", "250-mail.example.com\n250-PIPELINING\n250 HELP");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer scripted;
        c.script(scripted);
        EXPECT_EQ(SendMail("127.0.0.1", QString::number(scripted.port()), "jan@example.com", "jan@example.com",
                           "Vondrel", "jan@example.com", "jan@example.com", "s", "body", &outcome, 5000),
                  1)
            << outcome.failure.toStdString();
        EXPECT_EQ(outcome.progress, 6);
        ASSERT_EQ(scripted.mails().size(), 1);
        // Each command went exactly once, in order.
        QList<QByteArray> verbs;
        for (const QByteArray &l : scripted.dialogue())
            if (l.startsWith("C: ") && !l.startsWith("C: <data"))
                verbs.append(l.mid(3).split(' ').value(0));
        EXPECT_EQ(verbs, (QList<QByteArray>{"HELO", "MAIL", "RCPT", "DATA", ".", "QUIT"}));
    }
}

namespace {

// A server on loopback (its own thread, plain sockets) that greets with
// `head` once and then sends `unit` over and over, as fast as the client
// takes it, until the client goes.
class FloodServer {
public:
    // The address keeps port 0, so the system picks a free one, read back with getsockname. If a
    // step fails, no thread is started and port() stays 0, which the test asserts against.
    FloodServer(QByteArray head, QByteArray unit) : head_(std::move(head)), unit_(std::move(unit)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(listener_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        // Started in the body, when all members are ready: thread_ is declared before stop_ and
        // sent_, so a start in the initialiser list would let serve() use them too early.
        thread_ = std::thread([this] { serve(); });
    }
    ~FloodServer() {
        // The flag ends the send loop and the shutdown wakes a thread still waiting in accept. The
        // descriptor is closed only after the join, so the thread never works on a closed one. A
        // send that blocks is released by the client hanging up.
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }
    quint16 port() const { return port_; }
    qint64 sent() const { return sent_; }

private:
    void serve() {
        const int peer = ::accept(listener_, nullptr, nullptr);
        if (peer < 0)
            return;
        QByteArray block = head_;
        // The unit is repeated up to at least 64 KiB, so that one system call moves many of them;
        // the head stands once at the front.
        while (block.size() < 65536)
            block += unit_;
        bool first = true;
        while (!stop_) {
            // The head goes out with the first send only; later rounds skip its length.
            const QByteArray &out = first ? block : block.mid(head_.size());
            // MSG_NOSIGNAL makes a send to a client that has gone fail with an error; otherwise
            // SIGPIPE would end the whole test program.
            const ssize_t n = ::send(peer, out.constData(), static_cast<size_t>(out.size()), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent_ += n;
            first = false;
        }
        ::close(peer);
    }

    QByteArray head_, unit_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    // Set by the destructor and read by the sending thread, hence atomic.
    std::atomic<bool> stop_{false};
    std::atomic<qint64> sent_{0};
};

long peakMemoryKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux this is a high-water mark in kilobytes that never falls, so the difference of two
    // readings shows how far the peak rose in between.
    return usage.ru_maxrss;
}

} // namespace

TEST_F(SmtpTest, AFloodingServerEndsTheDialogueWithinItsBounds) {
    struct Case {
        const char *name;
        QByteArray head, unit;
        // The first four cases break a size bound and fail with -1. In the last, each "199 wait"
        // is a complete short reply, so neither bound is reached and the 1500 ms run out, which
        // gives 0.
        int16_t result;
        const char *failure;   // part of the failure text
    } cases[] = {
        {"bytes without a line end", "", "A", -1, "reply line longer than 4096"},
        {"after the greeting", "220 hi\r\n", "x", -1, "reply line longer than 4096"},
        {"endless continuation lines", "", "220-more\r\n", -1, "reply longer than 65536"},
        {"endless lines that are no reply", "", "hello there\r\n", -1, "reply longer than 65536"},
        {"endless replies that never answer", "", "199 wait\r\n", 0, "no answer from the server in time"},
    };
    const long before = peakMemoryKb();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FloodServer flood(c.head, c.unit);
        ASSERT_NE(flood.port(), 0);
        EXPECT_EQ(send("127.0.0.1", QString::number(flood.port()), "s", "b", 1500), c.result);
        EXPECT_TRUE(outcome.failure.contains(QLatin1String(c.failure))) << outcome.failure.toStdString();
        EXPECT_EQ(outcome.progress, 0);
    }
    // What the servers sent did not stay in memory.
    EXPECT_LT(peakMemoryKb() - before, (256 * 1024 * 1024 + testsupport::kSanitizerMemory) / 1024);
}

TEST(SmtpReplyReader, JoinsContinuationLinesAndKeepsItsBoundsAcrossReads) {
    SmtpReplyReader reader;
    QList<SmtpReplyReader::Reply> replies;
    EXPECT_TRUE(reader.feed("250-first\r\n250-sec", replies));
    // This finishes the half line from the first read, skips "noise" and ends the 250 reply. "354
    // go" has no line end yet and is held back, so one reply is complete.
    EXPECT_TRUE(reader.feed("ond\r\nnoise\r\n250 last\r\n354 go", replies));
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0].code, 250);
    // The lines of one reply are joined by spaces and each keeps its code.
    EXPECT_EQ(replies[0].text, QString("250-first 250-second 250 last"));
    // A bare LF ends a line just as CR LF does.
    EXPECT_TRUE(reader.feed(" ahead\n", replies));
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(replies[1].text, QString("354 go ahead"));

    // A line of exactly the bound passes; one byte more fails, also when it
    // arrives in pieces; after that nothing more is read.
    SmtpReplyReader edge;
    replies.clear();
    // "250 " takes four characters, so the line is exactly kMaxLine long; its line end does not
    // count.
    EXPECT_TRUE(edge.feed("250 " + QByteArray(SmtpReplyReader::kMaxLine - 4, 'a') + "\n", replies));
    EXPECT_EQ(replies.size(), 1);
    // A full line without its end is still accepted, as the end may come with the next read.
    EXPECT_TRUE(edge.feed(QByteArray(SmtpReplyReader::kMaxLine, 'b'), replies));
    EXPECT_FALSE(edge.feed("b", replies));
    // A reader that has failed stays failed: even a proper reply returns false and adds nothing.
    EXPECT_FALSE(edge.feed("\r\n250 ok\r\n", replies));
    EXPECT_EQ(replies.size(), 1);
    EXPECT_FALSE(edge.error().isEmpty());
}

TEST_F(SmtpTest, AddressesThatCannotBeReachedFailWithoutWaiting) {
    // Finds a port with no listener: probe takes a free one, notes its number and lets it go
    // again.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString closedPort = QString::number(probe.serverPort());
    probe.close();

    struct Case {
        const char *name;
        QString server;
        QString port;
        bool connected;
    };
    // 64 letters are one more than DNS allows in a label. The last port is 65536 above the running
    // server's, so a client that cut it to 16 bits would connect after all.
    const Case cases[] = {
        {"closed port", "127.0.0.1", closedPort, false},
        {"empty server setting", "", "25", false},
        {"server name that does not resolve", "no such host", "25", false},
        {"label too long to resolve", QString(64, 'a') + ".example", "25", false},
        {"port 65535", "127.0.0.1", "65535", false},
        {"port beyond 16 bits", "127.0.0.1", QString::number(65536 + server.port()), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(send(c.server, c.port, "s", "b", 60000), -1);
        // The limit handed over is 60 seconds, so the failure must come from the address itself.
        EXPECT_LT(t.elapsed(), 3000);
        EXPECT_FALSE(outcome.connected);
        EXPECT_FALSE(outcome.failure.isEmpty());
    }
    EXPECT_EQ(server.connections(), 0);
    // The refused connection names its cause.
    send("127.0.0.1", closedPort, "s", "b");
    // The mail was sent again just above because the loop's last case had left another failure in
    // `outcome`.
    EXPECT_EQ(outcome.socketErrorText, "Connection refused.");
}

TEST(MailParts, MessageIdDateNamesAndDotStuffingFollowTheMailFormat) {
    // Repeated because a leading zero would show up in some ids only; both number parts must start
    // with 1 to 9.
    for (int i = 0; i < 20; ++i) {
        const QString id = MakeMessageId("mail.example.org");
        EXPECT_TRUE(QRegularExpression(R"(^Message-ID: <[1-9]\d{13}\.[1-9]\d{4}\.qmail@mail\.example\.org>$)")
                        .match(id)
                        .hasMatch())
            << id.toStdString();
    }
    EXPECT_TRUE(MakeMessageId("").endsWith(".qmail@localhost>"));
    for (int i = 0; i < 50; ++i) {
        // The lower end is excluded and the upper one included: between 0 and 1 only 1 can come,
        // between 5 and 7 only 6 or 7.
        EXPECT_EQ(RandomBetween(0, 1), 1);
        const double r = RandomBetween(5, 7);
        EXPECT_TRUE(r == 6 || r == 7) << r;
    }

    // Five hours west of UTC is written as -0500; the 19800 seconds below are five and a half
    // hours, +0530.
    EXPECT_EQ(MailDate(QDateTime(QDate(2023, 12, 25), QTime(8, 0), QTimeZone(-5 * 3600))),
              "Mon, 25 Dec 2023 08:00:00 -0500");
    EXPECT_EQ(MailDate(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), QTimeZone(19800))),
              "Thu, 29 Feb 2024 23:59:59 +0530");

    // A plain word stays as it is, special characters bring quotes, and non-ASCII text becomes an
    // encoded word. A line break becomes one space, so a name cannot begin a header line of its
    // own.
    const std::pair<QString, QByteArray> names[] = {
        {"Vondrel", "Vondrel"},
        {"jan@example.com", "\"jan@example.com\""},
        {"Jan \"the\" Peeters, home", "\"Jan \\\"the\\\" Peeters, home\""},
        {QString::fromUtf8("José"), "=?UTF-8?B?Sm9zw6k=?="},
        {"two\r\nlines", "two lines"},
    };
    for (const auto &[name, encoded] : names)
        EXPECT_EQ(EncodeDisplayName(name), encoded) << name.toStdString();

    // A lone CR or LF counts as a line end too and comes out as CR LF, so a dot behind either is
    // doubled. Dots inside or at the end of a line are left alone.
    const std::pair<QByteArray, QByteArray> stuffing[] = {
        {".", ".."},
        {".a\nb", "..a\r\nb"},
        {"a\r.b", "a\r\n..b"},
        {"a\r\n..\r\nb", "a\r\n...\r\nb"},
        {"a. b .", "a. b ."},
    };
    for (const auto &[in, out] : stuffing)
        EXPECT_EQ(DotStuff(in), out) << in.toStdString();
}
