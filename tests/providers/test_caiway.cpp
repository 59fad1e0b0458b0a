// The Caiway usage retrieval against a loopback customer site: the sign-on
// with its session cookie and the data-usage page fetched at once, read for
// the period's end, the volume available and the volume used.
#include "core/accountlog.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "provider_fixture.h"
#include "providers/pro_nl_caiway.h"
#include "support/httpserver.h"
#include "support/tempenv.h"

#include <QFile>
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

const QString kLogin = QStringLiteral("klant.caiway");
// The password holds characters that have a meaning in a form body: unescaped, the ampersand would
// start a new field and the plus would be read back as a space. The accented letter shows that the
// bytes sent are UTF-8.
const QString kPassword = QString::fromUtf8("a&b=c+d #\u00e8");

// Builds a usage page with the three marks the reader looks for: "tot" before the end date, and
// the two volume labels. The caller's figures include their unit, so a test can also leave it out
// or change it.
QByteArray usage(const QByteArray &available, const QByteArray &used) {
    return sitePage("<table><tr><td>Periode 01-05-2005 tot 31-05-2005<br/></td></tr>\n"
                    "<tr><td>Totaal beschikbaar: " + available + "</td></tr>\n"
                    "<tr><td>Verbruikt: " + used + "</td></tr></table>", "MyWay");
}

// Plays the customer site in two steps. The sign-on checks the account and hands out a session
// cookie, and the usage page answers with figures only if that cookie comes back. The members
// below the routes let a test bend one step at a time.
class CaiwayTest : public providertest::ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        setUpAccount("Caiway", "Caiway", kLogin, kPassword);
        pointSiteAt(site.baseUrl());
        site.route("POST", "/mywaylogin.jsp", [this](const HttpRequest &r) {
            // A mode other than Normal is dealt with before the form is read, so the account does
            // not matter for a sign-on that never answers.
            if (signOnMode != HttpResponse::Mode::Normal)
                return providertest::silentReply(signOnMode);
            const QMap<QString, QString> f = r.form();
            if (f.value("uid") != siteLogin || f.value("password") != sitePassword ||
                f.value("actionString") != "login")
                return HttpResponse::text(sitePage("<p>Uw gebruikersnaam of wachtwoord is niet juist.</p>", "MyWay"));
            return HttpResponse::text(sitePage("<p>Welkom bij MyWay</p>", "MyWay"))
                .withHeader("Set-Cookie", "JSESSIONID=" + session + "; Path=/" + cookieTail);
        });
        site.route("GET", "/myway-dataverbruik-bb.jsp", [this](const HttpRequest &r) {
            // Without the session cookie, or with another query, the site shows its sign-on form.
            // That page has no figures, so a lost session appears to the retrieval as a page it
            // cannot read.
            if (!r.header("Cookie").contains("JSESSIONID=" + session) || r.query != "onderdeel=myway")
                return HttpResponse::text(sitePage("<form action=\"/mywaylogin.jsp\">Inloggen</form>", "MyWay"));
            HttpResponse reply = HttpResponse::text(usagePage);
            // Status and page are set apart from each other, so a server error can come with a
            // body of its own.
            reply.status = usageStatus;
            return reply;
        });
    }

    // Saves the address in the "Hosts" section under the role's name, where it takes the place of
    // the built-in default.
    void pointSiteAt(const QString &url) { core::SaveRegSetting("CaiwayCustomerSite", url, "Hosts"); }
    // The path follows the login the site expects, so a test that changes the saved login must
    // change siteLogin with it to find the right log.
    QString logPath() const { return core::AccountLogPath(siteLogin); }
    QString logText() const { return QString::fromLatin1(providertest::fileBytes(logPath())); }
    // Puts one old row in place: a successful fetch must clear it and a failed one must leave it.
    void writeOldLog() { providertest::writeFile(logPath(), "01-04-2007;30-04-2007;1\r\n"); }

    HttpServer site;
    QByteArray usagePage = usage("20480 Mb", "5120,5 Mb");
    int usageStatus = 200;
    QByteArray cookieTail;
    HttpResponse::Mode signOnMode = HttpResponse::Mode::Normal;
};

