// The Yabu usage retrieval against a loopback usage service: the account in
// the query, the two traffic classes, thousands separators, the billing
// period from the reset dates in both forms under both locales, and the
// replies that fail the fetch.
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "provider_fixture.h"
#include "providers/pro_be_yabu.h"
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

// Drives YabuGetUsage against one route that compares the account in the query and then serves
// whatever the fixture's reply member holds. Tests build that reply with usage(), changing one
// element at a time, and compare the stats worked out from it; the failure cases swap in broken
// replies and expect earlier figures to stay. YabuToNumber is also called directly for its
// rounding and limits.
const QString kRole = QStringLiteral("YabuUsageService");

// The defaults mix the forms on purpose of the parser: a dot for thousands, a decimal comma in the
// second upload, one reset date as year-month-day and the other as day/month/year. The uploads,
// 100 and 2,5, are the same in every document.
QByteArray usage(const QByteArray &download = "1.234", const QByteArray &mediumDownload = "16",
                 const QByteArray &last = "2007-05-01", const QByteArray &next = "01/06/2007",
                 const QByteArray &limit = "10.240") {
    return "<?xml version=\"1.0\"?>\n<usage>\n <package>ADSL Budget</package>\n"
           " <broadband_traffic>\n  <download>" + download + "</download>\n  <upload>100</upload>\n"
           "  <limit>" + limit + "</limit>\n </broadband_traffic>\n"
           " <medium_traffic>\n  <download>" + mediumDownload + "</download>\n  <upload>2,5</upload>\n </medium_traffic>\n"
           " <last_reset>" + last + "</last_reset>\n <next_reset>" + next + "</next_reset>\n</usage>\n";
}

class YabuTest : public ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        setUpAccount("Yabu", "Yabu", awkwardLogin(), awkwardPassword());
        pointRoleAt(kRole, site);
        // The first part of the path is the YabuDomain setting at its default; another domain
        // needs a route of its own.
        site.route("GET", "/yabu.be/usagedetails.asp", [this](const HttpRequest &r) {
            const QMap<QString, QString> q = r.queryItems();
            // A refused account gets a well-formed XML document too, so the fetch must tell it
            // from a usage document by its content.
            if (q.value("user") != siteLogin || q.value("pass") != sitePassword)
                return HttpResponse::text("<?xml version=\"1.0\"?>\n<error>user not found: check the package name "
                                          "and the password of the account</error>\n",
                                          "text/xml");
            return reply;
        });
    }

    HttpServer site;
    // Read at each request, so assigning to it changes the next answer. It is reached only with
    // the right account.
    HttpResponse reply = HttpResponse::text(usage(), "text/xml");
};

