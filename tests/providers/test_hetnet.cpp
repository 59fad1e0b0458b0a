// The HetNet usage retrieval against a loopback service host: the single
// sign-on with its return address, the bills page, the invoice with the data
// limit and the ADSL details added up, each later page answering only to the
// session cookie.
#include "core/accountlog.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "provider_fixture.h"
#include "providers/pro_nl_hetnet.h"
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

// The address holds an "@", which has to arrive as %40 in the sign-on body.
const QString kLogin = QStringLiteral("jan@hetnet.nl");
// The characters "&", "=", "+", blank, "#" and "ë" each change or break a form body if sent raw,
// so this password only survives with full percent-encoding of its UTF-8 bytes.
const QString kPassword = QString::fromUtf8("w&w=1+2 #\u00eb");
// The reference is already percent-encoded and has two parameters. It must pass through untouched:
// encoding it again would turn %2F into %252F, and the bills route compares the raw query.
const QByteArray kBillReference = "ref=AB%2F12&klant=9001";
// The blank and the "#" force the client to encode the number. A raw "#" would start a fragment
// and cut the query off after "2007-04 ".
const QString kBillNumber = QStringLiteral("2007-04 #7");

// Cleaning turns each closing cell tag into "|" and each closing row tag into a line break, so
// four cells leave four bars and split into five parts, the last one empty. That is the five-cell
// line the reader accepts.
QByteArray row(const QList<QByteArray> &cells) { return "<tr><td>" + cells.join("</td><td>") + "</td></tr>\n"; }

// The heading row goes first because the reader never takes the first line of a page as usage.
QByteArray details(const QByteArray &rows) {
    return sitePage("<table>\n" + row({"Datum", "Periode", "Volume (MB)", "Kosten"}) + rows + "</table>");
}

// Only three rows count: 100 + 200 + 1699 = 1999. The rejected rows at the end carry later dates,
// 13 and 14 October, so a reported date of 12/10/2005 shows that they leave the date alone as well
// as the sum.
const QByteArray kRows = row({"Datum", "Periode", "MB", "Kosten"}) +           // a heading again
                         row({"05-mei-2005", "00:00 - 12:00", "100.5", "0"}) +
                         row({"", "12:00 - 24:00", "200.5", "0"}) +            // the date before
                         row({"12 okt 2005", "-", "50", "0"}) +                // no period
                         row({"12 okt 2005", "hele dag", "1699", "0"}) +
                         row({"13 okt 2005", "hele dag", "5"}) +               // a cell too few
                         row({"14 okt 2005", "hele dag", "5", "0", "0"});      // a cell too many

// The limit is read from between "datalimiet (" and the closing bracket. The failure cases leave
// out one or the other of these marks.
QByteArray invoice(const QByteArray &limit) {
    return sitePage("<table><tr><td>Abonnement</td><td>19,95</td></tr><tr><td>ADSL verbruik boven datalimiet (" +
                    limit + ")</td><td>0,00</td></tr></table>");
}

