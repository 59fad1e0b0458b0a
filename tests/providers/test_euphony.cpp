// The Euphony usage and web-space retrieval against a loopback customer site:
// the login with the account in its query, the overview in both forms, the
// monthly history in GB, MB and KB rewritten as the account log, the web
// space, and the pages that fail the fetch (keeping figures and log).
#include "core/accountlog.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "provider_fixture.h"
#include "providers/pro_be_euphony.h"
#include "providers/textbox.h"
#include "support/httpserver.h"
#include "support/tempenv.h"

#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

using namespace providers;
using namespace providertest;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

// One name serves both sides: SetUp points this role at the loopback site, and the EuphonyHosts
// test asks the same role for its default address. If it differed from the role the retrieval asks
// for, the fetches would not arrive at the loopback site.
const QString kRole = QStringLiteral("EuphonyCustomerSite");

QByteArray padded(const QByteArray &body) { return paddedPage("Euphony", body); }

// With a limit of 100 MB the percentage and the megabytes are the same number, 12.5. The address
// stands in the link's href, not in its visible text "hier".
const QByteArray kWebspace =
    "<p>Uw website is bereikbaar via het adres <a href=\"http://users.euphony.be/jos\">hier</a>.</p>\n"
    "<p>Gebruikte webruimte: 12.5 % van 100 MB</p>";

// The defaults give 3.5 * 1024 = 3584 MB used of 10 * 1024 = 10240 MB, which is 35 percent. The
// web-space paragraphs are on the same page, so one reply serves both EuphonyGetUsage and
// EuphonyGetWebspace.
QByteArray overview(const QByteArray &used = "3,5 GB", const QByteArray &limit = "10 GB") {
    return padded("<p>U hebt deze maand tot nu toe <b>" + used + "</b> verbruikt van de beschikbare <b>" + limit +
                  "</b>.</p>\n" + kWebspace);
}

// This form names no used volume, only the limit and the excess, so the usage has to be their sum:
// 10240 + 512 = 10752 MB for the defaults.
QByteArray exceeded(const QByteArray &limit = "10 GB", const QByteArray &excess = "512 MB") {
    return padded("<p>U hebt deze maand de beschikbare " + limit + " overschreden. De limiet is overschreden met " +
                  excess + ".<br>Extra volume wordt aangerekend.</p>");
}

// Each row tries something else: a tab between cells and a hard blank before the figure, a month
// in capitals, a volume in KB. The april row has no figure and the Totaal row no month, and
// neither may reach the log.
const QByteArray kHistory = padded("<table>\n<tr><th>Maand</th><th>Volume</th></tr>\n"
                                   "<tr><td>januari 2007:</td>\t<td>&nbsp;1,5 GB</td></tr>\n"
                                   "<tr><td>FEBRUARI 2007:</td><td>700 MB</td></tr>\n"
                                   "<tr><td>maart 2007:</td><td>2048 KB</td></tr>\n"
                                   "<tr><td>april 2007: nog niet bekend</td></tr>\n"
                                   "<tr><td>Totaal</td></tr>\n</table>");

class EuphonyTest : public ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        setUpAccount("Euphony", "Euphony", awkwardLogin(), awkwardPassword());
        pointRoleAt(kRole, site);
        // The handler runs for each request and reads the members at that moment, so a test can
        // change the reply or the expected account between fetches without setting the route
        // again.
        site.route("GET", "/index.php", [this](const HttpRequest &r) {
            const QMap<QString, QString> q = r.queryItems();
            // Only a request whose single query item is the language gets the cookie page. A login
            // that also carried a language would fall through to the account check.
            if (q.value("lang") == "NL" && q.size() == 1)
                return HttpResponse::text(padded("<form>login</form>")).withHeader("Set-Cookie", "lang=NL; path=/");
            // The refusal is an ordinary page and not an error status, so the retrieval can only
            // notice it by the overview not being there.
            if (q.value("username") != siteLogin || q.value("password") != sitePassword)
                return HttpResponse::text(padded("<p>Ongeldige gebruikersnaam of wachtwoord.</p>"));
            // The cookie is added to a copy, so overviewReply stays as the test set it for further
            // requests.
            HttpResponse answer = overviewReply;
            return answer.withHeader("Set-Cookie", "PHPSESSID=" + session + "; path=/");
        });
        // The history is given only to a request that sends back the session cookie of the login.
        // Without it the page has no month rows, and the log expected by the tests could not come
        // about.
        site.route("GET", "/adsl_quota.php", [this](const HttpRequest &r) {
            if (!r.header("Cookie").contains("PHPSESSID=" + session))
                return HttpResponse::text(padded("<p>Gelieve in te loggen</p>"));
            return history;
        });
    }

    QString logText() const { return QString::fromLatin1(fileBytes(core::AccountLogPath(siteLogin))); }
    // An older month stands in the log before the fetch. It is gone after a history that was read,
    // and still there after one that was not.
    void writeOldLog() { writeFile(core::AccountLogPath(siteLogin), "December 2006;100\r\n"); }

    HttpServer site;
    HttpResponse overviewReply = HttpResponse::text(overview());
    HttpResponse history = HttpResponse::text(kHistory);
};

