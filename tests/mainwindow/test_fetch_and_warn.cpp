// The main window's fetch cycle and usage warnings working together, over a
// real store and data folder: a Telenet account fetched from a loopback
// usage service, the warning mail to a loopback SMTP server, the local
// traffic warning of the traffic tick, and the disconnect count-down whose
// end asks NetworkManager (python-dbusmock on a private bus) to disconnect.
#include "core/accountlog.h"
#include "core/clock.h"
#include "core/debuglog.h"
#include "core/context.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "core/settings_values.h"
#include "core/usage_stats_store.h"
#include "core/version.h"
#include "lang/language.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/link_service.h"
#include "mainwindow/tray_forms.h"
#include "nettools/disconnect_failure.h"
#include "nettools/frmdisconnect.h"
#include "platform/registry.h"
#include "providers/frame.h"
#include "support/httpserver.h"
#include "support/nm_standin.h"
#include "support/processes.h"
#include "support/smtpserver.h"
#include "support/tempenv.h"
#include "ui/velnorbutton.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace mainwindow;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;
using testsupport::NmStandIn;
using testsupport::SmtpServer;

namespace {

const QString kLogin = QStringLiteral("Jan.Peeters");
const QString kPassword = QStringLiteral("geheim123");
// The figures, the date and the warning dates of an account are kept in a section that ends in its
// login. The tests read them back from here, not from the plain Account section.
const QString kSection = QStringLiteral("Account\\Jan.Peeters");
const QString kMail = QStringLiteral("jan@example.com");

// Gives the program the time the test sets. Tests change "when" between fetches to move to another
// day, which the once-a-day warning rules depend on.
class FixedClock : public core::Clock {
public:
    QDateTime when;
    QDateTime now() const override { return when; }
};

// The usage service's answer: the usage document, escaped inside the SOAP reply.
QByteArray soapReply(const QByteArray &payload) {
    // The usage document travels as text inside the reply's return element, so its own tags have
    // to be escaped or they would become part of the SOAP envelope. The caller's document is left
    // as it is, because the copy is changed.
    QByteArray inner = payload;
    inner.replace("<", "&lt;").replace(">", "&gt;");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
           "<ns1:getUsageResponse xmlns:ns1=\"urn:TelemeterService\"><return>" +
           inner + "</return></ns1:getUsageResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Usage of up MB out of 30720, with three days of May 2007.
QByteArray usage(const QByteArray &up) {
    return "<ns1:volume><ns1:totalusage><ns1:up>" + up +
           "</ns1:up><ns1:max-up>30720</ns1:max-up></ns1:totalusage>\n<ns1:daily>"
           "\n<ns1:usage day=\"20070501\"><ns1:up>500</ns1:up></ns1:usage>"
           "\n<ns1:usage day=\"20070502\"><ns1:up>250.5</ns1:up></ns1:usage>"
           "\n<ns1:usage day=\"20070503\"><ns1:up>1.25</ns1:up></ns1:usage>"
           "\n</ns1:daily></ns1:volume>";
}

// The service's "try again later" answer: a whole page, so one request per attempt.
QByteArray tryLater() {
    return soapReply("<ns1:status>ERRTLMTLS_00003: Please try accessing data after expiry time - 03/05/2007 "
                     "11:00. </ns1:status>" +
                     usage("1"));
}

// ---- The main window over a temporary store ----

class FetchAndWarnTest : public ::testing::Test {
public:
    void SetUp() override {
        // The context has to exist first: the clock, the forms and the settings below all belong
        // to it. The settings are saved before any window is loaded, since Form_Load reads them.
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        clock.when = QDateTime(QDate(2007, 5, 3), QTime(10, 0));
        core::ctx().clock = &clock;
        forms().endProcess = [](int) {};
        ASSERT_TRUE(QDir().mkpath(env.dataFolder()));
        ASSERT_TRUE(site.isListening());

        save("Provider", "Telenet Belgium", "Account");
        save("Login", core::ScrambleString(kLogin), "Account");
        save("Password", core::ScrambleString(kPassword), "Account");
        // With automatic updating off, loading the window starts no fetch of its own, and the
        // requests in the server's journal are those the test asked for.
        save("AutoUpdate", "0", "-1");
        save("TrayBalloon", "0", "-1");
        for (const char *role : {"TelenetMainSite", "TelenetCustomerServicesSite", "TelenetUsageService"})
            core::SaveRegSetting(role, site.baseUrl(), "Hosts");
        save("SMTPServer", "127.0.0.1", "SMTP");
        save("SMTPPort", QString::number(smtp.port()), "SMTP");
        save("SMTPEmail", kMail, "SMTP");

        // The reply is put together at each request from the fixture's members. A test can
        // therefore change serviceReply, the delay or the hold between two fetches without setting
        // up the route again.
        site.route("POST", "/TelemeterService", [this](const HttpRequest &) {
            HttpResponse r = HttpResponse::text(serviceReply, "text/xml; charset=utf-8");
            r.delayMs = serviceDelayMs;
            r.hold = serviceHold;
            return r;
        });
    }
    // Members are destroyed in reverse order of declaration, so without this the clock and the
    // servers would go before the context that still points to the clock. When a derived SetUp
    // skipped the test, the pointer is empty and the reset does nothing.
    void TearDown() override {
        // Windows the test left open go with the context.
        context.reset();
    }

    void save(const char *name, const QString &value, const char *section) {
        core::SaveSetting(QString::fromLatin1(name), value, QString(), QString::fromLatin1(section),
                          platform::HKEY_CURRENT_USER);
    }
    // A total warning at 10000 MB that disconnects (with its message, no mail).
    void disconnectAbove10000MB() {
        // The limit lies below the 12345 MB of the default reply, so a plain fetch is enough to
        // set off the warning. Repeat mode 2 makes every such fetch warn, which the count-down
        // tests need when they fetch twice.
        save("WarningMail", "0", "Warning");
        save("WarningDisconnect", "1", "Warning");
        save("ShowWarning", "1", "Warning");
        save("WarningTotal", "1", "Warning");
        save("WarningTotalMB", "10000", "Warning");
        save("Warningwarn", "2", "Warning");
    }
    QString stored(const QString &section, const QString &name) {
        return core::ctx()
            .registry()
            .getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\" + section, name)
            .value_or("<none>");
    }
    // The traffic service's values are in the machine's part of the registry, unlike the user's
    // settings that save() writes.
    void setService(const QString &name, const QString &value) {
        core::ctx().registry().setString(platform::HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service", name, value);
    }
    // Warnings by mail on the provider's total over limitMB.
    void warnByMail(const char *repeat, const char *limitMB = "10000") {
        save("WarningMail", "1", "Warning");
        save("WarningTotal", "1", "Warning");
        save("WarningTotalMB", limitMB, "Warning");
        save("Warningwarn", repeat, "Warning");
    }
    // The loaded main window; its own timers are stopped so that only the
    // calls of the test drive it.
    frmMain *load() {
        frmMain *w = forms().main();
        w->Form_Load();
        for (QTimer *t : {&w->Stats, &w->tmrStart, &w->tmrUpdate, &w->tmrUpdateBackup})
            t->stop();
        // Shortens the time a fetch waits for its answer to five seconds. The test of the refused
        // paths relies on this number: a path that did wait would take at least that long.
        providers::Frame().waitLimitMs = 5000;
        return w;
    }
    QByteArray accountLog() {
        QFile f(core::AccountLogPath(kLogin));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // Counts only visible dialogs. One that was closed but is not yet deleted is still among the
    // top-level widgets and would otherwise be counted as a second count-down.
    QList<nettools::frmDisconnect *> countDowns() {
        QList<nettools::frmDisconnect *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<nettools::frmDisconnect *>(w); d && d->isVisible())
                out.append(d);
        return out;
    }

    // The parts of a received mail.
    QByteArray header(int mail, const QByteArray &name) const {
        const QByteArray data = smtp.mails().value(mail).data;
        for (const QByteArray &line : data.left(data.indexOf("\r\n\r\n")).split('\n'))
            if (line.startsWith(name + ": "))
                return line.mid(name.size() + 2).trimmed();
        return "<none>";
    }
    QByteArray body(int mail) const {
        QByteArray data = smtp.mails().value(mail).data;
        data = data.mid(data.indexOf("\r\n\r\n") + 4);
        // SMTP doubles a point at the start of a line, since a single one ends the mail. This
        // takes the extra point away again, so the body can be compared with the text the program
        // wrote.
        data.replace("\r\n..", "\r\n.");
        return data;
    }

    testsupport::TempEnv env;
    std::unique_ptr<core::ScopedContext> context;
    FixedClock clock;
    HttpServer site;
    SmtpServer smtp;
    QByteArray serviceReply = soapReply(usage("12345"));
    int serviceDelayMs = 0;
    // When set, the service's reply waits for the test (HttpResponse::hold).
    std::function<void(std::function<void()>)> serviceHold;
};

} // namespace

// ---- The fetch through the main window ----

TEST_F(FetchAndWarnTest, SuccessSavesTheAccountsFiguresRefreshesTheDisplaysAndWritesTheExport) {
    // An old figure is stored before the window loads. The label shows it first, so the 12345 MB
    // later on can only have come from the fetch.
    save("UsedTotal", "1", kSection.toLatin1().constData());
    frmMain *w = load();
    ASSERT_EQ(core::ctx().app.StatsSection, kSection);
    ASSERT_EQ(w->lblUsed[0]->text(), "Used: 1 MB");
    // The click returns only when the fetch is over, with its warnings, so the results can be
    // checked right after it without waiting.
    w->cmdUpdate_Click();

    EXPECT_TRUE(core::ctx().app.FetchOK);
    EXPECT_FALSE(core::ctx().app.Updating);
    ASSERT_EQ(site.journal().size(), 1);
    EXPECT_EQ(site.journal()[0].target, "/TelemeterService?WSDL");
    // The figures are stored under the account's own section.
    EXPECT_EQ(stored(kSection, "UsedTotal"), "12345");
    EXPECT_EQ(stored(kSection, "MaxTotal"), "30720");
    // 12345 of 30720 MB is 40.2 %, stored as the whole number 40. The reply holds no percentage,
    // so the program works it out.
    EXPECT_EQ(stored(kSection, "Total"), "40");
    EXPECT_EQ(stored(kSection, "Date"), "03/05/2007");
    EXPECT_EQ(w->StatusText(1), "Statistics updated");
    EXPECT_EQ(w->StatusText(2), "03/05/2007");
    // The displays show the new figures.
    EXPECT_EQ(w->lblUsed[0]->text(), "Used: 12345 MB");
    EXPECT_EQ(w->lblMax[0]->text(), "30720 MB");
    EXPECT_EQ(w->linkService()->item("DDEUsedTotal"), "12345");
    EXPECT_EQ(w->linkService()->item("DDEMaxTotal"), "30720");
    QFile xml(env.dataFolder() + "/Vondrel.xml");
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xml.readAll().contains("12345"));
    // One line for each day of the reply, with the date turned from 20070501 into 01/05/2007 and
    // the amounts kept as sent, 250.5 and 1.25 included.
    EXPECT_EQ(accountLog(), "01/05/2007;500\r\n02/05/2007;250.5\r\n03/05/2007;1.25\r\n");
    EXPECT_TRUE(w->cmdUpdate->isEnabled());
    EXPECT_TRUE(w->mFileUpdate->isEnabled());
}

TEST_F(FetchAndWarnTest, ExtraAttemptsFollowUpdateRetryAndRetry) {
    struct Case {
        const char *updateRetry;
        const char *retry;
        int requests;
    };
    // With UpdateRetry 0 the value of Retry has no effect and one request is made. With 1, Retry
    // counts the extra attempts after the first, so 3 gives 1 + 3 = 4 requests.
    const Case cases[] = {{"0", "2", 1}, {"0", "3", 1}, {"1", "1", 2}, {"1", "2", 3}, {"1", "3", 4}};
    serviceReply = tryLater();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "UpdateRetry " << c.updateRetry << " Retry " << c.retry);
        save("UpdateRetry", c.updateRetry, "-1");
        save("Retry", c.retry, "-1");
        // The window is created in the first round and used again later, as loading it twice would
        // not match the program. The new settings therefore reach it through LoadSettings in each
        // round.
        frmMain *w = forms().mainIfCreated() ? forms().mainIfCreated() : load();
        core::LoadSettings();
        site.clearJournal();
        w->cmdUpdate_Click();
        EXPECT_FALSE(core::ctx().app.FetchOK);
        EXPECT_EQ(site.journal().size(), c.requests);
        for (const HttpRequest &r : site.journal())
            EXPECT_EQ(r.method + " " + r.target, "POST /TelemeterService?WSDL");
        // The setting itself is left as stored.
        EXPECT_EQ(core::ctx().settings.Retry, QString::fromLatin1(c.retry));
    }
}