using CaiwayLocaleTest = providertest::InLocales<CaiwayTest>;
INSTANTIATE_TEST_SUITE_P(Locales, CaiwayLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(CaiwayLocaleTest, UsagePageGivesPeriodEndLimitVolumeAndAnEmptyLog) {
    context->app.DebugMode = true;
    context->app.FetchOK = false;
    writeOldLog();
    CaiwayGetUsage();

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    EXPECT_EQ(s.Date, "31-05-2005");
    // The unit is dropped from both volumes. 5120 of 20480 gives the 25 percent expected here.
    EXPECT_EQ(s.MaxTotal, "20480");
    EXPECT_EQ(s.UsedTotal, "5120");   // the number stops at the comma
    EXPECT_EQ(s.Total, "25");
    EXPECT_TRUE(QFile::exists(logPath()));
    // The row written before the fetch is gone: the retrieval finishes a log without rows, and the
    // reload is requested even so.
    EXPECT_EQ(logText(), "");
    EXPECT_EQ(reloads.keys, QStringList{"Caiway"});
    EXPECT_EQ(status.texts, QStringList{context->texts.TxtStatusAccessingServer});

    const QList<HttpRequest> &j = site.journal();
    ASSERT_EQ(j.size(), 2);
    EXPECT_EQ(j[0].method, "POST");
    EXPECT_EQ(j[0].target, "/mywaylogin.jsp");
    // The field order is part of the check, as the body is compared as a whole. A space is sent as
    // %20, not as a plus.
    EXPECT_EQ(j[0].body, "uid=klant.caiway&password=a%26b%3Dc%2Bd%20%23%C3%A8&actionString=login");
    EXPECT_EQ(j[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(j[1].method, "GET");
    EXPECT_EQ(j[1].target, "/myway-dataverbruik-bb.jsp?onderdeel=myway");
    EXPECT_TRUE(j[1].header("Content-Type").isEmpty());   // the address alone
    EXPECT_TRUE(j[1].header("Cookie").contains("JSESSIONID=" + session));

    const QByteArray debug = providertest::fileBytes(env.dataFolder() + "/pellor-debug.log");
    EXPECT_TRUE(debug.contains("\"Caiway Step 1 Time: "));
    EXPECT_TRUE(debug.contains("\"Caiway Step 2 Time: "));
    // The password is looked for both as typed and percent-encoded, because the request body
    // contains the second form and logging that body would reveal it just as well.
    EXPECT_FALSE(debug.contains(kPassword.toUtf8()));
    EXPECT_FALSE(debug.contains(QUrl::toPercentEncoding(kPassword)));
}

TEST_F(CaiwayTest, ALimitOfZeroLeavesThePercentage) {
    // A limit of 0 cannot be divided by, so the 8 set here must survive although both volumes are
    // replaced. The fetch still counts as a success and reloads the log.
    context->stats.Total = "8";
    usagePage = usage("0 Mb", "100 Mb");
    CaiwayGetUsage();
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_EQ(context->stats.MaxTotal, "0");
    EXPECT_EQ(context->stats.UsedTotal, "100");
    EXPECT_EQ(context->stats.Total, "8");
    EXPECT_EQ(reloads.keys, QStringList{"Caiway"});
}

TEST_F(CaiwayTest, FailuresShowTheirTextAndKeepLogAndFigures) {
    siteMayNotAnswer();
    struct Case {
        const char *name;
        QString password;
        bool siteDown;
        HttpResponse::Mode mode;
        int usageStatus;
        QByteArray usagePage, cookieTail;
        QString text;
        int requests;
    };
    const QString unreachable = QStringLiteral("Caiway server unreachable");
    const QString invalid = QStringLiteral("Invalid login or password");
    const QByteArray good = usage("20480 Mb", "5120 Mb");
    // The last column counts the requests that reach the site and so shows where the fetch
    // stopped. A refused account ends after the sign-on, 1; a silent sign-on is tried 3 times and
    // the usage page is never asked for; a bad usage page gives 2. A refused account has its own
    // text, while the other failures, unreadable pages included, show the unreachable one.
    const Case cases[] = {
        {"wrong password", "wrong", false, HttpResponse::Mode::Normal, 200, good, "", invalid, 1},
        {"site unreachable", kPassword, true, HttpResponse::Mode::Normal, 200, good, "", unreachable, 0},
        {"sign-on never answers", kPassword, false, HttpResponse::Mode::NeverAnswer, 200, good, "", unreachable, 3},
        {"usage page is a server error", kPassword, false, HttpResponse::Mode::Normal, 500,
         sitePage("<h1>500 Internal Server Error</h1>"), "", unreachable, 2},
        {"cookie not sent back", kPassword, false, HttpResponse::Mode::Normal, 200, good,
         "; Domain=elsewhere.example", unreachable, 2},
        {"no volume available", kPassword, false, HttpResponse::Mode::Normal, 200,
         sitePage("Periode 1 tot 2<br/>Limiet: 20480 Mb Verbruikt: 5120 Mb"), "", unreachable, 2},
        {"no volume used", kPassword, false, HttpResponse::Mode::Normal, 200,
         sitePage("Periode 1 tot 2<br/>Totaal beschikbaar: 20480 Mb, gebruikt: 5120 Mb"), "", unreachable, 2},
        {"used without its unit", kPassword, false, HttpResponse::Mode::Normal, 200,
         sitePage("Periode 1 tot 2<br/>Totaal beschikbaar: 20480 Mb Verbruikt: 5 GB"), "", unreachable, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The journal is emptied and the old log rewritten for each row, so that the request count
        // and the log check speak for that row alone.
        site.clearJournal();
        writeOldLog();
        context->settings.Password = c.password;
        signOnMode = c.mode;
        usageStatus = c.usageStatus;
        usagePage = c.usagePage;
        cookieTail = c.cookieTail;
        // The address is set in both cases because the row with the site down would otherwise pass
        // its closed port on to the next.
        pointSiteAt(c.siteDown ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort()) : site.baseUrl());
        expectFetchFails(CaiwayGetUsage, c.text);
        EXPECT_EQ(site.journal().size(), c.requests);
        // The log step has to come after the figures are known to be good; otherwise a failed
        // fetch would already have emptied this file.
        EXPECT_EQ(logText(), "01-04-2007;30-04-2007;1\r\n");
    }
}

TEST_F(CaiwayTest, AnyLoginAndPasswordReachTheSiteIntact) {
    for (const providertest::Account &account : providertest::awkwardAccounts()) {
        SCOPED_TRACE(account.login.toStdString());
        site.clearJournal();
        // The saved account and the one the site expects change together, so the sign-on succeeds
        // only if the values arrive unaltered.
        context->settings.Login = siteLogin = account.login;
        context->settings.Password = sitePassword = account.password;
        CaiwayGetUsage();
        ASSERT_EQ(site.journal().size(), 2);
        const QMap<QString, QString> f = site.journal()[0].form();
        EXPECT_EQ(f.value("uid"), account.login);
        EXPECT_EQ(f.value("password"), account.password);
        // Exactly three fields: an unescaped ampersand in the login or password would have split
        // off a fourth.
        EXPECT_EQ(f.size(), 3);
        EXPECT_TRUE(context->app.FetchOK);
    }
}

TEST(CaiwayPage, FiguresAreReadOnlyBehindTheirMarks) {
    struct Case {
        const char *name;
        QString page;
        QString date;
        // An absent value means the label and its unit were not found together, while 0 means they
        // were found around something that is no number. The two must stay distinct, since a
        // volume of 0 is a valid reading.
        std::optional<double> available, used;
    };
    // The first row shows how loose the match is: letter case, a space before the colon and a line
    // break after it do not matter, and "1.5e3" is read as 1500. In the third the labels come in
    // the other order, and the used volume is found although the limit lacks its "Mb". A page
    // without a period gives the date "Error".
    const Case cases[] = {
        {"all there", "Periode 1-5 tot  31-5 <b>Totaal beschikbaar : 1.5e3 Mb</b> VERBRUIKT:\n 12.5 mb", "31-5",
         1500, 12.5},
        {"figures that are no number", "Periode x tot y<Totaal beschikbaar: abc Mb Verbruikt: &nbsp; Mb", "y", 0, 0},
        {"limit without its unit", "Verbruikt: 5 Mb Totaal beschikbaar: 7", "Error", std::nullopt, 5},
        {"empty", "", "Error", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CaiwayReading r = CaiwayReadUsage(c.page);
        EXPECT_EQ(r.date, c.date);
        EXPECT_EQ(r.available, c.available);
        EXPECT_EQ(r.used, c.used);
    }
}

// The retrieval has steps 1 and 2; the numbers just outside that range must send no request.
TEST_F(CaiwayTest, UnknownStepsAskNothing) {
    CaiwayRequest(3);
    CaiwayRequest(0);
    EXPECT_TRUE(site.journal().isEmpty());
}

// Uses a fresh environment without the fixture, so no saved address hides the default.
TEST(CaiwayHosts, TheCustomerSiteHasACompiledInDefault) {
    TempEnv env;
    core::ScopedContext context{env.registryPath()};
    EXPECT_EQ(core::HostUrl("CaiwayCustomerSite", "/mywaylogin.jsp", "http"), "http://www.caiway.nl/mywaylogin.jsp");
}
