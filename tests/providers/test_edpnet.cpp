// The Edpnet usage retrieval against loopback sites: the traffic page asked
// with the account in its query, the detail post-back with its view-state id
// and event target, and the reading of the traffic table (off-peak traffic at
// half, rows of the wrong shape passed over).
#include "core/accountlog.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "provider_fixture.h"
#include "providers/frame.h"
#include "providers/pro_be_edpnet.h"
#include "support/httpserver.h"
#include "support/tempenv.h"

#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

using namespace providers;
using providertest::closedPort;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;
using testsupport::TempEnv;

namespace {

// The plus must arrive as %2B, since a raw one in a query can be read as a blank.
const QString kLogin = QStringLiteral("jan+test@edp");
const QString kPassword = QString::fromUtf8("p&s=w+d #1 \u00e9t\u00e9");
// Contains +, / and =, which have to be encoded in the posted form; the detail site compares the
// decoded value.
const QByteArray kViewStateId = "Zm9v+YmFy/==";
// The browser name expected on the requests to both sites.
const QByteArray kBrowser = "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; .NET CLR 1.1.4322)";

QByteArray padded(const QByteArray &body) {
    return "<html><head><title>EDPnet traffic</title></head><body>\n" + body + "\n<!-- " + QByteArray(150, '-') +
           " -->\n</body></html>";
}

// Puts each cell on a line of its own with tabs in front, so the reader has to cope with white
// space between the cells.
QByteArray row(const QList<QByteArray> &cells) {
    return "\t<tr>\n\t\t<td>" + cells.join("</td>\n\t\t<td>") + "</td>\n\t</tr>\n";
}

// Uses th cells and holds no figures; it must not be taken for a day of traffic.
const QByteArray kHeaderRow =
    "\t<tr><th>Datum</th><th>Download</th><th>Upload</th><th>Download (dal)</th><th>Upload (dal)</th>"
    "<th>Totaal</th></tr>\n";

QByteArray table(const QByteArray &rows) { return "<table id=\"grdTraffic\">\n" + kHeaderRow + rows + "</table>"; }

// The traffic page: the view-state id, one row of the month so far, and the
// link whose post-back brings the detail.
QByteArray trafficPage(bool withPostBack = true) {
    // The link writes its target with dollar signs (grdTraffic$ctl02$lnkDetail), whereas the
    // detail site accepts it only with colons, so the fetch has to convert it. Without the link,
    // the page still has its view-state id and its row.
    return padded("<form name=\"Form1\" method=\"post\" action=\"trafficDetail3.aspx\" id=\"Form1\">\n"
                  "<input type=\"hidden\" name=\"__VIEWSTATE_ID\" id=\"__VIEWSTATE_ID\" value=\"" +
                  kViewStateId + "\" />\n" + table(row({"30-04-07", "100", "0", "0", "0", "100"})) +
                  (withPostBack ? "\n<a href=\"javascript:__doPostBack('grdTraffic$ctl02$lnkDetail','')\">Detail</a>"
                                : QByteArray()) +
                  "\n</form>");
}

// The detail table: good rows and rows of the wrong shape.
QByteArray detailPage() {
    // A good row is an eight-character date and five figures. The dot groups thousands, so "1.000"
    // is 1000, and the blank and "&nbsp;" around the second date must be dropped before its length
    // is judged. The closing "Totaal" row has the right number of cells but no date, and must not
    // be added to the sums.
    return padded(table(row({"01-05-07", "1.000", "200", "400", "100", "1.700"}) +
                        row({" 02-05-07&nbsp;", "10", "11", "1", "1", "23"}) +
                        row({"03-05-07", "5", "5", "5", "5"}) +                      // 6 cells
                        row({"03-05-07", "5", "5", "5", "5", "5", "5"}) +            // 8 cells
                        row({"3-05-07", "5", "5", "5", "5", "5"}) +                  // 7-character date
                        row({"04-05-07", "abc", "5", "5", "5", "5"}) +               // not a number
                        row({"Totaal&nbsp;", "1.110", "211", "401", "101", "1.823"})));
}

// Splits the exchange over two servers, one for each host role: mainSite checks the account and
// gives the session cookie and the first page, detailSite answers the post-back. Each has its own
// journal, so a test can tell how far a fetch came.
class EdpnetTest : public providertest::ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        setUpAccount("Edpnet", "EDPnet", kLogin, kPassword);
        pointMainSiteAt(mainSite.baseUrl());
        core::SaveRegSetting("EdpnetTrafficDetailSite", detailSite.baseUrl(), "Hosts");
        serveSites();
    }

    void pointMainSiteAt(const QString &url) { core::SaveRegSetting("EdpnetMainSite", url, "Hosts"); }

    void serveSites() {
        // The account is checked against siteLogin and sitePassword, not against the settings, so
        // a test can make the two differ. A refusal is an ordinary page without a traffic table.
        mainSite.route("GET", "/traffic2.aspx", [this](const HttpRequest &r) {
            const QMap<QString, QString> q = r.queryItems();
            if (q.value("R") != "1" || q.value("ID") != siteLogin || q.value("PWD") != sitePassword)
                return HttpResponse::text(padded("<p>Ongeldige gebruikersnaam of paswoord.</p>"));
            // The cookie is given here but demanded by the other server. Cookies are not bound to
            // a port, so it can travel between two servers on the same host.
            return HttpResponse::text(firstPage).withHeader("Set-Cookie",
                                                            "ASP.NET_SessionId=" + session + "; path=/; HttpOnly");
        });
        detailSite.route("POST", "/trafficDetail3.aspx", [this](const HttpRequest &r) {
            const QMap<QString, QString> f = r.form();
            // __EVENTARGUMENT and __VIEWSTATE are posted empty. An empty value would look the same
            // as a missing field, so their presence is tested with contains.
            const bool ok = r.header("Cookie").contains("ASP.NET_SessionId=" + session) &&
                            f.value("__EVENTTARGET") == "grdTraffic:ctl02:lnkDetail" &&
                            f.value("__VIEWSTATE_ID") == QString::fromLatin1(kViewStateId) &&
                            f.contains("__EVENTARGUMENT") && f.contains("__VIEWSTATE");
            // A request that lacks something gets a page without rows; the detail rows then do not
            // appear in the log and the sums.
            return HttpResponse::text(ok ? detailPage() : padded("Sessie verlopen"));
        });
    }

    // Reads the log of kLogin, whatever login a test has put in the settings; writeOldLog writes
    // to the same file.
    QString logText() const { return QString::fromLatin1(providertest::fileBytes(core::AccountLogPath(kLogin))); }
    void writeOldLog() { providertest::writeFile(core::AccountLogPath(kLogin), "01-04-07;1;1;2\r\n"); }

    HttpServer mainSite, detailSite;
    // Read by the route at each request, so a test can replace it up to the moment of the fetch.
    QByteArray firstPage = trafficPage();
};

