// The provider frame against a loopback site: a test provider entry built on
// the frame runs its steps end to end (over HTTP and HTTPS); the request step
// with its three attempts, length test, wait limit and cancel; failures of
// every kind; the dispatch table; the host names as settings.
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/provider_catalogue.h"
#include "core/regkeys.h"
#include "base/values.h"
#include "core/settings_values.h"
#include "platform/inet.h"
#include "lang/language.h"
#include "providers/account_log.h"
#include "providers/dispatch.h"
#include "providers/frame.h"
#include "providers/page_helpers.h"
#include "providers/textbox.h"
#include "provider_fixture.h"
#include "support/hostile.h"
#include "support/processes.h"
#include "support/httpserver.h"
#include "support/streamserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QUuid>
#include <cstdio>
#include <gtest/gtest.h>

using namespace providers;
using providertest::closedPort;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

// Runs the provider frame's request step against loopback servers, both alone and inside a small
// entry. TestGetUsage goes the way of an entry: RunEntry wraps it, TestRequest builds a
// RequestStep, ProviderRequest carries it out and leaves the page in the context's PageBuffer, and
// the page helpers read their values from there. Every step replaces that buffer, so the checks
// and cuts for a page must come before the next request. FrameTest supplies the settings, texts,
// server and frame, and the entry finds its site through the "TestSite" host setting, which must
// be saved before the entry runs.
const QString kPassword = QString::fromUtf8("p&s=w+d #1 \u00e9t\u00e9");
const QString kLogin = QStringLiteral("jan@home");

// A page longer than the 100 characters a step needs.
QByteArray page(const QByteArray &content) {
    // The 120 dots alone carry the page over the limit, whatever the content. A shorter page would
    // be requested three times and upset the request counts.
    return "<html><head><title>Account</title></head><body>" + content + "<!-- " + QByteArray(120, '.') +
           " --></body></html>";
}

// ---- A small provider module built on the frame, as the real ones are ----

void TestRequest(int16_t step, const QString &month = QStringLiteral("-1")) {
    const core::Context &c = core::ctx();
    RequestStep request;
    switch (step) {
    case 1:
        request = RequestStep::Post(core::HostUrl("TestSite", "/login"),
                                    FormBody({{"user", c.settings.Login}, {"pass", c.settings.Password}}),
                                    FormHeaders(true));
        break;
    case 2:
        // The month is encoded like any form value; the default "-1" has no character to escape
        // and arrives as month=-1.
        request = RequestStep::Get(core::HostUrl("TestSite", "/usage?month=" + FormEncode(month)), FormHeaders());
        break;
    // An unknown step leaves the request empty but still passes it on, so ProviderRequest clears
    // the old page without sending anything.
    default:
        break;
    }
    ProviderRequest(request);
}

// The return statements leave only the lambda, so RunEntry still gets to finish the run and
// Updating is false again afterwards. They also come before the figures are assigned, so a failed
// run keeps the old ones.
void TestGetUsage() {
    RunEntry([] {
        core::Context &c = core::ctx();
        TestRequest(1);
        LogStep("Test", 1);
        // The order of the two checks decides the message. A page without "Welcome", such as a
        // gateway error, ends as unreachable server; a page with it gets on to the test for a
        // refused login.
        if (!CheckPage("Welcome", c.texts.TxtServerUnreachable, true))
            return;
        if (!CheckPage("Invalid login", c.texts.TxtInvalidLogin, false))
            return;
        // This overwrites the login page, and the session cookie set by the login goes along with
        // the request.
        TestRequest(2);
        LogStep("Test", 2);
        if (!CheckPage("<table", c.texts.TxtServerUnreachable, true))
            return;
        ShowStatus(c.texts.TxtStatusReadingData);
        // The marks match in any letter case, so "used:" finds "Used: 1 536,7 MB". The number
        // skips the blank and ends at the comma, which gives "1536".
        c.stats.UsedTotal = GetBetween(c.PageBuffer, "used:", "MB", "-1", 0);
        c.stats.MaxTotal = GetBetween(c.PageBuffer, "limit:", "MB", "-1", 0);

        ShowStatus(c.texts.TxtStatusReadingLog);
        TextBox &box = *Frame().txtLog;
        const QString table = GetBetween(c.PageBuffer, "<table>", "</table>");
        // StripTags drops the opening tags and the page's own CR LF, so the line breaks in the box
        // come from "</tr>" alone. The first row becomes "01/05/2007</td>1500</td>" on a line of
        // its own.
        box.setText(vb::ReplaceCI(StripTags(table, "/td,/tr"), "</tr>", "\r\n"));
        AccountLog log;
        const int lines = GetTextBoxLineCount(box).toInt();
        for (int i = 0; i < lines; ++i) {
            // The second table row is written in capitals, so its "</TD>" must split as well.
            const QStringList cells = GetTextBoxLine(box, i).split("</td>", Qt::KeepEmptyParts, Qt::CaseInsensitive);
            // Two columns, each closed by "</td>", split into three parts with an empty last one.
            // The empty line after the last row gives one part and is passed over.
            if (cells.size() == 3)
                log.AddRow({cells[0].trimmed(), cells[1].trimmed()});
        }
        log.Finish("Test");
    });
}