// The route handlers read the members below when a request comes in, not when the route is set up,
// so a test can change a page, a status or the cookie after SetUp and the next request sees it.
class HetnetTest : public providertest::ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        setUpAccount("Hetnet", "HetNet", kLogin, kPassword);
        pointSiteAt(site.baseUrl());
        site.route("POST", "/sso/passthrough/clientsrv/mloginaction.asp", [this](const HttpRequest &r) {
            // The silent modes come before the check of the account, so a silent sign-on does not
            // depend on the login sent.
            if (signOnMode != HttpResponse::Mode::Normal)
                return providertest::silentReply(signOnMode);
            const QMap<QString, QString> f = r.form();
            // The comparison uses the fixture's siteLogin and sitePassword instead of the
            // constants, which lets a test change the account on both sides. A refused sign-on is
            // still an ordinary page, only without link and cookie, so the client has to tell from
            // the content.
            if (f.value("ID") != siteLogin || f.value("password") != sitePassword)
                return HttpResponse::text(
                    sitePage("<p>De combinatie van gebruikersnaam en wachtwoord is onjuist.</p>", "HetNet"));
            // Both things the next step needs come from this reply: the bill reference in the link
            // and the session cookie. The cookie tail is added last, so a foreign domain there
            // makes the client drop the cookie while the link stays good.
            return HttpResponse::text(sitePage("<a href=\"/selfcare/asp/onlineinvoice/asp/bills.asp?" + kBillReference +
                                               "\">Facturen</a>"))
                .withHeader("Set-Cookie", "HNSESSION=" + session + "; path=/" + cookieTail);
        });
        site.route("GET", "/selfcare/asp/onlineinvoice/asp/bills.asp", [this](const HttpRequest &r) {
            // The raw query is compared, not its decoded items, so a reference that was decoded or
            // encoded twice on the way is turned down.
            if (!signedOn(r) || r.query != kBillReference)
                return HttpResponse::text(sitePage("<p>Meld u eerst aan.</p>"));
            HttpResponse reply = HttpResponse::text(billsPage);
            reply.status = billsStatus;
            return reply;
        });
        site.route("GET", "/onlineInvoice/Invoice.aspx", [this](const HttpRequest &r) {
            // Here the decoded item is compared; the exact encoding of the number is checked on
            // the request targets in the full-run test.
            const bool ok = signedOn(r) && r.queryItems().value("billID") == kBillNumber;
            return HttpResponse::text(ok ? invoicePage : sitePage("<p>Factuur niet gevonden.</p>"));
        });
        site.route("GET", "/onlineInvoice/ADSLDetails.aspx", [this](const HttpRequest &r) {
            const bool ok = signedOn(r) && r.queryItems().value("billID") == kBillNumber;
            return HttpResponse::text(ok ? detailsPage : sitePage("<p>Factuur niet gevonden.</p>"));
        });
    }

    bool signedOn(const HttpRequest &r) const { return r.header("Cookie").contains("HNSESSION=" + session); }
    void pointSiteAt(const QString &url) { core::SaveRegSetting("HetnetServiceHost", url, "Hosts"); }
    QString logText() const { return QString::fromLatin1(providertest::fileBytes(core::AccountLogPath(siteLogin))); }
    // Leaves a line that a successful retrieval must replace and a failed one must keep.
    void writeOldLog() { providertest::writeFile(core::AccountLogPath(siteLogin), "01/04/2007;dag;1\r\n"); }

    HttpServer site;
    // Two bills are offered, and the later requests must ask for the first one, 2007-04.
    QByteArray billsPage = sitePage("<select name=\"bill\"><option value=\"" + kBillNumber.toUtf8() +
                                    "\">April</option><option value=\"2007-03\">Maart</option></select>");
    int billsStatus = 200;
    QByteArray invoicePage = invoice("2000 MB");
    QByteArray detailsPage = details(kRows);
    QByteArray cookieTail;
    HttpResponse::Mode signOnMode = HttpResponse::Mode::Normal;
};

