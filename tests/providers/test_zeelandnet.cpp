// The Zeelandnet usage retrieval against a loopback secure customer site:
// the sign-on, the overview of the current or the asked month (limit, total,
// period, day links) and the page of every day, and the fetches that read no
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
#include "providers/pro_nl_zeelandnet.h"

#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

using namespace providers;
using providertest::closedPort;
using providertest::ZeelandnetSite;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

// Drives ZeelandnetGetUsage against a ZeelandnetSite, which serves the sign-on, the month overview
// and the day pages. Control goes from the login POST to the current overview, to another month's
// overview if one is asked, and then to one page per day. Limit, total and period come from the
// overview, the log lines from the day pages. Tests alter the site's text members or routes and
// check stats, log and queries; the page helpers are tested on plain strings.
const QString kLogin = QStringLiteral("jan@zeelandnet");
const QString kPassword = QString::fromUtf8("p&s=w+d #1 \u00e9t\u00e9");
// One line per day page: date, two figures and their sum in MB. The sums add up to 5.5, far from
// the 3072 expected as used total, so that figure comes from the overview and not from the days.
const QByteArray kLog = "01/05/2007;1;3;4\r\n"
                        "02/05/2007;0;1.5;1.5\r\n"
                        "03/05/2007;0;0;0\r\n";

class ZeelandnetTest : public providertest::ProviderSiteFixture {
protected:
    void SetUp() override {
        env.setEnv("VONDREL_CA_FILE", HttpServer::CaFile());
        ProviderSiteFixture::SetUp();
        setUpAccount("Zeelandnet", "Zeelandnet", kLogin, kPassword);
        // Keeps the limit as the site states it; the variants test sets "1" to have it doubled.
        context->settings.DoubleLimit = "0";
        site.login = kLogin;
        site.password = kPassword;
        pointAt(site.server.baseUrl());
    }
    void pointAt(const QString &url) { core::SaveRegSetting("ZeelandnetSecureCustomerSite", url, "Hosts"); }
    QByteArray logBytes() const { return providertest::fileBytes(core::AccountLogPath(kLogin)); }
    // An April line that no page of the site yields, so it shows whether the log was replaced or
    // kept.
    void writeOldLog() { providertest::writeFile(core::AccountLogPath(kLogin), "01/04/2007;1;1;2\r\n"); }
    // Leaves out the login, which goes to another path, so index 0 is the first overview.
    QStringList pageQueries() const {
        QStringList out;
        for (const HttpRequest &r : site.server.requestsFor("/pip/index.php"))
            out << QString::fromLatin1(r.query);
        return out;
    }

    ZeelandnetSite site;
};