using YabuLocaleTest = InLocales<YabuTest>;
// A dot is the decimal mark in one locale and the thousands separator in the other, yet "1.234"
// must be 1234 in both.
INSTANTIATE_TEST_SUITE_P(Locales, YabuLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(YabuLocaleTest, BothClassesLimitAndPeriodFromTheDocument) {
    context->app.DebugMode = true;
    context->app.FetchOK = false;
    // Noon is not needed, just a day inside the period: 16 May lies between the resets of 1 May
    // and 1 June.
    clock.at = QDateTime(QDate(2007, 5, 16), QTime(10, 0));
    YabuGetUsage();

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    // Both traffic classes together: 1234 + 16.
    EXPECT_EQ(s.UsedDownstream, "1250");   // "." a thousands separator
    EXPECT_EQ(s.UsedUpstream, "102");      // 100 + 2,5 (halves to even)
    EXPECT_EQ(s.UsedTotal, "1352");
    EXPECT_EQ(s.MaxTotal, "10240");
    // 1352 of 10240 MB is 13.2 percent, cut to whole percent.
    EXPECT_EQ(s.Total, "13");
    EXPECT_EQ(s.Period, "31");              // 1 May to 1 June (01/06 is June under every locale)
    // The day of the last reset counts as day 1.
    EXPECT_EQ(s.PeriodDay, "16");
    // 16 of 31 days is 51.6 percent; the fraction is dropped, not rounded.
    EXPECT_EQ(s.PeriodPercentage, "51");
    EXPECT_EQ(s.Date, QLocale().toString(clock.at, QLocale::ShortFormat));
    EXPECT_EQ(status.texts, (QStringList{context->texts.TxtStatusAccessingServer, context->texts.TxtStatusReadingData}));
    // This fetch asks for no reload and shows no log-reading status, as the list above confirms.
    EXPECT_TRUE(reloads.keys.isEmpty());

    ASSERT_EQ(site.journal().size(), 1);
    EXPECT_EQ(site.journal()[0].method, "GET");
    // The + must travel as %2B and the percent sign as %25, or the service would decode them into
    // something else.
    EXPECT_EQ(site.journal()[0].target, "/yabu.be/usagedetails.asp?user=jos%C3%A9%20%3Ca%26b%3E%20%22q%22%2B1"
                                        "&pass=p%26s%3Dw%2Bd%20%231%20%27x%27%20%C3%A9t%C3%A9%20100%25");
    EXPECT_EQ(site.journal()[0].header("Content-Type"), "application/x-www-form-urlencoded");
    // Relies on DebugMode, switched on at the start of the test, for the log to exist.
    expectStepsLoggedWithoutPassword({"Yabu Step 1"});
}

TEST_P(YabuLocaleTest, ResetDatesInEitherFormAndSecondClassesThatDoNotConvert) {
    struct Case {
        const char *name;
        QByteArray medium, last, next;
        // The planted 9 stands for a field the fetch left alone.
        QString down, period, day, percentage;   // "9": period fields kept
    };
    // With the clock at 3 May, a reset on 1 April makes it day 33 of 30, so 110 percent: the share
    // is not capped. A reset still ahead gives day 1 and no negative day. Without two valid dates
    // all three fields stay, and a period of 0 days keeps just the percentage, which would need a
    // division by zero.
    const Case cases[] = {
        {"times after the dates", "16", "2007-05-01 06:00:00", "2007-06-01T06:00", "1250", "31", "3", "9"},
        {"day/month/year", "16", "01/04/2007", "01/05/2007", "1250", "30", "33", "110"},
        {"reset still to come", "16", "2007-05-10", "2007-06-10", "1250", "31", "1", "3"},
        {"second class no number", "n/a", "2007-05-01", "2007-06-01", "1234", "31", "3", "9"},
        {"last reset no date", "16", "gisteren", "2007-06-01", "1250", "9", "9", "9"},
        {"next reset impossible", "16", "2007-05-01", "31/02/2007", "1250", "9", "9", "9"},
        {"same day twice", "16", "2007-05-01", "2007-05-01", "1250", "0", "3", "9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reply = HttpResponse::text(usage("1.234", c.medium, c.last, c.next), "text/xml");
        // Planted again for every case, because the previous one may have overwritten the fields.
        context->stats.Period = context->stats.PeriodDay = context->stats.PeriodPercentage = "9";
        YabuGetUsage();
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(context->stats.UsedDownstream, c.down);
        EXPECT_EQ(context->stats.Period, c.period);
        EXPECT_EQ(context->stats.PeriodDay, c.day);
        EXPECT_EQ(context->stats.PeriodPercentage, c.percentage);
    }
    // 1234.5 lies midway and goes to the even 1234, while 1235.5 below goes up to 1236.
    EXPECT_EQ(YabuToNumber("1.234,5"), 1234);   // halves to even
    EXPECT_EQ(YabuToNumber(" 1.235,5 "), 1236);
    EXPECT_EQ(YabuToNumber("12,5"), 12);
    // Far above 2147483647, the largest 32-bit int; the result is no value instead of a clamped
    // one.
    EXPECT_EQ(YabuToNumber("99.999.999.999"), std::nullopt);
    EXPECT_EQ(YabuToNumber(""), std::nullopt);
}

TEST_F(YabuTest, RefusedAccountsAndUnreadableFiguresFailAndKeepEveryFigure) {
    // A silent site's three attempts; long enough that a site that answers
    // does so within it on a busy machine, where an answer late past it
    // would be an attempt more.
    siteMayNotAnswer();
    const HttpResponse silent = silentReply();
    const HttpResponse cut = cutReply(usage(), 150);
    const HttpResponse gateway = gatewayReply();
    // The replacement hits opening and closing tags alike, so the document stays well-formed and
    // merely lacks the class.
    QByteArray noBroadband = usage();
    noBroadband.replace("broadband_traffic", "traffic");
    struct Case {
        const char *name;
        QString password;
        HttpResponse reply;
        bool invalidLogin;
    };
    // An unreadable download or limit in the broadband class fails the whole fetch, unlike the
    // medium class, whose "n/a" is simply not added. The wrong password keeps the good reply,
    // since the handler refuses before it gets there.
    const Case cases[] = {
        {"wrong password", "wrong", reply, true},
        {"504 page", sitePassword, gateway, false},
        {"silent server", sitePassword, silent, false},
        {"cut reply", sitePassword, cut, false},
        {"no broadband class", sitePassword, HttpResponse::text(noBroadband, "text/xml"), false},
        {"download not a number", sitePassword, HttpResponse::text(usage("veel"), "text/xml"), false},
        {"limit not a number", sitePassword,
         HttpResponse::text(usage("1.234", "16", "2007-05-01", "2007-06-01", "onbeperkt"), "text/xml"), false},
        {"no limit", sitePassword, HttpResponse::text(usage().replace("<limit>", "<max>"), "text/xml"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        context->settings.Password = c.password;
        reply = c.reply;
        expectFailureKeepsFigures(YabuGetUsage,
                                  c.invalidLogin ? context->texts.TxtInvalidLogin : lang::ServerUnreachableText(),
                                  QString::fromLatin1(usage()));
    }
    // Comes after the loop because it takes the role away from the site that the cases above talk
    // to.
    pointRoleAtClosedPort(kRole);
    context->settings.Password = sitePassword;
    expectFailureKeepsFigures(YabuGetUsage, lang::ServerUnreachableText(), QString::fromLatin1(usage()));
}

TEST_F(YabuTest, TheDomainSettingOpensThePath) {
    core::SaveRegSetting("YabuDomain", "yabu.example", "Hosts");
    // Registers the reply directly, without the account check; what counts here is that the
    // changed domain turns up in the path.
    site.route("GET", "/yabu.example/usagedetails.asp", reply);
    YabuGetUsage();
    EXPECT_TRUE(context->app.FetchOK);
    ASSERT_EQ(site.journal().size(), 1);
    EXPECT_EQ(site.journal()[0].path, "/yabu.example/usagedetails.asp");
}

// The domain appears in the path as well as in the default host, and the two are separate
// settings: changing YabuDomain leaves the host alone.
TEST(YabuHosts, ServiceAndDomainHaveTheirDefaults) {
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    EXPECT_EQ(core::HostUrl(kRole, "/yabu.be/usagedetails.asp", "http"), "http://www.yabu.be/yabu.be/usagedetails.asp");
    EXPECT_EQ(core::HostSetting("YabuDomain"), "yabu.be");
}