using EuphonyLocaleTest = InLocales<EuphonyTest>;
// One locale writes decimals with a point and the other with a comma. The page's figures must come
// out the same under both.
INSTANTIATE_TEST_SUITE_P(Locales, EuphonyLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(EuphonyLocaleTest, OverviewAndHistoryGiveFiguresAndMonthlyLog) {
    context->app.DebugMode = true;
    // Starting from false makes the later check prove that this fetch set the flag.
    context->app.FetchOK = false;
    writeOldLog();
    EuphonyGetUsage();

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    EXPECT_EQ(s.UsedTotal, "3584");
    EXPECT_EQ(s.MaxTotal, "10240");
    EXPECT_EQ(s.Total, "35");
    // The date follows the locale under test, so the expected text is formatted through QLocale
    // too and not written out.
    EXPECT_EQ(s.Date, QLocale().toString(QDate(2007, 5, 3), QLocale::ShortFormat));
    // The month gets one capital and small letters after it, whatever the page used: FEBRUARI
    // becomes Februari. 1,5 GB is logged as 1536 and 2048 KB as 2. The December line is gone, so
    // the log is written anew and not added to.
    EXPECT_EQ(logText(), "Januari 2007;1536\r\nFebruari 2007;700\r\nMaart 2007;2\r\n");
    EXPECT_EQ(reloads.keys, QStringList{"Euphony"});
    const core::LangTexts &t = context->texts;
    EXPECT_EQ(status.texts, (QStringList{t.TxtStatusAccessingServer, t.TxtStatusReadingData, t.TxtStatusReadingLog}));
    EXPECT_TRUE(frame.txtLog().text().contains("januari 2007:"));

    // The language page, the login and the history, in that order. The assertion ends the test
    // here on another count, before the journal is indexed.
    ASSERT_EQ(site.journal().size(), 3);
    EXPECT_EQ(site.journal()[0].target, "/index.php?lang=NL");
    // The values are percent-encoded as UTF-8, with a blank as %20 and a plus as %2B. An unescaped
    // & or # in the password would end the value early.
    EXPECT_EQ(site.journal()[1].target, "/index.php?username=jos%C3%A9%20%3Ca%26b%3E%20%22q%22%2B1"
                                        "&password=p%26s%3Dw%2Bd%20%231%20%27x%27%20%C3%A9t%C3%A9%20100%25");
    EXPECT_EQ(site.journal()[2].target, "/adsl_quota.php");
    for (const HttpRequest &r : site.journal())
        EXPECT_EQ(r.method, "GET");

    expectStepsLoggedWithoutPassword({"Euphony Step 1", "Euphony Step 2"});
}

TEST_P(EuphonyLocaleTest, WebSpaceFromTheOverview) {
    // A stale address shows that the fetch replaces the field and does not merely leave a matching
    // one.
    context->stats.SiteURL = "old";
    EuphonyGetWebspace();
    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    EXPECT_EQ(s.SiteURL, "http://users.euphony.be/jos");
    EXPECT_EQ(s.SiteMax, "100");
    EXPECT_EQ(s.SiteUsed, "12.5");   // decimals kept under every locale
    EXPECT_EQ(s.SiteDate, QLocale().toString(QDate(2007, 5, 3), QLocale::ShortFormat) + " 10:00");
    EXPECT_EQ(status.texts.last(), context->texts.TxtStatusStatsUpdated);
    EXPECT_TRUE(status.texts.contains(context->texts.TxtStatusReadingWebspace));
    // The web space needs a single request: the login page already holds it, and neither the
    // language page nor the history is asked for.
    ASSERT_EQ(site.journal().size(), 1);
    EXPECT_TRUE(site.journal()[0].target.startsWith("/index.php?username="));
}

TEST_F(EuphonyTest, OverviewFormsAndUnits) {
    struct Case {
        QByteArray page;
        QString used, max, total;   // total "99": kept
    };
    // Exceeded: 10752 of 10240 is 105 percent, so Total may pass 100. In the second case 1536 + 2
    // = 1538 MB is 100.1 percent, giving 100; in the third, 700 of 1536 is 45.6, giving 46.
    const Case cases[] = {
        {exceeded(), "10752", "10240", "105"},
        {exceeded("1,5 GB", "2048 KB"), "1538", "1536", "100"},
        {overview("700 MB", "1,5 GB"), "700", "1536", "46"},
        {overview("512 KB", "0 GB"), "0", "0", "99"},   // half a MB rounds to the even 0; no limit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page.toStdString());
        overviewReply = HttpResponse::text(c.page);
        // Total is set before every case, as a zero limit allows no percentage and must leave this
        // value standing.
        context->stats.Total = "99";
        EuphonyGetUsage();
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(context->stats.UsedTotal, c.used);
        EXPECT_EQ(context->stats.MaxTotal, c.max);
        EXPECT_EQ(context->stats.Total, c.total);
    }
    // Tabs and double blanks shrink to one blank, &nbsp; and the line feed vanish, the two cell
    // ends become one bar and the row end becomes CR LF. The page's own line feed has to go before
    // row ends are turned into CR LF, or those would lose theirs.
    QString dirty = "a\t\tb&nbsp;c\n</td></TD>d</tr>e  f";
    EXPECT_EQ(EuphonyCleanHtml(dirty), "a bc|d\r\ne f");
    EXPECT_EQ(dirty, "a bc|d\r\ne f");
}

TEST_F(EuphonyTest, FailedFetchesKeepFiguresAndLog) {
    // A silent site's three attempts; long enough that a site that answers
    // does so within it on a busy machine, where an answer late past it
    // would be an attempt more.
    siteMayNotAnswer();
    const HttpResponse silent = silentReply();
    const HttpResponse cut = cutReply(overview(), 150);
    const HttpResponse gateway = gatewayReply();
    struct Case {
        const char *name;
        QString password;
        HttpResponse overview;
    };
    // The "neither form" page still carries the web-space paragraphs, so a page that is
    // recognisably from the site is not enough: without usage figures the fetch has to fail.
    const Case cases[] = {
        {"wrong password", "wrong", overviewReply},
        {"504 page", sitePassword, gateway},
        {"silent server", sitePassword, silent},
        {"cut reply", sitePassword, cut},
        {"neither form", sitePassword, HttpResponse::text(padded("<p>Onderhoud</p>" + kWebspace))},
        {"used not a number", sitePassword, HttpResponse::text(overview("onbekend"))},
        {"excess not a number", sitePassword, HttpResponse::text(exceeded("10 GB", "veel"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeOldLog();
        reloads.keys.clear();
        // Only the program's password changes. The site goes on comparing with sitePassword, which
        // is how the wrong one gets refused.
        context->settings.Password = c.password;
        overviewReply = c.overview;
        expectFailureKeepsFigures(EuphonyGetUsage, lang::ServerUnreachableText(), QString::fromLatin1(overview()));
        EXPECT_EQ(logText(), "December 2006;100\r\n");
        EXPECT_TRUE(reloads.keys.isEmpty());
    }

    // A history page that does not come leaves the log; the figures stand.
    context->settings.Password = sitePassword;
    overviewReply = HttpResponse::text(overview());
    // Here the login succeeds and only the history is cut, so the figures are already stored. The
    // fetch therefore counts as good, and just the rewriting of the log is left out.
    history = cut;
    writeOldLog();
    EuphonyGetUsage();
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_EQ(context->stats.UsedTotal, "3584");
    EXPECT_EQ(logText(), "December 2006;100\r\n");

}

TEST_F(EuphonyTest, WebSpaceWithoutItsFiguresFailsAndKeepsTheSiteFields) {
    const HttpResponse gateway = gatewayReply();
    QByteArray noWebspace = overview();
    // Only the label changes. The address, the percentage and the usage figures are all still on
    // the page, so the failure comes from the label alone.
    noWebspace.replace("Gebruikte webruimte:", "Webruimte:");
    const HttpResponse pages[] = {HttpResponse::text(noWebspace), gateway};
    for (const HttpResponse &page : pages) {
        overviewReply = page;
        expectFailureKeepsFigures(EuphonyGetWebspace, lang::ServerUnreachableText(), QString::fromLatin1(overview()));
    }
    context->settings.Password = "wrong";
    overviewReply = HttpResponse::text(overview());
    expectFailureKeepsFigures(EuphonyGetWebspace, lang::ServerUnreachableText(), QString::fromLatin1(overview()));
}

TEST(EuphonyHosts, CustomerSiteHasItsDefault) {
    // No host is pointed anywhere in this test, so the lookup falls back to the default. The
    // environment comes first because the context takes its registry path from it, and it outlives
    // the context.
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    EXPECT_EQ(core::HostUrl(kRole, "/adsl_quota.php", "http"), "http://www.euphony.be/adsl_quota.php");
}