// ---------------------------------------------------------------------------

class FrameTest : public providertest::ProviderFixture {
protected:
    void SetUp() override {
        ProviderFixture::SetUp();
        context->settings.Login = kLogin;
        context->settings.Password = kPassword;
        core::LangTexts &t = context->texts;
        // Fixed texts take the place of a language, so the tests can compare the status with plain
        // words.
        t.TxtStatusAccessingServer = "Accessing server";
        t.TxtStatusReadingData = "Reading data";
        t.TxtStatusReadingLog = "Reading log";
        t.TxtServerUnreachable = "Server unreachable";
        t.TxtInvalidLogin = "Invalid login";
        t.TxtStatusUpdateFailed = "Update failed";
        pointSiteAt(server);
    }
    // HostUrl takes up a changed setting at its next call, so a test can point the entry at
    // another server between two runs.
    void pointSiteAt(const HttpServer &site) { core::SaveRegSetting("TestSite", site.baseUrl(), "Hosts"); }

    // The test site: a login that sets a session cookie, a usage page that
    // needs it.
    void serveSite(HttpServer &site) {
        site.route("POST", "/login", [this](const HttpRequest &r) {
            // The handler reads the flag while the entry waits for its reply, the moment at which
            // Updating must be true.
            updatingWhileServed = core::ctx().app.Updating;
            // The form value is decoded before it is compared, so a password damaged by the
            // encoding gets a page that fails the entry's second check.
            if (r.form().value("pass") != kPassword)
                return HttpResponse::text(page("Welcome. Invalid login"));
            // The page repeats the password, which gives the debug log something to mask.
            return HttpResponse::text(page("Welcome " + kPassword.toUtf8()), "text/html; charset=utf-8")
                .withHeader("Set-Cookie", "testSid=" + session + "; Path=/");
        });
        site.route("GET", "/usage", [this](const HttpRequest &r) {
            // Without the login's cookie the reply has no table, so a lost session ends the entry
            // at its third check.
            if (!r.header("Cookie").contains("testSid=" + session))
                return HttpResponse::text(page("Please sign in"));
            // The page mixes letter case and has a CR LF between its rows, so a correct log
            // depends on both being handled by the entry.
            return HttpResponse::text(page("Used: 1 536,7 MB of Limit: 10240 MB"
                                           "<table><tr><td>01/05/2007</td><td>1500</td></tr>\r\n"
                                           "<TR><TD>02/05/2007</TD><TD>36</TD></TR></table>"));
        });
    }

