// The FreedomNet usage retrieval against a loopback usage service: the short
// comma-separated reply (asked three times, as no reply of 100 characters or
// fewer is taken as complete), and the error replies.
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "platform/inet.h"
#include "provider_fixture.h"
#include "providers/pro_be_freedomnet.h"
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

// SetUp and the table of failures redirect this role, to the loopback site or to a closed port,
// while the FreedomnetHosts test reads its default. The name has to be the one the retrieval looks
// up.
const QString kRole = QStringLiteral("FreedomnetUsageService");

class FreedomnetTest : public ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        setUpAccount("Freedomnet", "FreedomNet", awkwardLogin(), awkwardPassword());
        pointRoleAt(kRole, site);
        // The account travels in the query of the one request, so there is no session to keep. A
        // refusal is a plain text line starting with HOST ERROR, sent as a normal reply.
        site.route("GET", "/traffic/vondrel.asp", [this](const HttpRequest &r) {
            const QMap<QString, QString> q = r.queryItems();
            if (q.value("u") != siteLogin || q.value("p") != sitePassword)
                return HttpResponse::text("HOST ERROR: access denied", "text/plain");
            // The placeholder is filled in on a copy. Replacing it in the member would fix the
            // first attempt's 99 for the later attempts too. The journal already holds the request
            // being answered, so a size of 3 means the third attempt.
            HttpResponse answer = reply;
            // Only the third attempt gets the limit 30: the last reply is read.
            if (answer.body.contains("%1"))
                answer.body.replace("%1", site.journal().size() == 3 ? "30" : "99");
            return answer;
        });
    }

    HttpServer site;
    HttpResponse reply = HttpResponse::text("12.5,3,%1", "text/plain");
};

using FreedomnetLocaleTest = InLocales<FreedomnetTest>;
// The comma separates the fields here and the point marks decimals. Under nl_BE, where a comma
// marks decimals, 12.5 must still be read as twelve and a half.
INSTANTIATE_TEST_SUITE_P(Locales, FreedomnetLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(FreedomnetLocaleTest, ShortReplyIsAskedThreeTimesAndTheLastOneRead) {
    context->app.DebugMode = true;
    context->app.FetchOK = false;
    FreedomnetGetUsage();

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    ASSERT_EQ(site.journal().size(), 3);
    // 12.5 GB * 1024 = 12800 MB, and 30 GB gives 30720. The share is 41.7 percent, rounded to 42.
    // Had an earlier reply been read, the limit would be 99 * 1024 = 101376.
    EXPECT_EQ(s.UsedTotal, "12800");
    EXPECT_EQ(s.MaxTotal, "30720");   // "12.5,3,30", the third reply
    EXPECT_EQ(s.Total, "42");
    EXPECT_EQ(s.Date, QLocale().toString(QDate(2007, 5, 3), QLocale::ShortFormat));
    EXPECT_EQ(status.texts, (QStringList{context->texts.TxtStatusAccessingServer, context->texts.TxtStatusReadingData}));
    // The reply holds no history, and so no log is announced for reloading.
    EXPECT_TRUE(reloads.keys.isEmpty());

    // All three attempts must be the same request, with the login and password escaped afresh and
    // not escaped twice.
    for (const HttpRequest &r : site.journal()) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.target, "/traffic/vondrel.asp?u=jos%C3%A9%20%3Ca%26b%3E%20%22q%22%2B1"
                            "&p=p%26s%3Dw%2Bd%20%231%20%27x%27%20%C3%A9t%C3%A9%20100%25");
        EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_TRUE(r.header("User-Agent").isEmpty() || !r.header("User-Agent").contains("MSIE"));
    }
    expectStepsLoggedWithoutPassword({"FreedomNet Step 1"});
}

