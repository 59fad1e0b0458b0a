// The Chello usage retrieval of both countries against loopback data-usage
// sites: one login post whose reply holds the figure, the limit of the chosen
// subscription, and the replies that hold no figure. The twins run through
// the same tables.
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "provider_fixture.h"
#include "providers/pro_be_chello.h"
#include "providers/pro_nl_chello.h"
#include "support/httpserver.h"
#include "support/tempenv.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace providers;
using namespace providertest;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

QByteArray padded(const QByteArray &body) { return paddedPage("Chello", body); }

// Belgium: the figure after "vernieuwd." up to "megabyte".
QByteArray belgianPage(const QByteArray &figure) {
    // The figure may bring a unit of its own, as in "1,5 Go", which then stands before the closing
    // word "megabyte".
    return padded("<table>\n<tr>\n\t<td>Uw teller werd om 06:00&nbsp;vernieuwd.</td>\n\t<td><b>" + figure +
                  "</b> megabyte</td></tr>\n</table>");
}

// The Netherlands: the figure in the cell after the arrow picture; a "|"
// (a cell end) before the picture is not the figure's.
QByteArray dutchPage(const QByteArray &figure, int fillBefore = 0) {
    // The cell with "77 megabyte" is a decoy ahead of the arrow picture: a reader that took the
    // first volume on the page would return 77. The fill moves the arrow further down, to show
    // that the search is not confined to the start of the page.
    return padded("<p>" + QByteArray(fillBefore, 'x') + "</p><table><tr><td>Verbruik</td><td>77 megabyte</td>" +
                  "<td><img src=\"/img/pfeile.gif\" alt=\"\"></td>\n<td>\t" + figure + " megabyte</td></tr></table>");
}

// Holds what differs between the two countries, so that one test body can run both: the function
// to call, the provider key and host role, the login path, the coordinates posted for the image
// button, and the maker of a page in that country's layout.
struct Twin {
    const char *name;
    void (*entry)();
    const char *key, *role, *path, *imageX, *imageY;
    QByteArray (*page)(const QByteArray &);
};
// A function pointer does not carry default arguments, so this wrapper gives dutchPage the
// one-parameter form the table needs.
QByteArray dutchPageAt(const QByteArray &figure) { return dutchPage(figure); }
const Twin kTwins[] = {
    {"Belgium", ChelloBeGetUsage, "Chello", "ChelloDataUsageSite", "/cgi-bin/vthg_fr/vthg_login.cgi", "30", "5",
     belgianPage},
    {"Netherlands", ChelloNlGetUsage, "Chellonl", "ChellonlDataUsageSite", "/cgi-bin/xacct/xacct_login.cgi", "45", "15",
     dutchPageAt},
};

// One loopback server serves both countries under their different login paths. A test calls use()
// to choose the country and sets the reply before it starts the fetch.
class ChelloTest : public ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        setUpAccount("Chello", "Chello", awkwardLogin(), awkwardPassword());
        for (const Twin &t : kTwins) {
            // The table row can be captured by reference because kTwins lives as long as the
            // program. The reply is read when the request comes in, so the tests may replace it
            // between fetches.
            site.route("POST", t.path, [this, &t](const HttpRequest &r) {
                const QMap<QString, QString> f = r.form();
                // The button coordinates are checked along with the account, so a fetch that
                // posted the other country's pair would get the refusal page.
                if (f.value("username") != siteLogin || f.value("password") != sitePassword ||
                    f.value("image.x") != t.imageX || f.value("image.y") != t.imageY)
                    return HttpResponse::text(padded("<p>Uw gebruikersnaam of wachtwoord is onjuist.</p>"));
                return reply;
            });
        }
    }

    // The provider key and the host role must change together: a fetch for one country with the
    // other's role would not be pointed at this server.
    void use(const Twin &t) {
        context->settings.ProviderKey = t.key;
        pointRoleAt(t.role, site);
    }

    HttpServer site;
    HttpResponse reply;
};