    QString dataFile(const QString &name) const {
        QFile f(env.dataFolder() + "/" + name);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // The site is a parameter because the HTTPS run uses a server of its own, while context and
    // status belong to the fixture.
    void expectSuccessfulRun(const HttpServer &site) {
        const QString log = dataFile("PELLOR-jan@home.log");
        const QStringList &statusTexts = status.texts;
        const core::Context &c = core::ctx();
        EXPECT_TRUE(c.app.FetchOK);
        EXPECT_FALSE(c.app.Updating);
        EXPECT_TRUE(updatingWhileServed);
        EXPECT_EQ(c.stats.UsedTotal, "1536");
        EXPECT_EQ(c.stats.MaxTotal, "10240");
        // Comparing the whole list also proves that no failure text was shown.
        EXPECT_EQ(statusTexts, (QStringList{"Accessing server", "Reading data", "Reading log"}));
        // The file's name carries the login, and each table row ends as one line with its cells
        // joined by ";".
        EXPECT_EQ(log, "01/05/2007;1500\r\n02/05/2007;36\r\n");

        // Fatal, because the two journal entries are indexed below. Exactly two also means that
        // neither step needed a second attempt.
        ASSERT_EQ(site.journal().size(), 2);
        const HttpRequest &login = site.journal()[0];
        EXPECT_EQ(login.method, "POST");
        EXPECT_EQ(login.target, "/login");
        // Sent raw, the "&" in the password would start a new field and the "+" would be read as a
        // blank by a form reader.
        EXPECT_EQ(login.body, "user=jan%40home&pass=p%26s%3Dw%2Bd%20%231%20%C3%A9t%C3%A9");
        EXPECT_EQ(login.form().value("pass"), kPassword);
        EXPECT_EQ(login.header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; .NET CLR 1.1.4322)");
        EXPECT_EQ(login.header("Content-Type"), "application/x-www-form-urlencoded");
        const HttpRequest &usage = site.journal()[1];
        EXPECT_EQ(usage.method, "GET");
        EXPECT_EQ(usage.target, "/usage?month=-1");
        EXPECT_EQ(usage.header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_TRUE(usage.header("Cookie").contains("testSid=" + session));
        // The GET carries the form content type too, but has no body.
        EXPECT_TRUE(usage.body.isEmpty());
    }

    StandaloneFrame frame{30000}; // a case about the wait limit sets its own
    HttpServer server;
    // A new value for each test, so a cookie from another test can't open the usage page.
    QByteArray session = QUuid::createUuid().toByteArray(QUuid::Id128);
    bool updatingWhileServed = false;
};

} // namespace

TEST_F(FrameTest, TestEntryRunsItsStepsKeepingCookiesAndSendingFormValuesIntact) {
    serveSite(server);
    context->app.DebugMode = true;
    TestGetUsage();
    expectSuccessfulRun(server);
    EXPECT_EQ(reloads.keys, QStringList{"Test"});

    // Each step is logged with its page; the password never reaches the log.
    const QString debug = dataFile("pellor-debug.log");
    EXPECT_TRUE(debug.contains("\"Test Step 1 Time: "));
    EXPECT_TRUE(debug.contains("\"Test Step 2 Time: "));
    EXPECT_TRUE(debug.contains("Used: 1 536,7 MB"));
    // The page repeated the whole password, and the log shows eight asterisks in its place.
    EXPECT_TRUE(debug.contains("Welcome ********"));
    // The ASCII beginning is enough to search for. The accented end could look different in the
    // log, because dataFile decodes it as Latin-1.
    EXPECT_FALSE(debug.contains("p&s=w+d"));
}

TEST_F(FrameTest, TestEntryRunsOverHttpsWithTheTestAuthority) {
    env.setEnv("VONDREL_CA_FILE", HttpServer::CaFile());
    HttpServer secure(true);
    serveSite(secure);
    pointSiteAt(secure);
    // Guards the meaning of the test: over plain HTTP the run below would succeed just as well and
    // show nothing about HTTPS.
    ASSERT_TRUE(core::HostUrl("TestSite", "/login").startsWith("https://localhost:"));
    TestGetUsage();
    expectSuccessfulRun(secure);
}

TEST_F(FrameTest, ErrorPagesAreReadAndFailTheEntryByItsChecks) {
    struct Case {
        int status;
        QByteArray body;
        QString failText;
    };
    const Case cases[] = {
        {401, page("Welcome. Invalid login for this account"), "Invalid login"},
        {504, page("Gateway Timeout"), "Server unreachable"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // A server for each case, so the journal counts the requests of that case alone.
        HttpServer site;
        pointSiteAt(site);
        HttpResponse r = HttpResponse::text(c.body);
        r.status = c.status;
        site.route("POST", "/login", r);
        status.texts.clear();
        // Starting from true shows that the failed check cleared the flag.
        context->app.FetchOK = true;
        // A known value that must survive, since the entry returns before it assigns the figures.
        context->stats.UsedTotal = "0";
        TestGetUsage();
        EXPECT_EQ(context->PageBuffer, QString::fromLatin1(c.body));
        EXPECT_FALSE(context->app.FetchOK);
        EXPECT_FALSE(context->app.Updating);
        EXPECT_EQ(status.texts.last(), c.failText);
        EXPECT_EQ(site.journal().size(), 1);   // a long page passes the first attempt
        EXPECT_EQ(context->stats.UsedTotal, "0");
    }
}

TEST_F(FrameTest, StepTriesThreeTimesUntilTheReplyIsLongerThan100Characters) {
    struct Case {
        const char *name;
        QList<int> lengths;   // reply lengths, one per request
        bool synchronous;
        int requests;
        // A page of 100 characters counts as failed but stays in the buffer after the last
        // attempt, so a failed step does not always leave an empty page.
        int pageLength;
    };
    const Case cases[] = {
        {"101 characters pass at once", {101}, false, 1, 101},
        {"100 characters fail three times", {100, 100, 100, 100}, false, 3, 100},
        {"second attempt passes", {20, 300, 300}, false, 2, 300},
        {"empty replies fail", {0, 0, 0}, false, 3, 0},
        {"synchronous: 101 characters pass at once", {101}, true, 1, 101},
        {"synchronous: 100 characters fail three times", {100, 100, 100}, true, 3, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpServer site;
        int served = 0;
        site.route("GET", "/p", [&](const HttpRequest &) {
            // Replies are used up in order, and a request beyond the list gets an empty one. The
            // spare lengths, such as the fourth 100, would come into play only if the step tried
            // too often.
            const int length = c.lengths.value(served++, 0);
            return HttpResponse::text(QByteArray(length, 'x'), "text/plain");
        });
        // Open is the synchronous way to fetch a page, and it must follow the same rule of length
        // and attempts as Get.
        ProviderRequest(c.synchronous ? RequestStep::Open(site.baseUrl() + "/p")
                                      : RequestStep::Get(site.baseUrl() + "/p", FormHeaders()));
        EXPECT_EQ(site.journal().size(), c.requests);
        EXPECT_EQ(context->PageBuffer.size(), c.pageLength);
        // The control's own timeout reads 60 after every step, whichever way it ran, and is
        // separate from the frame's waitLimitMs.
        EXPECT_EQ(frame.Inet().RequestTimeout, 60);
    }
}

TEST_F(FrameTest, WaitLimitCancelsTheAttemptAndNoOldPagePassesForANewOne) {
    HttpResponse silent;
    silent.mode = HttpResponse::Mode::NeverAnswer;
    server.route("GET", "/silent", silent);
    server.route("GET", "/after", HttpResponse::text(page("after")));
    frame.controls().waitLimitMs = 150;
    // This old page is longer than 100 characters, so left in the buffer it would pass for a good
    // reply.
    context->PageBuffer = QString::fromLatin1(page("the previous step's page"));

    QElapsedTimer clock;
    clock.start();
    ProviderRequest(RequestStep::Get(server.baseUrl() + "/silent"));
    // Three attempts of 150 ms make 450 ms; the 30 ms taken off allow for timers that fire a
    // little early.
    EXPECT_GE(clock.elapsed(), 3 * 150 - 30);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(server.requestsFor("/silent").size(), 3);
    EXPECT_TRUE(context->PageBuffer.isEmpty());
    EXPECT_FALSE(frame.Inet().StillExecuting());

    // The cancelled request leaves the control ready for the next step.
    ProviderRequest(RequestStep::Get(server.baseUrl() + "/after"));
    EXPECT_EQ(context->PageBuffer, QString::fromLatin1(page("after")));
}

TEST_F(FrameTest, FailedConnectionsLeaveAnEmptyPageAfterThreeAttempts) {
    HttpResponse cut = HttpResponse::text(page(QByteArray(3000, 'c')));
    // The body has more than 3000 bytes and breaks off after 1500. The part received is well over
    // 100 characters, so the length test alone would accept it; the broken transfer has to discard
    // it.
    cut.mode = HttpResponse::Mode::CutBody;
    cut.cutAfter = 1500;
    server.route("GET", "/cut", cut);
    HttpResponse closed;
    closed.mode = HttpResponse::Mode::CloseAtOnce;
    server.route("GET", "/closed", closed);
    const QString urls[] = {
        QStringLiteral("http://127.0.0.1:%1/refused").arg(closedPort()),
        server.baseUrl() + "/cut",
        server.baseUrl() + "/closed",
    };
    for (const QString &url : urls) {
        SCOPED_TRACE(url.toStdString());
        int attempts = 0;
        // A refused connection reaches no server that could count it, so attempts are counted by
        // the control's change to the requesting state.
        const auto counter = QObject::connect(&frame.Inet(), &platform::InetControl::StateChanged, [&](int state) {
            if (state == platform::icRequesting)
                ++attempts;
        });
        context->PageBuffer = QString::fromLatin1(page("old page"));
        ProviderRequest(RequestStep::Get(url, FormHeaders()));
        // The slot refers to this round's local counter, so it must be disconnected before the
        // round ends. Otherwise a later request would write to a variable that is gone.
        QObject::disconnect(counter);
        EXPECT_EQ(attempts, 3);
        EXPECT_TRUE(context->PageBuffer.isEmpty());
        EXPECT_FALSE(frame.Inet().StillExecuting());
    }
    EXPECT_EQ(server.requestsFor("/cut").size(), 3);
}

TEST_F(FrameTest, EventsKeepRunningWhileAStepWaits) {
    HttpResponse slow = HttpResponse::text(page("slow page"));
    slow.delayMs = 300;
    server.route("GET", "/slow", slow);
    // A timer due during the wait runs during the wait: after the step no
    // event has been processed yet.
    bool ticked = false;
    // Due at 30 ms, well before the reply at 300 ms, so a step that blocked the event loop would
    // return with ticked still false.
    QTimer::singleShot(30, [&] { ticked = true; });
    ProviderRequest(RequestStep::Get(server.baseUrl() + "/slow"));
    EXPECT_EQ(context->PageBuffer, QString::fromLatin1(page("slow page")));
    EXPECT_TRUE(ticked);
}

TEST_F(FrameTest, APageUpToItsLimitIsCollectedWholeAndOneBeyondIsNot) {
    // Not a test of the wait limit: a loaded machine with the sanitizers
    // took more than the fixture's 5 s an attempt for the 8 MB.
    frame.controls().waitLimitMs = 60000;
    // Exactly the limit, the largest page that must still arrive whole.
    QByteArray big(kProviderPageBytes, 'b');
    // Six characters replace six, so the size stays the same while the start of the page becomes
    // recognisable.
    big.replace(0, 6, "<html>");
    server.route("GET", "/big", HttpResponse::text(big));
    server.route("POST", "/big", HttpResponse::text(big));
    // One byte over the limit. Such a page is dropped whole and not shortened to the limit.
    server.route("GET", "/bigger", HttpResponse::text(big + "b"));
    ProviderRequest(RequestStep::Get(server.baseUrl() + "/big"));
    EXPECT_EQ(context->PageBuffer.size(), big.size());
    EXPECT_TRUE(context->PageBuffer.startsWith("<html>bbb"));
    ProviderRequest(RequestStep::Post(server.baseUrl() + "/big", "user=jan", FormHeaders()));
    EXPECT_EQ(context->PageBuffer.size(), big.size());
    ProviderRequest(RequestStep::Open(server.baseUrl() + "/big"));
    EXPECT_EQ(context->PageBuffer.size(), big.size());
    ProviderRequest(RequestStep::Get(server.baseUrl() + "/bigger"));
    // The buffer held the full page from the step before, so finding it empty shows that the
    // refused step cleared it.
    EXPECT_TRUE(context->PageBuffer.isEmpty());
    ProviderRequest(RequestStep::Open(server.baseUrl() + "/bigger"));
    EXPECT_TRUE(context->PageBuffer.isEmpty());
}

TEST_F(FrameTest, HostilePagesFailTheStepWithinTheCapAndTheWaitLimit) {
    // Three attempts of 3 s make about 9 s for a body that never completes, far below the 60 s
    // allowed further down.
    frame.controls().waitLimitMs = 3000;
    // A login that is a POST (Caiway, Solcon) as well as a GET.
    for (const bool post : {false, true}) {
        for (const testsupport::HostileBody &c : testsupport::HostileBodies()) {
            SCOPED_TRACE(std::string(c.name) + (post ? " (POST)" : " (GET)"));
            testsupport::StreamServer site(c.plan);
            {
                // The peak is reset before the starting value is taken, or memory used by an
                // earlier case would count against this one.
                ASSERT_TRUE(testsupport::ResetPeakMemory());
                const int64_t before = testsupport::ResidentMemory();
                testsupport::LoopWatch watch;
                QElapsedTimer clock;
                clock.start();
                context->PageBuffer = QString::fromLatin1(page("old page"));
                ProviderRequest(post ? RequestStep::Post(site.url("/login"), "user=jan&password=secret", FormHeaders())
                                     : RequestStep::Get(site.url("/usage"), FormHeaders()));
                EXPECT_LT(clock.elapsed(), 60000);
                // The step may leave a short page, because one of up to 100 characters fails
                // without being cleared. The bound is therefore the length limit and not an empty
                // buffer.
                EXPECT_TRUE(context->PageBuffer.size() <= 100) << context->PageBuffer.size();
                EXPECT_LT(testsupport::PeakMemory() - before, testsupport::MemoryAllowance(kProviderPageBytes));
                EXPECT_FALSE(frame.Inet().StillExecuting());
            }
            EXPECT_EQ(site.requests(), 3);
            // Connections may end on the server's side after the step has returned. The byte count
            // below is read once all of them have ended, so it can't grow any more.
            EXPECT_TRUE(testsupport::WaitUntil([&] { return site.connectionsEnded() == site.requests(); }, 20000));
            // Each connection: the page's limit and what the sockets hold.
            EXPECT_LT(site.largestConnectionBytes(), kProviderPageBytes + 32 * 1024 * 1024);
        }
    }
}

// Four login POSTs in a row to a site whose every answer is a 401 with a
// body that never ends: each attempt of each step ends as too large, no page
// is accepted (nothing of the body reaches the page buffer), and every
// connection ends at the page's limit.
TEST_F(FrameTest, FourLoginPostsToAnEndlessChallengeEachEndTooLargeWithNoPageAccepted) {
    // The 401 carries a sign-in challenge and a body without end, so neither the status nor the
    // header may lead the control past the page limit.
    testsupport::StreamServer site({testsupport::StreamServer::Kind::Endless}, "401 Unauthorized",
                                   "WWW-Authenticate: Basic realm=\"x\"\r\n");
    // Long enough for the page limit to end an attempt before the wait limit does; a timeout would
    // not report "Reply too large".
    frame.controls().waitLimitMs = 60000;
    ASSERT_TRUE(testsupport::ResetPeakMemory());
    const int64_t before = testsupport::ResidentMemory();
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        // Set again for each step, as the step before has emptied the buffer and a page left
        // standing would go unnoticed.
        context->PageBuffer = QString::fromLatin1(page("old page"));
        ProviderRequest(RequestStep::Post(site.url("/login"), "user=jan&password=secret", FormHeaders()));
        EXPECT_TRUE(context->PageBuffer.isEmpty()) << context->PageBuffer.size();
        EXPECT_EQ(frame.Inet().ResponseInfo(), "Reply too large");
        // The code is 0 and not 401, so a reply that was cut off for its size does not pass for an
        // answer from the site.
        EXPECT_EQ(frame.Inet().ResponseCode(), 0);
        EXPECT_FALSE(frame.Inet().StillExecuting());
    }
    // Four steps of three attempts: a reply that is too large is tried again like any other
    // failure.
    EXPECT_EQ(site.requests(), 4 * 3);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return site.connectionsEnded() == site.requests(); }, 20000));
    EXPECT_LT(site.largestConnectionBytes(), kProviderPageBytes + 32 * 1024 * 1024);
    EXPECT_LT(testsupport::PeakMemory() - before, testsupport::MemoryAllowance(kProviderPageBytes));
    // Prints the measured figures for information; the expectations above decide the result.
    std::printf("four login POSTs to an endless 401: %lld KB on the largest of %d connections, %lld KB more memory "
                "at the peak\n",
                static_cast<long long>(site.largestConnectionBytes() / 1024), site.requests(),
                static_cast<long long>((testsupport::PeakMemory() - before) / 1024));
}

