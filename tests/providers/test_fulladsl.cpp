// The FullADSL and dxADSL usage retrieval against loopback customer sites:
// the login page's form state copied into the login post-back, the session
// cookie the data-volume page asks for, and the label "used / limit". The
// twins run through the same tables.
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "platform/inet.h"
#include "provider_fixture.h"
#include "providers/pro_be_dxadsl.h"
#include "providers/pro_be_fulladsl.h"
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

// Only a twin with checksLogin gets this sentence from the site, and the fetch must then end with
// the invalid-login text instead of the unreachable one.
const QByteArray kRefused = "We konden de combinatie van je gebruikersnaam en wachtwoord niet vinden.";

QByteArray padded(const QByteArray &body) { return paddedPage("Beheer", body); }

// The form state: a view state in base64 broken over two lines, an event
// validation with a blank.
QByteArray loginPage() {
    // The generator field stands first on purpose in the order of the page: its name begins with
    // __VIEWSTATE, so a search for that beginning alone would pick up the wrong value. The line
    // break and indent inside the view state must vanish from the post, while the blank in the
    // event validation must stay.
    return padded("<form name=\"aspnetForm\" method=\"post\" action=\"Index.aspx\" id=\"aspnetForm\">\n"
                  "<input type=\"hidden\" name=\"__VIEWSTATEGENERATOR\" value=\"CA0B0334\" />\n"
                  "<input type=\"hidden\" name=\"__VIEWSTATE\" id=\"__VIEWSTATE\" value=\"/wEP+Dw=\r\n  Zm9v==\" />\n"
                  "<input type=\"hidden\" name=\"__EVENTVALIDATION\" id=\"__EVENTVALIDATION\" value=\"ab+c/d= e\" />\n"
                  "</form>");
}

// The label is found by the id of its span. Both twins use this same id, although their login
// fields have different prefixes.
QByteArray volumePage(const QByteArray &label) {
    return padded("<table><tr><td>Verbruik deze maand:</td><td><span id=\"ctl00_cphWhiteLabel_lblVerbruiktVolumeMaand_0\">" +
                  label + "</span></td></tr></table>");
}

// What differs between the two sites, so that one handler and one set of tables can serve both.
// The field end is what follows the event validation in the post body, and checksLogin tells
// whether a refused login is noticed before the volume page is asked for.
struct Twin {
    const char *name;
    void (*entry)();
    const char *role, *loginPage, *loginPost, *volumePage, *prefix, *end;
    bool checksLogin;
};
// FullADSL uses one path for showing and posting the login, so only the method tells those
// requests apart. dxADSL has two paths, both with the language in the query.
const Twin kTwins[] = {
    {"FullADSL", FulladslGetUsage, "FulladslCustomerSite", "/Beheer/Index.aspx", "/Beheer/Index.aspx",
     "/Beheer/Datavolume/Index.aspx", "ctl00", "&ctl00_ToolkitScriptManager2_HiddenField=", false},
    {"dxADSL", DxadslGetUsage, "DxadslCustomerSite", "/beheer/?taal=nl", "/beheer/index.aspx?taal=nl",
     "/beheer/Datavolume/Index.aspx", "ctl01", "", true},
};

class AdslTest : public ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        setUpAccount("Fulladsl", "FullADSL", awkwardLogin(), awkwardPassword());
        // A fallback takes every request, as the paths depend on the twin chosen at the moment.
        // Targets are compared whole, with their query and capitals, so a request to the other
        // twin's address gets "not found".
        site.setFallback([this](const HttpRequest &r) {
            const Twin &t = *twin;
            if (r.method == "GET" && r.target == t.loginPage)
                return HttpResponse::text(loginPage());
            if (r.method == "POST" && r.target == t.loginPost) {
                const QMap<QString, QString> f = r.form();
                const QString p = QString::fromLatin1(t.prefix) + "$cphWhiteLabel$lgBeheren$";
                // The login succeeds only if the form state comes back too: the view state joined
                // into one line and the event validation with its blank. A right password with a
                // spoilt state is refused like a wrong one.
                const bool ok = f.value(p + "UserName") == siteLogin && f.value(p + "Password") == sitePassword &&
                                f.value("__VIEWSTATE") == "/wEP+Dw=Zm9v==" && f.value("__EVENTVALIDATION") == "ab+c/d= e" &&
                                f.value("__EVENTTARGET") == p + "LoginLinkButton";
                // FullADSL answers a refusal with the login page once more, which says nothing of
                // an error. dxADSL gets the sentence that its retrieval looks for.
                if (!ok)
                    return HttpResponse::text(t.checksLogin ? padded(kRefused) : loginPage());
                return HttpResponse::text(padded("<p>Welkom</p>"))
                    .withHeader("Set-Cookie", "ASP.NET_SessionId=" + session + "; path=/");
            }
            if (r.method == "GET" && r.target == t.volumePage) {
                // Without the session cookie of the login the site shows the login page, where no
                // volume label is to be found.
                if (!r.header("Cookie").contains("ASP.NET_SessionId=" + session))
                    return HttpResponse::text(loginPage());
                return volume;
            }
            return HttpResponse::text("not found", "text/plain");
        });
    }

    // The twin and the redirected role have to change together. The handler compares requests with
    // the paths of the current twin, so a role left on the other one would send this twin's
    // requests elsewhere.
    void use(const Twin &t) {
        twin = &t;
        pointRoleAt(t.role, site);
        newSession();
    }

    HttpServer site;
    // Pointing at the first twin from the start keeps the handler from following a null pointer if
    // a test never calls use().
    const Twin *twin = &kTwins[0];
    HttpResponse volume = HttpResponse::text(volumePage("12,5 GB / 30 GB"));
};

