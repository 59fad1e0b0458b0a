// The TU Delft usage retrieval against a loopback account service over
// HTTPS: the form page's hidden values, the sign-on, the records of the
// asked month after the "Fttd" heading and the totals line, and the fetches
// that read no figures.
#include "core/accountlog.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "month_sites.h"
#include "provider_fixture.h"
#include "providers/pro_nl_tudelft.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace providers;
using providertest::closedPort;
using providertest::TudelftSite;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

const QString kLogin = QStringLiteral("jan@tudelft");
// Holds the separators of a form body, a blank and accented letters, all of which must be encoded
// to arrive as one field.
const QString kPassword = QString::fromUtf8("p&s=w+d #1 \u00e9t\u00e9");
// The log expected for 2007: start, duration and two volumes for each connection, with the
// durations already in m and s.
const QByteArray kLog = "02/05/2007 10:15m;5m30s;2;0\r\n"
                        "03/05/2007 23:59m;12m05s;2;1024\r\n";

class TudelftTest : public providertest::ProviderSiteFixture {
protected:
    void SetUp() override {
        // Names the authority file with which the loopback server's HTTPS certificate can be
        // verified. It is set before the base SetUp, so that it is already in place for whatever
        // is set up there.
        env.setEnv("VONDREL_CA_FILE", HttpServer::CaFile());
        ProviderSiteFixture::SetUp();
        setUpAccount("Tudelft", "TU Delft", kLogin, kPassword);
        // The site holds its own copy of the account, so a test can change one side alone to get a
        // refused sign-on.
        site.login = kLogin;
        site.password = kPassword;
        pointAt(site.server.baseUrl());
    }
    void pointAt(const QString &url) { core::SaveRegSetting("TudelftAccountService", url, "Hosts"); }
    // The path is tied to kLogin, so this helper serves only tests that keep that login.
    QByteArray logBytes() const { return providertest::fileBytes(core::AccountLogPath(kLogin)); }
    void writeOldLog() { providertest::writeFile(core::AccountLogPath(kLogin), "01/04/2007 10:00m;1m;1;1\r\n"); }
    // The period asked by the last records request.
    QByteArray askedPeriod() const {
        // Searches from the newest request back, since a test may fetch several times. The index
        // is signed, so an empty journal starts at -1 and skips the loop.
        for (qsizetype i = site.server.journal().size() - 1; i >= 0; --i) {
            const QByteArray body = site.server.journal()[i].body;
            // The Ipn field marks a records request. In File=sessie%2081&2007-05=2007-05&Ipn= the
            // second part is the period.
            if (body.contains("&Ipn="))
                return body.split('&').value(1);
        }
        // Cannot equal a period, so a comparison fails visibly if no records were asked for.
        return "<none>";
    }

    TudelftSite site;
};