TEST_F(FrameTest, StepWithoutACaseIssuesNothing) {
    context->PageBuffer = QString::fromLatin1(page("old page"));
    // TestRequest has cases for 1 and 2, so 9 passes an empty request on. The buffer must still be
    // cleared, or the next check would judge the page of an earlier step.
    TestRequest(9);
    EXPECT_TRUE(server.journal().isEmpty());
    EXPECT_TRUE(context->PageBuffer.isEmpty());
}

TEST_F(FrameTest, EveryProviderKeyHasItsEntry) {
    for (const core::ProviderEntry &p : core::ProviderCatalogue()) {
        SCOPED_TRACE(p.key);
        const ProviderDispatch *row = ProviderDispatchFor(p.key);
        ASSERT_NE(row, nullptr);
        // Local keys may have a row without an entry, as they read no provider's site.
        if (!p.local) {
            EXPECT_TRUE(row->entry || row->monthEntry);
        }
    }
    struct Case {
        const char *key, *entry;
        MonthUse month;
        bool webSpaceOnlyRuns;
    };
    // A key need not match the name of its entry: Tele2 runs VersatelGetUsage and Filternet runs
    // SolconGetUsage. Changing such an entry can therefore affect a provider of another name.
    const Case cases[] = {
        {"Telenet", "TelenetGetUsage", MonthUse::None, false},
        {"Skynet", "SkynetGetUsage", MonthUse::Month, false},
        {"Chello", "ChelloBeGetUsage", MonthUse::None, true},
        {"Tiscalinl", "TiscaliGetUsage", MonthUse::None, true},
        {"Tele2", "VersatelGetUsage", MonthUse::CurrentOnly, true},
        {"Filternet", "SolconGetUsage", MonthUse::Month, true},
        {"Other", "LoadTrafficMonitorLog", MonthUse::CurrentOnly, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const ProviderDispatch *row = ProviderDispatchFor(c.key);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->entryName, c.entry);
        EXPECT_EQ(row->month, c.month);
        EXPECT_EQ(row->runsForWebSpaceOnly, c.webSpaceOnlyRuns);
    }
    // Keys must match in full and in letter case: Tiscalinl has a row, Tiscali has none, and
    // "telenet" does not find Telenet.
    EXPECT_EQ(ProviderDispatchFor("Tiscali"), nullptr);
    EXPECT_EQ(ProviderDispatchFor("telenet"), nullptr);
    // One more than the 27 names in the provider list, so a row here does not mean that the user
    // can choose it there.
    EXPECT_EQ(ProviderDispatchTable().size(), 28u);
}