using HetnetLocaleTest = providertest::InLocales<HetnetTest>;
// The two locales differ in their decimal sign, so figures such as "100.5" and the fixed date form
// must not depend on the locale.
INSTANTIATE_TEST_SUITE_P(Locales, HetnetLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(HetnetLocaleTest, BillsInvoiceAndDetailsGiveTheSumLimitTruncatedPercentageAndLog) {
    context->app.DebugMode = true;
    // Starts from false, so that true afterwards can only come from this run.
    context->app.FetchOK = false;
    writeOldLog();
    HetnetGetUsage();

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    // 100.5 -> 100 and 200.5 -> 200 (halves to even), + 1699 = 1999 of 2000.
    EXPECT_EQ(s.UsedTotal, "1999");
    EXPECT_EQ(s.MaxTotal, "2000");
    // 1999 of 2000 is 99.95 percent. Truncation gives 99, where rounding would already show a full
    // 100.
    EXPECT_EQ(s.Total, "99");
    EXPECT_EQ(s.Date, "12/10/2005");
    // The old line is gone, the second row has taken the date of the first, and the log holds the
    // rounded amounts that make up the sum.
    EXPECT_EQ(logText(), "05/05/2005;00:00 - 12:00;100\r\n"
                         "05/05/2005;12:00 - 24:00;200\r\n"
                         "12/10/2005;hele dag;1699\r\n");
    EXPECT_EQ(reloads.keys, QStringList{"Hetnet"});
    const core::LangTexts &t = context->texts;
    EXPECT_EQ(status.texts, (QStringList{t.TxtStatusAccessingServer, t.TxtStatusReadingData}));

    const QList<HttpRequest> &j = site.journal();
    // Stops the test here if the count is off, because the lines below index all four requests.
    ASSERT_EQ(j.size(), 4);
    EXPECT_EQ(j[0].method, "POST");
    EXPECT_EQ(j[0].target, "/sso/passthrough/clientsrv/mloginaction.asp");
    // Pins the field order and the encoding: a blank is %20, not "+", and the return address is
    // encoded as one value with the port of the loopback host.
    EXPECT_EQ(j[0].body, "ID=jan%40hetnet.nl&password=w%26w%3D1%2B2%20%23%C3%AB&ou=http%3A%2F%2F127.0.0.1%3A" +
                             QByteArray::number(site.port()) +
                             "%2Fselfcare%2Fasp%2Fonlineinvoice%2Fdefault.asp&imgLogin.x=13&imgLogin.y=1");
    EXPECT_EQ(j[0].form().value("ou"), site.baseUrl() + "/selfcare/asp/onlineinvoice/default.asp");
    EXPECT_EQ(j[1].target, "/selfcare/asp/onlineinvoice/asp/bills.asp?" + kBillReference);
    EXPECT_EQ(j[2].target, "/onlineInvoice/Invoice.aspx?billID=2007-04%20%237");
    EXPECT_EQ(j[3].target, "/onlineInvoice/ADSLDetails.aspx?billID=2007-04%20%237");
    for (const HttpRequest &r : j) {
        EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_TRUE(r.header("User-Agent").isEmpty() || !r.header("User-Agent").contains("MSIE"));
    }
    // Starts at the second request, since the sign-on itself has no session cookie yet.
    for (qsizetype i = 1; i < j.size(); ++i) {
        EXPECT_EQ(j[i].method, "GET");
        EXPECT_TRUE(j[i].body.isEmpty());
        EXPECT_TRUE(signedOn(j[i]));
    }

    const QByteArray debug = providertest::fileBytes(env.dataFolder() + "/pellor-debug.log");
    for (int step = 1; step <= 4; ++step)
        EXPECT_TRUE(debug.contains("\"HetNet Step " + QByteArray::number(step) + " Time: ")) << step;
    // The password must not reach the debug log, neither as typed nor in the encoded form it has
    // in the request body.
    EXPECT_FALSE(debug.contains(kPassword.toUtf8()));
    EXPECT_FALSE(debug.contains(QUrl::toPercentEncoding(kPassword)));
}

// A period of "-" marks a line without usage, also with blanks around it. No usage line at all is
// still a success: the sum is 0, the date stays "Unknown" and the old log is emptied, not kept.
TEST_F(HetnetTest, DetailsWithoutUsageLinesGiveZeroAndAnEmptyLog) {
    writeOldLog();
    detailsPage = details(row({"12 okt 2005", "-", "50", "0"}) + row({"13 okt 2005", " - ", "7", "0"}));
    HetnetGetUsage();
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_EQ(context->stats.UsedTotal, "0");
    EXPECT_EQ(context->stats.Total, "0");
    EXPECT_EQ(context->stats.Date, "Unknown");
    EXPECT_EQ(logText(), "");
    EXPECT_EQ(reloads.keys, QStringList{"Hetnet"});
}

// With a limit of 0 there is nothing to divide by, so the percentage keeps its earlier value of 8,
// while the sum, the limit and the three log lines are still written.
TEST_F(HetnetTest, ALimitOfZeroLeavesThePercentageAndStillWritesTheLog) {
    writeOldLog();
    context->stats.Total = "8";
    invoicePage = invoice("0 MB");
    HetnetGetUsage();
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    EXPECT_EQ(context->stats.MaxTotal, "0");
    EXPECT_EQ(context->stats.UsedTotal, "1999");
    EXPECT_EQ(context->stats.Total, "8");
    EXPECT_EQ(logText().count("\r\n"), 3);
    EXPECT_EQ(reloads.keys, QStringList{"Hetnet"});
}

TEST_F(HetnetTest, FailuresShowTheirTextAndKeepLogAndFigures) {
    siteMayNotAnswer();
    struct Case {
        const char *name;
        QString password;
        bool siteDown;
        HttpResponse::Mode mode;
        int billsStatus;
        QByteArray billsPage, invoicePage, cookieTail;
        QString text;
        int requests;
    };
    // A copy is needed because the loop overwrites billsPage with the page of each case.
    const QByteArray bills = billsPage;
    const QString unreachable = QStringLiteral("HetNet server unreachable");
    const QString invalid = QStringLiteral("Invalid login or password");
    // The last column counts the requests that reach the site. The two cases with a bad invoice
    // stop after sign-on, bills page and invoice, so the details page is never asked for once the
    // limit cannot be read.
    const Case cases[] = {
        {"wrong password", "wrong", false, HttpResponse::Mode::Normal, 200, bills, invoice("2000 MB"), "", invalid, 1},
        {"site unreachable", kPassword, true, HttpResponse::Mode::Normal, 200, bills, invoice("2000 MB"), "",
         unreachable, 0},
        {"sign-on never answers", kPassword, false, HttpResponse::Mode::NeverAnswer, 200, bills, invoice("2000 MB"), "",
         unreachable, 3},
        {"bills page is a server error", kPassword, false, HttpResponse::Mode::Normal, 500,
         sitePage("<h1>500 Internal Server Error</h1>"), invoice("2000 MB"), "", unreachable, 3},
        {"cookie not sent back", kPassword, false, HttpResponse::Mode::Normal, 200, bills, invoice("2000 MB"),
         "; domain=elsewhere.example", unreachable, 3},
        {"invoice without the limit", kPassword, false, HttpResponse::Mode::Normal, 200, bills,
         sitePage("<p>ADSL verbruik: 2000 MB</p>"), "", unreachable, 3},
        {"limit without its end", kPassword, false, HttpResponse::Mode::Normal, 200, bills,
         sitePage("<p>ADSL verbruik boven datalimiet (2000 MB</p>"), "", unreachable, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        site.clearJournal();
        writeOldLog();
        // Only the client's password changes; the site keeps expecting the right one, which is
        // what makes "wrong" fail.
        context->settings.Password = c.password;
        signOnMode = c.mode;
        billsStatus = c.billsStatus;
        billsPage = c.billsPage;
        invoicePage = c.invoicePage;
        cookieTail = c.cookieTail;
        // The closed port has no listener, so the journal of the real test site stays empty in
        // that case.
        pointSiteAt(c.siteDown ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort()) : site.baseUrl());
        expectFetchFails(HetnetGetUsage, c.text);
        EXPECT_EQ(site.journal().size(), c.requests);
        EXPECT_EQ(logText(), "01/04/2007;dag;1\r\n");
    }
}

TEST_F(HetnetTest, AnyLoginAndPasswordReachTheSiteIntact) {
    for (const providertest::Account &account : providertest::awkwardAccounts()) {
        SCOPED_TRACE(account.login.toStdString());
        site.clearJournal();
        // Client and site change together, so the sign-on succeeds only if the login and password
        // survive the encoding unchanged.
        context->settings.Login = siteLogin = account.login;
        context->settings.Password = sitePassword = account.password;
        HetnetGetUsage();
        ASSERT_EQ(site.journal().size(), 4);
        const QMap<QString, QString> f = site.journal()[0].form();
        EXPECT_EQ(f.value("ID"), account.login);
        EXPECT_EQ(f.value("password"), account.password);
        // The five fields are ID, password, ou and the two click positions. A "&" left raw in an
        // account would split a value and raise the count.
        EXPECT_EQ(f.size(), 5);
        EXPECT_TRUE(context->app.FetchOK);
    }
}

// The month name becomes its number between slashes and blanks are dropped, in any letter case.
// Hyphens stay, hence "05-/05/-2005". Only three letters are matched, so "3 maart" keeps its tail
// and gives "3/03/rt".
TEST(HetnetPage, MonthNamesBecomeNumbersAndBlanksGo) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"05-mei-2005", "05-/05/-2005"}, {"12 okt 2005", "12/10/2005"}, {"1 JAN 2006", "1/01/2006"},
        {"31 dec 2005", "31/12/2005"},   {"3 maart", "3/03/rt"},       {"", ""},
    };
    for (const Case &c : cases) {
        QString text = QString::fromUtf8(c.in);
        // The function changes its argument in place and also returns the result, and both must
        // agree.
        EXPECT_EQ(HetnetMonthToNumber(text), c.out) << c.in;
        EXPECT_EQ(text, c.out);
    }
}