TEST_F(FetchAndWarnTest, FailedFetchBringsTheSavedFiguresBackAndKeepsTheOldLog) {
    struct Case {
        const char *name;
        std::function<void(FetchAndWarnTest &)> fail;
    };
    const Case cases[] = {
        {"service asks to try later", [](FetchAndWarnTest &t) { t.serviceReply = tryLater(); }},
        // No usage from the service, and the customer pages are not there.
        {"site down", [](FetchAndWarnTest &t) { t.serviceReply = "<html>Service Unavailable</html>"; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serviceReply = soapReply(usage("12345"));
        frmMain *w = forms().mainIfCreated() ? forms().mainIfCreated() : load();
        // A fetch that succeeds comes first, so the window and the log have new contents. The log
        // and the stored figures are then replaced by others, and the failing fetch must leave
        // exactly these in place.
        w->cmdUpdate_Click();
        ASSERT_TRUE(core::ctx().app.FetchOK);
        const QByteArray oldLog = "01/04/2007;1\r\n02/04/2007;2.5\r\n";
        {
            // The file is closed at the end of this block, so the old lines are on disk before the
            // next fetch can touch the log.
            QFile f(core::AccountLogPath(kLogin));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(oldLog);
        }
        save("UsedTotal", "777", kSection.toLatin1().constData());
        save("Date", "01/05/2007", kSection.toLatin1().constData());
        // Brings the changed 777 MB from the store into memory. After the failure the figure must
        // be 777 in memory, in the store and in the link item alike, so none of them keeps a
        // half-fetched value.
        core::LoadStats();

        c.fail(*this);
        w->cmdUpdate_Click();
        EXPECT_FALSE(core::ctx().app.FetchOK);
        EXPECT_EQ(core::ctx().stats.UsedTotal, "777");
        EXPECT_EQ(core::ctx().stats.Date, "01/05/2007");
        EXPECT_EQ(stored(kSection, "UsedTotal"), "777");
        EXPECT_EQ(w->linkService()->item("DDEUsedTotal"), "777");
        EXPECT_NE(w->StatusText(1), "Statistics updated");
        EXPECT_EQ(accountLog(), oldLog);
        EXPECT_TRUE(w->cmdUpdate->isEnabled());
    }
}

TEST_F(FetchAndWarnTest, WhileAFetchWaitsTheWindowStaysLiveAndEveryOtherPathIsRefused) {
    save("UpdateTimeMins", "30", "-1");
    frmMain *w = load();
    FrmSysTray *tray = forms().sysTray();
    tray->Menu();
    struct Path {
        const char *name;
        std::function<void()> start;
    };
    // Every entry starts a fetch in its own way. They are run twice: while a fetch is waiting,
    // when each must be refused, and at the end with none running, when each must reach the
    // server.
    const std::vector<Path> paths = {
        {"Update button", [w] { w->cmdUpdate_Click(); }},
        {"File menu", [w] { w->mFileUpdate->trigger(); }},
        {"tray menu", [tray] { tray->mUpdate->trigger(); }},
        {"month menu, this month", [w] { w->mMonthItem_Click(4); }},
        {"month menu, another month", [w] { w->mMonthItem_Click(1); }},
        {"web space menu", [w] { w->mFileWebSpace_Click(); }},
        {"count-down", [w] {
             // One minute short of the 30 set in UpdateTimeMins, so the single tick that follows
             // completes the interval and wants to fetch.
             w->UpdateMinuteCounter = 29;
             w->tmrUpdate_Timer();
         }},
        {"start job", [w] {
             // The start job only fetches with AutoUpdate on. It is switched on in memory for this
             // call alone, so the other paths are not affected.
             core::ctx().settings.AutoUpdate = "1";
             w->tmrStart_Timer();
             core::ctx().settings.AutoUpdate = "0";
         }},
    };

    // The service holds its reply until the test's timer has ticked while the
    // fetch waits and every other path has been tried, and for a second at
    // least: the steps follow the events, however slow the machine.
    int ticks = 0;
    int ticksAtRequest = -1;
    std::function<void()> sendReply;
    QElapsedTimer held;
    serviceHold = [&](std::function<void()> send) {
        if (sendReply) {   // a second request: the refusals failed, which the journal shows
            send();
            return;
        }
        // The reply is kept as a function to call later. From here on the click on the Update
        // button waits in its event loop until the probe timer sends it.
        sendReply = std::move(send);
        ticksAtRequest = ticks;
        held.start();
    };
    bool tried = false, released = false;
    qint64 triedFor = -1;
    bool buttonEnabled = true, menuEnabled = true;
    int ticksBefore = 0;
    QTimer probe;
    probe.setInterval(50);
    // This runs inside the click's own wait, which is the only reason it can run at all. If the
    // fetch blocked the window, there would be no ticks, nothing would be tried and the reply
    // would never be released by the test.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++ticks;
        if (!sendReply || released)
            return;   // no request held
        if (!tried && ticks >= ticksAtRequest + 3) {
            tried = true;
            ticksBefore = ticks - ticksAtRequest;
            // The buttons and menu items are read before the paths are started, so their state is
            // that of the waiting fetch and not of something a path left behind.
            buttonEnabled = w->cmdUpdate->isEnabled();
            menuEnabled = w->mFileUpdate->isEnabled() || w->mFileWebSpace->isEnabled() || w->mLogDU->isEnabled() ||
                          w->mLogISP->isEnabled() || w->mOptionsLanguage->menuAction()->isEnabled();
            QElapsedTimer t;
            t.start();
            for (const Path &p : paths)
                p.start();
            // Set only after the last path has returned. The release below asks for it, so the
            // reply cannot go out while a path is still being tried.
            triedFor = t.elapsed();
        } else if (triedFor >= 0 && ticks >= ticksAtRequest + 8 && held.elapsed() >= 1000) {
            released = true;
            sendReply();
        }
    });
    probe.start();
    QElapsedTimer whole;
    whole.start();
    w->cmdUpdate_Click();
    probe.stop();
    // The handler refers to local variables of this test, so it is taken away before they go. It
    // also lets the fetches at the end get their replies at once.
    serviceHold = nullptr;

    ASSERT_TRUE(tried);
    // The click returned with the reply, not before it.
    EXPECT_TRUE(released);
    EXPECT_GE(whole.elapsed(), 900);
    // The timers ran while the reply was awaited.
    EXPECT_GE(ticksBefore, 3);
    EXPECT_GE(ticks, 8);
    EXPECT_FALSE(buttonEnabled);
    EXPECT_FALSE(menuEnabled);
    // Every other path returned at once, while the reply was still held (a
    // path that waited for a fetch would have waited out that fetch's time
    // limit), and asked nothing of the server.
    EXPECT_LT(triedFor, 5000);
    ASSERT_EQ(site.journal().size(), 1);
    EXPECT_TRUE(core::ctx().app.FetchOK);
    EXPECT_EQ(stored(kSection, "UsedTotal"), "12345");
    EXPECT_EQ(w->StatusText(1), "Statistics updated");
    EXPECT_TRUE(w->cmdUpdate->isEnabled());

    // With no fetch running, each of those paths does fetch.
    serviceDelayMs = 0;
    // Without this second round the refusals would prove little: a path that never fetches at all
    // would have passed the first one too.
    for (const Path &p : paths) {
        SCOPED_TRACE(p.name);
        site.clearJournal();
        p.start();
        EXPECT_GE(site.journal().size(), 1);
        EXPECT_FALSE(core::ctx().app.Updating);
        EXPECT_TRUE(w->cmdUpdate->isEnabled());
    }
}

