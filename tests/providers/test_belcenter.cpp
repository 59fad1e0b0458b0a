// The BelCenter usage retrieval against a loopback quota service: the
// account in the query, the document's figures, and every way the service can
// fail (none of which changes a saved figure).
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "provider_fixture.h"
#include "platform/inet.h"
#include "providers/pro_be_belcenter.h"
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

// The role under which the service's host is looked up. Tests point it at the loopback server, and
// the last test reads its default.
const QString kRole = QStringLiteral("BelcenterQuotaService");

// A null limit or used volume leaves its element out of the document, while an empty but non-null
// one would still write the pair of tags. That is how the failure table makes a document with a
// figure missing. The spaces around the date are deliberate: the expected date has none.
QByteArray document(const QByteArray &limit = "30720", const QByteArray &used = "10240.4",
                    const QByteArray &pack = "5120", const QByteArray &packUsed = "2560") {
    QByteArray d = "<?xml version=\"1.0\"?>\n<DSL_XML>\n";
    if (!limit.isNull())
        d += "  <Limit>" + limit + "</Limit>\n";
    if (!used.isNull())
        d += "  <Used>" + used + "</Used>\n";
    return d + "  <G_Date>  12/05/2007 09:15 </G_Date>\n  <VP_Used>" + packUsed + "</VP_Used>\n  <VP_Pack>" + pack +
           "</VP_Pack>\n</DSL_XML>\n";
}

// Runs the retrieval against a loopback server that checks the account first and then hands out
// whatever the reply member holds.
class BelcenterTest : public ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        setUpAccount("Belcenter", "BelCenter", awkwardLogin(), awkwardPassword());
        pointRoleAt(kRole, site);
        // The handler reads the expected account and the reply when a request arrives, so a test
        // can change them between fetches without a new route. The user name must carry the suffix
        // "@BELCENTER", which the retrieval adds to the saved login. A refused account gets an
        // HTML page without any quota element, so the retrieval has to notice the missing figures.
        site.route("GET", "/tools/dslquota.php", [this](const HttpRequest &r) {
            const QMap<QString, QString> q = r.queryItems();
            if (q.value("username") != siteLogin + "@BELCENTER" || q.value("password") != sitePassword)
                return HttpResponse::text("<html><body>Invalid username or password</body></html>");
            return reply;
        });
    }

    HttpServer site;
    HttpResponse reply = HttpResponse::text(document(), "text/xml");
};

