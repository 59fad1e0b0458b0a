// The traffic-log sync with the online account against a loopback server
// standing in for the program's own server: which days go out, in what
// form, and when the sync stays pending.
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/log_sync.h"
#include "mainwindow/traffic_monitor_log.h"
#include "quiet_main.h"
#include "support/httpserver.h"
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace mainwindow;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

const QString kLogin = QStringLiteral("jan.peeters");
// The characters & = + # % and the space each change the meaning of a query string when sent
// unescaped, and é needs an encoding. sent() compares the decoded value, so a missing escape shows
// up there.
const QString kPassword = QStringLiteral("p&ss=w+rd #é%");

// The route reads lastDateReply and refused when a request arrives, so a test can change either
// one between two syncs without setting up the server again.
class LogSyncTest : public ::testing::Test {
public:
    void SetUp() override {
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        forms().endProcess = [](int) {};
        ASSERT_TRUE(server.isListening());
        server.route("GET", "/traffic/sync.php", [this](const HttpRequest &r) {
            const QMap<QString, QString> q = r.queryItems();
            if (q.value("action") == "lastdate")
                return HttpResponse::text(lastDateReply);
            return HttpResponse::text(q.value("date") == refused ? "<vondrel><status>ERR</status></vondrel>"
                                                                 : "<vondrel><status>OK</status></vondrel>");
        });
        core::SaveRegSetting("Server", server.baseUrl(), "Hosts");
    }
    void TearDown() override {
        context.reset();
        // The default locale belongs to the whole process. Without this, tests that run later
        // would inherit nl_BE.
        QLocale::setDefault(QLocale::c());
    }

    frmMain *load() {
        frmMain *w = LoadQuietMain();
        // The account goes straight into the settings in memory, after the load, so that nothing
        // the load reads can replace it.
        core::ctx().settings.PremiumLogin = kLogin;
        core::ctx().settings.PremiumPassword = kPassword;
        return w;
    }
    static void writeLog(const QByteArray &text) {
        const QString path = TrafficMonitorLogPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // ASSERT_TRUE returns from the function on failure, which compiles only in a function
        // returning void. Truncate drops the log of an earlier round.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // The days sent: "date upload download", each request's values decoded once.
    QStringList sent() const {
        QStringList out;
        // The login is checked on every request, the question for the last day included, but only
        // the day uploads are listed.
        for (const HttpRequest &r : server.requestsFor("/traffic/sync.php")) {
            const QMap<QString, QString> q = r.queryItems();
            EXPECT_EQ(q.value("username"), kLogin);
            EXPECT_EQ(q.value("password"), kPassword);
            if (q.value("action") != "lastdate")
                out.append(q.value("date") + " " + q.value("upload") + " " + q.value("download"));
        }
        return out;
    }

    testsupport::TempEnv env;
    std::unique_ptr<core::ScopedContext> context;
    HttpServer server;
    QByteArray lastDateReply = "<vondrel><status>100</status><lastdate>2009-05-05</lastdate></vondrel>";
    QString refused;
};

// Each line holds day, upload, download and total, as in 1.50 + 20.25 = 21.75. With the default
// reply of 5 May, the last two lines are the ones to send.
const QByteArray kLog = "04/05/2009;1.50;20.25;21.75\r\n"
                        "05/05/2009;2.00;30.00;32.00\r\n"
                        "06/05/2009;3.25;40.50;43.75\r\n"
                        "07/05/2009;4.00;50.00;54.00\r\n";

} // namespace

TEST_F(LogSyncTest, OnlyDaysAfterTheServersLastAreSentInEveryLocale) {
    for (const char *locale : {"en_US", "nl_BE"}) {
        SCOPED_TRACE(locale);
        // nl_BE writes a decimal comma, yet the figures must go out as 3.25 and the days as
        // yyyy-mm-dd.
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        server.clearJournal();
        frmMain *w = load();
        writeLog(kLog);
        core::ctx().app.SyncPending = true;
        w->PremiumSyncLog();
        // 5 May itself is the server's last day and is not sent again.
        EXPECT_EQ(sent(), QStringList({"2009-05-06 3.25 40.50", "2009-05-07 4.00 50.00"}));
        EXPECT_FALSE(core::ctx().app.SyncPending);
    }
}

