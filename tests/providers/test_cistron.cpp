// The Cistron usage retrieval against a loopback user centre: the sign-on
// with the account in its query, the traffic table of the asked month, the
// limit by subscription, and the fetches that read no figures.
#include "core/accountlog.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "month_sites.h"
#include "provider_fixture.h"
#include "providers/pro_nl_cistron.h"

#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

using namespace providers;
using providertest::CistronSite;
using providertest::closedPort;
using testsupport::HttpRequest;
using testsupport::HttpResponse;

namespace {

const QString kLogin = QString::fromUtf8("jan@cistron.nl");
// Holds characters that would split or change a query if sent raw (&, =, +, #), a blank and
// letters outside ASCII, so a missed encoding shows in the sign-on target.
const QString kPassword = QString::fromUtf8("p&s=w+d #1 \u00e9t\u00e9");
// The log the default table must give, byte for byte, CR LF included. The last field is not the
// sum of the two before it: 1434 + 8090 is 9524 against 9626, so a log that added up its own
// totals would fail.
const QByteArray kLog = "12-05-2005;102;512;614\r\n"
                        "13-05-2005;1434;8090;9626\r\n"
                        "14-05-2005;0;0;256\r\n";

// Runs CistronGetUsage against the loopback site. A test changes the account, the subscription,
// the clock or the page served, fetches, and then reads the outcome from the context, the site's
// journal and the account's log file.
class CistronTest : public providertest::ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        setUpAccount("Cistron", "Cistron", kLogin, kPassword);
        // The site is given the same account as the settings; a test that wants a refusal changes
        // one side alone.
        site.login = kLogin;
        site.password = kPassword;
        context->settings.Type = "Cistron 1024";
        pointAt(site.server.baseUrl());
    }
    // Stores the address without a path; the fetch adds /usercentral.cgi itself. Without this
    // entry the built-in address is used, as the CistronHosts test shows.
    void pointAt(const QString &url) { core::SaveRegSetting("CistronUserCentre", url, "Hosts"); }
    QByteArray logBytes() const { return providertest::fileBytes(core::AccountLogPath(kLogin)); }
    // A row from another month, so that a replaced log, an appended one and an untouched one can
    // be told apart.
    void writeOldLog() { providertest::writeFile(core::AccountLogPath(kLogin), "01-04-2005;1;1;2\r\n"); }
    // The month of the traffic page asked by the last fetch.
    QString askedMonth() const {
        // Walks back from the newest request, because a test may fetch several times without
        // clearing the journal and the last traffic request is the one that counts.
        for (qsizetype i = site.server.journal().size() - 1; i >= 0; --i) {
            const QMap<QString, QString> q = site.server.journal()[i].queryItems();
            if (q.value("action") == "dsltraf")
                return q.value("maand");
        }
        // Can never equal a year and month, so a fetch that asked for no traffic page fails the
        // comparison.
        return "<none>";
    }

    CistronSite site;
};