using TudelftLocaleTest = providertest::InLocales<TudelftTest>;
// Figures such as 1.5 must be read alike under the decimal point of en_US and the comma of nl_BE.
INSTANTIATE_TEST_SUITE_P(Locales, TudelftLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(TudelftLocaleTest, FormSignOnAndRecordsGiveTheLogAndTheUploadShare) {
    context->app.DebugMode = true;
    context->app.FetchOK = false;
    writeOldLog();
    // The month -1 stands for the current one, which is May 2007 by the fixture's clock.
    TudelftGetUsage("-1");

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    EXPECT_EQ(logBytes(), kLog);
    // The total includes the upload: 1836 less 1536 leaves 300 for the other direction.
    EXPECT_EQ(s.UsedTotal, "1836");
    EXPECT_EQ(s.UsedUpstream, "1536");
    EXPECT_EQ(s.MaxUpstream, "51200");
    // 1536 of 51200 is exactly 3 percent. The share is taken from the upload and its own maximum,
    // as no maximum for the total is set.
    EXPECT_EQ(s.Upstream, "3");
    EXPECT_EQ(s.MaxTotal, "");
    EXPECT_EQ(s.Date, "03/05/2007");
    EXPECT_EQ(reloads.keys, QStringList{"Tudelft"});
    EXPECT_EQ(status.texts, QStringList{context->texts.TxtStatusAccessingServer});
    EXPECT_EQ(months.changes, 0);   // the entry asks by the month's number

    const QList<HttpRequest> &journal = site.server.journal();
    // Stops the test here if a request is missing, because the lines below index all three.
    ASSERT_EQ(journal.size(), 3);
    EXPECT_EQ(journal[0].method, "GET");
    EXPECT_EQ(journal[0].target, "/cgi-bin/wwwacc.pl");
    EXPECT_EQ(journal[1].method, "POST");
    // File occurs twice and both must be sent on in page order. The second value is acc&2+= before
    // encoding.
    EXPECT_EQ(journal[1].body, "File=aanmeld.frm&File=acc%262%2B%3D&Usr=jan%40tudelft"
                               "&Pas=p%26s%3Dw%2Bd%20%231%20%C3%A9t%C3%A9&Send=Send");
    EXPECT_EQ(journal[2].method, "POST");
    EXPECT_EQ(journal[2].body, "File=sessie%2081&2007-05=2007-05&Ipn=&Eml=&Tfn=");
    EXPECT_TRUE(journal[2].header("Cookie").contains("wwwacc=" + site.session));
    for (const HttpRequest &r : journal)
        EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");

    const QByteArray debug = providertest::fileBytes(env.dataFolder() + "/pellor-debug.log");
    for (const char *step : {"\"Tudelft Step 1 Time: ", "\"Tudelft Step 2 Time: ", "\"Tudelft Step 3 Time: "})
        EXPECT_TRUE(debug.contains(step)) << step;
    // Looks for the password in plain and in encoded form, the latter being how a logged sign-on
    // body would show it.
    EXPECT_FALSE(debug.contains(kPassword.toUtf8()));
    EXPECT_FALSE(debug.contains(QUrl::toPercentEncoding(kPassword)));
}

TEST_F(TudelftTest, TheAskedMonthAndItsYearChooseTheRecords) {
    struct Case {
        QDate today;
        const char *month;
        const char *period;
        QByteArray log;   // only the records of the asked year
    };
    // A month later than the current one belongs to last year: 11 asked in March 2007 gives
    // 2006-11. The log is filtered by year and not by month, so asking for March still keeps the
    // May records. January 2008 matches no record and empties the log that the case before had
    // filled.
    const Case cases[] = {
        {QDate(2007, 5, 3), "-1", "2007-05=2007-05", kLog},
        {QDate(2007, 5, 3), "3", "2007-03=2007-03", kLog},
        {QDate(2007, 3, 3), "11", "2006-11=2006-11", "12/04/2006 09:00m;1m00s;2048;2048\r\n"},
        {QDate(2008, 1, 9), "-1", "2008-01=2008-01", ""},
        {QDate(2008, 1, 9), "5", "2007-05=2007-05", kLog},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 month %2").arg(c.today.toString(Qt::ISODate), c.month).toStdString());
        // The fetch takes its date from this clock, so it must be set before the call.
        clock.at = QDateTime(c.today, QTime(7, 0));
        months.clear();
        TudelftGetUsage(c.month);
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(askedPeriod(), c.period);
        EXPECT_EQ(logBytes(), c.log);
        // The volume comes from the totals line, so it stays the same even when no record passes
        // the year filter.
        EXPECT_EQ(context->stats.UsedTotal, "1836");
        EXPECT_EQ(months.changes, 0);
    }
}

TEST_F(TudelftTest, TheRequestRoutineMarksTheCurrentMonthForMinusOne) {
    TudelftRequest(3, "-1", "x");
    // The menu entries count from 0, so May is entry 4, while the request itself writes it as 05.
    EXPECT_EQ(months.checked(), 4);
    EXPECT_EQ(askedPeriod(), "2007-05=2007-05");
    months.clear();
    TudelftRequest(3, "12", "x");
    // A month given by its number leaves the menu marks alone. December is still to come in May,
    // hence 2006.
    EXPECT_EQ(months.changes, 0);
    EXPECT_EQ(askedPeriod(), "2006-12=2006-12");

    HttpServer second;
    second.route("GET", "/fttd/2.html", HttpResponse::text(providertest::monthSitePage("Fttd")));
    core::SaveRegSetting("TudelftSecondSite", second.baseUrl(), "Hosts");
    // Steps 4 and 5 together may make just one request to the second site.
    TudelftRequest(4, "-1");
    TudelftRequest(5, "-1");
    ASSERT_EQ(second.journal().size(), 1);
    EXPECT_EQ(second.journal()[0].method, "GET");
}

TEST_F(TudelftTest, FetchesThatReadNoFiguresFailAndKeepLogAndFigures) {
    struct Case {
        const char *name;
        QString password;
        QByteArray records;
        bool siteDown;
        bool invalidLogin;
        int requests;
    };
    // This page has the heading and a record, but the figures in its Totaal line carry no unit.
    const QByteArray noTotals = "<pre>\nFttd\n1 fttd 02-mei-2007 10:15 a b 1' 1MB 1MB\n"
                                "Totaal: 2 verbindingen in mei 2007 1.5 300\n</pre>" + QByteArray(100, ' ');
    // The counts show where a fetch ended: 2 is the refused sign-on and 3 the records page. An
    // empty records page gives 5, the first two requests and three tries for the records.
    const Case cases[] = {
        {"wrong password", "wrong", TudelftSite::defaultRecords(), false, true, 2},
        {"site unreachable", kPassword, TudelftSite::defaultRecords(), true, false, 0},
        {"no totals line", kPassword, noTotals, false, false, 3},
        {"empty records page", kPassword, QByteArray(), false, false, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Journal, messages and reloads are emptied for each case, so that the checks see only
        // what this fetch did.
        site.server.clearJournal();
        status.texts.clear();
        reloads.keys.clear();
        writeOldLog();
        context->settings.Password = c.password;
        site.records = c.records;
        pointAt(c.siteDown ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort()) : site.server.baseUrl());
        plantFigures();
        // Starts as true, so the failure has to be set by the fetch itself.
        context->app.FetchOK = true;

        TudelftGetUsage("-1");

        expectFailedKeepingFigures(c.invalidLogin ? context->texts.TxtInvalidLogin : lang::ServerUnreachableText());
        EXPECT_EQ(site.server.journal().size(), c.requests);
        EXPECT_EQ(logBytes(), "01/04/2007 10:00m;1m;1;1\r\n");
    }
}

TEST_F(TudelftTest, AFormPageWithoutItsFieldsFailsBeforeTheSignOn) {
    // Replaces the form page of SetUp. Without the hidden values no sign-on can be built, so the
    // single request shows that the login and password were not sent.
    site.server.route("GET", "/cgi-bin/wwwacc.pl",
                      HttpResponse::text(providertest::monthSitePage("<p>Onderhoud</p>")));
    TudelftGetUsage("-1");
    EXPECT_FALSE(context->app.FetchOK);
    EXPECT_EQ(status.texts.last(), lang::ServerUnreachableText());
    EXPECT_EQ(site.server.journal().size(), 1);
}

TEST_F(TudelftTest, ASilentServiceFailsTheFetch) {
    siteMayNotAnswer();
    // The request is accepted but gets no answer, so the fetch has to give up by itself and still
    // leave the old log and the planted figures alone.
    site.server.route("GET", "/cgi-bin/wwwacc.pl", providertest::silence());
    writeOldLog();
    plantFigures();
    TudelftGetUsage("-1");
    expectFailedKeepingFigures(lang::ServerUnreachableText());
    EXPECT_EQ(logBytes(), "01/04/2007 10:00m;1m;1;1\r\n");
}

TEST_F(TudelftTest, AnyLoginAndPasswordReachTheServiceIntact) {
    for (const auto &account : providertest::oddAccounts()) {
        SCOPED_TRACE(account[0].toStdString());
        site.server.clearJournal();
        // Program and site are given the same account, so an altered character would end the fetch
        // at the sign-on.
        context->settings.Login = site.login = account[0];
        context->settings.Password = site.password = account[1];
        TudelftGetUsage("-1");
        ASSERT_EQ(site.server.journal().size(), 3);
        // Entry 1 is the sign-on, after the form page and before the records.
        const QMap<QString, QString> f = site.server.journal()[1].form();
        EXPECT_EQ(f.value("Usr"), account[0]);
        EXPECT_EQ(f.value("Pas"), account[1]);
        EXPECT_TRUE(context->app.FetchOK);
    }
}

TEST(TudelftPages, UnitsMonthsDurationsAndCleaning) {
    // The result is whole megabytes with halves going to the even neighbour: 1536kb is 1.5 and
    // 2560kb is 2.5, and both give 2. Text without a unit gives an empty string, but a unit
    // without a number gives 0. If both units occur, gb decides.
    const std::pair<QString, QString> sizes[] = {
        {"2048kb", "2"}, {"1536kb", "2"}, {"2560kb", "2"}, {"700", ""},     {"1.5GB", "1536"},
        {"300MB", "300"}, {"1KB", "0"},   {"abc mb", "0"}, {"2mbgb", "2048"}, {"", ""},
    };
    for (const auto &[in, out] : sizes)
        EXPECT_EQ(TudelftToMB(in), out) << in.toStdString();

    // The day keeps its digits, so 1-maa-2007 becomes 1/03/2007 without a leading zero. The match
    // is case-sensitive, and text with no known month comes back unchanged.
    const std::pair<QString, QString> dates[] = {
        {"12-jan-2007", "12/01/2007"}, {"1-maa-2007", "1/03/2007"},   {"31-mei-2007", "31/05/2007"},
        {"3-oct-2007", "3/10/2007"},   {"12-okt-2007", "12-okt-2007"}, {"12-Jan-2007", "12-Jan-2007"},
    };
    for (const auto &[in, out] : dates)
        EXPECT_EQ(TudelftMonthToNumber(in), out) << in.toStdString();

    EXPECT_EQ(TudelftTimeUnits("5'30\""), "5m30s");
    EXPECT_EQ(TudelftTimeUnits("1h"), "1h");

    // A run of blanks and tabs becomes a single |, so columns can be split whatever their spacing.
    // CR and LF each become a <tr>, which gives two for one line end.
    const std::pair<QString, QString> pages[] = {
        {"a b", "a|b"},
        {"a\t\t b", "a|b"},
        {"a\r\nb", "a<tr><tr>b"},
        {"&NBSP;x", "totalx"},
        {"a    b  c", "a|b|c"},
    };
    for (const auto &[in, out] : pages)
        EXPECT_EQ(TudelftCleanHtml(in), out) << in.toStdString();
}

TEST(TudelftHosts, BothSitesHaveTheirDefaults) {
    // Declared before the context that uses its registry path, and therefore destroyed after it.
    // No host is stored here, so the defaults show.
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    // Without a scheme argument the address is https, which the account service uses. The second
    // site has to ask for http.
    EXPECT_EQ(core::HostUrl("TudelftAccountService", "/cgi-bin/wwwacc.pl"), "https://www.tudelft.nl/cgi-bin/wwwacc.pl");
    EXPECT_EQ(core::HostUrl("TudelftSecondSite", "/fttd/2.html", "http"), "http://www.fttd.tudelft.nl/fttd/2.html");
}