using ChelloLocaleTest = InLocales<ChelloTest>;
INSTANTIATE_TEST_SUITE_P(Locales, ChelloLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(ChelloLocaleTest, BothTwinsReadTheFigureAndTakeTheSubscriptionsLimit) {
    struct Case {
        const Twin &twin;
        QString type;
        QByteArray page;
        QString used, max, total;   // total "99": kept
    };
    // In the first row 1,5 Go is 1.5 times 1024, or 1536, and 3.84 percent of 40000 shows as 4. In
    // the second, 2048 Ko is 2. Belgium rounds the used volume to a whole number, while the
    // Netherlands keeps "1234.5"; that is 120.6 percent of 1024 and shows as 121, so the
    // percentage is not capped at 100. A Belgian type outside the list falls back to 1000, a Dutch
    // one to 0, and a limit of 0 leaves the 99 alone.
    const Case cases[] = {
        {kTwins[0], "Classic", belgianPage("1,5 Go"), "1536", "40000", "4"},
        {kTwins[0], "Starter", belgianPage("2048 Ko"), "2", "1000", "0"},
        {kTwins[0], "Easy", belgianPage("1234,4"), "1234", "2000", "62"},
        {kTwins[0], "Light", belgianPage("500"), "500", "1000", "50"},          // not in its list
        {kTwins[0], "", belgianPage("500"), "500", "1000", "50"},
        {kTwins[0], "Extreme", belgianPage("500"), "500", "0", "99"},           // no limit
        {kTwins[1], "Starter", dutchPage("250"), "250", "500", "50"},
        {kTwins[1], "Easy", dutchPage("1234.5"), "1234.5", "1024", "121"},
        {kTwins[1], "Light", dutchPage("250"), "250", "0", "99"},
        {kTwins[1], "Extreme", dutchPage("250"), "250", "0", "99"},
        {kTwins[1], "starter", dutchPage("250"), "250", "0", "99"},             // case counts
        {kTwins[1], "Starter", dutchPage("100", 40000), "100", "500", "20"},    // arrow far into the page
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.twin.name, c.type).toStdString());
        use(c.twin);
        // The journal and the status texts are emptied for each row, because the checks below
        // expect exactly one request and two texts.
        site.clearJournal();
        status.texts.clear();
        context->settings.Type = c.type;
        context->stats.Total = "99";
        context->app.FetchOK = false;
        reply = HttpResponse::text(c.page);
        c.twin.entry();

        const core::UsageStats &s = context->stats;
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_FALSE(context->app.Updating);
        EXPECT_EQ(s.UsedTotal, c.used);
        EXPECT_EQ(s.MaxTotal, c.max);
        EXPECT_EQ(s.Total, c.total);
        // The expected date is written with the default locale's short format, so the check
        // follows the locale instead of spelling out one form.
        EXPECT_EQ(s.Date, QLocale().toString(QDate(2007, 5, 3), QLocale::ShortFormat));
        EXPECT_EQ(status.texts, (QStringList{context->texts.TxtStatusAccessingServer, context->texts.TxtStatusReadingData}));
        EXPECT_FALSE(context->PageBuffer.contains("<td>"));   // the cleaned page is left
        ASSERT_EQ(site.journal().size(), 1);
        const HttpRequest &r = site.journal()[0];
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, c.twin.path);
        // Everything but the two coordinates is the same for both countries, and the field order
        // counts because the whole body is compared.
        EXPECT_EQ(r.body, "username=jos%C3%A9%20%3Ca%26b%3E%20%22q%22%2B1"
                          "&password=p%26s%3Dw%2Bd%20%231%20%27x%27%20%C3%A9t%C3%A9%20100%25&image.x=" +
                              QByteArray(c.twin.imageX) + "&image.y=" + c.twin.imageY);
        EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
    }
    // Checked once after the loop, so it covers every row: neither country writes an account log.
    EXPECT_TRUE(reloads.keys.isEmpty());
}