// ---- Warnings through the fetch ----

TEST_F(FetchAndWarnTest, AFigureOverItsLimitSendsOneWarningMail) {
    warnByMail("0");
    frmMain *w = load();
    w->cmdUpdate_Click();
    ASSERT_TRUE(core::ctx().app.FetchOK);
    ASSERT_EQ(smtp.mails().size(), 1);
    EXPECT_EQ(smtp.connections(), 1);

    // The envelope: the one address is sender and recipient.
    const testsupport::SmtpMail &mail = smtp.mails().first();
    // The name given in the greeting is the part of the mail address after the @, not the name of
    // the machine, which would make the test depend on where it runs.
    EXPECT_EQ(mail.heloArgument, "example.com");
    EXPECT_EQ(mail.from, "<jan@example.com>");
    EXPECT_EQ(mail.to, QList<QByteArray>{"<jan@example.com>"});

    // The headers, in order.
    const QByteArray head = mail.data.left(mail.data.indexOf("\r\n\r\n"));
    QList<QByteArray> names;
    for (const QByteArray &line : head.split('\n'))
        names << line.left(line.indexOf(':'));
    // Only the first eight names are compared, in their order, so a further header after
    // Content-Type would not break the test.
    EXPECT_EQ(names.mid(0, 8), (QList<QByteArray>{"Message-ID", "Date", "FROM", "TO", "Reply-to", "SUBJECT",
                                                  "MIME-Version", "Content-Type"}));
    EXPECT_TRUE(QRegularExpression("^<\\d{14}\\.\\d{5}\\.qmail@example\\.com>$")
                    .match(QString::fromLatin1(header(0, "Message-ID")))
                    .hasMatch())
        << header(0, "Message-ID").toStdString();
    // The date comes from the fixed clock. The check stops before the time zone, which depends on
    // the machine.
    EXPECT_TRUE(header(0, "Date").startsWith("Thu, 3 May 2007 10:00:00 ")) << header(0, "Date").toStdString();
    EXPECT_EQ(header(0, "FROM"), "Vondrel <jan@example.com>");
    EXPECT_TRUE(header(0, "TO").endsWith(" <jan@example.com>"));
    // The reply address has an empty name in front of it, which leaves two spaces after the colon.
    // The header() helper trims such spaces, so the raw text is searched here.
    EXPECT_TRUE(head.contains("\r\nReply-to:  <jan@example.com>\r\n"));
    EXPECT_EQ(header(0, "SUBJECT"), "Telenet Warning");
    EXPECT_EQ(header(0, "MIME-Version"), "1.0");
    EXPECT_TRUE(header(0, "Content-Type").startsWith("text/plain; charset="));

    // The body: the account, its figure over the limit and the summary of
    // the figures just fetched.
    const QString summary = w->AccountSummary(true);
    EXPECT_TRUE(summary.contains("12345") || summary.contains(QLocale().toString(12345))) << summary.toStdString();
    const QString downloadAt = core::ctx().texts.TxtWarnMailDownloadAt;
    EXPECT_TRUE(downloadAt.startsWith(" - download at ")) << downloadAt.toStdString();
    const QString expected = "Dear,\r\n\r\n"
                             "You are receiving this mail because the account Jan.Peeters exceeds the following "
                             "limits which you have set:\r\n"
                             "Total is more then 10000 MB\r\n"
                             "\r\n"
                             "A brief summary of your account:\r\n\r\n" +
                             summary +
                             "\r\n\r\n"
                             "Kind regards,\r\n\r\n"
                             "Vondrel\r\n\r\n"
                             "-\r\n"
                             "Generated by " + QString::fromLatin1(core::kProgramTitle) +
                             downloadAt;
    // The text has an empty line before it and two line breaks after it that do not belong to the
    // message itself. The comparison covers the whole body, so any line added to the mail has to
    // be added above.
    EXPECT_EQ(body(0), "\r\n" + expected.toUtf8() + "\r\n\r\n");

    // The warning's date is kept under the account; the status is the fetch's.
    EXPECT_EQ(stored(kSection, "WarningTotalDate"), QLocale().toString(QDate(2007, 5, 3), QLocale::ShortFormat));
    EXPECT_EQ(w->StatusText(1), "Statistics updated");
    EXPECT_FALSE(core::ctx().app.WarningBusy);
}

