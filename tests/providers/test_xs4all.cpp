// The XS4ALL usage retrieval against a loopback service site over HTTPS: the
// sign-on with the account in its query, the three form values of its reply,
// the data-transfer overview asked twice with them, the pause on a clock that
// moves, and the overview's month rows (GB to MB, the last one current).
#include "core/accountlog.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "provider_fixture.h"
#include "providers/pro_nl_xs4all.h"
#include "support/httpserver.h"
#include "support/tempenv.h"

#include <QLocale>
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

// Drives Xs4allGetUsage against a site whose single GET route plays both pages: a query with
// authuser is the sign-on, any other must carry the session cookie and the exact overview query
// built from the form values. Tests steer that route by assigning fixture members before the
// fetch, then check the stats, status texts, account log and request journal. The Xs4allPage tests
// hand text straight to the page readers and need no site.
const QString kLogin = QStringLiteral("jansen");
// The characters &, =, + and # have a meaning of their own in a query, and the last letter is two
// bytes in UTF-8, so the password arrives whole only if it is percent-encoded.
const QString kPassword = QString::fromUtf8("x&y=z+1 #\u00e4");
// Compared byte for byte with the request's query, so the order of the fields counts as much as
// their encoding: "adsl 1&2" from the form has to come back as adsl%201%262.
const QByteArray kOverviewQuery = "mod=datatransfer&mod=overview&service=adsl%201%262&pakketvorm=Pro%2F8&user=jan%2B1";

// The text in before pushes the form further down the page; withPakketvorm = false drops one of
// the three values the overview query needs, while service and user stay.
QByteArray formPage(const QByteArray &before = QByteArray(), bool withPakketvorm = true) {
    return sitePage(before + "<form action=\"/\" method=\"get\">\n"
                             "<input type=\"hidden\" name=\"service\" value=\"adsl 1&2\">\n"
                             "<input type=\"hidden\" name=\"user\" value=\"jan+1\">\n" +
                        (withPakketvorm ? QByteArray("<input type=\"hidden\" name=\"pakketvorm\" value=\"Pro/8\">\n")
                                        : QByteArray()) +
                        "</form>",
                    "XS4ALL Service Centrum");
}

QByteArray row(const QList<QByteArray> &cells) { return "<tr><td>" + cells.join("</td><td>") + "</td></tr>\n"; }

QByteArray overviewPage(const QByteArray &rows) {
    return sitePage("<table>\n<tr><th>Maand</th><th>Upload (GB)</th><th>Download (GB)</th><th>Totaal</th></tr>\n" +
                        rows + "</table>",
                    "Dataverkeer");
}

// Only January and February have a month name and four cells. February's last cell says 0 while
// the log expects 2, which shows that the total is made from upload and download and not taken
// from the site's own column.
const QByteArray kRows = row({"Periode", "Upload", "Download", "Totaal"}) +         // heading
                         row({"januari 2006", "1.5", "0.25", "1.75"}) +
                         row({"2006", "1", "1", "2"}) +                             // a year
                         row({"  FEBRUARI   2006 ", "0.00146484375", "0.00048828125", "0"}) +
                         row({"maart 2006", "1", "1"}) +                            // a cell too few
                         row({"april 2006", "1", "1", "1", "1"});                  // a cell too many

