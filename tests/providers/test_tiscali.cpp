// The Tiscali Netherlands usage retrieval against a loopback web site: the
// sign-on whose reply holds a form, the form sent on to the overview with
// its field "status" emptied, and the overview's month rows, period volume
// and data limit.
#include "core/accountlog.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "provider_fixture.h"
#include "providers/pro_nl_tiscali.h"
#include "support/httpserver.h"
#include "support/tempenv.h"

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

// The login holds an @, which has to arrive percent-encoded in the sign-on body, as
// piet%40tiscali.nl.
const QString kLogin = QStringLiteral("piet@tiscali.nl");
// Each of &, =, +, the blank, # and the non-ASCII letter would change the body if sent raw: a bare
// & would end the field early and a bare + would be read back as a blank.
const QString kPassword = QString::fromUtf8("t&u=v+w #\u00f6");

// The values hold both references and raw separators, so a correct resend must first decode and
// then encode them. The submit button has no name and must drop out, and the upper-case INPUT must
// still be found.
const QByteArray kForm = "<form method=\"post\" action=\"overzicht.asp\">\n"
                         "<input type=\"hidden\" name=\"sessie\" value=\"S&amp;1 x/y\">\n"
                         "<input type=\"hidden\" name=\"klant\" value=\"a=b|c:d&gt;e&lt;&quot;\">\n"
                         "<input type=\"hidden\" name=\"status\" value=\"1\">\n"
                         "<input type=\"submit\" value=\"Bekijk\">\n"
                         "<INPUT TYPE=\"hidden\" NAME=\"pct\" VALUE=\"100%\">\n"
                         "</form>";
// The value S&amp;1 x/y becomes S&1 x/y and then S%261+x%2Fy. The blank turns into + here, whereas
// the sign-on body writes it as %20. The fields keep the order of the page, and status stays as a
// name with nothing behind it.
const QByteArray kBody = "sessie=S%261+x%2Fy&klant=a%3Db%7Cc%3Ad%3Ee%3C%22&status=&pct=100%25";

// A month row: day and month in the names of its two images.
QByteArray monthRow(const QByteArray &name, const QByteArray &mb, int day, int month) {
    // The volume stands in the title of the bar image, not in the cell text. Day 3 and month 5
    // give /dataverkeer/3.gif and /dataverkeer/maand/5.gif, the two names from which the date is
    // built.
    return "<table><tr><td>" + name + "</td><td>" + QByteArray::number(day) +
           "</td><td><img src=\"/img/balk.gif\" title=\"" + mb + " Mb\"></td><td><img src=\"/dataverkeer/" +
           QByteArray::number(day) + ".gif\"><img src=\"/dataverkeer/maand/" + QByteArray::number(month) +
           ".gif\"></td></tr></table>\n";
}

// Builds the table with the two marks that the reader looks for, each followed by a right-aligned
// cell with its number.
QByteArray totals(const QByteArray &used, const QByteArray &limit) {
    QByteArray t = "<table><tr><td>Dataverkeer periode</td><td align=\"right\">" + used + " Mb</td></tr>";
    // An empty limit leaves the whole row out, while "0" still writes a row. The test of the
    // percentage relies on this difference.
    if (!limit.isEmpty())
        t += "<tr><td>Uw datalimiet</td><td align=\"right\">" + limit + " Mb</td></tr>";
    return t + "</table>\n";
}

// The heading table has four cells but no title and no image, so it must not yield a log record.
QByteArray overviewPage(const QByteArray &rows, const QByteArray &totalsTable) {
    return sitePage("<table class=\"kop\"><tr><td>Maand</td><td>Dag</td><td>Volume</td><td>Grafiek</td></tr></table>\n" +
                        rows + totalsTable,
                    "Dataverkeer");
}