TEST_F(FrameTest, EveryProviderReadsItsOwnSiteAndThreeTheirWebSpace) {
    // Each provider's entries are tested against its own pages; here only
    // which keys have one.
    for (const ProviderDispatch &row : ProviderDispatchTable()) {
        SCOPED_TRACE(row.key);
        EXPECT_TRUE(row.entry || row.monthEntry || core::IsLocalProviderKey(QString::fromLatin1(row.key)));
    }
    EXPECT_TRUE(HasWebSpaceEntry("Telenet"));
    EXPECT_TRUE(HasWebSpaceEntry("Skynet"));
    EXPECT_TRUE(HasWebSpaceEntry("Euphony"));
    EXPECT_FALSE(HasWebSpaceEntry("Edpnet"));
    // A key without a web space entry is answered with false and, as the next line shows, without
    // a request to the test server.
    EXPECT_FALSE(CallWebSpaceEntry("Edpnet"));
    EXPECT_TRUE(server.journal().isEmpty());
}

// The modules' rows and the descriptors name the same providers, and a
// provider shows web space exactly when its module reads it.
TEST(ProviderModules, EveryModuleHasItsDescriptorAndTheSameWebSpace) {
    for (const ProviderDispatch &row : ProviderDispatchTable()) {
        SCOPED_TRACE(row.key);
        const core::ProviderDescriptor *descriptor = core::ProviderByKey(QString::fromLatin1(row.key));
        ASSERT_NE(descriptor, nullptr);
        // Compared for equality, so a flag without an entry fails just as an entry without its
        // flag does.
        EXPECT_EQ(HasWebSpaceEntry(row.key), descriptor->hasWebSpace);
    }
    // The loop finds a descriptor for each row; equal sizes rule out a descriptor without a row,
    // as long as no key occurs twice.
    EXPECT_EQ(ProviderDispatchTable().size(), core::ProviderCatalogue().size());
}