using EdpnetLocaleTest = providertest::InLocales<EdpnetTest>;
// Volumes with grouping dots must read the same whichever sign the locale uses for thousands or
// decimals.
INSTANTIATE_TEST_SUITE_P(Locales, EdpnetLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(EdpnetLocaleTest, TrafficAndDetailPagesGiveRowsSumsPeriodAndLog) {
    // Needed for the debug log that is searched at the end of this test.
    context->app.DebugMode = true;
    context->app.FetchOK = false;   // a second try that succeeds counts
    writeOldLog();
    EdpnetGetUsage();

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    // Rows of both pages, first page first; off-peak at half, halves to even:
    // 1000 + 400/2 = 1200, 200 + 100/2 = 250; 10 + 0.5 -> 10, 11 + 0.5 -> 12.
    EXPECT_EQ(logText(), "30-04-07;100;0;100\r\n"
                         "01-05-07;1200;250;1450\r\n"
                         "02-05-07;10;12;22\r\n");
    // The logged totals add up: 100 + 1450 + 22 = 1572, and the uploads 0 + 250 + 12 = 262.
    EXPECT_EQ(s.UsedTotal, "1572");
    EXPECT_EQ(s.UsedUpstream, "262");
    EXPECT_EQ(s.MaxTotal, "102400");
    EXPECT_EQ(s.Total, "2");   // 1.54 %
    // The date comes from the first row, unlike the period below, which follows the last one.
    EXPECT_EQ(s.Date, "30-04-07");
    // The last row's day (the 2nd) starts the period: day 1 of 31.
    EXPECT_EQ(s.PeriodDay, "1");
    EXPECT_EQ(s.Period, "31");
    // One day of 31 is 3.2 %, shown as 3.
    EXPECT_EQ(s.PeriodPercentage, "3");
    EXPECT_EQ(reloads.keys, QStringList{"Edpnet"});
    const core::LangTexts &t = context->texts;
    EXPECT_EQ(status.texts, (QStringList{t.TxtStatusAccessingServer, t.TxtStatusReadingData, t.TxtStatusReadingLog}));
    // Spelled out as well, to show that the provider's own name is filled into the text.
    EXPECT_EQ(status.texts[0], "Accessing EDPnet server...");

    ASSERT_EQ(mainSite.journal().size(), 1);
    const HttpRequest &traffic = mainSite.journal()[0];
    EXPECT_EQ(traffic.method, "GET");
    // Encoded in the query: the login's plus as %2B and the password's blank as %20.
    EXPECT_EQ(traffic.target, "/traffic2.aspx?R=1&ID=jan%2Btest%40edp&PWD=p%26s%3Dw%2Bd%20%231%20%C3%A9t%C3%A9");
    EXPECT_EQ(traffic.header("User-Agent"), kBrowser);
    EXPECT_EQ(traffic.header("Content-Type"), "application/x-www-form-urlencoded");
    ASSERT_EQ(detailSite.journal().size(), 1);
    const HttpRequest &detail = detailSite.journal()[0];
    EXPECT_EQ(detail.method, "POST");
    EXPECT_EQ(detail.target, "/trafficDetail3.aspx");
    // Compared as one string, so the order of the fields is fixed too, as are the two empty ones.
    EXPECT_EQ(detail.body, "__EVENTARGUMENT=&__EVENTTARGET=grdTraffic%3Actl02%3AlnkDetail"
                           "&__VIEWSTATE=&__VIEWSTATE_ID=Zm9v%2BYmFy%2F%3D%3D");
    EXPECT_EQ(detail.header("User-Agent"), kBrowser);
    EXPECT_EQ(detail.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(detail.header("Cookie").contains("ASP.NET_SessionId=" + session));

    QFile debug(env.dataFolder() + "/pellor-debug.log");
    ASSERT_TRUE(debug.open(QIODevice::ReadOnly));
    const QByteArray debugText = debug.readAll();
    EXPECT_TRUE(debugText.contains("\"Edpnet Step 1 Time: "));
    EXPECT_TRUE(debugText.contains("\"Edpnet Step 3 Time: "));
    // The address of the first request holds the password percent-encoded, so the log is searched
    // for both forms.
    EXPECT_FALSE(debugText.contains(kPassword.toUtf8()));
    EXPECT_FALSE(debugText.contains(QUrl::toPercentEncoding(kPassword)));
}

// A page without the detail link is no failure: its own row is enough for a log, a sum and a
// period.
TEST_F(EdpnetTest, WithoutAPostBackTargetOnlyTheFirstPageIsRead) {
    firstPage = trafficPage(false);
    EdpnetGetUsage();
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_EQ(logText(), "30-04-07;100;0;100\r\n");
    EXPECT_EQ(context->stats.UsedTotal, "100");
    EXPECT_EQ(context->stats.UsedUpstream, "0");
    // 100 of 102400 is about 0.1 %, shown as 0.
    EXPECT_EQ(context->stats.Total, "0");
    EXPECT_EQ(context->stats.PeriodDay, "3");   // restarts on the 30th: 30 April to 30 May
    EXPECT_EQ(context->stats.Period, "30");
    EXPECT_EQ(mainSite.journal().size(), 1);
    EXPECT_TRUE(detailSite.journal().isEmpty());
}

// In contrast to the other two providers' tests, a refused account ends here with the text for an
// unreachable server, like a page without usable rows. The table of wrong shapes spoils one thing
// in each row: too few cells, too many, a short date, a figure that is no number.
TEST_F(EdpnetTest, FetchWithoutAnyTrafficRowFailsAndKeepsLogAndFigures) {
    struct Case {
        const char *name;
        QString login, password;
        QByteArray firstPage;
        bool siteDown;
        int requests;   // to the traffic page
    };
    const Case cases[] = {
        {"wrong password", kLogin, "wrong", trafficPage(), false, 1},
        {"unknown login", "nobody", kPassword, trafficPage(), false, 1},
        {"rows of the wrong shape only", kLogin, kPassword,
         padded(table(row({"03-05-07", "5", "5", "5", "5"}) + row({"03-05-07", "5", "5", "5", "5", "5", "5"}) +
                      row({"3-05-07", "5", "5", "5", "5", "5"}) + row({"04-05-07", "5", "x", "5", "5", "5"}))),
         false, 1},
        {"site unreachable", kLogin, kPassword, trafficPage(), true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mainSite.clearJournal();
        detailSite.clearJournal();
        status.texts.clear();
        reloads.keys.clear();
        writeOldLog();
        context->settings.Login = c.login;
        context->settings.Password = c.password;
        firstPage = c.firstPage;
        pointMainSiteAt(c.siteDown ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort()) : mainSite.baseUrl());
        core::UsageStats &s = context->stats;
        // Values that the fetch would not produce itself. The limit of 10240 differs from the
        // 102400 that a successful fetch sets, so a limit written before the failure would show.
        s.UsedTotal = "77";
        s.UsedUpstream = "7";
        s.Total = "5";
        s.Date = "01-04-07";
        s.PeriodDay = "9";
        s.MaxTotal = "10240";
        context->app.FetchOK = true;

        EdpnetGetUsage();

        EXPECT_FALSE(context->app.FetchOK);
        EXPECT_FALSE(context->app.Updating);
        EXPECT_EQ(status.texts.last(), lang::ServerUnreachableText());
        EXPECT_EQ(status.texts.last(), "EDPnet server unreachable");
        EXPECT_EQ(mainSite.journal().size(), c.requests);
        // None of these cases gives the fetch a page with a post-back link, so the detail site
        // must stay unasked.
        EXPECT_TRUE(detailSite.journal().isEmpty());
        // The old row survives: the log may be rewritten only once there are rows to put in it.
        EXPECT_EQ(logText(), "01-04-07;1;1;2\r\n");
        EXPECT_TRUE(reloads.keys.isEmpty());
        EXPECT_EQ(s.UsedTotal, "77");
        EXPECT_EQ(s.UsedUpstream, "7");
        EXPECT_EQ(s.Total, "5");
        EXPECT_EQ(s.Date, "01-04-07");
        EXPECT_EQ(s.PeriodDay, "9");
        EXPECT_EQ(s.MaxTotal, "10240");
    }
}

TEST_F(EdpnetTest, AnyLoginAndPasswordReachTheSiteIntact) {
    // The last account tries to pass for parameters of its own, "&PWD=" in the login and "R=2"
    // behind a question mark in the password.
    const QString accounts[][2] = {
        {"a<b&c", "p\"q'r"},
        {QString::fromUtf8("jos\u00e9"), QString::fromUtf8("\u00e9t\u00e9 100% =&#")},
        {"x&PWD=y", "z?R=2#"},
    };
    for (const auto &account : accounts) {
        SCOPED_TRACE(account[0].toStdString());
        mainSite.clearJournal();
        // Site and settings get the same account, so the site serves its table only when both
        // values arrive unchanged.
        context->settings.Login = siteLogin = account[0];
        context->settings.Password = sitePassword = account[1];
        EdpnetGetUsage();
        ASSERT_EQ(mainSite.journal().size(), 1);
        const QMap<QString, QString> q = mainSite.journal()[0].queryItems();
        EXPECT_EQ(q.value("ID"), account[0]);
        EXPECT_EQ(q.value("PWD"), account[1]);
        EXPECT_EQ(q.value("R"), "1");
        // ID, PWD and R, and no more: a raw & in the login would have split off another parameter.
        EXPECT_EQ(q.size(), 3);
        EXPECT_TRUE(context->app.FetchOK);
    }
}

// The last cell of both rows is "x", yet they count: the row total is worked out from the four
// figures before it. The first gives 1000 + 200 down and 200 + 50 up, together 1450.
TEST_F(EdpnetTest, TwoRowsGiveTheirSumAndAWholePercentage) {
    firstPage = padded(table(row({"01-05-07", "1.000", "200", "400", "100", "x"}) +
                             row({"02-05-07", "500", "50", "0", "0", "x"})));
    EdpnetGetUsage();
    EXPECT_EQ(context->stats.UsedTotal, "2000");   // 1450 + 550
    // 2000 of 102400 is 1.95 %, rounded up to 2.
    EXPECT_EQ(context->stats.Total, "2");          // 1.95 %
    EXPECT_EQ(context->stats.UsedUpstream, "300");
    EXPECT_EQ(context->stats.Date, "01-05-07");
}

// The line feed is removed but the carriage return stays, so "\r\n" leaves a "\r" behind. Dots go
// everywhere, which turns "1.234.567" into a plain number.
TEST_F(EdpnetTest, CleaningRepeatsEachReplacementUntilNoneIsLeft) {
    providertest::expectCleansInPlace(EdpnetCleanHtml, {
        {"a\t\tb", "a b"},
        {"a\nb\r\nc", "ab\rc"},
        {"1&NBSP;2&nbsp;&nbsp;3", "123"},
        {"1.234.567", "1234567"},
        {"x &n.bsp; y", "x &nbsp; y"},   // in order: the dot goes after the "&nbsp;" pass
        {"a     b", "a b"},
    });
}

// Steps 3 and 4 are plain GET requests to the main site, even the one for /trafficDetail3.aspx.
// Step 5 does not exist and must send nothing, so two requests remain.
TEST_F(EdpnetTest, UnusedStepsAskTheirPagesAndUnknownStepsNothing) {
    // The main site has no route for these two paths, so a general answer is set for them.
    mainSite.setFallback([](const HttpRequest &) { return HttpResponse::text(padded("page")); });
    EdpnetRequest(3);
    EdpnetRequest(4);
    EdpnetRequest(5);
    ASSERT_EQ(mainSite.journal().size(), 2);
    EXPECT_EQ(mainSite.journal()[0].target, "/controlpanel.aspx");
    EXPECT_EQ(mainSite.journal()[1].target, "/trafficDetail3.aspx");
    for (const HttpRequest &r : mainSite.journal()) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.header("User-Agent"), kBrowser);
    }
}

// The two roles are separate entries but share one built-in host; the fixture overrides them one
// by one to tell their requests apart.
TEST(EdpnetHosts, RolesHaveCompiledInDefaults) {
    TempEnv env;
    core::ScopedContext context{env.registryPath()};
    EXPECT_EQ(core::HostUrl("EdpnetMainSite", "/traffic2.aspx", "http"), "http://www.edpnet.be/traffic2.aspx");
    EXPECT_EQ(core::HostUrl("EdpnetTrafficDetailSite", "/trafficDetail3.aspx", "http"),
              "http://www.edpnet.be/trafficDetail3.aspx");
}