class Xs4allTest : public providertest::ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        // The site speaks HTTPS with a test certificate, so the CA file that vouches for it has to
        // be named before the first fetch.
        env.setEnv("VONDREL_CA_FILE", HttpServer::CaFile());
        setUpAccount("Xs4allnl", "Xs4All", kLogin, kPassword);
        // The pause after the overview counts on the clock: one that moves
        // a second at every reading lets it end.
        steppingClock.at = clock.at;
        // Five seconds of pause thus pass in a handful of readings.
        steppingClock.stepMs = 1000;
        // The context holds a pointer to the fixture's member, so every reading during the fetch
        // moves steppingClock.at, which is how a test can measure the pause afterwards.
        context->clock = &steppingClock;
        pointSiteAt(site.baseUrl());
        // The handler captures this and reads the members at each request, so a test changes the
        // site's behaviour by assigning to them, without a new route.
        site.route("GET", "/", [this](const HttpRequest &r) {
            const QMap<QString, QString> q = r.queryItems();
            if (q.contains("authuser")) {
                if (signOnMode != HttpResponse::Mode::Normal)
                    return providertest::silentReply(signOnMode);
                // The refusal is an ordinary page with a login form and none of the three hidden
                // values; the fetch has to recognise it by their absence.
                if (q.value("authuser") != siteLogin || q.value("authpass") != sitePassword)
                    return HttpResponse::text(sitePage("<p>Inloggen mislukt.</p><form><input name=\"authuser\">"
                                                       "<input name=\"authpass\"></form>"));
                // The tail lands behind the path attribute, so "; domain=elsewhere.example" turns
                // the cookie into one for another site, which the client does not send back.
                return HttpResponse::text(signOnPage)
                    .withHeader("Set-Cookie", "XSSESSION=" + session + "; path=/" + cookieTail);
            }
            // A missing cookie and a query that differs in a single byte end alike, in a page
            // without month rows.
            if (!r.header("Cookie").contains("XSSESSION=" + session) || r.query != kOverviewQuery)
                return HttpResponse::text(sitePage("<p>Log eerst in.</p>"));
            HttpResponse reply = HttpResponse::text(overview);
            reply.status = overviewStatus;
            return reply;
        });
    }

    // Stores the address under the same name in "Hosts" that core::HostUrl looks up, overriding
    // the compiled-in default.
    void pointSiteAt(const QString &url) { core::SaveRegSetting("Xs4allnlServiceSite", url, "Hosts"); }
    // The path follows siteLogin, so the right log is read after a test switches accounts too.
    QString logText() const { return QString::fromLatin1(providertest::fileBytes(core::AccountLogPath(siteLogin))); }
    // The month is one that no overview here contains, so its presence afterwards tells a kept log
    // from a rewritten one.
    void writeOldLog() { providertest::writeFile(core::AccountLogPath(siteLogin), "December 2005;1;1;2\r\n"); }

    HttpServer site{true};
    providertest::SteppingClock steppingClock;
    // The initial values of these members describe a fetch that succeeds; a test assigns just what
    // it wants to go differently.
    QByteArray signOnPage = formPage();
    QByteArray overview = overviewPage(kRows);
    int overviewStatus = 200;
    QByteArray cookieTail;
    HttpResponse::Mode signOnMode = HttpResponse::Mode::Normal;
};

using Xs4allLocaleTest = providertest::InLocales<Xs4allTest>;
// The two locales disagree on the decimal mark and the date format, while "1.5" on the page and
// the log lines must mean the same under both.
INSTANTIATE_TEST_SUITE_P(Locales, Xs4allLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(Xs4allLocaleTest, FormValuesLeadToTheOverviewWhoseLastMonthIsCurrent) {
    context->app.DebugMode = true;
    // Starts out false so that a true afterwards can only have been set by the fetch.
    context->app.FetchOK = false;
    // The expected log below has no December line: a good fetch replaces the file and does not
    // append to it.
    writeOldLog();
    const QDateTime start = steppingClock.at;
    Xs4allGetUsage();

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    // GB x 1024, halves to the even neighbour: 1.5 MB -> 2, 0.5 MB -> 0.
    EXPECT_EQ(logText(), "Januari 2006;1536;256;1792\r\n"
                         "Februari 2006;2;0;2\r\n");
    // February is the last row accepted, so its 2 MB are the current figures even though the clock
    // stands in May 2007.
    EXPECT_EQ(s.UsedTotal, "2");
    EXPECT_EQ(s.UsedUpstream, "2");
    EXPECT_EQ(s.Date, QLocale().toString(QDate(2007, 5, 3), QLocale::ShortFormat));
    EXPECT_EQ(s.MaxTotal, "10240");   // the site names no limit
    // The share of the limit in whole percent: 2 of 10240 MB is about 0.02, which leaves 0.
    EXPECT_EQ(s.Total, "0");
    EXPECT_EQ(reloads.keys, QStringList{"Xs4allnl"});
    const core::LangTexts &t = context->texts;
    EXPECT_EQ(status.texts, (QStringList{t.TxtStatusAccessingServer, t.TxtStatusReadingLog}));
    // The pause after the overview: at least five seconds on the clock.
    EXPECT_GE(start.msecsTo(steppingClock.at), 5000);

    const QList<HttpRequest> &j = site.journal();
    // One sign-on and two overviews. The assertion stops the test here on another count, before
    // the indexing below could leave the list.
    ASSERT_EQ(j.size(), 3);
    EXPECT_EQ(j[0].target, "/?authuser=jansen&authpass=x%26y%3Dz%2B1%20%23%C3%A4");
    EXPECT_EQ(j[1].target, "/?" + kOverviewQuery);
    EXPECT_EQ(j[2].target, "/?" + kOverviewQuery);
    for (const HttpRequest &r : j) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_TRUE(r.body.isEmpty());
    }

    const QByteArray debug = providertest::fileBytes(env.dataFolder() + "/pellor-debug.log");
    EXPECT_TRUE(debug.contains("\"Xs4allnl Step 1 Time: "));
    // One entry for each of the two overview requests.
    EXPECT_EQ(debug.count("\"Xs4allnl Step 2 Time: "), 2);
    EXPECT_FALSE(debug.contains(kPassword.toUtf8()));
    // The sign-on carries the password in its address in encoded form, so a logged address would
    // slip past the plain-text check above.
    EXPECT_FALSE(debug.contains(QUrl::toPercentEncoding(kPassword)));
}