// Only the first two rows may reach the log. The last two lack a part of what a dated row needs,
// and their 9 Mb must not show up anywhere.
const QByteArray kRows = monthRow("december", "1500.5", 1, 12) +   // last year's December
                         monthRow("mei", "1234.5", 3, 5) +
                         "<table><tr><td>juni</td><td>4</td><td><img title=\"9 Mb\"></td></tr></table>\n" +   // 4 cells
                         "<table><tr><td>juli</td><td>5</td><td><img title=\"9 Mb\"></td><td>"
                         "<img src=\"/dataverkeer/5.gif\"></td></tr></table>\n";                            // no month

// A small copy of the site that keeps its own idea of the right login, session and form. Its
// handlers refuse anything that does not match, so an encoding mistake shows up as a failed fetch
// as well as in the journal.
class TiscaliTest : public providertest::ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        setUpAccount("Tiscalinl", "Tiscali", kLogin, kPassword);
        pointSiteAt(site.baseUrl());
        // The handlers capture this and read the members on every request, so a test can change
        // the site's behaviour after SetUp without setting the routes again.
        site.route("POST", "/helpdesk/dataverkeer/default.asp", [this](const HttpRequest &r) {
            if (signOnMode != HttpResponse::Mode::Normal)
                return providertest::silentReply(signOnMode);
            // The form is compared after decoding, so a wrongly encoded password gets the same
            // answer as a wrong one.
            const QMap<QString, QString> f = r.form();
            if (f.value("fase") != "login" || f.value("username") != siteLogin || f.value("password") != sitePassword)
                return HttpResponse::text(sitePage("<p>Onjuiste gebruikersnaam en/of wachtwoord.</p>", "Helpdesk"));
            // With an empty cookieTail the cookie belongs to this site. A tail naming a foreign
            // domain makes the client reject it, and the overview handler then finds no session.
            return HttpResponse::text(sitePage("<h1>ADSL dataverkeer</h1>\n" + loginForm, "Helpdesk"))
                .withHeader("Set-Cookie", "ASPSESSIONID=" + session + "; path=/" + cookieTail);
        });
        site.route("POST", "/helpdesk/dataverkeer/overzicht.asp", [this](const HttpRequest &r) {
            const QMap<QString, QString> f = r.form();
            // The value of a missing key is empty too, so contains is needed to tell a status
            // field that was emptied from one that was dropped.
            if (!r.header("Cookie").contains("ASPSESSIONID=" + session) || f.value("sessie") != "S&1 x/y" ||
                !f.contains("status") || !f.value("status").isEmpty())
                return HttpResponse::text(sitePage("<p>Uw sessie is verlopen.</p>", "Helpdesk"));
            // The page and its status are set separately, which lets a test serve an error status
            // with a body of its own.
            HttpResponse reply = HttpResponse::text(overview);
            reply.status = overviewStatus;
            return reply;
        });
    }

    // The stored address takes the place of the compiled-in host, which keeps the requests on the
    // loopback server.
    void pointSiteAt(const QString &url) { core::SaveRegSetting("TiscalinlWebSite", url, "Hosts"); }
    // The log is found by the login, so siteLogin has to be the login that the fetch uses.
    QString logText() const { return QString::fromLatin1(providertest::fileBytes(core::AccountLogPath(siteLogin))); }
    // The April record is absent from all pages served here. Finding it afterwards means that the
    // log was left alone, and its absence means that it was replaced.
    void writeOldLog() { providertest::writeFile(core::AccountLogPath(siteLogin), "01/04/2007;1\r\n"); }

    HttpServer site;
    QByteArray loginForm = kForm;
    // The default page leads to a successful fetch: two dated rows, 2999 used and a limit of 3000.
    QByteArray overview = overviewPage(kRows, totals("2999", "3000"));
    int overviewStatus = 200;
    QByteArray cookieTail;
    HttpResponse::Mode signOnMode = HttpResponse::Mode::Normal;
};