namespace {

struct FetchStep {
    int day;            // of May 2007
    const char *used;   // the service's figure (limit 10000)
    int mails;          // mails the fetch sends
};

struct RepeatCase {
    const char *mode;
    std::vector<FetchStep> steps;
};

// Lets the test framework name a failing case by its mode; without it the parameter would be
// printed as raw bytes.
void PrintTo(const RepeatCase &c, std::ostream *os) { *os << "Warningwarn " << c.mode; }

class FetchWarningRepeatTest : public FetchAndWarnTest, public ::testing::WithParamInterface<RepeatCase> {};

// A figure equal to the limit does not count as over it, hence the steps with 10000 and 10001. In
// mode 0 the 9000 of day 4 allows the mail of day 5. In mode 1 the 10000 of day 5 sends nothing
// and does not use up the day, so the 10001 after it still mails.
INSTANTIATE_TEST_SUITE_P(
    Rules, FetchWarningRepeatTest,
    ::testing::Values(
        // Once, until a fetch finds the figure under (or at) its limit again.
        RepeatCase{"0", {{3, "12345", 1}, {3, "12345", 0}, {4, "20000", 0}, {4, "9000", 0}, {5, "12345", 1},
                         {5, "10000", 0}, {6, "10001", 1}, {7, "10001", 0}}},
        // The first fetch over the limit of each day.
        RepeatCase{"1", {{3, "12345", 1}, {3, "12345", 0}, {4, "12345", 1}, {4, "20000", 0}, {5, "10000", 0},
                         {5, "10001", 1}, {5, "10001", 0}}},
        // Every fetch over the limit.
        RepeatCase{"2", {{3, "12345", 1}, {3, "12345", 1}, {3, "10000", 0}, {4, "10001", 1}}}),
    [](const ::testing::TestParamInfo<RepeatCase> &info) { return std::string("Mode") + info.param.mode; });

} // namespace