TEST_F(Xs4allTest, FormValuesAreFoundAnywhereInTheSignOnReply) {
    // The filler puts the form 40000 bytes into the page, out of reach of a search that looks at
    // the beginning alone.
    signOnPage = formPage(QByteArray(40000, 'x'));
    Xs4allGetUsage();
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_EQ(context->stats.UsedTotal, "2");
    EXPECT_EQ(site.journal().size(), 3);
}

TEST_F(Xs4allTest, FailuresShowTheirTextAndKeepLogAndFigures) {
    siteMayNotAnswer();
    struct Case {
        const char *name;
        QString password;
        bool siteDown;
        HttpResponse::Mode mode;
        QByteArray signOnPage;
        int overviewStatus;
        QByteArray overview, cookieTail;
        QString text;
        // Tells how far the fetch came: 0 for a closed port, 1 when the sign-on reply is refused,
        // and 3 either for three attempts at a silent sign-on or for a sign-on followed by two
        // overviews.
        int requests;
    };
    const QString unreachable = QStringLiteral("Xs4All server unreachable");
    // Also expected when just one form value is missing, since a reply without all three counts as
    // a refused sign-on.
    const QString invalid = QStringLiteral("Invalid login or password");
    const QByteArray good = overviewPage(kRows);
    const Case cases[] = {
        {"wrong password", "wrong", false, HttpResponse::Mode::Normal, formPage(), 200, good, "", invalid, 1},
        {"a form value missing", kPassword, false, HttpResponse::Mode::Normal, formPage({}, false), 200, good, "",
         invalid, 1},
        {"site unreachable", kPassword, true, HttpResponse::Mode::Normal, formPage(), 200, good, "", unreachable, 0},
        {"sign-on never answers", kPassword, false, HttpResponse::Mode::NeverAnswer, formPage(), 200, good, "",
         unreachable, 3},
        {"overview is a server error", kPassword, false, HttpResponse::Mode::Normal, formPage(), 500,
         sitePage("<h1>500 Internal Server Error</h1>"), "", unreachable, 3},
        {"cookie not sent back", kPassword, false, HttpResponse::Mode::Normal, formPage(), 200, good,
         "; domain=elsewhere.example", unreachable, 3},
        {"rows of the wrong shape only", kPassword, false, HttpResponse::Mode::Normal, formPage(), 200,
         overviewPage(row({"Periode", "1", "1", "1"}) + row({"2006", "1", "1", "1"}) + row({"mei", "1", "1"})), "",
         unreachable, 3},
    };
    // Every steering member is assigned anew in each round, so nothing of the previous case leaks
    // into the next; the journal is emptied because the requests are counted per case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        site.clearJournal();
        writeOldLog();
        context->settings.Password = c.password;
        signOnMode = c.mode;
        signOnPage = c.signOnPage;
        overviewStatus = c.overviewStatus;
        overview = c.overview;
        cookieTail = c.cookieTail;
        pointSiteAt(c.siteDown ? QStringLiteral("https://localhost:%1").arg(closedPort()) : site.baseUrl());
        expectFetchFails(Xs4allGetUsage, c.text);
        EXPECT_EQ(site.journal().size(), c.requests);
        EXPECT_EQ(logText(), "December 2005;1;1;2\r\n");
    }
}