using TiscaliLocaleTest = providertest::InLocales<TiscaliTest>;
// nl_BE writes a decimal comma and en_US a point. The same expected figures in both show that
// numbers are read and written independently of the locale.
INSTANTIATE_TEST_SUITE_P(Locales, TiscaliLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(TiscaliLocaleTest, FormIsSentOnAndTheOverviewGivesMonthsVolumeLimitAndLog) {
    // Debug mode makes the fetch write the step times that are looked for at the end of the test.
    context->app.DebugMode = true;
    // Set to false beforehand, so that the true checked below can only come from this fetch.
    context->app.FetchOK = false;
    writeOldLog();
    TiscaliGetUsage();

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    EXPECT_EQ(s.UsedTotal, "2999");
    EXPECT_EQ(s.MaxTotal, "3000");
    // 2999 of 3000 is 99.97 percent, which rounding would turn into a full 100.
    EXPECT_EQ(s.Total, "99");   // truncated, not rounded
    // The date is that of the last dated row, 3 May, and not that of the incomplete rows after it.
    EXPECT_EQ(s.Date, "03/05/2007");
    // Halves to the even neighbour; December read in May is last year's.
    EXPECT_EQ(logText(), "01/12/2006;1500\r\n03/05/2007;1234\r\n");
    EXPECT_EQ(reloads.keys, QStringList{"Tiscalinl"});
    const core::LangTexts &t = context->texts;
    // The complete list is compared, so an extra message, such as an error text, would fail here
    // too.
    EXPECT_EQ(status.texts, (QStringList{t.TxtStatusAccessingServer, t.TxtStatusReadingData}));

    const QList<HttpRequest> &j = site.journal();
    // An assertion rather than an expectation, because the lines below index both entries.
    ASSERT_EQ(j.size(), 2);
    EXPECT_EQ(j[0].method, "POST");
    EXPECT_EQ(j[0].target, "/helpdesk/dataverkeer/default.asp");
    EXPECT_EQ(j[0].body,
              "fase=login&username=piet%40tiscali.nl&password=t%26u%3Dv%2Bw%20%23%C3%B6&SUBMIT.x=10&SUBMIT.y=5");
    EXPECT_EQ(j[1].method, "POST");
    EXPECT_EQ(j[1].target, "/helpdesk/dataverkeer/overzicht.asp");
    // Compared byte for byte, which also fixes the order of the fields. The handler's decoded
    // comparison would not notice a change of order.
    EXPECT_EQ(j[1].body, kBody);
    EXPECT_TRUE(j[1].header("Cookie").contains("ASPSESSIONID=" + session));
    for (const HttpRequest &r : j)
        EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");

    const QByteArray debug = providertest::fileBytes(env.dataFolder() + "/pellor-debug.log");
    EXPECT_TRUE(debug.contains("\"Tiscali Step 1 Time: "));
    EXPECT_TRUE(debug.contains("\"Tiscali Step 2 Time: "));
    // The password is looked for raw and percent-encoded, since a logged request body would hold
    // it only in the encoded form.
    EXPECT_FALSE(debug.contains(kPassword.toUtf8()));
    EXPECT_FALSE(debug.contains(QUrl::toPercentEncoding(kPassword)));
}

// A percentage needs a limit above zero. Without one the volume is still stored and the fetch
// succeeds, but the earlier percentage is left as it was.
TEST_F(TiscaliTest, WithoutALimitOrWithALimitOfZeroThePercentageStays) {
    struct Case {
        const char *name;
        QByteArray limit;
        QString maxTotal;
    };
    // The empty string drops the limit row and expects 10240 as the maximum, while "0" keeps the
    // row and expects that zero to be shown.
    const Case cases[] = {{"no limit", "", "10240"}, {"limit 0", "0", "0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the figures of the case before, so that its volume and maximum cannot satisfy
        // this one. The 8 is planted afterwards, or the reset would undo it.
        core::ResetStats();
        context->stats.Total = "8";
        overview = overviewPage(kRows, totals("2999", c.limit));
        TiscaliGetUsage();
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(context->stats.UsedTotal, "2999");
        EXPECT_EQ(context->stats.MaxTotal, c.maxTotal);
        EXPECT_EQ(context->stats.Total, "8");
    }
}

TEST_F(TiscaliTest, FailuresShowTheirTextAndKeepLogAndFigures) {
    siteMayNotAnswer();
    struct Case {
        const char *name;
        QString password;
        bool siteDown;
        HttpResponse::Mode mode;
        int overviewStatus;
        QByteArray overview, cookieTail;
        QString text;
        int requests;
    };
    const QString unreachable = QStringLiteral("Tiscali server unreachable");
    const QString invalid = QStringLiteral("Invalid login or password");
    const QByteArray good = overviewPage(kRows, totals("2999", "3000"));
    // The request count tells how far a fetch came: 0 found no server, 1 stopped at the sign-on
    // and 2 reached the overview. The silent sign-on gives 3, as the request is repeated. The last
    // case has good month rows but no period volume, so the rows alone must not lead to a new log.
    const Case cases[] = {
        {"wrong password", "wrong", false, HttpResponse::Mode::Normal, 200, good, "", invalid, 1},
        {"site unreachable", kPassword, true, HttpResponse::Mode::Normal, 200, good, "", unreachable, 0},
        {"sign-on never answers", kPassword, false, HttpResponse::Mode::NeverAnswer, 200, good, "", unreachable, 3},
        {"overview is a server error", kPassword, false, HttpResponse::Mode::Normal, 500,
         sitePage("<h1>500 Internal Server Error</h1>"), "", unreachable, 2},
        {"cookie not sent back", kPassword, false, HttpResponse::Mode::Normal, 200, good,
         "; domain=elsewhere.example", unreachable, 2},
        {"overview without the period volume", kPassword, false, HttpResponse::Mode::Normal, 200,
         overviewPage(kRows, "<table><tr><td>Uw datalimiet</td><td align=\"right\">3000 Mb</td></tr></table>"), "",
         unreachable, 2},
    };
    // The cases share one fixture, so each round sets every switch again. One left out would carry
    // over from the case before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        site.clearJournal();
        writeOldLog();
        // Only the program's password changes. The site goes on expecting sitePassword, which
        // makes "wrong" a refused sign-on.
        context->settings.Password = c.password;
        signOnMode = c.mode;
        overviewStatus = c.overviewStatus;
        overview = c.overview;
        cookieTail = c.cookieTail;
        // A port on which nothing listens refuses the connection at once, unlike the silent mode,
        // where the request arrives and is counted.
        pointSiteAt(c.siteDown ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort()) : site.baseUrl());
        expectFetchFails(TiscaliGetUsage, c.text);
        EXPECT_EQ(site.journal().size(), c.requests);
        // The April record written at the start of the round must be there unchanged.
        EXPECT_EQ(logText(), "01/04/2007;1\r\n");
    }
}