TEST_F(FrameTest, MonthAndWebSpaceOnlyDecideWhetherAnEntryIsCalled) {
    struct MonthCase {
        QString month;
        int current;
        QString entryMonth;
    };
    // The current month is passed on as "-1": "5" with current month 5 becomes "-1", while "4"
    // stays. The comparison is by text, so "05" stays "05" although it is the same month.
    const MonthCase months[] = {{"-1", 5, "-1"}, {"5", 5, "-1"}, {"4", 5, "4"}, {"12", 1, "12"}, {"05", 5, "05"}};
    for (const MonthCase &m : months)
        EXPECT_EQ(EntryMonth(m.month, m.current), m.entryMonth) << m.month.toStdString();

    struct CallCase {
        const char *key;
        QString month;
        bool webSpaceOnly;
        bool called;
    };
    // The entries that are called reach no site but a closed loopback port.
    const QString refused = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
    // Every role is redirected before an entry is called, so whichever site the entry asks for is
    // refused on the loopback port.
    for (const core::HostRole &role : core::HostRoles())
        core::SaveRegSetting(role.role, refused, "Hosts");
    // With 5 as the current month, Tele2 is skipped for "4" and called for "5", which reaches it
    // as the current period. For web space only, Telenet and Skynet are skipped because their rows
    // say so, while Euphony runs.
    const CallCase calls[] = {
        {"Tele2", "4", false, false},   // current period only
        {"Tele2", "5", false, true},
        {"Other", "-1", false, false},  // the cycle reads the traffic log itself
        {"Telenet", "-1", true, false}, // skipped for web space only
        {"Skynet", "3", true, false},
        {"Euphony", "-1", true, true},
        {"Skynet", "3", false, true},
        {"Tiscali", "-1", false, false}, // a key without an entry
    };
    // Entries that read their sites meet a closed loopback port, never the
    // provider's own host.
    core::SaveRegSetting("EuphonyCustomerSite", QStringLiteral("http://127.0.0.1:%1").arg(providertest::closedPort()),
                         "Hosts");
    for (const CallCase &c : calls) {
        SCOPED_TRACE(std::string(c.key) + " " + c.month.toStdString());
        // The result says whether an entry was called, not whether it succeeded. The entries
        // called here find no site and the result is still true.
        EXPECT_EQ(CallProviderEntry(c.key, c.month, c.webSpaceOnly, 5), c.called);
    }
}

