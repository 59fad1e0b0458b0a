// The HCCnet usage retrieval against a loopback customer site over HTTPS:
// the sign-on with its session cookie, the choice of the data-usage
// overview, and the overview's rows (the first one current, every one
// logged).
#include "core/accountlog.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "provider_fixture.h"
#include "providers/pro_nl_hccnet.h"
#include "support/httpserver.h"
#include "support/tempenv.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace providers;
using providertest::closedPort;
using providertest::sitePage;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;
using testsupport::TempEnv;

namespace {

const QString kLogin = QStringLiteral("1234567");
// Each of these characters has a meaning in a form body or falls outside ASCII. Unescaped, the &
// would split the field and the + would be read as a blank.
const QString kPassword = QString::fromUtf8("g&h=i+j #\u00e9");
// The exact browser name expected on both requests, the sign-on and the choice.
const QByteArray kBrowser = "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; .NET CLR 1.1.4322)";

QByteArray row(const QList<QByteArray> &cells) { return "<tr><td>" + cells.join("</td><td>") + "</td></tr>\n"; }

// The headings are th cells, so that line has no data cells and does not show up among the rows
// read.
QByteArray overview(const QByteArray &rows) {
    return sitePage("<table class=\"verbruik\">\n<tr><th>Maand</th><th>Download (MB)</th><th>Upload (MB)</th></tr>\n" +
                    rows + "</table>");
}

// Figures use a comma for thousands and a point for decimals, so 1,234.6 is 1234.6. Four of the
// six rows are of use: a wrong number of cells drops a row, but a cell without a number does not.
const QByteArray kRows = row({"januari 2005", "1,234.6", "100.4"}) +
                         row({"FEBRUARI 2005", "0.5", "1.5"}) +
                         row({"maart 2005", "7"}) +                    // a cell too few
                         row({"april 2005", "1", "2", "3"}) +          // a cell too many
                         row({"mei 2005", "abc", "&nbsp;"}) +          // no numbers: 0
                         row({"juni 2005", "", "9.5"});

class HccnetTest : public providertest::ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        // The site answers over TLS with a certificate from the test CA. The program has to be
        // given that CA before its first request, or the connection would be refused and every
        // test would see an unreachable server.
        env.setEnv("VONDREL_CA_FILE", HttpServer::CaFile());
        setUpAccount("Hccnet", "HCCnet", kLogin, kPassword);
        pointSiteAt(site.baseUrl());
        site.route("POST", "/mijngegevens/index/login.cfm", [this](const HttpRequest &r) {
            // An odd mode replaces the sign-on reply before the account is looked at, so the case
            // does not depend on the password.
            if (signOnMode != HttpResponse::Mode::Normal)
                return providertest::silentReply(signOnMode);
            const QMap<QString, QString> f = r.form();
            // A refusal is a normal page without the session cookie. Nothing stops the program
            // from asking for the overview next, and it is the second route that turns it away.
            if (f.value("hcclidnummer") != siteLogin || f.value("hcccode") != sitePassword)
                return HttpResponse::text(sitePage("<p>Lidnummer of code onjuist.</p><form></form>"));
            // cookieTail adds attributes to the cookie, which lets a test have the site hand out
            // one that the client will not send back.
            return HttpResponse::text(sitePage("<p>Welkom</p><form action=\"act_adsl_keuze.cfm\"></form>"))
                .withHeader("Set-Cookie", "CFTOKEN=" + session + "; path=/" + cookieTail);
        });
        site.route("POST", "/mijngegevens/adsl/act_adsl_keuze.cfm", [this](const HttpRequest &r) {
            // The session cookie and the choice of data usage are both needed. Each refusal is a
            // page without a table, so a request lacking either one ends in a fetch without rows.
            if (!r.header("Cookie").contains("CFTOKEN=" + session))
                return HttpResponse::text(sitePage("<p>U bent niet aangemeld.</p>"));
            if (r.form().value("radioadsl") != "dataverbruik")
                return HttpResponse::text(sitePage("<p>Maak een keuze.</p>"));
            HttpResponse reply = HttpResponse::text(usagePage);
            // The status is set apart from the page, so a test can send an error status with any
            // body.
            reply.status = usageStatus;
            return reply;
        });
    }

    // The setting holds the whole base address, scheme included, so the same call can name the TLS
    // site or a port where nobody listens.
    void pointSiteAt(const QString &url) { core::SaveRegSetting("HccnetCustomerSite", url, "Hosts"); }
    QString logText() const { return QString::fromLatin1(providertest::fileBytes(core::AccountLogPath(siteLogin))); }
    // One month from before the fetched ones. Its survival shows that a failed fetch leaves the
    // log alone, and its absence that a good one writes the log anew.
    void writeOldLog() { providertest::writeFile(core::AccountLogPath(siteLogin), "December 2004;1;1;2\r\n"); }

    HttpServer site{true};
    QByteArray usagePage = overview(kRows);
    int usageStatus = 200;
    QByteArray cookieTail;
    HttpResponse::Mode signOnMode = HttpResponse::Mode::Normal;
};

