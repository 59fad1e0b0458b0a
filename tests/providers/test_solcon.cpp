// The Solcon and Filternet usage retrieval against loopback customer sites:
// the sign-on, the choice of the connection, the traffic table of the asked
// month on the host chosen by the provider key, and the fetches that read no
// figures.
#include "core/accountlog.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "month_sites.h"
#include "provider_fixture.h"
#include "providers/pro_nl_solcon.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace providers;
using providertest::closedPort;
using providertest::SolconSite;
using testsupport::HttpRequest;
using testsupport::HttpResponse;

namespace {

// The "@" must travel as %40 in the sign-on body, so a login sent without escaping shows up in the
// body comparison.
const QString kLogin = QStringLiteral("jan@solcon");
// Holds the characters that would break an unescaped form body: "&" and "=" split fields, "+"
// decodes to a space, "#" and the space need escaping, and each e-acute takes two bytes in UTF-8,
// sent as %C3%A9.
const QString kPassword = QString::fromUtf8("p&s=w+d #1 \u00e9t\u00e9");
const QByteArray kBrowserForm = "application/x-www-form-urlencoded";

// Runs two separate loopback sites at once, so a test can prove not only that the right host was
// asked but also that the other one's journal stayed empty. Both accept the same account, which
// leaves the provider key as the only thing that tells them apart.
class SolconTest : public providertest::ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        setUpAccount("Solcon", "Solcon", kLogin, kPassword);
        for (SolconSite *site : {&solcon, &filternet}) {
            site->login = kLogin;
            site->password = kPassword;
        }
        // These entries in the "Hosts" section override the built-in site addresses that the
        // SolconHosts test checks. They must be saved before a fetch, or the requests would leave
        // for the real hosts.
        core::SaveRegSetting("SolconCustomerSite", solcon.server.baseUrl(), "Hosts");
        core::SaveRegSetting("FilternetCustomerSite", filternet.server.baseUrl(), "Hosts");
    }
    // The path is tied to kLogin, not to the login in the settings, so a test that changes the
    // login cannot read its log through this helper.
    QByteArray logBytes() const { return providertest::fileBytes(core::AccountLogPath(kLogin)); }
    // Plants a row from April, a month that no fetch compared with it asks for: if the row is
    // still there the log was kept, if it is gone the log was rewritten.
    void writeOldLog() { providertest::writeFile(core::AccountLogPath(kLogin), "01/04/2007;1;1;2\r\n"); }
    // Reads the last table request because the journal keeps growing over the rounds of a loop
    // that does not clear it. The result joins module, year and month, as in "traffic 2007 05".
    static QString askedPeriod(const SolconSite &site) {
        const QList<HttpRequest> pages = site.server.requestsFor("/");
        if (pages.isEmpty())
            return "<none>";
        const QMap<QString, QString> q = pages.last().queryItems();
        return q.value("module") + " " + q.value("jaar") + " " + q.value("maand_");
    }

    SolconSite solcon, filternet;
};