TEST_P(FetchWarningRepeatTest, RepeatRuleDecidesWhichFetchesMailOverSeveralDays) {
    warnByMail(GetParam().mode);
    frmMain *w = load();
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const FetchStep &st = GetParam().steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i << ": day " << st.day << ", " << st.used << " MB");
        clock.when = QDateTime(QDate(2007, 5, st.day), QTime(10, 0));
        serviceReply = soapReply(usage(st.used));
        // The server keeps all mails of the test, so each step compares the number before and
        // after its own fetch.
        const qsizetype before = smtp.mails().size();
        w->cmdUpdate_Click();
        ASSERT_TRUE(core::ctx().app.FetchOK);
        // Makes sure that the step's own figure arrived. Without it, a fetch that kept the old
        // figure could give the right number of mails for the wrong reason.
        ASSERT_EQ(stored(kSection, "UsedTotal"), QString::fromLatin1(st.used));
        EXPECT_EQ(smtp.mails().size() - before, st.mails);
        EXPECT_FALSE(core::ctx().app.WarningBusy);
    }
}

namespace {

struct MarkCase {
    const char *locale;      // the user's locale, the C library's as well
    const char *language;    // the program's language
    const char *limitLine;   // the limit's line of the mail
    QChar mark;              // the locale's decimal mark
};

void PrintTo(const MarkCase &c, std::ostream *os) { *os << c.locale; }

class WarningMailMarkTest : public FetchAndWarnTest, public ::testing::WithParamInterface<MarkCase> {};

INSTANTIATE_TEST_SUITE_P(
    Locales, WarningMailMarkTest,
    ::testing::Values(MarkCase{"en_US", "EN", "Total is more then 1000.5 MB", u'.'},
                      MarkCase{"fr_BE", "FR", "Total est sup\u00e9rieur \u00e0 1000,5 MB", u','},
                      MarkCase{"nl_BE", "NL", "Totaal is meer dan 1000,5 MB", u','}),
    [](const ::testing::TestParamInfo<MarkCase> &info) { return std::string(info.param.locale); });

} // namespace

// The mail writes every figure with the user's decimal mark: the limit's line
// as the summary's figures below it, while the limit and the figures stay
// kept in the invariant form.
TEST_P(WarningMailMarkTest, TheLimitLineAndTheFiguresCarryTheUsersDecimalMark) {
    const MarkCase &c = GetParam();
    // Set before the window loads and kept until the end of the test, since the expected mark is
    // that of the locale in force when the mail is written.
    testsupport::ScopedLocale locale{QLocale(QString::fromLatin1(c.locale))};
    save("Language", c.language, "-1");
    warnByMail("2", "1000.5");
    serviceReply = soapReply(usage("4412.96"));
    frmMain *w = load();
    w->cmdUpdate_Click();
    ASSERT_TRUE(core::ctx().app.FetchOK);
    EXPECT_EQ(stored(kSection, "UsedTotal"), "4412.96");
    EXPECT_EQ(stored("Warning", "WarningTotalMB"), "1000.5");
    ASSERT_EQ(smtp.mails().size(), 1);

    const QString text = QString::fromUtf8(body(0));
    const QString limitLine = QString::fromUtf8(c.limitLine);
    // The limit's line has to stand directly under the sentence and be followed by an empty line,
    // so it is also the only limit named in the mail.
    EXPECT_TRUE(text.contains(core::ctx().texts.TxtWarnMailExceeds + "\r\n" + limitLine + "\r\n\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString("4412") + c.mark + "96 MB")) << text.toStdString();
    // Every figure with decimals, the limit's and the summary's, has the
    // locale's mark.
    QStringList figures;
    // The pattern accepts both marks, so a figure with the wrong one is found too and then fails
    // the check below. Two are expected, the limit 1000.5 and the used 4412.96; the 30720 MB has
    // no decimals and is not matched.
    auto found = QRegularExpression("\\d+[.,]\\d+ MB").globalMatch(text);
    while (found.hasNext())
        figures << found.next().captured();
    EXPECT_EQ(figures.size(), 2) << figures.join(" | ").toStdString();
    for (const QString &figure : figures)
        EXPECT_TRUE(figure.contains(c.mark)) << figure.toStdString();
    EXPECT_FALSE(core::ctx().app.WarningBusy);
}

TEST_F(FetchAndWarnTest, AWarningMailThatDidNotGoIsReportedOnTheStatusBar) {
    // The system picks a free port for a short-lived listener. Once the block ends the listener is
    // gone, and a connection to that port is refused at once rather than timing out.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    struct Case {
        const char *name;
        std::function<void(FetchAndWarnTest &)> script;
        const char *detail;
    };
    const Case cases[] = {
        {"recipient refused", [](FetchAndWarnTest &t) { t.smtp.setReply("RCPT", "550 No such user"); }, "550"},
        {"nobody listening",
         [closedPort](FetchAndWarnTest &t) { t.save("SMTPPort", QString::number(closedPort), "SMTP"); }, ""},
    };
    warnByMail("2");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.script(*this);
        frmMain *w = forms().mainIfCreated() ? forms().mainIfCreated() : load();
        // Takes the new SMTP port of the second case into the running window, which was loaded in
        // the first one.
        core::LoadSettings();
        QElapsedTimer t;
        t.start();
        w->cmdUpdate_Click();
        EXPECT_LT(t.elapsed(), 10000);
        // A mail that fails must not spoil the fetch: it still counts as successful and its
        // figures stay stored. Only the status line changes, and the busy flag must be cleared or
        // no later warning could go out.
        EXPECT_TRUE(core::ctx().app.FetchOK);
        EXPECT_EQ(stored(kSection, "UsedTotal"), "12345");
        EXPECT_TRUE(smtp.mails().isEmpty());
        EXPECT_TRUE(w->StatusText(1).startsWith("Warning mail not sent: ")) << w->StatusText(1).toStdString();
        EXPECT_TRUE(w->StatusText(1).contains(c.detail)) << w->StatusText(1).toStdString();
        EXPECT_FALSE(core::ctx().app.WarningBusy);
        EXPECT_TRUE(w->cmdUpdate->isEnabled());
    }
}