using ZeelandnetLocaleTest = providertest::InLocales<ZeelandnetTest>;
// Dates and figures are parsed from Dutch page text and must come out the same under both locales.
INSTANTIATE_TEST_SUITE_P(Locales, ZeelandnetLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(ZeelandnetLocaleTest, OverviewAndDayPagesGiveLimitTotalPeriodAndDays) {
    context->app.DebugMode = true;
    context->app.FetchOK = false;
    writeOldLog();
    // "-1" asks for the current month.
    ZeelandnetGetUsage("-1");

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    EXPECT_EQ(logBytes(), kLog);
    EXPECT_EQ(s.MaxTotal, "10240");
    EXPECT_EQ(s.UsedTotal, "3072");
    // 3072 of 10240 MB is exactly 30 percent.
    EXPECT_EQ(s.Total, "30");
    EXPECT_EQ(s.Period, "31");
    EXPECT_EQ(s.PeriodDay, "3");
    // 3 of 31 days is 9.7 percent, with the fraction dropped.
    EXPECT_EQ(s.PeriodPercentage, "9");
    // The date of the last day page, in the log's own form and not in that of the locale.
    EXPECT_EQ(s.Date, "03/05/2007");
    EXPECT_EQ(reloads.keys, QStringList{"Zeelandnet"});
    const core::LangTexts &t = context->texts;
    EXPECT_EQ(status.texts,
              (QStringList{t.TxtStatusAccessingServer, t.TxtStatusReadingData, t.TxtStatusReadingLog}));
    // Months are counted from 0 here, so May is 4.
    EXPECT_EQ(months.checked(), 4);

    const QList<HttpRequest> &journal = site.server.journal();
    // The login, one overview and three day pages.
    ASSERT_EQ(journal.size(), 5);
    EXPECT_EQ(journal[0].method, "POST");
    EXPECT_EQ(journal[0].target, "/login/index.php");
    // Four form fields, with the @ of the login and the special characters of the password
    // percent-encoded.
    EXPECT_EQ(journal[0].body, "login_name=jan%40zeelandnet&login_pass=p%26s%3Dw%2Bd%20%231%20%C3%A9t%C3%A9"
                               "&login_type=abonnee&action=login");
    EXPECT_EQ(pageQueries(), (QStringList{"page=202", "page=202&show=5&dag=1&mnd=5&jr=2007",
                                          "page=202&show=5&dag=2&mnd=5&jr=2007",
                                          "page=202&show=5&dag=3&mnd=5&jr=2007"}));
    for (const HttpRequest &r : journal) {
        EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
        // The login is the only POST and precedes the cookie; every page after it has to send the
        // session along.
        if (r.method == "GET") {
            EXPECT_TRUE(r.header("Cookie").contains("zn_session=" + site.session));
        }
    }

    const QByteArray debug = providertest::fileBytes(env.dataFolder() + "/pellor-debug.log");
    // Checks that each step was logged, not the order they came in.
    for (const char *step : {"\"Zeelandnet Step 1 Time: ", "\"Zeelandnet Step 4 Time: ", "\"Zeelandnet Step 3 Time: "})
        EXPECT_TRUE(debug.contains(step)) << step;
    EXPECT_FALSE(debug.contains(kPassword.toUtf8()));
    EXPECT_FALSE(debug.contains(QUrl::toPercentEncoding(kPassword)));
}

TEST_F(ZeelandnetTest, AnotherMonthIsAskedByItsPeriodAndDatedByItsDayPages) {
    struct Case {
        QDate today;
        const char *month;
        const char *periode;   // empty: the current overview serves
        const char *firstRow;
        int checked;
    };
    // The asked month equal to the clock's needs no second overview. A month later in the year
    // than today's must lie in the previous year: 11 asked in March 2007 gives 11-2006. In the
    // last case the clock says January 2008 but the rows are dated May 2007, since the dates come
    // from the site's pages; only the checked month follows the clock.
    const Case cases[] = {
        {QDate(2007, 5, 3), "-1", "", "01/05/2007;1;3;4", 4},
        {QDate(2007, 5, 3), "5", "", "01/05/2007;1;3;4", 4},
        {QDate(2007, 5, 3), "3", "3-2007", "01/03/2007;1;3;4", 2},
        {QDate(2007, 3, 15), "11", "11-2006", "01/11/2006;1;3;4", 10},
        {QDate(2008, 1, 2), "12", "12-2007", "01/12/2007;1;3;4", 11},
        {QDate(2008, 1, 2), "-1", "", "01/05/2007;1;3;4", 0},   // the site's current period
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 month %2").arg(c.today.toString(Qt::ISODate), c.month).toStdString());
        clock.at = QDateTime(c.today, QTime(9, 0));
        // Forget the previous case, whose checked month and requests would otherwise be mistaken
        // for this one's.
        months.clear();
        site.server.clearJournal();
        ZeelandnetGetUsage(c.month);
        EXPECT_TRUE(context->app.FetchOK);
        const QStringList queries = pageQueries();
        // Guards the two index accesses that follow.
        ASSERT_GE(queries.size(), 2);
        // The current overview is fetched first even when another month is wanted.
        EXPECT_EQ(queries[0], "page=202");
        if (*c.periode) {
            EXPECT_EQ(queries[1], QString("page=202&show=1&periode=") + c.periode);
        } else {
            EXPECT_TRUE(queries[1].startsWith("page=202&show=5&dag=1"));
        }
        EXPECT_TRUE(logBytes().startsWith(QByteArray(c.firstRow) + "\r\n")) << logBytes().toStdString();
        EXPECT_EQ(months.checked(), c.checked);
    }
}

TEST_F(ZeelandnetTest, LimitAndPeriodVariantsGiveTheirFigures) {
    struct Case {
        const char *name;
        const char *doubleLimit;
        QByteArray limitLine, period;
        int days;
        const char *maxTotal, *total, *periodLength, *periodDay, *percentage;
    };
    // Doubling gives 20480, of which 3072 is 15 percent; a limit of 0 gives 0 and no division.
    // Both ends of the period count: 15 April to 14 May is 16 + 14 = 30 days. The day number is
    // the number of day pages, 10 there, and 10 of 30 is 33 percent. A period that is no date
    // leaves the length at 7, so 3 days make 42 percent. One that ends before it starts gets
    // length 1.
    const Case cases[] = {
        {"doubled limit", "1", "Uw data-limiet: 10240 MB", "1 mei 2007 t/m 31 mei 2007", 3, "20480", "15", "31", "3",
         "9"},
        {"limit of 0", "0", "Uw data-limiet: 0 MB", "1 mei 2007 t/m 31 mei 2007", 3, "0", "0", "31", "3", "9"},
        {"period in capitals over a month end", "0", "UW DATA-LIMIET : 1 024MB", "15 APRIL 2007 t/m 14 Mei 2007", 10,
         "1024", "300", "30", "10", "33"},
        {"period that is no date", "0", "Uw data-limiet: 10240 MB", "ergens t/m later", 3, "10240", "30", "7", "3",
         "42"},
        {"period ending before it starts", "0", "Uw data-limiet: 10240 MB", "2 mei 2007 t/m 1 mei 2007", 1,
         "10240", "30", "1", "1", "100"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Wipes the figures of the previous case before the length of 7 is planted, so a 7
        // afterwards is known to be the planted one.
        core::ResetStats();
        context->stats.Period = "7";   // from an earlier fetch
        context->stats.PeriodPercentage = "0";
        context->settings.DoubleLimit = c.doubleLimit;
        site.limitLine = c.limitLine;
        site.period = c.period;
        site.days = c.days;
        ZeelandnetGetUsage("-1");
        const core::UsageStats &s = context->stats;
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(s.MaxTotal, c.maxTotal);
        EXPECT_EQ(s.Total, c.total);
        EXPECT_EQ(s.Period, c.periodLength);
        EXPECT_EQ(s.PeriodDay, c.periodDay);
        EXPECT_EQ(s.PeriodPercentage, c.percentage);
    }
}

TEST_F(ZeelandnetTest, FetchesThatReadNoFiguresFailAndKeepLogAndFigures) {
    siteMayNotAnswer();
    struct Case {
        const char *name;
        QString password;
        bool siteDown;
        // Applied to a new site before the fetch, so each case states just its difference from a
        // site that works.
        std::function<void(ZeelandnetSite &)> change;
        bool invalidLogin;
    };
    // One unusable day page is enough to fail the fetch as a whole: the log is not written with
    // the days that could be read.
    const Case cases[] = {
        {"wrong password", "wrong", false, [](ZeelandnetSite &) {}, true},
        {"site unreachable", kPassword, true, [](ZeelandnetSite &) {}, false},
        {"no limit", kPassword, false, [](ZeelandnetSite &z) { z.limitLine = "Onbeperkt"; }, false},
        {"no total", kPassword, false, [](ZeelandnetSite &z) { z.totalRow = "<tr><td>Som</td></tr>"; }, false},
        {"no period", kPassword, false, [](ZeelandnetSite &z) { z.periodLabel = "<b>Tijdvak</b>"; }, false},
        {"a day page without its sent row", kPassword, false,
         [](ZeelandnetSite &z) { z.dayCells[2] = "<td>1</td><td>1 kB</td>"; }, false},
        {"a day page whose received row has no value", kPassword, false,
         [](ZeelandnetSite &z) { z.dayCells[3] = "|<td>1</td><td>1 kB</td>"; }, false},
        {"a silent day page", kPassword, false,
         [](ZeelandnetSite &z) {
             // Replaces the site's own route: the overview is still served with its cookie, and
             // only requests with show=5, the day pages, go unanswered. The reference to z holds
             // because the site lives until the end of the loop round.
             z.server.route("GET", "/pip/index.php", [&z](const HttpRequest &r) {
                 if (r.queryItems().value("show") == "5")
                     return providertest::silence();
                 return HttpResponse::text(z.overview(z.currentPeriod))
                     .withHeader("Set-Cookie", "zn_session=" + z.session + "; path=/; Secure");
             });
         },
         false},
        {"a day page that is a server error", kPassword, false,
         [](ZeelandnetSite &z) {
             z.server.route("GET", "/pip/index.php", [](const HttpRequest &) {
                 HttpResponse r = HttpResponse::text(providertest::monthSitePage("<h1>500 Internal Server Error</h1>"));
                 r.status = 500;
                 return r;
             });
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A site of its own for each case, so that changed texts and routes do not carry over to
        // the next.
        ZeelandnetSite fresh;
        fresh.login = kLogin;
        fresh.password = kPassword;
        c.change(fresh);
        status.texts.clear();
        reloads.keys.clear();
        writeOldLog();
        context->settings.Password = c.password;
        pointAt(c.siteDown ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort()) : fresh.server.baseUrl());
        plantFigures();
        // Set to true beforehand, so that the failure has to be recorded by the fetch itself.
        context->app.FetchOK = true;

        ZeelandnetGetUsage("-1");

        expectFailedKeepingFigures(c.invalidLogin ? context->texts.TxtInvalidLogin : lang::ServerUnreachableText());
        EXPECT_EQ(logBytes(), "01/04/2007;1;1;2\r\n");
    }
}

TEST_F(ZeelandnetTest, AnyLoginAndPasswordReachTheSiteIntact) {
    for (const auto &account : providertest::oddAccounts()) {
        SCOPED_TRACE(account[0].toStdString());
        site.server.clearJournal();
        // The setting and the site's expected login are assigned in one go, so that the site
        // accepts the account.
        context->settings.Login = site.login = account[0];
        context->settings.Password = site.password = account[1];
        ZeelandnetGetUsage("-1");
        ASSERT_FALSE(site.server.journal().isEmpty());
        const QMap<QString, QString> f = site.server.journal()[0].form();
        EXPECT_EQ(f.value("login_name"), account[0]);
        EXPECT_EQ(f.value("login_pass"), account[1]);
        // Name, password, type and action; an unescaped & in the account would add a field.
        EXPECT_EQ(f.size(), 4);
        EXPECT_TRUE(context->app.FetchOK);
    }
}

TEST(ZeelandnetPages, UnitsMonthsAndCleaning) {
    // Sizes in kB are divided by 1024 with halves to the even neighbour: 1536 is 1.5 and gives 2,
    // 2560 is 2.5 and gives 2 as well. Text without kB comes back unchanged, and a bare "kB"
    // counts as 0.
    const std::pair<QString, QString> sizes[] = {
        {"2048 kB", "2"}, {"2048KB", "2"}, {"1536 kB", "2"}, {"2560 kB", "2"}, {"3 MB", "3 MB"},
        {"1.5", "1.5"},   {"abc", "abc"},  {"kB", "0"},      {"", ""},
    };
    for (const auto &[in, out] : sizes)
        EXPECT_EQ(ZeelandnetToMB(in), out) << in.toStdString();

    // A full month name in any case becomes its two-digit number between slashes and the spaces
    // go, while the day gets no leading zero. An abbreviation such as "okt" is not recognised and
    // just loses its spaces.
    const std::pair<QString, QString> dates[] = {
        {"1 maart 2007", "1/03/2007"},     {"1 Maart 2007", "1/03/2007"},   {"31 MAART 2007", "31/03/2007"},
        {"2 mei 2007", "2/05/2007"},       {"9 december 2006", "9/12/2006"}, {"1 januari  2008", "1/01/2008"},
        {"1 okt 2007", "1okt2007"},
    };
    for (const auto &[in, out] : dates) {
        // A copy, because the function changes its argument as well as returning the result; both
        // are checked.
        QString text = in;
        EXPECT_EQ(ZeelandnetMonthToNumber(text), out);
        EXPECT_EQ(text, out);
    }

    // A link is reduced to its address, a bar and its text, which keeps the day links' queries in
    // the cleaned page.
    providertest::expectCleansInPlace(ZeelandnetCleanHtml, {
        {"a\t\tb", "a b"},
        {"a\nb", "ab"},
        {"x&NBSP;y", "xy"},
        {"<a href=\"?page=202&show=5&dag=7\">7", "?page=202&show=5&dag=7|7"},
        {"<A HREF=\"x\">y", "x|y"},
        {"a   b", "a b"},
    });
}

// With an empty registry the address comes from the compiled-in default, and it is HTTPS although
// no scheme is passed.
TEST(ZeelandnetHosts, TheSecureSiteHasItsDefault) {
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    EXPECT_EQ(core::HostUrl("ZeelandnetSecureCustomerSite", "/login/index.php"),
              "https://secure.zeelandnet.nl/login/index.php");
}