using AdslLocaleTest = InLocales<AdslTest>;
INSTANTIATE_TEST_SUITE_P(Locales, AdslLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(AdslLocaleTest, BothTwinsPostTheFormStateAndReadTheLabel) {
    context->app.DebugMode = true;
    for (const Twin &t : kTwins) {
        SCOPED_TRACE(t.name);
        use(t);
        // The journal and status texts are emptied for each twin, because the checks below count
        // from the start and index the first three requests.
        site.clearJournal();
        status.texts.clear();
        context->app.FetchOK = false;
        // Both twins show the same label, so without this reset the first twin's 42 could pass for
        // the second one's result.
        context->stats.Total = "99";
        t.entry();

        const core::UsageStats &s = context->stats;
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_FALSE(context->app.Updating);
        // 12,5 GB has a decimal comma and gives 12800 MB under either locale. Of 30720 MB that is
        // 41.7 percent, shown as 42.
        EXPECT_EQ(s.UsedTotal, "12800");
        EXPECT_EQ(s.MaxTotal, "30720");
        EXPECT_EQ(s.Total, "42");
        EXPECT_EQ(s.Date, QLocale().toString(QDate(2007, 5, 3), QLocale::ShortFormat));
        EXPECT_EQ(status.texts, (QStringList{context->texts.TxtStatusAccessingServer, context->texts.TxtStatusReadingData}));
        // The page text kept after the fetch has lost its double quotes, so anything looked up in
        // it must be written without them.
        EXPECT_FALSE(context->PageBuffer.contains('"'));
        EXPECT_EQ(frame.Inet().RequestTimeout, 60);

        ASSERT_EQ(site.journal().size(), 3);
        EXPECT_EQ(site.journal()[0].method, "GET");
        EXPECT_EQ(site.journal()[0].target, t.loginPage);
        const HttpRequest &post = site.journal()[1];
        EXPECT_EQ(post.method, "POST");
        EXPECT_EQ(post.target, t.loginPost);
        EXPECT_EQ(post.header("Content-Type"), "application/x-www-form-urlencoded");
        const QByteArray p = QByteArray(t.prefix) + "$cphWhiteLabel$lgBeheren$";
        // The body is compared as sent, not decoded, since field order and escaping are part of
        // the check. The dollar signs in field names stay as they are, while the values are
        // escaped: the blank in the event validation becomes %20 and each plus %2B.
        EXPECT_EQ(post.body, "__EVENTTARGET=" + p + "LoginLinkButton&__EVENTARGUMENT=&__VIEWSTATE=%2FwEP%2BDw%3DZm9v%3D%3D&" +
                                 p + "Password=p%26s%3Dw%2Bd%20%231%20%27x%27%20%C3%A9t%C3%A9%20100%25&" + p +
                                 "UserName=jos%C3%A9%20%3Ca%26b%3E%20%22q%22%2B1&__EVENTVALIDATION=ab%2Bc%2Fd%3D%20e" +
                                 t.end);
        EXPECT_EQ(site.journal()[2].method, "GET");
        EXPECT_EQ(site.journal()[2].target, t.volumePage);
    }
    // The steps of both twins are looked up in one debug log, as it is not cleared between the two
    // runs.
    expectStepsLoggedWithoutPassword({"FullADSL Step 1", "FullADSL Step 3", "dxADSL Step 2"});
}

TEST_F(AdslTest, LabelsInEveryUnit) {
    struct Case {
        QByteArray label;
        QString used, max, total;   // total "99": kept
    };
    // Units are read whatever their capitals. The halves show the rounding: 512 Kb is 0.5 MB and
    // becomes 0, while 1536 KB is 1.5 MB and becomes 2. Rounding halves up would give 1 for the
    // first. 2 MB of 30720 is under a hundredth of a percent, so Total is 0.
    const Case cases[] = {
        {"512 Kb / 1 Gb", "0", "1024", "0"},      // half a MB rounds to the even 0
        {"2 Go / 30 GB", "2", "30720", "0"},      // "Go" is no unit here: MB
        {"700 MB / 0 GB", "700", "0", "99"},      // no limit: Total kept
        {"1536 KB / 3 gb", "2", "3072", "0"},
    };
    for (const Twin &t : kTwins) {
        use(t);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(t.name) + " " + c.label.toStdString());
            volume = HttpResponse::text(volumePage(c.label));
            context->stats.Total = "99";
            t.entry();
            EXPECT_TRUE(context->app.FetchOK);
            EXPECT_EQ(context->stats.UsedTotal, c.used);
            EXPECT_EQ(context->stats.MaxTotal, c.max);
            EXPECT_EQ(context->stats.Total, c.total);
        }
    }
}