namespace {
// A traffic-service sample of totalMB for today, half sent and half received.
QString sample(int totalMB, int stamp) {
    // The MB are turned into bytes in 64 bits before the division, because 2048 MB would already
    // overflow an int. For 150 MB each direction gets 78643200 bytes.
    const qint64 half = qint64(totalMB) * 1048576 / 2;
    return QStringLiteral("20070503;%1;%2;%3").arg(half).arg(half).arg(stamp);
}
} // namespace

TEST_F(FetchAndWarnTest, LocalTrafficOverItsLimitWarnsOnceADayFromTheTrafficTick) {
    save("WarningMail", "1", "Warning");
    save("WarningNetwork", "1", "Warning");
    save("WarningNetworkMB", "100", "Warning");
    save("Warningwarn", "2", "Warning");   // the local figure keeps its own once-a-day rule
    // A sample of 0 MB is in place before the window loads, so the load finds nothing over the
    // limit and the first warning can only come from a step below.
    setService("NetworkStats", sample(0, 100));
    frmMain *w = load();
    struct Step {
        int day;
        int totalMB;
        int mails;
    };
    // Exactly 100 MB is not over the limit; 102 is and sends the day's only mail. The 98 MB of day
    // 5 sends nothing, so that day's mail is still there for the 120 MB that follows.
    const Step steps[] = {{3, 90, 0}, {3, 100, 0}, {3, 102, 1}, {3, 150, 0}, {3, 150, 0},
                          {4, 150, 1}, {4, 160, 0}, {5, 98, 0},  {5, 120, 1}};
    int stamp = 100;
    for (const Step &st : steps) {
        SCOPED_TRACE(testing::Message() << "day " << st.day << ", " << st.totalMB << " MB");
        // Only the clock moves to the next day, while the samples keep the day 20070503. The mails
        // on days 4 and 5 therefore show that the rule follows the clock and not the day in the
        // sample.
        clock.when = QDateTime(QDate(2007, 5, st.day), QTime(10, 0));
        setService("NetworkStats", sample(st.totalMB, ++stamp));
        const qsizetype before = smtp.mails().size();
        w->Stats_Timer();
        EXPECT_EQ(core::ctx().traffic.LocalTotalMB, QString::number(st.totalMB));
        EXPECT_EQ(smtp.mails().size() - before, st.mails);
        EXPECT_FALSE(core::ctx().app.WarningBusy);
    }
    ASSERT_FALSE(smtp.mails().isEmpty());
    EXPECT_EQ(header(0, "SUBJECT"), "Traffic Monitor Warning");
    EXPECT_TRUE(body(0).contains("the following limits which you have set:\r\nNetwork Total is more then 100 MB\r\n"));
    EXPECT_EQ(stored(kSection, "WarningNetworkDate"), QLocale().toString(QDate(2007, 5, 5), QLocale::ShortFormat));
}

TEST_F(FetchAndWarnTest, AWarningBeforeAnyFetchNamesNoDateInItsSummary) {
    save("WarningMail", "1", "Warning");
    save("WarningNetwork", "1", "Warning");
    save("WarningNetworkMB", "100", "Warning");
    setService("NetworkStats", sample(0, 100));
    frmMain *w = load();
    ASSERT_EQ(core::ctx().stats.Date, core::kNeverFetchedDate);

    setService("NetworkStats", sample(150, 101));
    w->Stats_Timer();
    ASSERT_EQ(smtp.mails().size(), 1);
    const QByteArray text = body(0);
    const QByteArray heading = "A brief summary of your account:\r\n\r\n";
    // When the heading is missing, indexOf gives -1 and "from" ends up one below the heading's
    // length. The check that follows catches exactly this, before the text is cut at a wrong
    // place.
    const qsizetype from = text.indexOf(heading) + heading.size();
    ASSERT_GE(from, heading.size()) << text.toStdString();
    const QByteArray summary = text.mid(from, text.indexOf("\r\n\r\nKind regards,") - from);
    EXPECT_TRUE(summary.startsWith("Telenet\r\n")) << summary.toStdString();
    EXPECT_FALSE(text.contains("2000")) << text.toStdString();
    EXPECT_FALSE(text.contains("Statistics up to")) << text.toStdString();

    // Once fetched, the summary names the figures' date again.
    w->cmdUpdate_Click();
    ASSERT_TRUE(core::ctx().app.FetchOK);
    EXPECT_TRUE(w->AccountSummary(true).startsWith("Telenet Statistics up to " + core::ctx().stats.Date + "\r\n"))
        << w->AccountSummary(true).toStdString();
}