TEST_F(Xs4allTest, AnyLoginAndPasswordReachTheSiteIntact) {
    for (const providertest::Account &account : providertest::awkwardAccounts()) {
        SCOPED_TRACE(account.login.toStdString());
        site.clearJournal();
        // The setting and the site's expectation change together, otherwise the handler would
        // refuse the account.
        context->settings.Login = siteLogin = account.login;
        context->settings.Password = sitePassword = account.password;
        Xs4allGetUsage();
        ASSERT_EQ(site.journal().size(), 3);
        const QMap<QString, QString> q = site.journal()[0].queryItems();
        EXPECT_EQ(q.value("authuser"), account.login);
        EXPECT_EQ(q.value("authpass"), account.password);
        // An unescaped & in either value would split it and give more than two items.
        EXPECT_EQ(q.size(), 2);
        EXPECT_TRUE(context->app.FetchOK);
    }
}

TEST(Xs4allPage, FormValuesNeedTheirExactMarks) {
    struct Case {
        const char *name;
        QString page;
        bool found;
        QString service, user, pakketvorm;
    };
    // The order of the fields is free and an empty value counts as found. One mark in capitals, or
    // a last value without its closing quote and bracket, loses the whole form and not just that
    // field.
    const Case cases[] = {
        {"all three", "name=\"pakketvorm\" value=\"p\"> name=\"user\" value=\"u v\"> name=\"service\" value=\"\">", true,
         "", "u v", "p"},
        {"marks in another case", "NAME=\"service\" value=\"s\"> name=\"user\" value=\"u\"> name=\"pakketvorm\" "
                                  "value=\"p\">",
         false, "", "", ""},
        {"a value without its end", "name=\"service\" value=\"s\"> name=\"user\" value=\"u\"> name=\"pakketvorm\" "
                                    "value=\"p",
         false, "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Xs4allForm> form = Xs4allFormValues(c.page);
        ASSERT_EQ(form.has_value(), c.found);
        // A case that expects no form has nothing to dereference.
        if (form) {
            EXPECT_EQ(form->service, c.service);
            EXPECT_EQ(form->user, c.user);
            EXPECT_EQ(form->pakketvorm, c.pakketvorm);
        }
    }
}

TEST(Xs4allPage, OnlyMonthRowsOfFourCellsAreRead) {
    struct Case {
        const char *name;
        QString page;
        QStringList rows;
    };
    // Figures are GB, so 1 becomes 1024. Text that is no number counts as 0, and "1,234.6" is read
    // up to the comma, as 1. The heading is recognised in any case and within other words. 1e9 GB
    // would be 1.024e12 MB, and that row is left out altogether.
    const Case cases[] = {
        {"first line is never a row", "mei</td>1</td>1</td>x</td>\r\njuni</td>1</td>1</td>x</td>",
         {"Juni;1024;1024;2048"}},
        {"cells of no number", "\r\nmei</td>abc</td></td>x</td>\r\njuni</td>&nbsp;</td>1,234.6</td>x</td>",
         {"Mei;0;0;0", "Juni;0;1024;1024"}},
        {"zero month and the heading", "\r\n0 mei</td>1</td>1</td>x</td>\r\nDe PERIODE</td>1</td>1</td>x</td>",
         {"0 Mei;1024;1024;2048"}},
        {"figure too large", "\r\nmei</td>1e9</td>1</td>x</td>", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Xs4allReading reading = Xs4allReadOverview(c.page);
        QStringList rows;
        for (const QStringList &r : reading.rows)
            rows << r.join(';');
        EXPECT_EQ(rows, c.rows);
    }
}

// Taking the inner &nbsp; out of "&nb&nbsp;sp;" joins the rest into a new one, so a single pass
// would leave "&nbsp;" behind.
TEST(Xs4allPage, CleaningRepeatsEachReplacementUntilNoneIsLeft) {
    providertest::expectCleansInPlace(Xs4allCleanHtml, {
        {"a\t\tb", "a b"},
        {"a\nb", "ab"},
        {"1&NBSP;2", "12"},
        {"a     b", "a b"},
        {"&nb&nbsp;sp;", ""},
    });
}

// Sign-on is step 1 and the overview step 2; numbers on either side of them must return without a
// request.
TEST_F(Xs4allTest, UnknownStepsAskNothing) {
    Xs4allRequest(3);
    Xs4allRequest(0);
    EXPECT_TRUE(site.journal().isEmpty());
}

// The fresh registry of TempEnv holds no "Hosts" setting, so the default shows through.
TEST(Xs4allHosts, TheServiceSiteHasACompiledInDefault) {
    TempEnv env;
    core::ScopedContext context{env.registryPath()};
    EXPECT_EQ(core::HostUrl("Xs4allnlServiceSite", "/?mod=datatransfer"), "https://service.xs4all.nl/?mod=datatransfer");
}