TEST_F(LogSyncTest, ServerRepliesDecideWhatIsSentAndWhetherTheSyncStaysPending) {
    struct Case {
        const char *name;
        QByteArray reply;
        QStringList sent;
        bool pending;
    };
    // Without a reply, or without the closing vondrel tag in either case, the sync stays pending.
    // A complete reply ends it even when nothing can be sent. 06/05/2009 is read day first, as 6
    // May, so only 7 May is left; read as 5 June it would leave nothing.
    const Case cases[] = {
        {"last day as dd/mm/yyyy", "<vondrel><status>100</status><lastdate>06/05/2009</lastdate></vondrel>",
         {"2009-05-07 4.00 50.00"}, false},
        {"upper-case end", "<VONDREL><status>100</status><lastdate>2009-05-06</lastdate></VONDREL>",
         {"2009-05-07 4.00 50.00"}, false},
        {"no reply", "", {}, true},
        {"no end marker", "<status>100</status><lastdate>2009-05-05</lastdate>", {}, true},
        {"wrong account", "<vondrel><status>200</status><lastdate>2009-05-05</lastdate></vondrel>", {}, false},
        {"unreadable last day", "<vondrel><status>100</status><lastdate>May 5th</lastdate></vondrel>", {}, false},
        {"no last day", "<vondrel><status>100</status></vondrel>", {}, false},
        {"server holds everything", "<vondrel><status>100</status><lastdate>2009-05-07</lastdate></vondrel>", {},
         false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        server.clearJournal();
        lastDateReply = k.reply;
        frmMain *w = load();
        writeLog(kLog);
        core::ctx().app.SyncPending = true;
        w->PremiumSyncLog();
        EXPECT_EQ(sent(), k.sent);
        EXPECT_EQ(core::ctx().app.SyncPending, k.pending);
    }
}

TEST_F(LogSyncTest, ARefusedDayStopsTheUpload) {
    frmMain *w = load();
    writeLog(kLog);
    refused = "2009-05-06";
    w->PremiumSyncLog();
    // The refused day was itself requested, so it is listed; 7 May after it must not be tried.
    EXPECT_EQ(sent(), QStringList({"2009-05-06 3.25 40.50"}));
}

TEST_F(LogSyncTest, WithoutAnAccountNothingIsSentAndTheSyncIsNoLongerPending) {
    frmMain *w = load();
    writeLog(kLog);
    // Cleared after load(), which fills it in. Not even the last day is asked for then, so the
    // whole journal stays empty.
    core::ctx().settings.PremiumPassword.clear();
    core::ctx().app.SyncPending = true;
    w->PremiumSyncLog();
    EXPECT_TRUE(server.journal().isEmpty());
    EXPECT_FALSE(core::ctx().app.SyncPending);
}

TEST_F(LogSyncTest, AMissingLogSendsNothing) {
    frmMain *w = load();
    QFile::remove(TrafficMonitorLogPath());
    w->PremiumSyncLog();
    // The one request is the question for the last day, which is asked even though there is no log
    // to send from.
    EXPECT_EQ(server.requestsFor("/traffic/sync.php").size(), 1);
}

TEST(LogSyncDays, ShortBlankAndOddLinesArePassedOver) {
    const QString log = QStringLiteral("\r\n"
                                       "06/05/2009;1;2\r\n"
                                       "07/05/2009;1\r\n"
                                       ";;\r\n"
                                       "x;3;4\r\n"
                                       "2009-05-08;5;6\r\n"
                                       "31/02/2009;7;8\r\n"
                                       "09/05/2009;9;10;19;extra\r\n"
                                       "08/05/2009;-1;2\r\n"          // figures no day holds
                                       "08/05/2009;1e308;2\r\n"
                                       "08/05/2009;1;nan\r\n"
                                       "10/05/2009;11;12");
    // Every readable date here is later than 5 May, so a line is dropped for its form alone. Three
    // fields are enough, further ones are ignored, and the last line counts without a line end.
    // Dates in ISO form or not in the calendar, like 31/02, are passed over.
    const QList<SyncDay> days = DaysToSync(log, QDate(2009, 5, 5));
    QStringList got;
    for (const SyncDay &d : days)
        got.append(d.date + " " + d.upload + " " + d.download);
    EXPECT_EQ(got, QStringList({"2009-05-06 1 2", "2009-05-09 9 10", "2009-05-10 11 12"}));
}

TEST(LogSyncDays, LastDateForms) {
    struct Case {
        const char *text;
        QDate date;
    };
    // Blanks around the date are allowed, but day and month need two digits and the year four.
    // Anything else gives a null QDate, which is how an unreadable reply is recognised.
    const Case cases[] = {{"2009-05-05", QDate(2009, 5, 5)}, {" 05/05/2009 ", QDate(2009, 5, 5)},
                          {"5/5/2009", QDate()},             {"2009-13-01", QDate()},
                          {"", QDate()},                     {"05/05/09", QDate()}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(ReadLastDate(QString::fromLatin1(k.text)), k.date);
    }
}