TEST_F(FetchAndWarnTest, NoSecondWarningWhileOneIsBeingSent) {
    warnByMail("0");
    save("WarningNetwork", "1", "Warning");
    save("WarningNetworkMB", "100", "Warning");
    setService("NetworkStats", sample(0, 100));
    smtp.setSplitReplies(true);
    frmMain *w = load();

    // Once the provider's warning mail is under way, the traffic tick finds
    // the local figure over its limit.
    bool ticked = false, busyAtTick = false;
    // An interval of 0 fires on every turn of the event loop, so the handler gets its chance as
    // soon as the mail's dialogue has begun and before it is over.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (ticked || smtp.dialogue().isEmpty())
            return;
        // Set before the traffic tick is called, so the tick is made only once however often the
        // timer fires.
        ticked = true;
        busyAtTick = core::ctx().app.WarningBusy;
        setService("NetworkStats", sample(200, 101));
        w->Stats_Timer();
    });
    poll.start();
    w->cmdUpdate_Click();
    poll.stop();

    ASSERT_TRUE(ticked);
    // If the warning was not under way at the moment of the tick, the checks below would prove
    // nothing, so the test stops here.
    ASSERT_TRUE(busyAtTick);
    EXPECT_EQ(core::ctx().traffic.LocalTotalMB, "200");
    EXPECT_EQ(smtp.connections(), 1);
    ASSERT_EQ(smtp.mails().size(), 1);
    EXPECT_EQ(header(0, "SUBJECT"), "Telenet Warning");
    // The warning that was held back must leave no date behind. The local figure warns once a day,
    // so a date stored here would also silence the next tick, which has to send the second mail.
    EXPECT_EQ(stored(kSection, "WarningNetworkDate").trimmed(), "");
    EXPECT_FALSE(core::ctx().app.WarningBusy);

    // The next tick, with no warning running, warns about the local figure.
    setService("NetworkStats", sample(200, 102));
    w->Stats_Timer();
    ASSERT_EQ(smtp.mails().size(), 2);
    EXPECT_EQ(header(1, "SUBJECT"), "Traffic Monitor Warning");
}

// ---- The disconnect count-down and NetworkManager ----

namespace {

class CountDownTest : public FetchAndWarnTest {
public:
    static void SetUpTestSuite() {
        stand = new NmStandIn;
        if (!stand->start(&skipReason)) {
            delete stand;
            stand = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete stand;
        stand = nullptr;
    }

protected:
    void SetUp() override {
        if (!stand)
            GTEST_SKIP() << skipReason.toStdString();
        FetchAndWarnTest::SetUp();
        ASSERT_TRUE(stand->reset());
        eth0 = stand->addEthernetDevice("eth0", 0);
        ASSERT_FALSE(eth0.isEmpty());
        disconnectAbove10000MB();
    }
    frmMain *loadOnPrivateBus(const QString &adapter = "eth0") {
        frmMain *w = load();
        // Sends the disconnection to the private bus. It has to be set before a warning can end in
        // a disconnection, or the call would go to the machine's own network service.
        w->networkManagerBus = [] { return stand->bus(); };
        core::ctx().settings.MonitorAdapter = adapter;
        return w;
    }
    int disconnects() { return stand->callCount(eth0, "Disconnect"); }

    static NmStandIn *stand;
    static QString skipReason;
    QString eth0;
};

NmStandIn *CountDownTest::stand = nullptr;
QString CountDownTest::skipReason;

} // namespace

TEST_F(CountDownTest, AWarningOpensOneCountDownThatCancelStops) {
    frmMain *w = loadOnPrivateBus();
    w->cmdUpdate_Click();
    ASSERT_TRUE(core::ctx().app.FetchOK);
    QList<nettools::frmDisconnect *> open = countDowns();
    ASSERT_EQ(open.size(), 1);
    // A QPointer becomes null when its dialog is deleted, so the test can ask afterwards whether
    // the dialog is gone without touching freed memory.
    QPointer<nettools::frmDisconnect> dialog = open.first();
    EXPECT_TRUE(forms().loaded().contains(dialog.data()));
    EXPECT_EQ(dialog->countDown(), 30);
    EXPECT_TRUE(dialog->tmrDisconnect.isActive());
    EXPECT_EQ(dialog->windowTitle(), "Disconnect...");
    EXPECT_EQ(dialog->windowIcon().pixmap(16, 16).toImage(), w->windowIcon().pixmap(16, 16).toImage());

    // A second warning while it counts brings no second count-down; the one
    // there starts again from 30.
    dialog->tmrDisconnect_Timer();
    ASSERT_EQ(dialog->countDown(), 29);
    w->cmdUpdate_Click();
    EXPECT_EQ(countDowns().size(), 1);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(dialog->countDown(), 30);

    dialog->cmdCancel_Click();
    // The closed dialog is deleted later by an event. No event loop runs here, so the test has to
    // deliver that event itself before it can see the dialog gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(countDowns().isEmpty());
    EXPECT_EQ(disconnects(), 0);
}

TEST_F(CountDownTest, AtZeroTheWatchedConnectionIsCutOnce) {
    frmMain *w = loadOnPrivateBus();
    w->cmdUpdate_Click();
    ASSERT_EQ(countDowns().size(), 1);
    QPointer<nettools::frmDisconnect> dialog = countDowns().first();
    QSignalSpy gone(dialog.data(), &QObject::destroyed);
    // With 5 ms a tick, the 30 steps take a fraction of a second. The wait ends as soon as the
    // dialog is destroyed; its 30 seconds are only an upper limit.
    dialog->tmrDisconnect.setInterval(5);
    ASSERT_TRUE(gone.wait(30000));
    EXPECT_EQ(disconnects(), 1);
    EXPECT_EQ(w->StatusText(1), "Statistics updated");
    EXPECT_TRUE(countDowns().isEmpty());
}

TEST_F(CountDownTest, WithoutTheDialogTheConnectionIsCutAtOnceOrTheReasonShown) {
    struct Case {
        const char *adapter;
        int disconnects;
        bool statusError;
    };
    const Case cases[] = {{"eth0", 1, false}, {"wlan9", 0, true}};
    save("ShowWarning", "0", "Warning");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.adapter);
        ASSERT_TRUE(stand->clearCalls(eth0));
        frmMain *w = forms().mainIfCreated() ? forms().mainIfCreated() : loadOnPrivateBus(c.adapter);
        // The window from the first case is used again, so the adapter has to be set here as well
        // as in loadOnPrivateBus, which only runs once.
        core::ctx().settings.MonitorAdapter = c.adapter;
        w->cmdUpdate_Click();
        EXPECT_TRUE(countDowns().isEmpty());
        EXPECT_EQ(disconnects(), c.disconnects);
        if (c.statusError) {
            // The status bar says that it failed; the message says why.
            EXPECT_EQ(w->StatusText(1), "The connection could not be cut.");
            auto *box = w->findChild<QMessageBox *>(nettools::kDisconnectFailedBox);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->informativeText(), "NetworkManager knows no device for the network adapter wlan9");
        } else {
            EXPECT_EQ(w->StatusText(1), "Statistics updated");
        }
    }
}

