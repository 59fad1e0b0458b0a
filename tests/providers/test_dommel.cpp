// The Dommel usage retrieval against a loopback customer portal over HTTPS
// (the test authority trusted): the login, the session cookie, the packages
// page's link to the DSL information window, and the figures of that window.
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "provider_fixture.h"
#include "providers/pro_be_dommel.h"
#include "support/httpserver.h"
#include "support/processes.h"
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

const QString kRole = QStringLiteral("DommelCustomerPortal");
const QByteArray kInfoPath = "/include/scripts/linked/dslinfo/dslinfo.php";

QByteArray padded(const QByteArray &body) { return paddedPage("Dommel", body); }

// The volumes use a decimal comma. The page also has an "Other upload" of 5 MB next to the
// broadband one; the expected upload of 1024 shows that it is not counted. The limit's unit is
// fixed at GB, so the second argument is the bare number.
QByteArray infoPage(const QByteArray &downloaded = "1,5 GB", const QByteArray &limit = "12,5") {
    return padded("<table>\n<tr><td><b>Total traffic downloaded in broadband:\t" + downloaded +
                  "</b></td></tr>\n<tr><td>Broadband upload : 1024 MB<br>Other upload : 5 MB<br></td></tr>\n"
                  "<tr><td><b>Maximum datatransfer:</b> " + limit + " GB</td></tr>\n</table>");
}

// Plays the portal in three steps: a login post that hands out the session cookie, the packages
// page that needs it, and the information window, which needs it too and whose address is found in
// the packages page. Tests replace packages or info to spoil one step and leave the others
// working.
class DommelTest : public ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        // The portal speaks HTTPS under the test authority, whose file has to be named before the
        // first fetch.
        env.setEnv("VONDREL_CA_FILE", HttpServer::CaFile());
        setUpAccount("Dommel", "Dommel", awkwardLogin(), awkwardPassword());
        pointRoleAt(kRole, portal);
        portal.route("POST", "/index.php", [this](const HttpRequest &r) {
            const QMap<QString, QString> f = r.form();
            // A wrong login and a wrong password get different texts, one English and one Dutch.
            // The fetch has to take either as a refused login.
            if (f.value("op") != "login" || f.value("new_language") != "english" || f.value("username") != siteLogin)
                return HttpResponse::text(padded("<p>Sorry, your login is incorrect.</p>"));
            if (f.value("password") != sitePassword)
                return HttpResponse::text(padded("<p>Uw paswoord werd niet aanvaard.</p>"));
            return HttpResponse::text(padded("<p>Welcome</p>"))
                .withHeader("Set-Cookie", "PHPSESSID=" + session + "; path=/; secure");
        });
        portal.route("GET", "/user.php", [this](const HttpRequest &r) {
            // The query is compared as a whole, so another order of its parameters would also be
            // turned away.
            if (!r.header("Cookie").contains("PHPSESSID=" + session) || r.query != "op=view&tile=mypackages")
                return HttpResponse::text(padded("<p>Please log in</p>"));
            return packages;
        });
        // Looks at the cookie but not at the query, which the tests check in the journal instead.
        portal.route("GET", kInfoPath, [this](const HttpRequest &r) {
            if (!r.header("Cookie").contains("PHPSESSID=" + session))
                return HttpResponse::text(padded("<p>Please log in</p>"));
            return info;
        });
    }

    // The link sits in an onclick handler, not in the href. Its query mixes an encoded letter
    // (%C3%A9) with a raw blank, to show that the former is not encoded twice and the latter is
    // encoded.
    QByteArray packagesPage(const QByteArray &query = "id=12&user=jos%C3%A9&v=a b") const {
        return padded("<table><tr><td>ADSL Go</td><td><a href=\"javascript:void(0)\" onclick=\"window.open('" +
                      portal.baseUrl().toLatin1() + kInfoPath + "?" + query +
                      "','webadmin','schedom')\">DSL info</a></td></tr></table>");
    }

    HttpServer portal{true};
    // packagesPage() reads the portal's address, and members are initialised in the order of
    // declaration, so portal must stay declared above this line.
    HttpResponse packages = HttpResponse::text(packagesPage());
    HttpResponse info = HttpResponse::text(infoPage());
};

