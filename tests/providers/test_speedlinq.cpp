// The Speedlinq usage retrieval against a loopback statistics service behind
// HTTP Basic authorization: the list page's identifier, the asked month's
// table from its Unix seconds, the totals and the day rows, and the fetches
// that read no figures.
#include "core/accountlog.h"
#include "core/context.h"
#include "core/debuglog.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "month_sites.h"
#include "provider_fixture.h"
#include "providers/pro_nl_speedlinq.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace providers;
using providertest::closedPort;
using providertest::SpeedlinqSite;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

// The login and password together form the Basic token, so the login carries an @ and the password
// holds characters that form or URL encoding would change (&, =, +, #, /, ? and a space). The
// accented letters show which character set is encoded.
const QString kLogin = QStringLiteral("jan@speedlinq");
const QString kPassword = QString::fromUtf8("p&s=w+d #1 \u00e9t\u00e9/?");

class SpeedlinqTest : public providertest::ProviderSiteFixture {
protected:
    // The base fixture is set up first because the account is written through its context. The
    // site gets the same login and password as the settings, and its address is saved last as the
    // host setting, so a test that changes neither side gets a fetch that is let in.
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        setUpAccount("Speedlinq", "Speedlinq", kLogin, kPassword);
        site.login = kLogin;
        site.password = kPassword;
        pointAt(site.server.baseUrl());
    }
    // Saves the address under the name that core::HostUrl looks up, so the next fetch goes there.
    // Calling it again in the middle of a test moves the service, which is how one case gets a
    // closed port.
    void pointAt(const QString &url) { core::SaveRegSetting("SpeedlinqStatisticsService", url, "Hosts"); }
    QByteArray logBytes() { return providertest::fileBytes(core::AccountLogPath(context->settings.Login)); }
    // A row of April 2007, a month that the tests using it do not ask for. A fetch that succeeds
    // must replace it with the asked month's rows, and one that fails must leave these bytes as
    // they are.
    void writeOldLog() {
        providertest::writeFile(core::AccountLogPath(context->settings.Login), "01/04/2007;1;1;2\r\n");
    }
    QString askedStart() const {
        const QList<HttpRequest> pages = site.server.requestsFor("/cgi-bin/anystat/traffic");
        return pages.isEmpty() ? QString("<none>") : pages.last().queryItems().value("day");
    }

    SpeedlinqSite site;
};