using HccnetLocaleTest = providertest::InLocales<HccnetTest>;
INSTANTIATE_TEST_SUITE_P(Locales, HccnetLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(HccnetLocaleTest, OverviewRowsGiveTheFirstRowsFiguresAndTheLog) {
    context->app.DebugMode = true;
    context->app.FetchOK = false;   // a later try that succeeds counts
    writeOldLog();
    HccnetGetUsage();

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    // 1234.6 + 100.4; halves to the even neighbour: 0.5 -> 0, 1.5 -> 2.
    EXPECT_EQ(s.UsedTotal, "1335");
    EXPECT_EQ(s.UsedUpstream, "100");
    // The date shown is the month of the first row, with its capital, and not the day of the
    // fetch.
    EXPECT_EQ(s.Date, "Januari 2005");
    EXPECT_EQ(s.MaxTotal, "10240");   // the site names no limit
    // 1335 of 10240 would be 13 percent, but no share is worked out here.
    EXPECT_EQ(s.Total, "0");
    // Each line is month, download, upload and sum. For juni the empty download counts as 0 and
    // 9.5 rounds to the even 10. The maart and april rows are left out because of their cell
    // count.
    EXPECT_EQ(logText(), "Januari 2005;1235;100;1335\r\n"
                         "Februari 2005;0;2;2\r\n"
                         "Mei 2005;0;0;0\r\n"
                         "Juni 2005;0;10;10\r\n");
    EXPECT_EQ(reloads.keys, QStringList{"Hccnet"});
    const core::LangTexts &t = context->texts;
    EXPECT_EQ(status.texts, (QStringList{t.TxtStatusAccessingServer, t.TxtStatusReadingLog}));

    // Exactly two requests, checked before the journal is indexed. The second one carries the
    // cookie set by the first.
    ASSERT_EQ(site.journal().size(), 2);
    const HttpRequest &signOn = site.journal()[0];
    EXPECT_EQ(signOn.method, "POST");
    EXPECT_EQ(signOn.target, "/mijngegevens/index/login.cfm");
    // The last field's value ends in a blank and "HTTP/1.1", and that blank is sent raw while the
    // password is escaped. This is the literal body the test holds the retrieval to.
    EXPECT_EQ(signOn.body, "hcclidnummer=1234567&hcccode=g%26h%3Di%2Bj%20%23%C3%A9"
                           "&dienst=geen&herkomst=&login=log+in HTTP/1.1");
    const HttpRequest &choice = site.journal()[1];
    EXPECT_EQ(choice.method, "POST");
    EXPECT_EQ(choice.target, "/mijngegevens/adsl/act_adsl_keuze.cfm");
    EXPECT_EQ(choice.body, "radioadsl=dataverbruik&Volgende=Volgende");
    EXPECT_TRUE(choice.header("Cookie").contains("CFTOKEN=" + session));
    for (const HttpRequest &r : site.journal()) {
        EXPECT_EQ(r.header("User-Agent"), kBrowser);
        EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
    }

    const QByteArray debug = providertest::fileBytes(env.dataFolder() + "/pellor-debug.log");
    EXPECT_TRUE(debug.contains("\"HCCnet Step 1 Time: "));
    EXPECT_TRUE(debug.contains("\"HCCnet Step 2 Time: "));
    // The debug log is searched for the password both as typed and in its escaped form, since the
    // posted body contains the latter.
    EXPECT_FALSE(debug.contains(kPassword.toUtf8()));
    EXPECT_FALSE(debug.contains(QUrl::toPercentEncoding(kPassword)));
}

TEST_F(HccnetTest, AFetchWithoutADataRowFailsAndKeepsLogAndFigures) {
    siteMayNotAnswer();
    struct Case {
        const char *name;
        QString password;
        bool siteDown;
        HttpResponse::Mode mode;
        int usageStatus;
        QByteArray usagePage;
        QByteArray cookieTail;
        int requests;
    };
    // The request counts tell where a fetch ended. A refused sign-on still leads to the second
    // request, so 2; a site that never answers is tried three times and the choice is never sent;
    // a closed port leaves no trace, so 0. The foreign domain in cookieTail makes the client drop
    // the cookie, and the overview is then refused.
    const Case cases[] = {
        {"wrong password", "wrong", false, HttpResponse::Mode::Normal, 200, overview(kRows), "", 2},
        {"site unreachable", kPassword, true, HttpResponse::Mode::Normal, 200, overview(kRows), "", 0},
        {"sign-on never answers", kPassword, false, HttpResponse::Mode::NeverAnswer, 200, overview(kRows), "", 3},
        {"server error page", kPassword, false, HttpResponse::Mode::Normal, 500,
         sitePage("<h1>500 Internal Server Error</h1>"), "", 2},
        {"cookie not sent back", kPassword, false, HttpResponse::Mode::Normal, 200, overview(kRows),
         "; domain=elsewhere.example", 2},
        {"rows of the wrong shape only", kPassword, false, HttpResponse::Mode::Normal, 200,
         overview(row({"maart 2005", "7"}) + row({"april 2005", "1", "2", "3"})), "", 2},
        {"no table", kPassword, false, HttpResponse::Mode::Normal, 200, sitePage("Onderhoud"), "", 2},
    };
    // Every setting a case can alter is set again in each round, so nothing carries over from the
    // one before, and the old log is put back first.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        site.clearJournal();
        writeOldLog();
        context->settings.Password = c.password;
        usageStatus = c.usageStatus;
        usagePage = c.usagePage;
        cookieTail = c.cookieTail;
        signOnMode = c.mode;
        pointSiteAt(c.siteDown ? QStringLiteral("https://localhost:%1").arg(closedPort()) : site.baseUrl());
        expectFetchFails(HccnetGetUsage, "HCCnet server unreachable");
        EXPECT_EQ(site.journal().size(), c.requests);
        EXPECT_EQ(logText(), "December 2004;1;1;2\r\n");
    }
}