TEST(HetnetPage, OnlyFiveCellLinesWithAPeriodAreUsageLines) {
    struct Case {
        const char *name;
        QString page;
        QStringList rows;
        double used;
        QString date;
    };
    // Most pages begin with an empty line because the first line is skipped even when it is well
    // formed. A comma stops the number, so "1,234.6" counts as 1 and not as 1235.
    const Case cases[] = {
        {"first line is never a line", "1 jan 2006|a|5|x|\r\n2 jan 2006|b|6|x|", {"2/01/2006;b;6"}, 6, "2/01/2006"},
        {"cells of no number", "\r\n1 jan 2006|a|abc|x|\r\n1 jan 2006|b||x|\r\n1 jan 2006|c|&nbsp;|x|",
         {"1/01/2006;a;0", "1/01/2006;b;0", "1/01/2006;c;0"}, 0, "1/01/2006"},
        {"a comma ends the number", "\r\n1 jan 2006|a|1,234.6|x|", {"1/01/2006;a;1"}, 1, "1/01/2006"},
        {"short date keeps the one before", "\r\nx|a|5|x|", {"Unknown;a;5"}, 5, "Unknown"},
        {"heading in any case", "\r\nDATUM|a|5|x|", {}, 0, "Unknown"},
        {"four and six cells", "\r\n1 jan|a|5|\r\n1 jan|a|5|x|y|", {}, 0, "Unknown"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the date to start from; it is what comes back when no line
        // supplies a usable date.
        const HetnetReading reading = HetnetReadDetails(c.page, "Unknown");
        QStringList rows;
        for (const QStringList &r : reading.rows)
            rows << r.join(';');
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(reading.usedTotal, c.used);
        EXPECT_EQ(reading.date, c.date);
    }
}

// Five blanks must shrink to one. A single pass that turns pairs into one blank would leave three,
// so the replacement has to repeat. Line feeds of the source vanish, leaving only the breaks made
// from row ends, and "&nbsp;" stays, which the reader then counts as 0.
TEST(HetnetPage, CleaningRepeatsEachReplacementUntilNoneIsLeft) {
    providertest::expectCleansInPlace(HetnetCleanHtml, {
        {"a\t\tb", "a b"},
        {"a\nb", "ab"},
        {"a</TR>b</Td>c", "a\r\nb|c"},
        {"a     b", "a b"},
        {"&nbsp;", "&nbsp;"},
    });
}

TEST_F(HetnetTest, TheBillReferenceKeepsItsQueryAndEncodesWhatCannotStandInOne) {
    struct Case {
        QString reference;
        QByteArray target;
    };
    // "%2F" is a valid escape and stays, while a "%" without two hexadecimal digits after it
    // becomes %25. The signs "&" and "=" stay because they divide the query.
    const Case cases[] = {
        {"ref=AB%2F12&klant=9001", "ref=AB%2F12&klant=9001"},
        {QString::fromUtf8("ref=A B#1&x=\u00e9\"<"), "ref=A%20B%231&x=%C3%A9%22%3C"},
        {"p=100%&q=%zz", "p=100%25&q=%25zz"},
    };
    for (const Case &c : cases) {
        site.clearJournal();
        // Step 2 is called without a sign-on, so the site only answers with its sign-in page; the
        // target of the request is all that counts here.
        HetnetRequest(2, c.reference);
        ASSERT_EQ(site.journal().size(), 1);
        EXPECT_EQ(site.journal()[0].target, "/selfcare/asp/onlineinvoice/asp/bills.asp?" + c.target);
    }
}

// The steps run from 1 to 4. A number on either side of that range must send nothing, even with a
// reference given.
TEST_F(HetnetTest, UnknownStepsAskNothing) {
    HetnetRequest(5, "x");
    HetnetRequest(0);
    EXPECT_TRUE(site.journal().isEmpty());
}

TEST(HetnetHosts, TheServiceHostHasACompiledInDefault) {
    // A fresh environment has no saved host, so the address can only come from the default.
    TempEnv env;
    core::ScopedContext context{env.registryPath()};
    EXPECT_EQ(core::HostUrl("HetnetServiceHost", "/onlineInvoice/Invoice.aspx", "http"),
              "http://www.hetnet.nl/onlineInvoice/Invoice.aspx");
}