using DommelLocaleTest = InLocales<DommelTest>;
INSTANTIATE_TEST_SUITE_P(Locales, DommelLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(DommelLocaleTest, LoginPackagesAndInformationWindowOverHttps) {
    // Guards the rest of the test: the exchange below has to run over HTTPS.
    ASSERT_TRUE(portal.baseUrl().startsWith("https://localhost:"));
    context->app.DebugMode = true;
    context->app.FetchOK = false;
    DommelGetUsage();

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    // 1,5 GB is 1.5 * 1024 = 1536 MB.
    EXPECT_EQ(s.UsedDownstream, "1536");
    EXPECT_EQ(s.UsedUpstream, "1024");
    EXPECT_EQ(s.MaxDownstream, "12800");   // 12,5 GB under every locale
    // 1536 of 12800 is 12 %.
    EXPECT_EQ(s.Downstream, "12");
    EXPECT_EQ(s.Upstream, "0");            // no upload limit on this account
    EXPECT_EQ(s.MaxTotal, "10240");        // the reset's, untouched
    EXPECT_EQ(s.UsedTotal, "0");
    EXPECT_EQ(s.Date, QLocale().toString(QDate(2007, 5, 3), QLocale::ShortFormat));
    EXPECT_EQ(status.texts, (QStringList{context->texts.TxtStatusAccessingServer, context->texts.TxtStatusReadingData}));
    EXPECT_TRUE(reloads.keys.isEmpty());

    ASSERT_EQ(portal.journal().size(), 3);
    const HttpRequest &login = portal.journal()[0];
    EXPECT_EQ(login.method, "POST");
    EXPECT_EQ(login.target, "/index.php");
    // The form is compared as sent: blanks as %20, not as a plus, and the password's own percent
    // sign as %25.
    EXPECT_EQ(login.body, "op=login&username=jos%C3%A9%20%3Ca%26b%3E%20%22q%22%2B1"
                          "&password=p%26s%3Dw%2Bd%20%231%20%27x%27%20%C3%A9t%C3%A9%20100%25&new_language=english");
    EXPECT_EQ(login.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(portal.journal()[1].target, "/user.php?op=view&tile=mypackages");
    // The query goes as the page gives it; only the blank is encoded.
    EXPECT_EQ(portal.journal()[2].target, kInfoPath + "?id=12&user=jos%C3%A9&v=a%20b");

    // Debug mode was switched on above for this check of the log.
    expectStepsLoggedWithoutPassword({"Dommel Step 1", "Dommel Step 2", "Dommel Step 3"});
}

TEST_F(DommelTest, FiguresLimitsAndQueries) {
    struct Case {
        QByteArray downloaded, limit;
        QString down, max, percent;   // max "5000", percent "99": kept
    };
    const Case cases[] = {
        {"512 KB", "12", "0", "12288", "0"},
        {"2048 Ko", "0", "2", "0", "99"},              // no limit: Downstream kept
        {"3,5 Go", "onbeperkt", "3584", "5000", "72"},  // limit no number: kept, used against it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.downloaded.toStdString());
        info = HttpResponse::text(infoPage(c.downloaded, c.limit));
        // Planted again for each case, because the fetch before may have overwritten both values.
        context->stats.MaxDownstream = "5000";
        context->stats.Downstream = "99";
        DommelGetUsage();
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(context->stats.UsedDownstream, c.down);
        EXPECT_EQ(context->stats.MaxDownstream, c.max);
        EXPECT_EQ(context->stats.Downstream, c.percent);
    }
    // An escape that is already valid (%41) stays as it is, while the percent sign of "%zz", which
    // starts no escape, becomes %25. The letter outside ASCII goes as its UTF-8 bytes.
    EXPECT_EQ(DommelQueryAsGiven(QString::fromUtf8("a=1&b=\u00e9 #<>\"%zz%41|")), "a=1&b=%C3%A9%20%23%3C%3E%22%25zz%41%7C");
    // Characters with a role in a query pass through untouched.
    EXPECT_EQ(DommelQueryAsGiven("id=1;x/y?z:@!$'()*+,~"), "id=1;x/y?z:@!$'()*+,~");
}

TEST_F(DommelTest, RefusedLoginsAndMissingPagesFailAndKeepEveryFigure) {
    // A silent site's three attempts; long enough that a site that answers
    // does so within it on a busy machine, where an answer late past it
    // would be an attempt more.
    siteMayNotAnswer();
    const HttpResponse silent = silentReply();
    // A page that breaks off is asked for again: login, packages page and three attempts make the
    // 5 requests of its case. The 504 reply gets no second attempt, hence 2.
    const HttpResponse cut = cutReply(infoPage(), 150);
    const HttpResponse gateway = gatewayReply();
    // The same link with the portal's address replaced by a foreign one. The fetch must fail
    // without asking the portal for the information page.
    QByteArray otherHost = packagesPage();
    otherHost.replace(portal.baseUrl().toLatin1(), "https://elders.example");
    // Changes the label in front of the volume; the number is still there but must not be picked
    // up without it.
    QByteArray noDownload = infoPage();
    noDownload.replace("downloaded in broadband:", "downloaded:");
    struct Case {
        const char *name;
        QString login, password;
        HttpResponse packages, info;
        bool invalidLogin;
        int requests;
    };
    // The names packages and info in these rows are the fixture's working pages. They are copied
    // into the table here, before the loop starts to overwrite the fixture's members.
    const Case cases[] = {
        {"unknown login", "nobody", sitePassword, packages, info, true, 1},
        {"wrong password", siteLogin, "wrong", packages, info, true, 1},
        {"504 packages page", siteLogin, sitePassword, gateway, info, false, 2},
        {"silent packages page", siteLogin, sitePassword, silent, info, false, 4},
        {"no schedom", siteLogin, sitePassword, HttpResponse::text(padded("<p>Mijn pakketten</p>")), info, false, 2},
        {"no information link", siteLogin, sitePassword,
         HttpResponse::text(padded("<p>schedom</p><a href=\"x\">DSL info</a>")), info, false, 2},
        {"link to another host", siteLogin, sitePassword, HttpResponse::text(otherHost), info, false, 2},
        {"cut information page", siteLogin, sitePassword, packages, cut, false, 5},
        {"no downloaded volume", siteLogin, sitePassword, packages, HttpResponse::text(noDownload), false, 3},
        {"downloaded not a number", siteLogin, sitePassword, packages, HttpResponse::text(infoPage("veel")), false, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        portal.clearJournal();
        context->settings.Login = c.login;
        context->settings.Password = c.password;
        // The routes read these members when a request arrives, so changing them here is enough;
        // nothing has to be routed again.
        packages = c.packages;
        info = c.info;
        // Runs the fetch itself, so the account and the pages must be in place before this call.
        expectFailureKeepsFigures(DommelGetUsage,
                                  c.invalidLogin ? context->texts.TxtInvalidLogin : lang::ServerUnreachableText(),
                                  QString::fromLatin1(packagesPage()));
        // An attempt the step gave up on may reach the site's journal after
        // the step ended on a busy machine: every one is in before the count.
        testsupport::WaitUntil([&] { return portal.journal().size() >= c.requests; }, 20000);
        // The wait above ends at the expected number or more; the equality is what catches a
        // request too many.
        EXPECT_EQ(portal.journal().size(), c.requests);
    }
}

// No scheme is passed here, and the address comes out as https.
TEST(DommelHosts, PortalHasItsDefault) {
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    EXPECT_EQ(core::HostUrl(kRole, "/index.php"), "https://www.dommel.be/index.php");
}
