// The SurfADSL usage retrieval against a loopback webmail site: the login
// tried with the first mail domain and then the second, the session cookie
// the statistics page asks for, the pack limits, and the pages that hold no
// figures.
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "provider_fixture.h"
#include "providers/pro_be_surfadsl.h"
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

// The setting name shared by the fixture, the closed port case and the defaults test. It has to be
// the name the provider looks up, or the fetch would leave the loopback site.
const QString kRole = QStringLiteral("SurfadslWebmailSite");

QByteArray padded(const QByteArray &body) { return paddedPage("SurfADSL webmail", body); }

// The defaults mix what the reader has to cope with: a decimal comma, the French unit Go beside
// GB, an escaped arrow ahead of the real one, and a month of one digit. They read as 1.5 * 1024 =
// 1536 MB up, 3.5 * 1024 = 3584 MB down and 31 May 2006.
QByteArray statsPage(const QByteArray &upload = "1,5 GB", const QByteArray &download = "3,5 Go",
                     const QByteArray &period = "2006-04-01 -&gt; x -> 2006-5-31 ") {
    return padded("<table>\n<tr><td><span class=\"k\">Periode:</span></td><td>" + period +
                  "<span>(maand)</span></td></tr>\n<tr><td><b><span class=\"k\">Upload:</span></b>\t" + upload +
                  "&nbsp;<span>verstuurd</span></td></tr>\n<tr><td><span class=\"k\">Download:</span> " + download +
                  " (ontvangen)</td></tr>\n</table>");
}

class SurfadslTest : public ProviderSiteFixture {
protected:
    // The handlers read the fixture's members when a request arrives, so a test can change the
    // accepted domain or the statistics reply between fetches without setting the routes again.
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        setUpAccount("Surfadsl", "SurfADSL", awkwardLogin(), awkwardPassword());
        context->settings.Type = "Basic Pack";
        pointRoleAt(kRole, site);
        // All four fields have to match. A refused login is still an ordinary 200 page, so the
        // provider has to tell it apart by its content and not by the status.
        site.route("POST", "/webmail/login.php", [this](const HttpRequest &r) {
            const QMap<QString, QString> f = r.form();
            if (f.value("name") != siteLogin || f.value("passwd") != sitePassword ||
                f.value("domain") != acceptedDomain || f.value("action") != "login")
                return HttpResponse::text(padded("<p>Login failed</p>"));
            return HttpResponse::text(padded("<p>Welkom. VOLUME DOWNLOAD deze maand:</p>"))
                .withHeader("Set-Cookie", "SQMSESSID=" + session + "; path=/");
        });
        // Without the session cookie the reply is a normal page with no figures. A fetch that
        // loses the cookie between login and statistics therefore fails.
        site.route("GET", "/webmail/stats.php", [this](const HttpRequest &r) {
            if (!r.header("Cookie").contains("SQMSESSID=" + session))
                return HttpResponse::text(padded("<p>Please log in</p>"));
            return stats;
        });
    }

    HttpServer site;
    // This is the second domain the provider tries, so by default a fetch needs two logins.
    QString acceptedDomain = "i4surf.be";
    HttpResponse stats = HttpResponse::text(statsPage());
};