using BelcenterLocaleTest = InLocales<BelcenterTest>;
// The Dutch locale writes decimals with a comma, yet the document's "10240.4" has to give the same
// figures under both.
INSTANTIATE_TEST_SUITE_P(Locales, BelcenterLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(BelcenterLocaleTest, QuotaDocumentGivesLimitUsedDatePackAndPercentages) {
    // Debug mode is needed for the step check at the end of the test, which reads what the fetch
    // logged.
    context->app.DebugMode = true;
    context->app.FetchOK = false;   // a second try that succeeds counts
    BelcenterGetUsage();

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    // The used volume 10240.4 is rounded to 10240. The percentages follow from the pairs: 2560 of
    // 5120 is 50 for the pack, and 10240 of 30720 is 33.3, shown as 33.
    EXPECT_EQ(s.MaxTotal, "30720");
    EXPECT_EQ(s.UsedTotal, "10240");
    EXPECT_EQ(s.Date, "12/05/2007 09:15");
    EXPECT_EQ(s.UsedPack, "2560");
    EXPECT_EQ(s.MaxPack, "5120");
    EXPECT_EQ(s.Pack, "50");
    EXPECT_EQ(s.Total, "33");
    const core::LangTexts &t = context->texts;
    EXPECT_EQ(status.texts, (QStringList{t.TxtStatusAccessingServer, t.TxtStatusReadingData}));
    EXPECT_TRUE(reloads.keys.isEmpty());   // no account log

    ASSERT_EQ(site.journal().size(), 1);
    const HttpRequest &r = site.journal()[0];
    EXPECT_EQ(r.method, "GET");
    // The login and password are percent-encoded as UTF-8, with a space as %20 and a plus as %2B,
    // so that neither an ampersand nor a plus in them changes the query. The suffix comes after
    // the encoded login and keeps its @ sign as it is.
    EXPECT_EQ(r.target, "/tools/dslquota.php?username=jos%C3%A9%20%3Ca%26b%3E%20%22q%22%2B1@BELCENTER"
                        "&password=p%26s%3Dw%2Bd%20%231%20%27x%27%20%C3%A9t%C3%A9%20100%25");
    EXPECT_EQ(frame.Inet().RequestTimeout, 60);

    expectStepsLoggedWithoutPassword({"BelCenter Step 1"});
}

TEST_F(BelcenterTest, AZeroLimitKeepsItsPercentageAndHalvesRoundToEven) {
    struct Case {
        QByteArray limit, used, pack, packUsed;
        QString maxTotal, usedTotal, pack_, total;
    };
    // In the first row the pack is 0, so there is nothing to divide by and the saved 77 stays; in
    // the second the limit is 0 and the saved 99 stays. In the third, 1024.5 becomes 1024 and 2.5
    // becomes 2, where rounding halves up would give 1025 and 3. Its percentages are well below
    // one half and show as 0. The spaces around that limit do no harm.
    const Case cases[] = {
        {"30720", "10240.4", "0", "2560", "30720", "10240", "77", "33"},     // no pack: Pack kept
        {"0", "512", "5120", "2560", "0", "512", "50", "99"},                 // no limit: Total kept
        {" 1024.5 ", "2.5", "1000", "0.5", "1024", "2", "0", "0"},           // halves to even
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit.toStdString() + "/" + c.used.toStdString());
        reply = HttpResponse::text(document(c.limit, c.used, c.pack, c.packUsed), "text/xml");
        // Both percentages get a recognisable value before each row, so a kept figure can be told
        // from one computed now or left by the row before.
        context->stats.Pack = "77";
        context->stats.Total = "99";
        BelcenterGetUsage();
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(context->stats.MaxTotal, c.maxTotal);
        EXPECT_EQ(context->stats.UsedTotal, c.usedTotal);
        EXPECT_EQ(context->stats.Pack, c.pack_);
        EXPECT_EQ(context->stats.Total, c.total);
    }
}

TEST_F(BelcenterTest, FailedOrIncompleteRepliesFailTheFetchAndKeepEveryFigure) {
    siteMayNotAnswer();
    const HttpResponse silent = silentReply();
    const HttpResponse cut = cutReply(document(), 60);
    const HttpResponse gateway = gatewayReply();
    struct Case {
        const char *name;
        QString password;
        HttpResponse reply;
        bool closed;
    };
    // The rows copy the reply member while it still holds the full document, so the assignments in
    // the loop below do not change them. For the wrong password that good document is never sent,
    // because the route refuses first. The row without the closing root tag still has both figures
    // and must fail all the same: a document that does not reach its end counts as incomplete.
    const Case cases[] = {
        {"wrong password", "wrong", reply, false},
        {"504 page", sitePassword, gateway, false},
        {"silent server", sitePassword, silent, false},
        {"cut reply", sitePassword, cut, false},
        {"nothing listening", sitePassword, reply, true},
        {"no closing root tag", sitePassword, HttpResponse::text(document().replace("</DSL_XML>", "")), false},
        {"no limit", sitePassword, HttpResponse::text(document(QByteArray())), false},
        {"no used volume", sitePassword, HttpResponse::text(document("30720", QByteArray())), false},
        {"used volume not a number", sitePassword, HttpResponse::text(document("30720", "n/a")), false},
        {"limit without its end tag", sitePassword,
         HttpResponse::text(document().replace("</Limit>", "").replace("<Used>10240.4</Used>", "")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        context->settings.Password = c.password;
        reply = c.reply;
        // The role is set again for every row, since the row with nothing listening would
        // otherwise leave the closed port in place for those after it.
        if (c.closed)
            pointRoleAtClosedPort(kRole);
        else
            pointRoleAt(kRole, site);
        // An old complete document in the page buffer must not pass for the new one.
        expectFailureKeepsFigures(BelcenterGetUsage, lang::ServerUnreachableText(), QString::fromLatin1(document()));
        EXPECT_EQ(lang::ServerUnreachableText(), "BelCenter server unreachable");
    }
}

// This test builds its own environment and context instead of using the fixture, which would have
// pointed the role at the loopback server.
TEST(BelcenterHosts, QuotaServiceHasItsDefault) {
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    EXPECT_EQ(core::HostUrl(kRole, "/tools/dslquota.php", "http"), "http://www.belcenter.be/tools/dslquota.php");
}
