// The Scarlet usage retrieval against a loopback site: the sign-on and its
// cookie, the choice of the ADSL contract, the usage overview asked again
// while it is not there, the limit and the usage table in Dutch and French,
// in Windows-1252 and in UTF-8.
#include "base/codepage.h"
#include "core/accountlog.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "provider_fixture.h"
#include "providers/pro_be_scarlet.h"
#include "support/httpserver.h"
#include "support/tempenv.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace providers;
using providertest::journalTargets;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

// The angle brackets, quotes, ampersand and accented letters have to survive the form body; the
// usage test compares them there in percent-encoded UTF-8.
const QString kLogin = QString::fromUtf8("an <&> \"\u00e9\u00e9n\"");
// Unescaped, the & would end the password field early, and form decoding would turn the + into a
// space. The site would then refuse the sign-on.
const QString kPassword = QString::fromUtf8("p&s=w+d #1 'q' \u00e9t\u00e9");
const QByteArray kLogonPath = "/customercare/logon.do";
const QByteArray kUsagePath = "/customercare/usage/dispatch.do";
const QByteArray kContractPath = "/customercare/selectbillcontract.do";

// The body may hold accented letters: the result is UTF-8, and page() turns it into Windows-1252
// when a test wants that. The row of dashes makes even a one-word body longer than 150 characters.
QByteArray padded(const QString &body) {
    return ("<html><head><title>Scarlet</title></head><body>\n" + body + "\n<!-- " + QString(150, '-') +
            " -->\n</body></html>")
        .toUtf8();
}

// The id goes into the link unescaped. An id with a space, such as "3 3", therefore leaves the
// encoding to the code under test.
QString contractItem(const QString &id, const QString &name) {
    return "<li><a href=\"/customercare/selectbillcontract.do?method=select&selectedBillContract=" + id + "\">" +
           name + "</a></li>\n";
}

// The text in before stands between the question and the list, so a long filler there pushes the
// links far into the page without touching the list itself.
QString contractList(const QString &items, const QString &before = QString()) {
    return "<h2>Welk contract wenst u aan te beheren?</h2>\n" + before + "<ul>\n" + items + "</ul>\n<p>Einde</p>";
}

const QString kTableHead = "<tr><td>Datum</td><td>Download</td><td>Upload</td><td>Totaal</td></tr>\n";

// The tabs and line breaks between the cells are deliberate input for the cleaning, which has to
// remove them before a row can be split into its cells.
QString tableRow(const QStringList &cells) { return "\t<tr>\n\t\t<td>" + cells.join("</td>\n\t\t<td>") + "</td>\n\t</tr>\n"; }

// French and Dutch month names are mixed in one table, in capitals too, and the rows are not in
// date order. The last row supplies the date expected in the statistics.
const QString kRows = tableRow({"3 d\u00e9cembre 2006", "700 MB", "2048 kB", "702 MB"}) +
                      tableRow({"2 januari 2007", "1,5 GB", "200&nbsp;MB", "1,7 GB"}) +
                      tableRow({"15 F\u00c9VRIER 2007", "10 MB", "1 MB", "11 MB"}) +
                      tableRow({"1 ao\u00fbt 2006", "1 MB", "1 MB", "2 MB"}) +
                      tableRow({"5 mei 2007", "1 MB", "1 MB"}) +   // four cells: not logged
                      tableRow({"15 mars 2007", "1 GB", "1 GB", "2 GB"});
// Rows keep the order of the page, with the day as written and the month in two digits. The sizes
// are whole megabytes: 1,5 GB is 1536, 2048 kB is 2, and 1,7 GB is 1740.8, rounded to 1741.
const QByteArray kLog = "3/12/2006;700;2;702\r\n2/01/2007;1536;200;1741\r\n15/02/2007;10;1;11\r\n"
                        "1/08/2006;1;1;2\r\n15/03/2007;1024;1024;2048\r\n";

// The second figure of FlashVars, 15360, is the used volume. The maximum comes from the sentence
// about the limit, not from the first figure: the limit test changes only the sentence and sees
// the maximum change with it.
QString usagePage(const QString &limit = "30 GB", const QString &rows = kRows,
                  const QString &flash = "<embed src=\"chart.swf\" FlashVars=\"max=30720|15360\" />") {
    return "<h1>Overzicht verbruikt volume voor ADSL</h1>\n" + flash + "\n<p>De limiet van uw on-line verbruik "
           "staat momenteel ingesteld op " + limit + "</p>\n<table>\n" + kTableHead + rows + "</table>";
}