TEST_F(AdslTest, RefusedLoginsAndPagesWithoutTheLabelFailAndKeepEveryFigure) {
    // A silent site's three attempts; long enough that a site that answers
    // does so within it on a busy machine, where an answer late past it
    // would be an attempt more.
    siteMayNotAnswer();
    const HttpResponse silent = silentReply();
    const HttpResponse cut = cutReply(volumePage("12,5 GB / 30 GB"), 100);
    const HttpResponse gateway = gatewayReply();
    for (const Twin &t : kTwins) {
        struct Case {
            const char *name;
            QString password;
            HttpResponse volume;
            bool invalidLogin;
            int requests;   // dxADSL stops at a refused login; a failed page is asked three times
        };
        // The table is built per twin because its first row depends on checksLogin. FullADSL asks
        // for the volume page even after a refusal, hence 3 requests against 2. The silent and cut
        // pages cost 2 requests for the login and 3 attempts, 5 in all; the 504 page arrives whole
        // and is asked for once.
        const Case cases[] = {
            {"wrong password", "wrong", volume, t.checksLogin, t.checksLogin ? 2 : 3},
            {"504 page", sitePassword, gateway, false, 3},
            {"silent server", sitePassword, silent, false, 5},
            {"cut reply", sitePassword, cut, false, 5},
            {"no label", sitePassword, HttpResponse::text(padded("<span id=\"lblTotaal\">12 GB / 30 GB</span>")), false, 3},
            {"no slash", sitePassword, HttpResponse::text(volumePage("12 GB van 30 GB")), false, 3},
            {"not a number", sitePassword, HttpResponse::text(volumePage("onbekend / 30 GB")), false, 3},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(t.name) + ": " + c.name);
            // Choosing the twin again before each case starts it from a working role, and the
            // journal is emptied so that the count covers this case alone.
            use(t);
            site.clearJournal();
            context->settings.Password = c.password;
            volume = c.volume;
            expectFailureKeepsFigures(t.entry,
                                      c.invalidLogin ? context->texts.TxtInvalidLogin : lang::ServerUnreachableText(),
                                      QString::fromLatin1(volumePage("1 GB / 2 GB")));
            // An attempt the step gave up on may reach the site's journal
            // after the step ended on a busy machine: every one is in before
            // the count.
            testsupport::WaitUntil([&] { return site.journal().size() >= c.requests; }, 20000);
            EXPECT_EQ(site.journal().size(), c.requests);
        }
        // The closed port comes after use(), which would otherwise point the role back at the
        // site. The password is right again, so the refused connection is the only cause of
        // failure.
        use(t);
        pointRoleAtClosedPort(t.role);
        context->settings.Password = sitePassword;
        expectFailureKeepsFigures(t.entry, lang::ServerUnreachableText(), QString::fromLatin1(volumePage("1 GB / 2 GB")));
    }
}

TEST(AdslHosts, CustomerSitesHaveTheirDefaults) {
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    // Each twin has its own default host, and a query in the path, as in dxADSL's, is passed
    // through unchanged.
    EXPECT_EQ(core::HostUrl("FulladslCustomerSite", "/Beheer/Index.aspx", "http"), "http://www.fulladsl.be/Beheer/Index.aspx");
    EXPECT_EQ(core::HostUrl("DxadslCustomerSite", "/beheer/?taal=nl", "http"), "http://www.dxadsl.be/beheer/?taal=nl");
}