TEST_F(FrameTest, HostsComeFromTheSettingsElseTheirDefaults) {
    EXPECT_EQ(core::HostUrl("Server", "/version.txt"), "https://www.vondrel.example/version.txt");
    // A missing slash before the page is added, and the third argument replaces https as the
    // default scheme.
    EXPECT_EQ(core::HostUrl("Server", "sync.php?x=1", "http"), "http://www.vondrel.example/sync.php?x=1");
    // An unknown role gives an empty address rather than some other role's host.
    EXPECT_EQ(core::HostUrl("NoSuchRole", "/x"), QString());

    struct Case {
        QString value;
        QString url;   // of page "/a" with the default scheme "https"
    };
    // A scheme in the value wins over the default, and a slash at the end is dropped. The scheme
    // comes out in lower case while the host keeps its letters. 99999 is refused because ports end
    // at 65535.
    const Case cases[] = {
        {"127.0.0.1:8080", "https://127.0.0.1:8080/a"},
        {"mirror.test", "https://mirror.test/a"},
        {"http://127.0.0.1:9", "http://127.0.0.1:9/a"},
        {"HTTPS://Mirror.Test:444/", "https://Mirror.Test:444/a"},
        {"  mirror.test  ", "https://mirror.test/a"},
        {"[::1]:8080", "https://[::1]:8080/a"},
        // Not host[:port]: the default holds.
        {"mirror.test/path", "https://www.vondrel.example/a"},
        {"ftp://mirror.test", "https://www.vondrel.example/a"},
        {"user@mirror.test", "https://www.vondrel.example/a"},
        {"mirror.test?x", "https://www.vondrel.example/a"},
        {"mirror.test:99999", "https://www.vondrel.example/a"},
        {"http://", "https://www.vondrel.example/a"},
        {"", "https://www.vondrel.example/a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        // Each value replaces the one before, so the refused rows show the fallback to the
        // built-in host and not to the last good setting.
        core::SaveRegSetting("Server", c.value, "Hosts");
        EXPECT_EQ(core::HostUrl("Server", "/a"), c.url);
    }
    // Fatal, because the first role is read on the next line.
    ASSERT_FALSE(core::HostRoles().empty());
    EXPECT_STREQ(core::HostRoles()[0].role, "Server");
}

// The status names the provider chosen now, from the first text of an entry
// to its failure text, also after the provider changed since the language
// was applied.
TEST_F(FrameTest, EveryStatusTextOfAnEntryNamesTheCurrentProvider) {
    for (const lang::Language language : {lang::Language::EN, lang::Language::DE}) {
        SCOPED_TRACE(qPrintable(lang::LanguageCode(language)));
        core::ctx().settings.ProviderShortName = "Scarlet";
        lang::ApplyLanguageTo(language, "");
        // The provider changes after the language was applied and the language is not applied
        // again, so a name fixed at that time would show up as "Scarlet".
        core::ctx().settings.ProviderShortName = "EDPnet";
        status.texts.clear();
        // RunEntry shows the first text itself and the lambda adds the failure text, which makes
        // the two texts expected below.
        RunEntry([] { ShowStatus(lang::ServerUnreachableText()); });
        ASSERT_EQ(status.texts.size(), 2);
        for (const QString &text : status.texts) {
            EXPECT_TRUE(text.contains("EDPnet")) << qPrintable(text);
            EXPECT_FALSE(text.contains("Scarlet")) << qPrintable(text);
        }
        EXPECT_EQ(status.texts[0], language == lang::Language::EN ? "Accessing EDPnet server..."
                                                                  : "Verbinde mit EDPnet Server");
    }
}