using SurfadslLocaleTest = InLocales<SurfadslTest>;
// One locale has a decimal point and the other a decimal comma, while the page writes 1,5 in both
// runs. The figures must not depend on which is active.
INSTANTIATE_TEST_SUITE_P(Locales, SurfadslLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(SurfadslLocaleTest, SecondMailDomainLogsInAndTheStatisticsAreRead) {
    context->app.DebugMode = true;
    context->app.FetchOK = false;
    SurfadslGetUsage();

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    // Gigabytes count as 1024 MB. The percentage is 5120 * 100 / 20480 = 25, with the limit of the
    // Basic Pack that the fixture sets.
    EXPECT_EQ(s.UsedUpstream, "1536");
    EXPECT_EQ(s.UsedTotal, "5120");   // 1536 + 3584
    EXPECT_EQ(s.MaxTotal, "20480");
    EXPECT_EQ(s.Total, "25");
    EXPECT_EQ(s.Date, "31/05/2006");
    EXPECT_EQ(s.UsedDownstream, "");   // not this module's
    EXPECT_EQ(status.texts, (QStringList{context->texts.TxtStatusAccessingServer, context->texts.TxtStatusReadingData}));
    EXPECT_TRUE(reloads.keys.isEmpty());

    ASSERT_EQ(site.journal().size(), 3);
    // A space is sent as %20 and a plus as %2B, so a plus in the login or password is not taken
    // for a space by the form decoder. Both login bodies are compared byte for byte and differ
    // only in the domain.
    const QByteArray account = "name=jos%C3%A9%20%3Ca%26b%3E%20%22q%22%2B1&domain=";
    const QByteArray rest = "&passwd=p%26s%3Dw%2Bd%20%231%20%27x%27%20%C3%A9t%C3%A9%20100%25&submit=Enter&action=login";
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(site.journal()[i].method, "POST");
        EXPECT_EQ(site.journal()[i].target, "/webmail/login.php");
        EXPECT_EQ(site.journal()[i].header("Content-Type"), "application/x-www-form-urlencoded");
    }
    EXPECT_EQ(site.journal()[0].body, account + "surfadsl.be" + rest);
    EXPECT_EQ(site.journal()[1].body, account + "i4surf.be" + rest);
    EXPECT_EQ(site.journal()[2].method, "GET");
    EXPECT_EQ(site.journal()[2].target, "/webmail/stats.php");

    expectStepsLoggedWithoutPassword({"SurfADSL Step 1", "SurfADSL Step 2"});
}

TEST_F(SurfadslTest, FirstDomainAcceptedAndConfiguredDomainsAreSent) {
    acceptedDomain = "surfadsl.be";
    SurfadslGetUsage();
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_EQ(site.journal().size(), 2);   // no second login

    // The domains are settings of their own; one with a scheme or port is
    // no bare domain and leaves the default.
    site.clearJournal();
    // Neither default is accepted now, so the fetch succeeds only if the configured second domain
    // is really sent. The first setting is not usable as it stands, so surfadsl.be goes out first
    // and is refused, which makes three requests.
    acceptedDomain = "mail.example";
    core::SaveRegSetting("SurfadslMailDomain", "http://x.example:81", "Hosts");
    core::SaveRegSetting("SurfadslSecondMailDomain", "mail.example", "Hosts");
    SurfadslGetUsage();
    EXPECT_TRUE(context->app.FetchOK);
    ASSERT_EQ(site.journal().size(), 3);
    EXPECT_EQ(site.journal()[0].form().value("domain"), "surfadsl.be");
    EXPECT_EQ(site.journal()[1].form().value("domain"), "mail.example");
}

TEST_F(SurfadslTest, EveryPackHasItsLimitAndOtherNamesTheDefault) {
    // Limits are in MB, for instance 80 * 1024 = 81920. Names are matched with their letter case:
    // "jumbo pack" gets the default and not the 51200 of "Jumbo Pack".
    const std::pair<QString, QString> packs[] = {
        {"Basic Pack", "20480"},         {"Basic++ VOIP Pack", "25600"}, {"Jumbo Pack", "51200"},
        {"Xpress Pack", "30720"},        {"Games Pack", "20480"},        {"Safe2Surf Pack", "20480"},
        {"KMO Pack", "51200"},           {"Entertainment Pack", "20280"}, {"Jumbo Pack 80 GB", "81920"},
        {"Jumbo Pack 100 GB", "102400"}, {"", "20280"},                  {"jumbo pack", "20280"},
        {"Unknown Pack", "20280"},
    };
    // Usage is fixed at 0 + 1024 MB so that only the limit moves the percentage: 5 for 20480, 2
    // for 51200, and 1.25 rounded to 1 for 81920.
    stats = HttpResponse::text(statsPage("0", "1024"));
    for (const auto &[type, limit] : packs) {
        SCOPED_TRACE(type.toStdString());
        context->settings.Type = type;
        SurfadslGetUsage();
        EXPECT_EQ(context->stats.MaxTotal, limit);
        EXPECT_EQ(context->stats.Total, QString::number(qRound64(1024.0 * 100 / limit.toDouble())));
    }
}