using CistronLocaleTest = providertest::InLocales<CistronTest>;
// The same expectations hold under both locales: figures and requests may not depend on the
// decimal sign or language of the system.
INSTANTIATE_TEST_SUITE_P(Locales, CistronLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(CistronLocaleTest, TrafficTableGivesDayRowsTotalsAndTheSubscriptionLimit) {
    // Makes the fetch write the debug log that is read at the end of this test.
    context->app.DebugMode = true;
    context->app.FetchOK = false;   // a second try that succeeds counts
    writeOldLog();
    // "-1" asks for the current month, May 2007 by the fixture's clock.
    CistronGetUsage("-1");

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    // Equality with the whole file shows that the row written by writeOldLog is gone, not added
    // to.
    EXPECT_EQ(logBytes(), kLog);
    EXPECT_EQ(s.UsedUpstream, "1536");
    EXPECT_EQ(s.UsedTotal, "10240");
    EXPECT_EQ(s.MaxTotal, "20480");
    // 10240 of the 20480 that go with "Cistron 1024" is 50 %.
    EXPECT_EQ(s.Total, "50");
    EXPECT_EQ(s.Date, " 14-05-2005 ");   // the cell as the page has it
    EXPECT_EQ(reloads.keys, QStringList{"Cistron"});
    const core::LangTexts &t = context->texts;
    EXPECT_EQ(status.texts, (QStringList{t.TxtStatusAccessingServer, t.TxtStatusReadingLog}));
    EXPECT_EQ(months.checked(), 4);   // May

    // An assertion that stops the test, since the lines below index both requests.
    ASSERT_EQ(site.server.journal().size(), 2);
    const HttpRequest &signOn = site.server.journal()[0];
    EXPECT_EQ(signOn.method, "GET");
    // The blank must go as %20 and the plus as %2B; a raw plus could be read as a blank by the
    // site.
    EXPECT_EQ(signOn.target, "/usercentral.cgi?action=login&verify=1&login=jan%40cistron.nl"
                             "&password=p%26s%3Dw%2Bd%20%231%20%C3%A9t%C3%A9");
    const HttpRequest &traffic = site.server.journal()[1];
    EXPECT_EQ(traffic.target, "/usercentral.cgi?action=dsltraf&maand=200705");
    EXPECT_TRUE(traffic.header("Cookie").contains("uc_session=" + site.session));

    const QByteArray debug = providertest::fileBytes(env.dataFolder() + "/pellor-debug.log");
    EXPECT_TRUE(debug.contains("\"Cistron Step 1 Time: "));
    EXPECT_TRUE(debug.contains("\"Cistron Step 2 Time: "));
    EXPECT_TRUE(debug.contains("Welkom in de usercentral"));
    // The password is looked for both raw and percent-encoded, because the sign-on address carries
    // it in the encoded form.
    EXPECT_FALSE(debug.contains(kPassword.toUtf8()));
    EXPECT_FALSE(debug.contains(QUrl::toPercentEncoding(kPassword)));
}

// A month number later than the current one means last year's: in May 2007, 11 gives 200611, while
// 5 itself still gives 200705. In January 2008 a 2 already goes back to 200702.
TEST_F(CistronTest, TheAskedMonthIsThisYearsUnlessItLiesAhead) {
    struct Case {
        QDate today;
        const char *month;
        const char *asked;
        int checked;   // -1: the menu is not touched
    };
    const Case cases[] = {
        {QDate(2007, 5, 3), "-1", "200705", 4},
        {QDate(2007, 5, 3), "3", "200703", -1},
        {QDate(2007, 5, 3), "5", "200705", -1},
        {QDate(2007, 5, 3), "11", "200611", -1},
        {QDate(2007, 11, 20), "-1", "200711", 10},
        {QDate(2008, 1, 2), "-1", "200801", 0},
        {QDate(2008, 1, 2), "2", "200702", -1},
        {QDate(2008, 3, 31), "12", "200712", -1},
        {QDate(2008, 3, 31), "3", "200803", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 month %2").arg(c.today.toString(Qt::ISODate), c.month).toStdString());
        clock.at = QDateTime(c.today, QTime(12, 0));
        months.clear();
        CistronGetUsage(c.month);
        EXPECT_EQ(askedMonth(), c.asked);
        // The menu index counts from zero, so May is 4 and November 10. It follows the current
        // month for "-1"; an explicit month leaves the menu alone.
        EXPECT_EQ(months.checked(), c.checked);
        if (c.checked < 0) {
            EXPECT_EQ(months.changes, 0);
        }
        EXPECT_TRUE(context->app.FetchOK);
    }
}

// The name must match exactly, case included: "cistron maxx" is treated like an unknown
// subscription and leaves the limit of 10240 from the reset. The percentage is rounded: 10240 of
// 35840 is 28.57 %, shown as 29.
TEST_F(CistronTest, TheSubscriptionChoosesTheLimitAndAnotherKeepsTheResetOne) {
    struct Case {
        const char *type;
        const char *maxTotal;
        const char *total;
    };
    const Case cases[] = {
        {"Cistron 512", "10240", "100"},  {"Cistron 1024", "20480", "50"}, {"Cistron 2048", "35840", "29"},
        {"Cistron MAXX", "102400", "10"}, {"cistron maxx", "10240", "100"}, {"", "10240", "100"},
        {"Cistron 4096", "10240", "100"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // Puts the limit back before each fetch. Otherwise "cistron maxx" would still find the
        // 102400 left by the case before it.
        core::ResetStats();
        context->settings.Type = c.type;
        CistronGetUsage("-1");
        EXPECT_EQ(context->stats.MaxTotal, c.maxTotal);
        EXPECT_EQ(context->stats.Total, c.total);
        EXPECT_EQ(context->stats.UsedTotal, "10240");
    }
}

TEST_F(CistronTest, FetchesThatReadNoFiguresFailAndKeepLogAndFigures) {
    HttpResponse serverError = HttpResponse::text(providertest::monthSitePage("<h1>Internal Server Error</h1>"));
    serverError.status = 500;
    struct Case {
        const char *name;
        QString password;
        QByteArray trafficPage;
        bool siteDown;
        bool failsTraffic;   // the traffic page answers 500
        bool invalidLogin;
        int requests;
    };
    // The same figures with CR LF line ends. The reader does not recognise the total in this form,
    // so the case expects a failure.
    const QByteArray crlfTable = QByteArray(CistronSite::defaultTable()).replace("\n", "\r\n");
    const Case cases[] = {
        {"wrong password", "wrong", CistronSite::defaultTable(), false, false, true, 1},
        {"site unreachable", kPassword, CistronSite::defaultTable(), true, false, false, 0},
        {"no total row", kPassword,
         CistronSite::table("| 12-05-2005 | 0.1 | 0.5 | 0.6\n| Subtotal | 1 | 2\n"), false, false, false, 2},
        {"empty page", kPassword, QByteArray(), false, false, false, 2},
        {"CR LF line ends", kPassword, crlfTable, false, false, false, 2},
        {"server error", kPassword, CistronSite::defaultTable(), false, true, false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        site.server.clearJournal();
        status.texts.clear();
        reloads.keys.clear();
        writeOldLog();
        context->settings.Password = c.password;
        site.trafficPage = c.trafficPage;
        // The replacement route stays in place for the rest of the test, so the case that uses it
        // must remain last in the table. It lets the sign-on through, so the 500 comes on the
        // second request.
        if (c.failsTraffic)
            site.server.route("GET", "/usercentral.cgi", [&](const HttpRequest &r) {
                if (r.queryItems().value("action") == "login")
                    return HttpResponse::text(providertest::monthSitePage("Welkom"));
                return serverError;
            });
        pointAt(c.siteDown ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort()) : site.server.baseUrl());
        // The figures must be planted before the fetch, since the check below compares against
        // them.
        plantFigures();
        // Starts as true, so that a false afterwards can come from this fetch alone.
        context->app.FetchOK = true;

        CistronGetUsage("-1");

        // Only the refused password gives the login message; a page without usable figures is
        // reported like an unreachable site.
        expectFailedKeepingFigures(c.invalidLogin ? context->texts.TxtInvalidLogin : lang::ServerUnreachableText());
        EXPECT_EQ(site.server.journal().size(), c.requests);
        EXPECT_EQ(logBytes(), "01-04-2005;1;1;2\r\n");
    }
}

TEST_F(CistronTest, AnyLoginAndPasswordReachTheSiteIntact) {
    for (const auto &account : providertest::oddAccounts()) {
        SCOPED_TRACE(account[0].toStdString());
        site.server.clearJournal();
        // Settings and site change together, so the site accepts the account only if it arrives
        // unchanged.
        context->settings.Login = site.login = account[0];
        context->settings.Password = site.password = account[1];
        CistronGetUsage("-1");
        ASSERT_EQ(site.server.journal().size(), 2);
        const QMap<QString, QString> q = site.server.journal()[0].queryItems();
        EXPECT_EQ(q.value("login"), account[0]);
        EXPECT_EQ(q.value("password"), account[1]);
        // action, verify, login and password. An unencoded & in an account could split a value and
        // add a fifth.
        EXPECT_EQ(q.size(), 4);
        EXPECT_TRUE(context->app.FetchOK);
    }
}

// In the last sample, removing the inner "&nbsp;" joins its surroundings into a new one, which
// must go too. The entity matches in either case, and line breaks stay.
TEST(CistronPages, CleaningRepeatsEachReplacementUntilNoneIsLeft) {
    providertest::expectCleansInPlace(CistronCleanHtml, {
        {"a\t\tb", "a b"},
        {"1&NBSP;2&nbsp;&nbsp;3", "123"},
        {"a  &nbsp;  b", "a b"},
        {"x\ny\r\nz", "x\ny\r\nz"},
        {"&n&nbsp;bsp;", ""},
    });
}

// A fresh registry holds no "Hosts" entry, so the built-in address comes out.
TEST(CistronHosts, TheUserCentreHasItsDefault) {
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    EXPECT_EQ(core::HostUrl("CistronUserCentre", "/usercentral.cgi", "http"), "http://www.cistron.nl/usercentral.cgi");
}