// The fixture plays the customer site. Its fields steer the replies, and a test sets them before
// it calls ScarletGetUsage().
class ScarletTest : public providertest::ProviderSiteFixture {
protected:
    // The base fixture comes first, since the account and the saved host build on it. Saving the
    // loopback address under "Hosts" replaces the compiled-in address of the role, so the fetch
    // stays on this machine.
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        setUpAccount("Scarlet", "Scarlet", kLogin, kPassword);
        core::SaveRegSetting("ScarletCustomerSite", site.baseUrl(), "Hosts");
        serve();
    }

    // True only if the client sent back the cookie that the sign-on reply handed out for this
    // session.
    bool signedOn(const HttpRequest &r) const { return r.header("Cookie").contains("JSESSIONID=" + session); }

    HttpResponse page(const QString &body) const {
        if (utf8)
            return HttpResponse::text(padded(body), "text/html; charset=utf-8");
        return HttpResponse::text(vb::ToWindows1252(QString::fromUtf8(padded(body))), "text/html");
    }

    void serve() {
        // The handlers read the fixture's fields at the time of the request, so a test can change
        // a reply after SetUp() without setting the routes again.
        site.route("POST", kLogonPath, [this](const HttpRequest &r) {
            if (silentLogon)
                return providertest::silentReply();
            if (logonStatus != 200)
                return providertest::statusPage(logonStatus, padded("Unauthorized"));
            const QMap<QString, QString> f = r.form();
            // A refused sign-on is an ordinary page with status 200 and no cookie. The fetch can
            // tell it from a good one only by its text.
            if (f.value("username") != siteLogin || f.value("password") != sitePassword || f.value("language") != "nl")
                return page("<p class=\"error\">Het is NIET mogelijk om zich op dit moment aan te melden.</p>");
            // The cookie comes with whatever page follows the sign-on, the contract list included,
            // and its path / makes it valid for the later requests.
            return page(afterLogon.isEmpty() ? QStringLiteral("Welkom") : afterLogon)
                .withHeader("Set-Cookie", "JSESSIONID=" + session + "; Path=/");
        });
        site.route("GET", kContractPath, [this](const HttpRequest &r) {
            // The id is kept in its decoded form; the escaped form is checked separately on the
            // request target.
            chosenContract = r.queryItems().value("selectedBillContract");
            return page("Contract gekozen");
        });
        site.route("GET", kUsagePath, [this](const HttpRequest &r) {
            // The order of the checks matters: an error status or a closed connection comes before
            // the cookie check, so those cases do not depend on a good sign-on.
            if (usageStatus != 200)
                return providertest::statusPage(usageStatus, padded("Gateway Timeout"));
            if (usageClosed) {
                HttpResponse closed;
                closed.mode = HttpResponse::Mode::CloseAtOnce;
                return closed;
            }
            if (!signedOn(r))
                return page("Aanmelden vereist");
            // Counts down per signed-on request: with 1 the second request gets the overview, with
            // 3 the first three all miss it.
            if (usageMissing > 0) {
                --usageMissing;
                return page("Even geduld: het overzicht wordt aangemaakt.");
            }
            return page(usage);
        });
    }

    // Fields such as usage, afterLogon and utf8 keep their values here. A test that loops over
    // cases must set the ones it uses in each round.
    void startOver() {
        startOverOn({&site});
        chosenContract.clear();
    }

    HttpServer site;
    QString afterLogon;
    QString usage = usagePage();
    QString chosenContract;
    int usageMissing = 0;
    bool usageClosed = false;
    bool silentLogon = false;
    int logonStatus = 200;
    int usageStatus = 200;
    bool utf8 = false;
};