TEST_F(TiscaliTest, AnyLoginAndPasswordReachTheSiteIntact) {
    for (const providertest::Account &account : providertest::awkwardAccounts()) {
        SCOPED_TRACE(account.login.toStdString());
        site.clearJournal();
        // Both sides get the same account, so the site accepts it only if it arrives undamaged.
        context->settings.Login = siteLogin = account.login;
        context->settings.Password = sitePassword = account.password;
        TiscaliGetUsage();
        ASSERT_EQ(site.journal().size(), 2);
        const QMap<QString, QString> f = site.journal()[0].form();
        EXPECT_EQ(f.value("username"), account.login);
        EXPECT_EQ(f.value("password"), account.password);
        // The five are fase, username, password and the two SUBMIT fields. An unencoded & in the
        // login or password would split off a further field.
        EXPECT_EQ(f.size(), 5);
        EXPECT_TRUE(context->app.FetchOK);
    }
}

TEST(TiscaliForm, InputsAreRebuiltIntoABodyWithStatusEmpty) {
    // One input more than the form routine takes, so f22 must be missing from the body.
    QByteArray many;
    for (int i = 1; i <= 22; ++i)
        many += "<input name=\"f" + QByteArray::number(i) + "\" value=\"" + QByteArray::number(i) + "\">";
    QStringList first21;
    // Both places of %1 are filled by the one argument: 7 gives f7=7.
    for (int i = 1; i <= 21; ++i)
        first21 << QStringLiteral("f%1=%1").arg(i);
    struct Case {
        const char *name;
        QString page;
        QString body;
    };
    // References are decoded once and unknown ones kept as text, so &nope; becomes %26nope%3B. An
    // input counts only if it has a real name attribute, which data-username is not, and one
    // without a value is sent as x=. Status is matched by its whole name in any case and keeps its
    // spelling, so statusx retains its 1.
    const Case cases[] = {
        {"blank, slash and status", "<input name=\"a\" value=\"x y\"><input name=\"b\" value=\"1/2\">"
                                    "<input name=\"status\" value=\"1\">",
         "a=x+y&b=1%2F2&status="},
        {"references and raw characters",
         "<input name=\"v\" value=\"&gt;&lt;&amp;&quot;&#39;&#x41;&nope;\"><input name=\"w\" value=\"a&b%c+d\">",
         "v=%3E%3C%26%22%27A%26nope%3B&w=a%26b%25c%2Bd"},
        {"inputs without a name are left out", "<input type=\"submit\" value=\"OK\"><input data-username=\"u\" "
                                               "value=\"v\"><input name=\"x\">",
         "x="},
        {"status in any case and any value", "<input name=\"Status\" value=\"9\"><input name=\"statusx\" value=\"1\">",
         "Status=&statusx=1"},
        {"names are encoded too", QString::fromUtf8("<input name=\"na me&amp;\u00e9\" value=\"1\">"),
         "na+me%26%C3%A9=1"},
        {"only the first 21 inputs", QString::fromLatin1(many), first21.join('&')},
        {"no inputs", "<form></form>", ""},
        {"a tag left open", "<input name=\"a\" value=\"1\"", "a=1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TiscaliFormBody(c.page), c.body);
    }
}

// A raw & and the reference &amp; both end as %26, because decoding comes before encoding.
TEST(TiscaliForm, ValuesAreDecodedAndEncodedInFull) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"x y", "x+y"}, {"1/2", "1%2F2"}, {"&gt;", "%3E"}, {"&", "%26"}, {"&amp;", "%26"}, {"%", "%25"},
        {"+", "%2B"},   {"a|b:c=d", "a%7Cb%3Ac%3Dd"},     {"\xc3\xa9", "%C3%A9"},      {"", ""},
    };
    for (const Case &c : cases) {
        // The routine changes its argument as well as returning the result, so it needs a
        // variable, and both are checked.
        QString value = QString::fromUtf8(c.in);
        EXPECT_EQ(TiscaliUrlEncode(value), c.out) << c.in;
        EXPECT_EQ(value, c.out);
    }
}