// ---- The disconnection where NetworkManager cannot be reached ----

namespace {

// A private bus on which no NetworkManager runs.
class DisconnectFailureTest : public FetchAndWarnTest {
public:
    static void SetUpTestSuite() { bus = new testsupport::PrivateBus; }
    static void TearDownTestSuite() {
        delete bus;
        bus = nullptr;
    }

protected:
    void SetUp() override {
        if (!bus->isRunning())
            GTEST_SKIP() << "dbus-daemon is not available";
        FetchAndWarnTest::SetUp();
        disconnectAbove10000MB();
    }
    void TearDown() override {
        FetchAndWarnTest::TearDown();
        // A bus connection is kept by Qt under its name until it is closed by that name. Both go
        // after the context, when no window can use them any more, and a name not in use does no
        // harm.
        QDBusConnection::disconnectFromBus(QStringLiteral("no-network-manager"));
        QDBusConnection::disconnectFromBus(QStringLiteral("no-system-bus"));
    }
    QByteArray debugLog() {
        QFile f(core::DebugLogPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static testsupport::PrivateBus *bus;
};

testsupport::PrivateBus *DisconnectFailureTest::bus = nullptr;

} // namespace

// Without a system bus, or on one without NetworkManager, the count-down's
// end or its Disconnect button cuts nothing: the user is told so in their
// language in a message that stays (the status bar's line goes at the next
// minute), and the debug log keeps the bus's own words.
TEST_F(DisconnectFailureTest, TheUserIsToldInTheirLanguageAndTheDebugLogKeepsTheCause) {
    struct Case {
        const char *what;
        const char *language;
        const char *adapter;   // the watched adapter, "" for all
        bool busThere;
        bool button;   // the Disconnect button, else the count-down's end
        const char *headline;
        const char *reason;
    };
    const Case cases[] = {
        {"no system bus", "NL", "eth0", false, false, "De verbinding kon niet verbroken worden.",
         "NetworkManager is niet bereikbaar op de systeembus."},
        {"a bus without NetworkManager", "FR", "eth0", true, true, "La connexion n'a pas pu être coupée.",
         "NetworkManager est injoignable sur le bus système."},
        {"a bus without NetworkManager, every adapter watched", "DE", "", true, false,
         "Die Verbindung konnte nicht getrennt werden.", "NetworkManager ist auf dem Systembus nicht erreichbar."},
    };
    frmMain *w = load();
    // Set after the load, in memory only. Without debug mode the cause would not be written to the
    // log that is read at the end of each case.
    core::ctx().app.DebugMode = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        save("Language", c.language, "-1");
        // Saving the language does not change the texts already in memory; this call does. The
        // window stays the same for all three cases, so each switches it to its own language.
        lang::ApplyLanguage(false, QString());
        // The message of the case before is a child of the window and would be found again below,
        // so it is removed first. In the first case there is none, and deleting a null pointer
        // does nothing.
        delete w->findChild<QMessageBox *>(nettools::kDisconnectFailedBox);
        // The count-down of the case before is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(countDowns().isEmpty());
        // Starts each case with no log, so the entry found at the end cannot come from the case
        // before.
        QFile::remove(core::DebugLogPath());
        core::ctx().settings.MonitorAdapter = QString::fromLatin1(c.adapter);
        const QString address = c.busThere ? bus->address() : QStringLiteral("unix:path=/nonexistent/system_bus");
        const QString name = c.busThere ? QStringLiteral("no-network-manager") : QStringLiteral("no-system-bus");
        // The window keeps this function beyond the current round, so the address and name are
        // captured as copies. Each kind of bus has its own name, since Qt hands back the existing
        // connection when a name is used again.
        w->networkManagerBus = [address, name] { return QDBusConnection::connectToBus(address, name); };

        w->cmdUpdate_Click();
        ASSERT_EQ(countDowns().size(), 1);
        QPointer<nettools::frmDisconnect> dialog = countDowns().first();
        if (c.button) {
            QTest::mouseClick(dialog->cmdDisconnect, Qt::LeftButton);
        } else {
            QSignalSpy gone(dialog.data(), &QObject::destroyed);
            dialog->tmrDisconnect.setInterval(5);
            ASSERT_TRUE(gone.wait(30000));
        }

        auto *box = w->findChild<QMessageBox *>(nettools::kDisconnectFailedBox);
        ASSERT_NE(box, nullptr) << "no message";
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(box->text(), QString::fromUtf8(c.headline));
        EXPECT_EQ(box->informativeText(), QString::fromUtf8(c.reason));
        EXPECT_EQ(w->StatusText(1), QString::fromUtf8(c.headline));
        const QByteArray log = debugLog();
        // Only the common start of the error is compared, because a missing bus and a bus without
        // the service give different errors. The log has these words in every language, unlike the
        // message on the screen.
        EXPECT_TRUE(log.contains("Disconnect failed: org.freedesktop.DBus.Error.")) << log.right(400).constData();

        // A second failure while the message is open brings no second one.
        w->ConnectionDisconnect();
        // The failure is caused directly this time, without a fetch or a count-down, while the
        // message is still open. The window must use that one message and not pile up another.
        EXPECT_EQ(w->findChildren<QMessageBox *>(nettools::kDisconnectFailedBox).size(), 1);
    }
}