using ScarletLocaleTest = providertest::InLocales<ScarletTest>;
// The two locales differ in their decimal sign, point against comma, and the expected figures are
// the same in both. Reading a number must therefore not depend on the user's locale.
INSTANTIATE_TEST_SUITE_P(Locales, ScarletLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(ScarletLocaleTest, UsageOverviewGivesFiguresAndDutchAndFrenchRowsInEitherEncoding) {
    context->app.DebugMode = true;
    for (const bool inUtf8 : {false, true}) {
        SCOPED_TRACE(inUtf8 ? "UTF-8" : "Windows-1252 without charset");
        startOver();
        writeOldLog();
        utf8 = inUtf8;
        ScarletGetUsage();

        const core::UsageStats &s = context->stats;
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_FALSE(context->app.Updating);
        // 15360 of 30720 MB gives the 50 percent of Total.
        EXPECT_EQ(s.UsedTotal, "15360");
        EXPECT_EQ(s.MaxTotal, "30720");
        EXPECT_EQ(s.Total, "50");
        EXPECT_EQ(s.Date, "15/03/2007");
        EXPECT_EQ(logText(), kLog);
        EXPECT_EQ(reloads.keys, QStringList{"Scarlet"});
        // A good fetch shows one status text and adds no closing one.
        EXPECT_EQ(status.texts, QStringList{context->texts.TxtStatusAccessingServer});
        // No contract list follows the sign-on here, so the usage page is asked for directly, and
        // only once.
        EXPECT_EQ(journalTargets(site), (QList<QByteArray>{"POST " + kLogonPath, "GET " + kUsagePath}));
        const HttpRequest &logon = site.journal()[0];
        EXPECT_EQ(logon.body, "username=" + QUrl::toPercentEncoding(kLogin) + "&password=" +
                                  QUrl::toPercentEncoding(kPassword) + "&language=nl");
        EXPECT_EQ(logon.header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_TRUE(signedOn(site.journal()[1]));
    }
    const QString debug = providertest::debugLogText(env.dataFolder());
    EXPECT_TRUE(debug.contains("\"Scarlet Step 1 "));
    EXPECT_TRUE(debug.contains("\"Scarlet Step 2 "));
    EXPECT_FALSE(debug.contains("Step 2 (Retry"));
    // The password must not reach the debug log, neither as typed nor in the escaped form that the
    // request body carries.
    EXPECT_FALSE(debug.contains(kPassword));
    EXPECT_FALSE(debug.contains(QString::fromLatin1(QUrl::toPercentEncoding(kPassword))));
}

TEST_F(ScarletTest, ContractListChoosesTheLinkWhoseOwnItemIsAdsl) {
    // Puts the links beyond character 32767, where a position kept in 16 signed bits would
    // overflow.
    const QString far(40000, 'x');
    struct Case {
        const char *name;
        QString page;
        QString contract;   // empty: no contract page asked
    };
    // The name must stand inside the link's own list item. ADSL in the next item must not select
    // 111, and ADSL after the closing ul selects nothing. Without the question above it, a list is
    // not taken for a contract choice at all.
    const Case cases[] = {
        {"other contract first, ADSL second",
         contractList(contractItem("111", "Telefonie") + contractItem("222", "ADSL Budget")), "222"},
        {"Scarlet One", contractList(contractItem("111", "Telefonie") + contractItem("3 3", "scarlet one")), "3 3"},
        {"ADSL first", contractList(contractItem("444", "ADSL Start") + contractItem("111", "Telefonie")), "444"},
        {"no ADSL contract", contractList(contractItem("111", "Telefonie") + contractItem("555", "TV")), ""},
        {"links beyond character 32767",
         contractList(contractItem("111", "Telefonie") + contractItem("666", "Adsl Pro"), "<!-- " + far + " -->\n"),
         "666"},
        {"list without the question", "<ul>" + contractItem("777", "ADSL") + "</ul>", ""},
        {"ADSL after the list's end",
         contractList(contractItem("111", "Telefonie")) + "<p>ADSL</p>" + contractItem("888", "x"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        afterLogon = c.page;
        ScarletGetUsage();
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(chosenContract, c.contract);
        // Finding no contract is not a failure: the fetch goes straight on to the usage page.
        if (c.contract.isEmpty()) {
            EXPECT_EQ(journalTargets(site), (QList<QByteArray>{"POST " + kLogonPath, "GET " + kUsagePath}));
        } else {
            // Must stop the test on a mismatch, because the lines below index into the journal.
            ASSERT_EQ(site.journal().size(), 3);
            // The target is compared as sent, so "3 3" has to appear as 3%203, while
            // chosenContract above holds it decoded.
            EXPECT_EQ(site.journal()[1].target,
                      kContractPath + "?method=select&selectedBillContract=" + QUrl::toPercentEncoding(c.contract));
            EXPECT_EQ(site.journal()[2].path, kUsagePath);
        }
        EXPECT_EQ(context->stats.MaxTotal, "30720");
    }
}

TEST_F(ScarletTest, UsagePageMissingOnceIsAskedAgain) {
    context->app.DebugMode = true;
    usageMissing = 1;
    ScarletGetUsage();
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_EQ(context->stats.UsedTotal, "15360");
    // One miss costs one extra request. The first attempt is logged without a suffix, the second
    // as "(Retry 1)".
    EXPECT_EQ(site.requestsFor(kUsagePath).size(), 2);
    const QString debug = providertest::debugLogText(env.dataFolder());
    EXPECT_TRUE(debug.contains("\"Scarlet Step 2 Time: "));
    EXPECT_TRUE(debug.contains("\"Scarlet Step 2 (Retry 1) Time: "));
    EXPECT_FALSE(debug.contains("Retry 2"));
}

TEST_P(ScarletLocaleTest, LimitIsReadInTheUnitRightAfterItsFigure) {
    struct Case {
        QString limit;
        const char *maxTotal;
        const char *total;
    };
    // Point and comma both count as decimal sign: 30.5 times 1024 is 31232. A limit of zero,
    // without a figure or without a unit falls back to 256000, of which 15360 is 6 percent. Use
    // above the limit is not capped: 15360 of 500 MB gives 3072 percent.
    const Case cases[] = {
        {"30 GB", "30720", "50"},
        {"500 MB", "500", "3072"},   // the GB cells of the table come later
        {"0 GB", "256000", "6"},
        {"30.5 GB", "31232", "49"},
        {"30,5 GB", "31232", "49"},
        {"onbeperkt", "256000", "6"},
        {"75", "256000", "6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit.toStdString());
        startOver();
        usage = usagePage(c.limit);
        ScarletGetUsage();
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(context->stats.MaxTotal, c.maxTotal);
        EXPECT_EQ(context->stats.Total, c.total);
    }
    // With the opening words of the sentence gone, "30 GB" still stands on the page but must not
    // be taken for the limit.
    startOver();
    usage = usagePage("30 GB").replace("De limiet van uw on-line verbruik", "Uw verbruik");
    ScarletGetUsage();
    EXPECT_EQ(context->stats.MaxTotal, "256000");
}

TEST_F(ScarletTest, FailuresKeepTheOldLogAndSayWhatWentWrong) {
    const core::LangTexts &t = context->texts;
    const QString siteError = lang::SiteErrorText();
    struct Case {
        const char *name;
        QString password;
        QString usage;
        int missing;
        bool closed;
        QString failText;
        int usageRequests;
        int logonStatus = 200;
        int usageStatus = 200;
    };
    // A missing page is asked for three times, but an overview that is there without usable
    // FlashVars only once. After the 401 reply the client has no cookie, so its three usage
    // requests get the page that asks for a sign-on. A wrong password ends the fetch before any
    // usage request.
    const Case cases[] = {
        {"wrong password", "wrong", usagePage(), 0, false, t.TxtInvalidLogin, 0},
        {"overview never there", kPassword, usagePage(), 3, false, siteError, 3},
        {"connection closed on the usage page", kPassword, usagePage(), 0, true, siteError, 3},
        {"no FlashVars", kPassword, usagePage("30 GB", kRows, "<img src=\"chart.png\">"), 0, false, siteError, 1},
        {"no figure in FlashVars", kPassword, usagePage("30 GB", kRows, "<embed FlashVars=\"none\">"), 0, false,
         siteError, 1},
        {"401 sign-on page", kPassword, usagePage(), 0, false, siteError, 3, 401, 200},
        {"504 usage page", kPassword, usagePage(), 0, false, siteError, 3, 200, 504},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        writeOldLog();
        // Every field that shapes a reply in these cases is set anew here, so nothing of the case
        // before remains.
        context->settings.Password = c.password;
        usage = c.usage;
        usageMissing = c.missing;
        usageClosed = c.closed;
        logonStatus = c.logonStatus;
        usageStatus = c.usageStatus;
        ScarletGetUsage();
        EXPECT_FALSE(context->app.FetchOK);
        EXPECT_FALSE(context->app.Updating);
        EXPECT_EQ(status.texts.last(), c.failText);
        // A connection closed at once may be tried again by the network
        // stack: at least one request per fetch.
        if (c.closed) {
            EXPECT_GE(site.requestsFor(kUsagePath).size(), c.usageRequests);
        } else {
            EXPECT_EQ(site.requestsFor(kUsagePath).size(), c.usageRequests);
        }
        EXPECT_EQ(logText(), kOldLog);
        EXPECT_TRUE(reloads.keys.isEmpty());
        // None of the page's figures may show up after a failure, not even where the page itself
        // arrived.
        EXPECT_EQ(context->stats.UsedTotal, "0");
        EXPECT_EQ(context->stats.MaxTotal, "10240");
        EXPECT_EQ(context->stats.Date, "Unknown");
        if (c.closed) {
            // The failed fetches leave an empty page, not the sign-on's.
            EXPECT_EQ(context->PageBuffer, "");
        }
    }
}

TEST_F(ScarletTest, SilentSiteFailsTheFetch) {
    siteMayNotAnswer();
    silentLogon = true;
    writeOldLog();
    ScarletGetUsage();
    EXPECT_FALSE(context->app.FetchOK);
    // A sign-on without an answer is tried three times before the fetch gives up.
    EXPECT_EQ(site.requestsFor(kLogonPath).size(), 3);
    EXPECT_EQ(status.texts.last(), lang::SiteErrorText());
    EXPECT_EQ(logText(), kOldLog);
}

TEST(ScarletReading, CellsMonthsAndCleaning) {
    struct Cell {
        const char *text, *mb;
    };
    // The unit counts in any letter case and the comma is the decimal sign. 0,5 gb is 512, 2048 kB
    // divided by 1024 is 2, and an empty cell counts as 0.
    for (const Cell &c : {Cell{"1,5 GB", "1536"}, Cell{"2048 kB", "2"}, Cell{"700 MB", "700"}, Cell{"3072 KB", "3"},
                          Cell{"0,5 gb", "512"}, Cell{"", "0"}})
        EXPECT_EQ(ScarletToMB(c.text), c.mb) << c.text;
    struct Month {
        const char *in, *out;
    };
    // Spaces around the date are dropped, the day stays unpadded and the month gets two digits.
    // The literal with "cembre" is split because c and e are hexadecimal digits and would
    // otherwise be read as part of the \xa9 escape.
    for (const Month &m : {Month{"1 januari 2006", "1/01/2006"}, Month{"15 mars 2007", "15/03/2007"},
                           Month{" 28 F\xc3\xa9vrier 2007 ", "28/02/2007"}, Month{"1 AO\xc3\x9bT 2006", "1/08/2006"},
                           Month{"3 d\xc3\xa9" "cembre 2006", "3/12/2006"}, Month{"9 Mei 2007", "9/05/2007"},
                           Month{"4 juillet 2007", "4/07/2007"}, Month{"4 juli 2007", "4/07/2007"}}) {
        QString text = QString::fromUtf8(m.in);
        EXPECT_EQ(ScarletMonthToNumber(text), QString::fromUtf8(m.out)) << m.in;
        // The function returns the new date and also writes it into its argument, so the caller's
        // text has changed afterwards.
        EXPECT_EQ(text, QString::fromUtf8(m.out));
    }
    // Cell ends become bars and row ends become CRLF, while line breaks from the source disappear.
    // Bars with only spaces between them merge into one, so empty cells do not survive: "a| | |b"
    // becomes "a|b".
    providertest::expectCleansInPlace(ScarletCleanHtml, {
        {"a\t\tb", "a b"},
        {"a\nb", "ab"},
        {"1&NBSP;&nbsp;2", "12"},
        {"a</TD>b</td>", "a|b|"},
        {"x</tr>y</TR>", "x\r\ny\r\n"},
        {"a     b", "a b"},
        {"a| | |b", "a|b"},
    });
}

TEST(ScarletHosts, RoleHasACompiledInDefault) {
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    // Nothing is saved under "Hosts" in this new environment, so the built-in address is used,
    // with the scheme given as the third argument.
    EXPECT_EQ(core::HostUrl("ScarletCustomerSite", "/customercare/logon.do", "http"),
              "http://www.scarlet.be/customercare/logon.do");
}
