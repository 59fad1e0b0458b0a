// One warning mail delivered end to end to a real SMTP server (aiosmtpd from
// Debian's packages, started here on loopback), read back from its mailbox
// and parsed by Python's mail library.
#include "core/context.h"
#include "nettools/smtp.h"
#include "support/tempenv.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <gtest/gtest.h>

using namespace nettools;

namespace {

// The full path picks the interpreter that Debian's packages install their modules for; another
// python3 on the PATH might not find aiosmtpd.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Reads one stored mail the way a mail program would.
const char *kReader = R"PY(
import email, email.policy, email.utils, json, sys
with open(sys.argv[1], 'rb') as f:
    m = email.message_from_binary_file(f, policy=email.policy.default)
print(json.dumps({
    'subject': str(m['subject']),
    'from': str(m['from']),
    'to': str(m['to']),
    'reply_to': str(m['reply-to']),
    'message_id': str(m['message-id']),
    'date': email.utils.parsedate_to_datetime(str(m['date'])).isoformat(),
    'charset': m.get_content_charset(),
    'body': m.get_content(),
    'mail_from': str(m['X-MailFrom']),
    'rcpt_to': str(m['X-RcptTo']),
    'defects': len(m.defects),
}))
)PY";

// The import itself is the check. An interpreter that does not start, a crash, a non-zero exit
// code and a wait beyond 20 seconds all count as not having the module.
bool pythonHas(const QString &module) {
    QProcess p;
    p.start(kPython, {"-c", "import " + module});
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// One moment with its own offset, so the date read back can be compared as exact text.
class FixedClock : public core::Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 6, 4), QTime(13, 5, 9), QTimeZone(7200)); }
};

} // namespace

TEST(SmtpDelivery, MailReachesARealServersMailboxAndReadsBackWhole) {
    if (!QFile::exists(kPython) || !pythonHas("aiosmtpd"))
        GTEST_SKIP() << "python3-aiosmtpd is not installed for /usr/bin/python3";

    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());
    FixedClock clock;
    context->clock = &clock;

    // Finds a free port and gives it up again before the server starts, since the server has to
    // listen on it itself.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();

    const QString box = env.root() + "/mailbox";
    QProcess server;
    server.setProgram(kPython);
    // -u keeps Python from holding back its output, -n keeps aiosmtpd from switching to another
    // user, which needs root, and -d turns on the log messages, among them the line awaited below.
    server.setArguments({"-u", "-m", "aiosmtpd", "-n", "-d", "-l", QStringLiteral("127.0.0.1:%1").arg(port), "-c",
                         "aiosmtpd.handlers.Mailbox", box});
    QByteArray log;
    // This loop ends on the listening line, on the server's early exit or after 20 seconds; the
    // check of the log afterwards tells the first from the other two.
    QEventLoop ready;
    QObject::connect(&server, &QProcess::readyReadStandardError, &ready, [&] {
        // Collected over all reads, because the line may arrive in pieces.
        log += server.readAllStandardError();
        if (log.contains("Server is listening"))
            ready.quit();
    });
    QObject::connect(&server, &QProcess::finished, &ready, &QEventLoop::quit);
    QTimer::singleShot(20000, &ready, &QEventLoop::quit);
    server.start();
    ready.exec();
    ASSERT_TRUE(log.contains("Server is listening")) << log.toStdString();

    const QString subject = QString::fromUtf8("Telenet Warning – dépassé");
    // The lone dot and ".x" must survive a server that undoes the stuffing by its own rules.
    const QString body = QString::fromUtf8("Dear,\r\n\r\nTotal is more then 1000 MB\r\n.\r\n.x\r\nKind regards, Zoë");
    SmtpOutcome outcome;
    const int16_t result = SendMail("127.0.0.1", QString::number(port), "jan@example.com", "jan@example.com",
                                    "Vondrel", "jan@example.com", "jan@example.com", subject, body, &outcome, 20000);

    // The server is stopped before the result is asserted, because a failing ASSERT leaves the
    // function at once.
    server.terminate();
    server.waitForFinished(5000);
    ASSERT_EQ(result, 1) << outcome.failure.toStdString() << "\n" << log.toStdString();

    // In a Maildir a newly delivered mail is one file in "new".
    const QStringList files = QDir(box + "/new").entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);

    QProcess reader;
    reader.start(kPython, {"-c", kReader, box + "/new/" + files.first()});
    ASSERT_TRUE(reader.waitForFinished(30000));
    const QByteArray json = reader.readAllStandardOutput();
    const QJsonObject m = QJsonDocument::fromJson(json).object();
    // No valid JSON gives an empty object, so this also catches a reader script that failed; its
    // error output is then printed.
    ASSERT_FALSE(m.isEmpty()) << json.toStdString() << reader.readAllStandardError().toStdString();

    EXPECT_EQ(m["subject"].toString(), subject);
    EXPECT_EQ(m["from"].toString(), "Vondrel <jan@example.com>");
    EXPECT_EQ(m["to"].toString(), "\"jan@example.com\" <jan@example.com>");
    EXPECT_EQ(m["reply_to"].toString(), "jan@example.com");
    EXPECT_TRUE(m["message_id"].toString().endsWith(".qmail@example.com>")) << json.toStdString();
    EXPECT_EQ(m["date"].toString(), "2024-06-04T13:05:09+02:00");
    EXPECT_EQ(m["charset"].toString(), "utf-8");
    // The body was sent with an empty line before it and one after it, and the mail library hands
    // back text with LF line ends.
    QString expectedBody = "\n" + body + "\n\n";
    expectedBody.replace("\r\n", "\n");
    EXPECT_EQ(m["body"].toString(), expectedBody);
    // These two come from the SMTP envelope, which the mailbox handler adds to the stored mail,
    // and not from the mail's own headers.
    EXPECT_EQ(m["mail_from"].toString(), "jan@example.com");
    EXPECT_EQ(m["rcpt_to"].toString(), "jan@example.com");
    EXPECT_EQ(m["defects"].toInt(), 0);
}