using SolconLocaleTest = providertest::InLocales<SolconTest>;
INSTANTIATE_TEST_SUITE_P(Locales, SolconLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(SolconLocaleTest, SignOnConnectionAndTrafficTableGiveLimitTotalAndDays) {
    context->app.DebugMode = true;
    // Starts from false so that the true expected below can only come from this fetch.
    context->app.FetchOK = false;
    writeOldLog();
    SolconGetUsage("-1");

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    // Padded day cells count; "&nbsp;", "32", an empty cell and the heading
    // are no days; the fair-use row's 20 GB replaces the connection's limit.
    EXPECT_EQ(logBytes(), "01/05/2007;15;2;17\r\n"
                          "12/05/2007;1.5;0;1.5\r\n"
                          "07/05/2007;15;2;17\r\n");
    // The fair-use row's 20 GB counts as 20 * 1024 = 20480, and the used 2048 is 10 percent of
    // that, which is the Total below.
    EXPECT_EQ(s.MaxTotal, "20480");
    EXPECT_EQ(s.UsedTotal, "2048");
    EXPECT_EQ(s.Total, "10");
    // This is the date of the last row written to the log, although 12/05 is a later day: the rows
    // keep the order of the page and are not sorted.
    EXPECT_EQ(s.Date, "07/05/2007");
    EXPECT_EQ(reloads.keys, QStringList{"Solcon"});
    const core::LangTexts &t = context->texts;
    EXPECT_EQ(status.texts, (QStringList{t.TxtStatusAccessingServer, t.TxtStatusReadingLog}));
    // The index of the ticked month counts from zero, so May is 4.
    EXPECT_EQ(months.checked(), 4);
    EXPECT_TRUE(filternet.server.journal().isEmpty());

    const QList<HttpRequest> &journal = solcon.server.journal();
    ASSERT_EQ(journal.size(), 3);
    EXPECT_EQ(journal[0].method, "POST");
    EXPECT_EQ(journal[0].target, "/index.php");
    // The body is compared byte for byte, including its leading "&" and the space sent as %20
    // instead of "+". The decoded form is checked separately in
    // AnyLoginAndPasswordReachTheSiteIntact.
    EXPECT_EQ(journal[0].body, "&f_user=jan%40solcon&f_pass=p%26s%3Dw%2Bd%20%231%20%C3%A9t%C3%A9&submit=Log+In");
    EXPECT_EQ(journal[1].method, "POST");
    EXPECT_EQ(journal[1].body, "gebruikersnaam_sid=1002");
    EXPECT_EQ(journal[2].method, "GET");
    // The month is padded to two digits, and the underscore belongs to the field name "maand_".
    EXPECT_EQ(journal[2].target, "/?module=traffic&jaar=2007&maand_=05");
    for (const HttpRequest &r : journal) {
        EXPECT_EQ(r.header("Content-Type"), kBrowserForm);
        EXPECT_TRUE(r.header("User-Agent").isEmpty() || !r.header("User-Agent").contains("MSIE"));
    }
    // The session handed out at sign-on has to come back with both later requests, the choice of
    // the connection and the table.
    EXPECT_TRUE(journal[1].header("Cookie").contains("PHPSESSID=" + solcon.session));
    EXPECT_TRUE(journal[2].header("Cookie").contains("PHPSESSID=" + solcon.session));

    const QByteArray debug = providertest::fileBytes(env.dataFolder() + "/pellor-debug.log");
    for (const char *step : {"\"Solcon Step 1 Time: ", "\"Solcon Step 2 Time: ", "\"Solcon Step 3 Time: "})
        EXPECT_TRUE(debug.contains(step)) << step;
    // The debug log is searched for the password both as typed and percent-encoded, since the
    // encoded form is the one that stands in the request body.
    EXPECT_FALSE(debug.contains(kPassword.toUtf8()));
    EXPECT_FALSE(debug.contains(QUrl::toPercentEncoding(kPassword)));
}

TEST_F(SolconTest, FilternetIsServedByItsOwnHost) {
    context->settings.ProviderKey = "Filternet";
    SolconGetUsage("-1");
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_EQ(filternet.server.journal().size(), 3);
    EXPECT_TRUE(solcon.server.journal().isEmpty());
    EXPECT_EQ(reloads.keys, QStringList{"Filternet"});
    EXPECT_EQ(context->stats.UsedTotal, "2048");
}

// "-1" asks for the current month. A month number later than the current one belongs to the
// previous year: 11 asked in May 2007 gives November 2006, while 3 asked on 1 March 2008 is still
// 2008 and 4 is already 2007.
TEST_F(SolconTest, TheAskedMonthAndItsYearDateTheDayRows) {
    struct Case {
        QDate today;
        const char *month;
        const char *period;
        const char *firstRow;
        // Zero-based month ticked after the fetch, or -1 when none is; only the "-1" cases tick
        // one.
        int checked;
    };
    const Case cases[] = {
        {QDate(2007, 5, 3), "-1", "traffic 2007 05", "01/05/2007;15;2;17", 4},
        {QDate(2007, 5, 3), "3", "traffic 2007 03", "01/03/2007;15;2;17", -1},
        {QDate(2007, 5, 3), "11", "traffic 2006 11", "01/11/2006;15;2;17", -1},
        {QDate(2008, 1, 15), "-1", "traffic 2008 01", "01/01/2008;15;2;17", 0},
        {QDate(2008, 1, 15), "12", "traffic 2007 12", "01/12/2007;15;2;17", -1},
        {QDate(2008, 3, 1), "3", "traffic 2008 03", "01/03/2008;15;2;17", -1},
        {QDate(2008, 3, 1), "4", "traffic 2007 04", "01/04/2007;15;2;17", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 month %2").arg(c.today.toString(Qt::ISODate), c.month).toStdString());
        clock.at = QDateTime(c.today, QTime(8, 0));
        // Drops the tick of the previous round, so that the -1 expected for a month asked by
        // number speaks of this fetch alone.
        months.clear();
        SolconGetUsage(c.month);
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(askedPeriod(solcon), c.period);
        EXPECT_TRUE(logBytes().startsWith(QByteArray(c.firstRow) + "\r\n")) << logBytes().toStdString();
        EXPECT_EQ(months.checked(), c.checked);
    }
}

TEST_F(SolconTest, TheLimitComesFromTheFairUseOrTheConnectionRow) {
    using providertest::SolconSite;
    const QByteArray days = SolconSite::row({"1", "5", "5", "10"}) + SolconSite::row({"Totaal", "5", "5", "1024"});
    // The connection's limit stands in the fifth cell, here 30720.
    const QByteArray connection = SolconSite::row({"jan", "ADSL Connect", "8 Mb", "actief", "30720"});
    const QByteArray fairUse = SolconSite::row({"Fair use", "10 GB"});
    const QByteArray heading = SolconSite::row({"Datum", "Upload", "Download", "Totaal"});
    struct Case {
        const char *name;
        QByteArray rows;
        const char *maxTotal;
        const char *total;   // the reset gives "0"
    };
    // The percentage is rounded to the nearest whole number: 1024 of 30720 is 3.33 and gives "3",
    // while two total rows add up to 2048, 6.67 percent, and give "7". The fair-use limit wins
    // even when its row comes first, and a missing or zero limit leaves Total at "0" instead of
    // dividing by it.
    const Case cases[] = {
        {"connection row", connection + days, "30720", "3"},
        {"fair use before the connection row", fairUse + connection + days, "10240", "10"},
        {"no limit row", days, "", "0"},
        {"a limit of 0", SolconSite::row({"jan", "ADSL Lite", "", "", "0"}) + days, "0", "0"},
        {"two total rows", connection + days + SolconSite::row({"Totaal", "0", "0", "1024"}), "30720", "7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, the case with no limit row would still show the limit read in the
        // round before.
        core::ResetStats();
        // The first line of the table (its heading) is never a row.
        solcon.trafficPage = providertest::monthSitePage("<table>" + heading + c.rows + "</table>");
        SolconGetUsage("-1");
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(context->stats.MaxTotal, c.maxTotal);
        EXPECT_EQ(context->stats.Total, c.total);
        EXPECT_EQ(logBytes(), "01/05/2007;5;5;10\r\n");
    }
}

TEST_F(SolconTest, ALoginReplyNamingNoConnectionStillSelectsAndReads) {
    solcon.loginPage = SolconSite::loginPageNaming("<option value='9'>Kabel (jan)</option>");
    // The site has to expect an empty choice here, because the only option offered is not a known
    // connection and its value 9 is not sent.
    solcon.expectedChoice = "";
    SolconGetUsage("-1");
    ASSERT_EQ(solcon.server.journal().size(), 3);
    EXPECT_EQ(solcon.server.journal()[1].body, "gebruikersnaam_sid=");
    EXPECT_TRUE(context->app.FetchOK);
}

// The request count shows where each fetch stopped: 1 when the sign-on is refused, 3 when the
// table was read but was of no use, and 5 when an empty table page is asked for three times after
// the two posts. An error page with a body is not retried.
TEST_F(SolconTest, FetchesThatReadNoFiguresFailAndKeepLogAndFigures) {
    struct Case {
        const char *name;
        QString password;
        QByteArray trafficPage;
        bool siteDown;
        int trafficStatus;
        bool invalidLogin;
        int requests;
    };
    const Case cases[] = {
        {"wrong password", "wrong", SolconSite::defaultTable(), false, 200, true, 1},
        {"site unreachable", kPassword, SolconSite::defaultTable(), true, 200, false, 0},
        {"no total row", kPassword,
         providertest::monthSitePage("<table>" + SolconSite::row({"1", "5", "5", "10"}) + "</table>"), false, 200,
         false, 3},
        {"server error", kPassword, providertest::monthSitePage("<h1>Internal Server Error</h1>"), false, 500, false, 3},
        {"empty page", kPassword, QByteArray(), false, 200, false, 5},   // three attempts at the table
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        solcon.server.clearJournal();
        status.texts.clear();
        reloads.keys.clear();
        writeOldLog();
        context->settings.Password = c.password;
        // Saved anew in each round, since the unreachable case points the setting at a closed port
        // and the next case needs the site back.
        core::SaveRegSetting("SolconCustomerSite",
                             c.siteDown ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort())
                                        : solcon.server.baseUrl(),
                             "Hosts");
        solcon.server.route("GET", "/", [&](const HttpRequest &) {
            HttpResponse r = HttpResponse::text(c.trafficPage);
            r.status = c.trafficStatus;
            return r;
        });
        plantFigures();
        // Starts from true, so a fetch that merely left the flag alone would not look like a
        // failed one.
        context->app.FetchOK = true;

        SolconGetUsage("-1");

        // Only the refused sign-on reports an invalid login; the other failures, even a 500 reply
        // or a table without a total row, show the unreachable text.
        expectFailedKeepingFigures(c.invalidLogin ? context->texts.TxtInvalidLogin : lang::ServerUnreachableText());
        EXPECT_EQ(solcon.server.journal().size(), c.requests);
        EXPECT_EQ(logBytes(), "01/04/2007;1;1;2\r\n");
    }
}

TEST_F(SolconTest, ASilentSiteFailsTheFetch) {
    siteMayNotAnswer();
    // Only the table request goes unanswered, so the fetch gets through both posts before it
    // stalls.
    solcon.server.route("GET", "/", providertest::silence());
    writeOldLog();
    SolconGetUsage("-1");
    EXPECT_FALSE(context->app.FetchOK);
    EXPECT_EQ(status.texts.last(), lang::ServerUnreachableText());
    EXPECT_EQ(logBytes(), "01/04/2007;1;1;2\r\n");
}

TEST_F(SolconTest, AnyLoginAndPasswordReachTheSiteIntact) {
    for (const auto &account : providertest::oddAccounts()) {
        SCOPED_TRACE(account[0].toStdString());
        solcon.server.clearJournal();
        // The settings and the site must get the same pair, or the site would refuse the sign-on
        // and the three requests would not follow.
        context->settings.Login = solcon.login = account[0];
        context->settings.Password = solcon.password = account[1];
        SolconGetUsage("-1");
        ASSERT_EQ(solcon.server.journal().size(), 3);
        const QMap<QString, QString> f = solcon.server.journal()[0].form();
        EXPECT_EQ(f.value("f_user"), account[0]);
        EXPECT_EQ(f.value("f_pass"), account[1]);
        // The three fields are the login, the password and the submit button; an unescaped "&" in
        // a login or password would add another.
        EXPECT_EQ(f.size(), 3);
        EXPECT_TRUE(context->app.FetchOK);
    }
}

// The first option on the page does not simply win: value 2 is taken over 1, and 8 over 7. Names
// match in any letter case, and an unknown name, a double-quoted value, a missing value or an
// unclosed quote gives an empty string.
TEST(SolconPages, PackNameTakesTheFirstKnownConnectionOfTheList) {
    struct Case {
        QString text, value;
    };
    const Case cases[] = {
        {"<option value='1'>ADSL Lite</option><option value='2'>ADSL Connect</option>", "2"},
        {"<option value='1'>adsl office</option>", "1"},
        {"<option value='7'>SDSL Connect</option><option value='8'>SDSL Office</option>", "8"},
        {"<option value=\"1\">ADSL Start</option>", ""},
        {"<option>ADSL Start</option>", ""},
        {"value='x>ADSL Start", ""},
        {"<option value='1'>Kabel</option>", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SolconPackName(c.text), c.value) << c.text.toStdString();
}

// Order matters as well as repetition: the line feed inside "&nb\nsp;" has to go before the entity
// can be recognised and turned into "total". Tabs become spaces that then collapse into one, and a
// carriage return is kept.
TEST(SolconPages, CleaningRepeatsEachReplacementUntilNoneIsLeft) {
    providertest::expectCleansInPlace(SolconCleanHtml, {
        {"a\t\tb", "a b"},
        {"a\nb\r\nc", "ab\rc"},
        {"&NBSP;x&nbsp;", "totalxtotal"},
        {"a   b", "a b"},
        {"&nb\nsp;", "total"},
    });
}

TEST(SolconHosts, BothSitesHaveTheirDefaults) {
    // A fresh environment holds no saved "Hosts" entries, so the defaults show through. It is
    // declared before the context, which opens its registry path.
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    EXPECT_EQ(core::HostUrl("SolconCustomerSite", "/index.php", "http"), "http://www.solcon.nl/index.php");
    EXPECT_EQ(core::HostUrl("FilternetCustomerSite", "/index.php", "http"), "http://www.filternet.nl/index.php");
}