TEST_F(FreedomnetTest, RepliesGiveTheirFiguresAndAZeroLimitKeepsTotal) {
    struct Case {
        QByteArray reply;
        QString used, max, total;
    };
    // The first field is the usage and the third the limit, both in GB. The second is passed over
    // even when it is no number, and so are fields after the third: 0.5 GB of 1 GB is 512 of 1024
    // MB, 50 percent. In the last case the usage is exactly 1/2048 GB, a true half MB in binary,
    // so the rounding rule for halves really is tried.
    const Case cases[] = {
        {"0.5,x,1,9,9", "512", "1024", "50"},
        {" 1 .5 ,0, 2", "1536", "2048", "75"},   // blanks skipped wherever they stand
        {"3,0,0", "3072", "0", "99"},             // no limit: Total kept
        {"0.00048828125,0,100", "0", "102400", "0"},   // half a MB rounds to the even 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        reply = HttpResponse::text(c.reply, "text/plain");
        // The 99 stands for a figure from an earlier fetch. Only the case with limit 0 may still
        // show it afterwards.
        context->stats.Total = "99";
        FreedomnetGetUsage();
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(context->stats.UsedTotal, c.used);
        EXPECT_EQ(context->stats.MaxTotal, c.max);
        EXPECT_EQ(context->stats.Total, c.total);
    }
}

TEST_F(FreedomnetTest, ErrorsAndRepliesWithoutFiguresFailAndKeepEveryFigure) {
    // A silent site's three attempts; long enough that a site that answers
    // does so within it on a busy machine, where an answer late past it
    // would be an attempt more.
    siteMayNotAnswer();
    const HttpResponse silent = silentReply();
    const HttpResponse cut = cutReply("12.5,3,30", 4);
    const HttpResponse gateway = gatewayReply();
    // The flag closed takes the site away, while updateFailed chooses between the two status texts
    // that the fetch may end with.
    struct Case {
        const char *name;
        QString password;
        HttpResponse reply;
        bool closed;
        bool updateFailed;   // else server unreachable
    };
    // Only the HOST ERROR reply counts as a failed update; the busy text and everything else count
    // as an unreachable server. The last case has its third field present but empty, which must
    // not pass for a limit of 0.
    const Case cases[] = {
        {"wrong password", "wrong", reply, false, true},
        {"service busy", sitePassword, HttpResponse::text("TEMP.UNAVAILABLE", "text/plain"), false, false},
        {"504 page", sitePassword, gateway, false, false},
        {"silent server", sitePassword, silent, false, false},
        {"cut reply", sitePassword, cut, false, false},
        {"nothing listening", sitePassword, reply, true, false},
        {"two fields", sitePassword, HttpResponse::text("12.5,3", "text/plain"), false, false},
        {"used not a number", sitePassword, HttpResponse::text("n/a,3,30", "text/plain"), false, false},
        {"limit not a number", sitePassword, HttpResponse::text("12.5,3,", "text/plain"), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        context->settings.Password = c.password;
        reply = c.reply;
        // The role is set in every round, not just for the closed port. Otherwise the cases after
        // "nothing listening" would never get to the site and would fail for the wrong reason.
        if (c.closed)
            pointRoleAtClosedPort(kRole);
        else
            pointRoleAt(kRole, site);
        // The status text is picked here, in the loop, from the texts loaded in the context, so
        // the table needs no wording of its own.
        expectFailureKeepsFigures(FreedomnetGetUsage, c.updateFailed ? context->texts.TxtStatusUpdateFailed
                                                                     : lang::ServerUnreachableText(),
                                  "12.5,3,30");
    }
}

TEST(FreedomnetHosts, UsageServiceHasItsDefault) {
    testsupport::TempEnv env;
    // With a fresh registry and no redirected role, the path is joined to the default host under
    // the scheme passed in.
    core::ScopedContext context{env.registryPath()};
    EXPECT_EQ(core::HostUrl(kRole, "/traffic/vondrel.asp", "http"), "http://www.freedomnet.be/traffic/vondrel.asp");
}