TEST_F(SurfadslTest, FiguresAndDatesAsThePageWritesThem) {
    struct Case {
        QByteArray upload, download, period;
        QString up, total, date;   // date "Unknown": left as reset
    };
    // The total is added up before it is made whole: 512 KB is 0.5 and 1536 kb is 1.5, giving 2,
    // although the upload alone shows as 0. Likewise 3584 + 1234.5 = 4818.5 shows as 4818. A
    // number without a unit counts as MB. A date needs an arrow followed by three numeric parts.
    const Case cases[] = {
        {"512 KB", "1536 kb", "-> 2006-5-1 ", "0", "2", "01/05/2006"},
        {"2048 Ko", "700 MB", "->2007-12-24", "2", "702", "24/12/2007"},
        {"3,5 Go", "1 234,5 MB", "", "3584", "4818", "Unknown"},          // no arrow: no date
        {"1", "1", "-> 2006-05 ", "1", "2", "Unknown"},                   // two parts
        {"1", "1", "-> 2006-mei-31 ", "1", "2", "Unknown"},               // no number
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.upload.toStdString());
        stats = HttpResponse::text(statsPage(c.upload, c.download, c.period));
        // Set back for each case, or a period that gives no date would show the date of the case
        // before.
        context->stats.Date = "Unknown";
        SurfadslGetUsage();
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(context->stats.UsedUpstream, c.up);
        EXPECT_EQ(context->stats.UsedTotal, c.total);
        EXPECT_EQ(context->stats.Date, c.date);
    }
    // The two tabs become one space, the entity disappears, the line feed and </TR> together come
    // out as one line end, and bars with only a space between them merge.
    EXPECT_EQ(SurfadslCleanHtml("a\t\tb&nbsp;c\n</TR>| |"), "a bc\r\n|");
}

TEST_F(SurfadslTest, RefusedLoginsAndPagesWithoutVolumesFailAndKeepEveryFigure) {
    // A silent site's three attempts; long enough that a site that answers
    // does so within it on a busy machine, where an answer late past it
    // would be an attempt more.
    siteMayNotAnswer();
    const HttpResponse silent = silentReply();
    const HttpResponse cut = cutReply(statsPage(), 150);
    const HttpResponse gateway = gatewayReply();
    // Each altered page lacks just one of the two volumes. For the download only the closing tag
    // after the label is taken away, and that is enough to lose the figure, because the label is
    // looked for together with its tag.
    QByteArray noUpload = statsPage();
    noUpload.replace("Upload:", "Up:");
    QByteArray noDownload = statsPage();
    noDownload.replace("Download:</span>", "Download:");
    struct Case {
        const char *name;
        QString password;
        HttpResponse stats;
        bool invalidLogin;
    };
    // In the first case stats is the fixture's reply, copied before the loop overwrites it, so the
    // page is good and only the login fails. In the other cases the login succeeds and the
    // statistics page is at fault, which is why they expect the unreachable message.
    const Case cases[] = {
        {"wrong password", "wrong", stats, true},
        {"504 page", sitePassword, gateway, false},
        {"silent server", sitePassword, silent, false},
        {"cut reply", sitePassword, cut, false},
        {"no upload", sitePassword, HttpResponse::text(noUpload), false},
        {"no download", sitePassword, HttpResponse::text(noDownload), false},
        {"not a number", sitePassword, HttpResponse::text(statsPage("n/a")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        context->settings.Password = c.password;
        stats = c.stats;
        expectFailureKeepsFigures(SurfadslGetUsage,
                                  c.invalidLogin ? context->texts.TxtInvalidLogin : lang::ServerUnreachableText(),
                                  QString::fromLatin1(statsPage()));
    }
    // A site that does not answer at all refuses the login.
    pointRoleAtClosedPort(kRole);
    // The password is the right one, so the refusal reported here comes from the closed port
    // alone.
    context->settings.Password = sitePassword;
    expectFailureKeepsFigures(SurfadslGetUsage, context->texts.TxtInvalidLogin, "Volume download");
}

// A fresh registry without saved hosts makes all three values come from the built-in defaults. The
// order of the two mail domains matters, as the login tries them in turn.
TEST(SurfadslHosts, SiteAndMailDomainsHaveTheirDefaults) {
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    EXPECT_EQ(core::HostUrl(kRole, "/webmail/login.php", "http"), "http://www.surfadsl.be/webmail/login.php");
    EXPECT_EQ(core::HostSetting("SurfadslMailDomain"), "surfadsl.be");
    EXPECT_EQ(core::HostSetting("SurfadslSecondMailDomain"), "i4surf.be");
}