TEST(TiscaliPage, MonthRowsAreDatedWithThisYearUnlessTheirMonthIsStillToCome) {
    // The text is in the cleaned form, with | where cells began and one row to a line. The first
    // three rows count: an upper-case path and a further cell do no harm, and a title without a
    // number gives 0. The others lack the title, the image numbers or the last cell and are
    // skipped.
    const QString rows = QStringLiteral("kop\r\n"
                                        "|a|b|c title=\"10 Mb\"|/dataverkeer/31.gif /dataverkeer/maand/12.gif\r\n"
                                        "|a|b|c title=\"20 Mb\"|/dataverkeer/2.gif /DATAVERKEER/MAAND/1.GIF|extra\r\n"
                                        "|a|b|c title=\"abc Mb\"|/dataverkeer/3.gif /dataverkeer/maand/1.gif\r\n"
                                        "|a|b|c|/dataverkeer/4.gif /dataverkeer/maand/1.gif\r\n"
                                        "|a|b|c title=\"9 Mb\"|maand\r\n"
                                        "|a|b|c title=\"9 Mb\"\r\n");
    struct Case {
        QDate today;
        QStringList rows;
    };
    // On 15 January month 12 is still to come, so the row is dated 2006. On 31 December it is the
    // current month and stays in 2007. Only the month is compared, not the day.
    const Case cases[] = {
        {QDate(2007, 1, 15), {"31/12/2006;10", "02/01/2007;20", "03/01/2007;0"}},
        {QDate(2007, 12, 31), {"31/12/2007;10", "02/01/2007;20", "03/01/2007;0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.today.toString().toStdString());
        const TiscaliReading reading = TiscaliReadOverview(rows, c.today);
        QStringList got;
        for (const QStringList &r : reading.rows)
            got << r.join(';');
        EXPECT_EQ(got, c.rows);
        // The row with volume 0 still counts as the last dated one.
        EXPECT_EQ(reading.date, "03/01/2007");
        EXPECT_FALSE(reading.used);
        EXPECT_FALSE(reading.limit);
    }
}

TEST(TiscaliPage, VolumeAndLimitAreReadOnlyBehindTheirOwnMarks) {
    struct Case {
        const char *name;
        QString page;
        std::optional<double> used, limit;
    };
    // Reading 1,234 stops at the comma and gives 1. A mark without a number gives 0, whereas a
    // missing mark gives no value at all, and the caller can tell the two apart. A number behind
    // another text, as after elders, is not taken for the limit.
    const Case cases[] = {
        {"both", "|Dataverkeer periode| align=\"right\">1,234 Mb|Uw datalimiet| align=\"right\">3000 Mb", 1, 3000},
        {"limit before the volume", "|Uw datalimiet|right\">5 Mb|Dataverkeer periode|right\">7 Mb", 7, 5},
        {"volume only", "|Dataverkeer periode|right\">7 Mb|elders|right\">5 Mb", 7, std::nullopt},
        {"none", "|right\">7 Mb", std::nullopt, std::nullopt},
        {"no number", "|Dataverkeer periode|right\">&nbsp;Mb", 0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TiscaliReading reading = TiscaliReadOverview(c.page, QDate(2007, 5, 3));
        EXPECT_EQ(reading.used, c.used);
        EXPECT_EQ(reading.limit, c.limit);
    }
}

TEST(TiscaliPage, CleaningRepeatsEachReplacementUntilNoneIsLeft) {
    // Only the start of a tag is replaced, so its > stays behind. In the last case removing &nbsp;
    // joins the halves into <table, which must then be replaced as well.
    providertest::expectCleansInPlace(TiscaliCleanHtml, {
        {"a\t\tb", "a  b"},
        {"a\nb", "ab"},
        {"1&NBSP;2", "12"},
        {"<TABLE x><td>a<TD>b", "\r\n x>|>a|>b"},
        {"<ta&nbsp;ble", "\r\n"},
    });
}

TEST_F(TiscaliTest, UnknownStepsAskNothing) {
    // The site is running and would record a request, so the empty journal shows that steps 3 and
    // 0 send nothing.
    TiscaliRequest(3, "a=1");
    TiscaliRequest(0);
    EXPECT_TRUE(site.journal().isEmpty());
}

TEST(TiscaliHosts, TheWebSiteHasACompiledInDefault) {
    // A fresh environment is used instead of the fixture, whose SetUp stores a loopback address
    // over the default. It is declared before the context, so it is destroyed after it.
    TempEnv env;
    core::ScopedContext context{env.registryPath()};
    EXPECT_EQ(core::HostUrl("TiscalinlWebSite", "/helpdesk/dataverkeer/default.asp", "http"),
              "http://www.tiscali.nl/helpdesk/dataverkeer/default.asp");
}