TEST_F(HccnetTest, AnyLoginAndPasswordReachTheSiteIntact) {
    for (const providertest::Account &account : providertest::awkwardAccounts()) {
        SCOPED_TRACE(account.login.toStdString());
        site.clearJournal();
        // The program's account and the one the site expects change together. Setting only one of
        // them would make the site refuse the sign-on.
        context->settings.Login = siteLogin = account.login;
        context->settings.Password = sitePassword = account.password;
        HccnetGetUsage();
        ASSERT_EQ(site.journal().size(), 2);
        const QMap<QString, QString> f = site.journal()[0].form();
        EXPECT_EQ(f.value("hcclidnummer"), account.login);
        EXPECT_EQ(f.value("hcccode"), account.password);
        EXPECT_EQ(f.value("login"), "log in HTTP/1.1");
        // The form must have exactly five fields. An unescaped & in a login or password would
        // split its value and raise the number.
        EXPECT_EQ(f.size(), 5);
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(context->stats.UsedTotal, "1335");
    }
}

TEST(HccnetPage, OnlyRowsOfThreeCellsAreReadAndLineZeroNever) {
    struct Case {
        const char *name;
        QString page;
        QStringList rows;   // joined by ";"
    };
    // Lines are split at CR LF and cells at the closing td tag, so a good row leaves an empty
    // piece at its end; the "three and five cells" count that piece. Commas are dropped as
    // thousands marks, which makes 1,5 into 15. A figure as large as 1e12 drops its own row only,
    // and the row after it is still read.
    const Case cases[] = {
        {"first line is never a row", "mei 2005</td>1</td>2</td>\r\nx</td>3</td>4</td>", {"X;3;4;7"}},
        {"grouped thousands", "\r\nmaart</td>1,000,000.4</td>1,5</td>", {"Maart;1000000;15;1000015"}},
        {"three and five cells", "\r\nA</td>1</td>\r\nB</td>1</td>2</td>3</td>\r\n", {}},
        {"a lone character", "\r\nx\r\n", {}},
        {"figure too large", "\r\nA</td>1e12</td>1</td>\r\nB</td>1</td>1</td>", {"B;1;1;2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HccnetReading reading = HccnetReadOverview(c.page);
        QStringList rows;
        // Joining the cells gives the same form as a line of the log, which keeps the expected
        // rows short.
        for (const QStringList &r : reading.rows)
            rows << r.join(';');
        EXPECT_EQ(rows, c.rows);
    }
}

// The last case shows why one pass is not enough: taking the inner &nbsp; out of "&nb&nbsp;sp;"
// leaves a new one, which must go as well. Likewise five blanks need several rounds to become one,
// and a run of bars with blanks between ends as a single bar.
TEST(HccnetPage, CleaningRepeatsEachReplacementUntilNoneIsLeft) {
    providertest::expectCleansInPlace(HccnetCleanHtml, {
        {"a\t\tb", "a b"},
        {"a\nb", "ab"},
        {"1&NBSP;2", "12"},
        {"a</TR>b", "a\r\nb"},
        {"a     b", "a b"},
        {"|  | |", "|"},
        {"&nb&nbsp;sp;", ""},
    });
}

TEST_F(HccnetTest, UnknownStepsAskNothing) {
    // The retrieval has steps 1 and 2. A number on either side of these must return without
    // sending anything.
    HccnetRequest(3);
    HccnetRequest(0);
    EXPECT_TRUE(site.journal().isEmpty());
}

TEST(HccnetHosts, TheCustomerSiteHasACompiledInDefault) {
    TempEnv env;
    core::ScopedContext context{env.registryPath()};
    // No scheme is passed here, and the address comes out as https.
    EXPECT_EQ(core::HostUrl("HccnetCustomerSite", "/mijngegevens/index/login.cfm"),
              "https://www.hccnet.nl/mijngegevens/index/login.cfm");
}