using SpeedlinqLocaleTest = providertest::InLocales<SpeedlinqTest>;
// The two locales write decimals differently, 1.5 against 1,5. The expected log and figures are
// the same for both, so neither reading nor writing a number may follow the system locale.
INSTANTIATE_TEST_SUITE_P(Locales, SpeedlinqLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(SpeedlinqLocaleTest, ListAndMonthTableGiveTotalsAndDays) {
    // Without debug mode there would be no step lines to look for in the debug log at the end.
    // FetchOK starts as false so that the true expected later can only come from the fetch.
    context->app.DebugMode = true;
    context->app.FetchOK = false;
    writeOldLog();
    SpeedlinqGetUsage("-1");

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    // The April row is gone, so the log is replaced and not added to. Each row is
    // date;download;upload;total, as in 120 + 30 = 150, and 1.5 keeps its point in both locales.
    EXPECT_EQ(logBytes(), "01/05/2007;120;30;150\r\n"
                          "05/05/2007;1.5;0;1.5\r\n");
    // The used figures do not add up from the day rows, which give 150 + 1.5 = 151.5. They are
    // read from the table's total row, and a page without that row fails the fetch, as a later
    // test shows. The date is that of the last day row.
    EXPECT_EQ(s.UsedTotal, "1700");
    EXPECT_EQ(s.UsedUpstream, "200");
    EXPECT_EQ(s.Date, "05/05/2007");
    EXPECT_EQ(s.MaxTotal, "10240");   // as the reset left it
    EXPECT_EQ(s.Total, "0");
    EXPECT_EQ(reloads.keys, QStringList{"Speedlinq"});
    const core::LangTexts &t = context->texts;
    EXPECT_EQ(status.texts, (QStringList{t.TxtStatusAccessingServer, t.TxtStatusReadingLog}));
    // The checked entry is the month counted from zero, so May gives 4.
    EXPECT_EQ(months.checked(), 4);

    // Built here by hand from login, colon and password in UTF-8, so that the header is compared
    // with a value the provider had no part in.
    const QByteArray token = (kLogin + ":" + kPassword).toUtf8().toBase64();
    const QList<HttpRequest> &journal = site.server.journal();
    ASSERT_EQ(journal.size(), 2);
    EXPECT_EQ(journal[0].method, "GET");
    EXPECT_EQ(journal[0].target, "/list.cgi");
    EXPECT_EQ(journal[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(journal[1].method, "GET");
    // The id 4711 comes from the list page, which is why that page has to be fetched first. The
    // day value is 1 May 2007 at 02:01:01 UTC: 1177977600 for midnight plus 7261 seconds.
    EXPECT_EQ(journal[1].target, "/cgi-bin/anystat/traffic?id=4711&range=month&day=1177984861&group=mday");
    EXPECT_TRUE(journal[1].header("Content-Type").isEmpty());
    for (const HttpRequest &r : journal) {
        EXPECT_EQ(r.header("Authorization"), "Basic " + token);
        EXPECT_FALSE(r.target.contains("jan"));
    }

    const QByteArray debug = providertest::fileBytes(env.dataFolder() + "/pellor-debug.log");
    EXPECT_TRUE(debug.contains("\"Speedlinq Step 1 Time: "));
    EXPECT_TRUE(debug.contains("\"Speedlinq Step 2 Time: "));
    // The password must not reach the debug log in any of three forms: plain, percent-encoded, or
    // inside the base64 token, which anyone can decode.
    EXPECT_FALSE(debug.contains(kPassword.toUtf8()));
    EXPECT_FALSE(debug.contains(QUrl::toPercentEncoding(kPassword)));
    EXPECT_FALSE(debug.contains(token));
}

TEST_F(SpeedlinqTest, ATokenEchoedByTheServiceIsMaskedInTheDebugLog) {
    context->app.DebugMode = true;
    const QByteArray token = (kLogin + ":" + kPassword).toUtf8().toBase64();
    // The page still holds the link with the id, so it reads as a normal list page. The token
    // stands in an HTML comment, as a service might echo a request header, and only the part after
    // "Basic " is expected to be starred out.
    site.listPage = providertest::monthSitePage("<a href=\"/index?id=4711\">x</a> <!-- Basic " + token + " -->");
    SpeedlinqGetUsage("-1");
    const QByteArray debug = providertest::fileBytes(env.dataFolder() + "/pellor-debug.log");
    EXPECT_TRUE(debug.contains("<!-- Basic ******** -->"));
    EXPECT_FALSE(debug.contains(token));
}

// "-1" asks for the current month, and a number asks for that month. A month later in the year
// than today's belongs to last year: in March 2007 month 11 means November 2006, while in May 2007
// month 1 is still January 2007. The start is the first of that month plus 7261 seconds, so
// 1172707200 + 7261 = 1172714461 for March 2007.
TEST_F(SpeedlinqTest, TheAskedMonthStartsAtItsFirstDayInTheAskedYear) {
    struct Case {
        QDate today;
        const char *month;
        const char *start;
        const char *firstRow;
        int checked;
    };
    const Case cases[] = {
        {QDate(2007, 5, 3), "-1", "1177984861", "01/05/2007;120;30;150", 4},
        {QDate(2007, 3, 10), "-1", "1172714461", "01/03/2007;120;30;150", 2},
        {QDate(2007, 3, 10), "11", "1162346461", "01/11/2006;120;30;150", -1},
        {QDate(2008, 1, 2), "-1", "1199152861", "01/01/2008;120;30;150", 0},
        {QDate(2008, 1, 2), "12", "1196474461", "01/12/2007;120;30;150", -1},
        {QDate(2007, 5, 3), "1", "1167616861", "01/01/2007;120;30;150", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 month %2").arg(c.today.toString(Qt::ISODate), c.month).toStdString());
        // One minute before midnight, so a start worked out from the current time instead of the
        // first of the month would show up as a wrong number.
        clock.at = QDateTime(c.today, QTime(23, 59));
        // Cleared for each case, or the entry checked by the case before could pass for this
        // one's. Asking for a month by its number is expected to leave -1.
        months.clear();
        SpeedlinqGetUsage(c.month);
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(askedStart(), c.start);
        // The same table is served for each case, yet the rows carry the asked month and year. The
        // page gives only the day number, and the rest of the date is built from the request.
        EXPECT_TRUE(logBytes().startsWith(QByteArray(c.firstRow) + "\r\n")) << logBytes().toStdString();
        EXPECT_EQ(months.checked(), c.checked);
    }
}

// The request count tells how far each fetch got. A wrong password stops at the list page (1). A
// colon in the login stops before any request (0), because Basic authorization splits login and
// password at the first colon. A page without totals or a 500 is asked for once (list + 1 = 2),
// while an empty page is tried three times (list + 3 = 4).
TEST_F(SpeedlinqTest, FetchesThatReadNoFiguresFailAndKeepLogAndFigures) {
    struct Case {
        const char *name;
        QString login, password;
        QByteArray trafficPage;
        bool siteDown;
        int trafficStatus;
        bool invalidLogin;
        int requests;
    };
    // A table with a heading and one valid day row but no total row, so only the missing totals
    // can make this fetch fail.
    const QByteArray noTotal = providertest::monthSitePage("<table><tr><th>Dag</th></tr>" + SpeedlinqSite::row({"1", "1", "1"}) + "</table>");
    const Case cases[] = {
        {"wrong password", kLogin, "wrong", SpeedlinqSite::defaultTable(), false, 200, true, 1},
        {"a login with a colon", "jan:x", kPassword, SpeedlinqSite::defaultTable(), false, 200, true, 0},
        {"site unreachable", kLogin, kPassword, SpeedlinqSite::defaultTable(), true, 200, false, 0},
        {"no total row", kLogin, kPassword, noTotal, false, 200, false, 2},
        {"server error", kLogin, kPassword, providertest::monthSitePage("Internal Server Error"), false, 500, false, 2},
        {"empty page", kLogin, kPassword, QByteArray(), false, 200, false, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        site.server.clearJournal();
        status.texts.clear();
        reloads.keys.clear();
        context->settings.Login = c.login;
        context->settings.Password = c.password;
        writeOldLog();
        pointAt(c.siteDown ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort()) : site.server.baseUrl());
        // Replaces the site's own traffic page and does not look at the authorization. The refusal
        // in the wrong password case therefore comes from the list page. The handler refers to the
        // loop's case, which outlives the fetch it serves.
        site.server.route("GET", "/cgi-bin/anystat/traffic", [&](const HttpRequest &) {
            HttpResponse r = HttpResponse::text(c.trafficPage);
            r.status = c.trafficStatus;
            return r;
        });
        plantFigures();
        // Set to true so that the failing fetch itself has to turn it to false.
        context->app.FetchOK = true;

        SpeedlinqGetUsage("-1");

        expectFailedKeepingFigures(c.invalidLogin ? context->texts.TxtInvalidLogin : lang::ServerUnreachableText());
        EXPECT_EQ(site.server.journal().size(), c.requests);
        EXPECT_EQ(logBytes(), "01/04/2007;1;1;2\r\n");
    }
}

TEST_F(SpeedlinqTest, ASilentServiceFailsTheFetch) {
    siteMayNotAnswer();
    // Only the traffic page is silent. The list page still answers, so the fetch gets past the
    // login and the message is the unreachable one, not the one for an invalid login.
    site.server.route("GET", "/cgi-bin/anystat/traffic", providertest::silence());
    writeOldLog();
    plantFigures();
    SpeedlinqGetUsage("-1");
    expectFailedKeepingFigures(lang::ServerUnreachableText());
    EXPECT_EQ(logBytes(), "01/04/2007;1;1;2\r\n");
}

TEST_F(SpeedlinqTest, AnyLoginAndPasswordReachTheServiceIntact) {
    for (const auto &account : providertest::oddAccounts()) {
        SCOPED_TRACE(account[0].toStdString());
        site.server.clearJournal();
        context->settings.Login = site.login = account[0];
        context->settings.Password = site.password = account[1];
        SpeedlinqGetUsage("-1");
        // Stops the test here if the count is off, since the next line reads the first request.
        // There, mid(6) cuts off "Basic " with its space before decoding.
        ASSERT_EQ(site.server.journal().size(), 2);
        const QByteArray decoded =
            QByteArray::fromBase64(site.server.journal()[0].header("Authorization").mid(6));
        EXPECT_EQ(QString::fromUtf8(decoded), account[0] + ":" + account[1]);
        EXPECT_TRUE(context->app.FetchOK);
    }
}

// The account goes to the statistics service alone: a usage page that
// redirects to another host sends it there without the account, on the
// fetch and on every retry, while a redirect within the service keeps it.
TEST_F(SpeedlinqTest, TheAccountFollowsARedirectOnlyWithinTheService) {
    HttpServer elsewhere(false, QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(elsewhere.isListening());
    struct Case {
        const char *name;
        int status;
        bool toElsewhere;
        QByteArray elsewherePage;
        bool fetched;
        int elsewhereRequests;
    };
    // When the other host answers with nothing, the fetch tries three times. Each try starts at
    // the service and is redirected again, so each could leak the account anew, hence the 3
    // requests checked there.
    const Case cases[] = {
        {"302 to another host", 302, true, SpeedlinqSite::defaultTable(), true, 1},
        {"307 to another host answering nothing", 307, true, QByteArray(), false, 3},
        {"302 within the service", 302, false, QByteArray(), true, 0},
        {"307 within the service", 307, false, QByteArray(), true, 0},
    };
    const QByteArray authorization = "Basic " + (kLogin + ":" + kPassword).toUtf8().toBase64();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        site.server.clearJournal();
        elsewhere.clearJournal();
        site.server.route("GET", "/cgi-bin/anystat/traffic", [&](const HttpRequest &r) {
            HttpResponse moved = HttpResponse::text("moved");
            moved.status = c.status;
            // The other host is named by a full address, while the move within the service is only
            // a path, which the client resolves against the host it is already on.
            moved.withHeader("Location", c.toElsewhere ? elsewhere.baseUrl().toLatin1() + r.target : "/moved" + r.target);
            return moved;
        });
        // The moved page checks the account again. If the header were dropped on a redirect within
        // the service, the page would be refused and the fetch would not succeed.
        site.server.route("GET", "/moved/cgi-bin/anystat/traffic", [&](const HttpRequest &r) {
            return site.authorized(r) ? HttpResponse::text(site.trafficPage) : SpeedlinqSite::refused();
        });
        elsewhere.route("GET", "/cgi-bin/anystat/traffic", HttpResponse::text(c.elsewherePage));
        // Starts as the opposite of what the case expects, so an untouched flag fails the check.
        context->app.FetchOK = !c.fetched;

        SpeedlinqGetUsage("-1");

        EXPECT_EQ(context->app.FetchOK, c.fetched);
        EXPECT_EQ(elsewhere.journal().size(), c.elsewhereRequests);
        for (const HttpRequest &r : elsewhere.journal())
            EXPECT_TRUE(r.header("Authorization").isEmpty()) << r.header("Authorization").constData();
        for (const HttpRequest &r : site.server.journal())
            EXPECT_EQ(r.header("Authorization"), authorization) << r.target.constData();
    }
}

// The start is 02:01:01 UTC on the first of the month: 2 * 3600 + 60 + 1 = 7261 for January 1970.
// A month above 12 or a year before 1970 gives -1. The accented letter is encoded as UTF-8, bytes
// C3 A9, and with an empty password the colon stays, giving "w6k6".
TEST(SpeedlinqPages, MonthStartsAreUnixSecondsOfTwoPastOne) {
    EXPECT_EQ(SpeedlinqMonthStart(3, 2007), 1172714461);
    EXPECT_EQ(SpeedlinqMonthStart(1, 1970), 7261);
    EXPECT_EQ(SpeedlinqMonthStart(13, 2007), -1);
    EXPECT_EQ(SpeedlinqMonthStart(1, 1969), -1);
    EXPECT_EQ(SpeedlinqAuthorization("a", "b"), "Basic YTpi");
    EXPECT_EQ(SpeedlinqAuthorization(QString::fromUtf8("\u00e9"), ""), "Basic w6k6");
}

// Two tabs come out as one space and four spaces as one, which a single pass over pairs would not
// reach. Line feeds go while carriage returns stay. A blank cell turns into the word total,
// whatever the letter case of its entity.
TEST(SpeedlinqPages, CleaningRepeatsEachReplacementUntilNoneIsLeft) {
    providertest::expectCleansInPlace(SpeedlinqCleanHtml, {
        {"a\t\tb", "a b"},
        {"a\nb\r\nc", "ab\rc"},
        {"<td>&NBSP;</td>", "<td>total</td>"},
        {"a    b", "a b"},
    });
}

TEST(SpeedlinqHosts, TheServiceHasItsDefault) {
    // The temporary registry holds no saved host, so the address comes from the built-in default
    // and not from settings on the machine that runs the test.
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    EXPECT_EQ(core::HostUrl("SpeedlinqStatisticsService", "/list.cgi", "http"), "http://stats.speedlinq.nl/list.cgi");
}