TEST_F(ChelloTest, RepliesWithoutTheFigureFailBothTwinsAndKeepEveryFigure) {
    const HttpResponse silent = silentReply();
    const HttpResponse gateway = gatewayReply();
    context->settings.Type = "Starter";
    frame.controls().waitLimitMs = 300;   // a silent site's three attempts
    for (const Twin &t : kTwins) {
        const HttpResponse cut = cutReply(t.page("100"), 120);
        QByteArray noMarker = t.page("100");
        // Both countries' marks are replaced in one go; each page has just one of them, and the
        // other replacement finds nothing to change.
        noMarker.replace("vernieuwd.", "bijgewerkt").replace("pfeile.gif", "pijl.gif");
        QByteArray noEnd = t.page("100");
        // This changes every "megabyte" on the page, the Dutch decoy cell included, so no end mark
        // is left for the reader to settle on.
        noEnd.replace("megabyte", "MB");
        struct Case {
            const char *name;
            QString password;
            HttpResponse reply;
            bool closed;
        };
        // The table is built anew for each country because its pages come from that country's
        // maker. The wrong password row carries a good page that is never sent, since the route
        // refuses the account first.
        const Case cases[] = {
            {"wrong password", "wrong", HttpResponse::text(t.page("100")), false},
            {"504 page", sitePassword, gateway, false},
            {"silent server", sitePassword, silent, false},
            {"cut reply", sitePassword, cut, false},
            {"nothing listening", sitePassword, HttpResponse::text(t.page("100")), true},
            {"no marker", sitePassword, HttpResponse::text(noMarker), false},
            {"no end marker", sitePassword, HttpResponse::text(noEnd), false},
            {"not a number", sitePassword, HttpResponse::text(t.page("n/a")), false},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(QString("%1: %2").arg(t.name, c.name).toStdString());
            context->settings.Password = c.password;
            reply = c.reply;
            // This has to come before the closed port is set, as it points the role at the running
            // server. It also undoes the closed port for the rows that follow.
            use(t);
            if (c.closed)
                pointRoleAtClosedPort(t.role);
            // The last argument is a complete page in this country's own layout, so a fetch that
            // read the old buffer would find a valid 100 and be caught.
            expectFailureKeepsFigures(t.entry, lang::ServerUnreachableText(), QString::fromLatin1(t.page("100")));
        }
    }
}

TEST_F(ChelloTest, CleaningRepeatsEachReplacementInItsOrder) {
    // Order matters for the row end: line feeds are removed, as "2\n3" shows, so the line break
    // put in for "</TR>" has to come later or it would lose its own. Repetition matters for "x| |
    // |y": one pass leaves "x| |y", and a second is needed to reach "x|y". Tags and entities match
    // in either letter case.
    expectCleansInPlace(ChelloBeCleanHtml, {
        {"a\t\tb", "a b"},
        {"1&NBSP;2\n3", "123"},
        {"a</TR>b", "a\r\nb"},
        {"x| | |y", "x|y"},
    });
    // The Dutch cleaning turns cell ends into bars and joins neighbouring ones, but leaves row
    // ends as they are, unlike the Belgian one.
    expectCleansInPlace(ChelloNlCleanHtml, {
        {"a\t\tb", "a b"},
        {"1</td> </TD>2", "1|2"},
        {"a</tr>b", "a</tr>b"},
    });
    EXPECT_EQ(ChelloBeToMB("1,5 Go"), "1536");
    EXPECT_EQ(ChelloBeToMB("2048 ko"), "2");
    // The half is not rounded up: 1234,5 gives 1234, not 1235.
    EXPECT_EQ(ChelloBeToMB("1234,5"), "1234");
    EXPECT_EQ(ChelloBeToMB("2 GB"), "2");   // only "Go" and "Ko" are units here
}

// A fresh environment has no saved addresses, so both roles fall back to their defaults here.
TEST(ChelloHosts, DataUsageSitesHaveTheirDefaults) {
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    EXPECT_EQ(core::HostUrl("ChelloDataUsageSite", "/x", "http"), "http://www.chello.be/x");
    EXPECT_EQ(core::HostUrl("ChellonlDataUsageSite", "/x", "http"), "http://www.chello.nl/x");
}
