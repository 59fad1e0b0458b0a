// The Mobistar usage retrieval against a loopback site that answers HTTPS
// and HTTP on one port: the language switch, the sign-on over HTTPS whose
// cookie the HTTP pages need, the account page's invoice link and the
// invoice page's figures.
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "provider_fixture.h"
#include "providers/pro_be_mobistar.h"
#include "support/dualscheme.h"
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

// The markup signs, quotes and accented letter check that the login is encoded for a form body and
// not altered as page text.
const QString kLogin = QString::fromUtf8("klant <&> \"\u00e9\"");
const QString kPassword = QString::fromUtf8("p&s=w+d #1 'q' \u00e9t\u00e9");
const QByteArray kAccountTarget = "/www/portal/public/residential?_nfpb=true&_pageLabel=myac_mybu_index";

QByteArray padded(const QByteArray &body) {
    return "<html><head><title>Mobistar</title></head><body>\n" + body + "\n<!-- " + QByteArray(150, '-') +
           " -->\n</body></html>";
}

// The blanks in the link are left raw on purpose of the test: the client must send them as %20, as
// the expected request targets show.
QByteArray invoiceLink(const QByteArray &id, const QByteArray &text) {
    return "<a href=\"/www/showPage?cat=Application Information XA&id=" + id + "&event=menuEvent\">" + text +
           "</a>\n";
}

// An older invoice link stands before the "Uw Factuur" heading. The right link is the first one
// after it; taking the first on the page would ask for OLD-1, which the site answers with "Geen
// factuur".
const QByteArray kAccountPage =
    padded(invoiceLink("OLD-1", "Vorige factuur") + "<h2>Uw Factuur</h2>\n" + invoiceLink("INV 42", "Bekijk"));

// The callers supply the blank before "GB" themselves, so "12.5 " and "12,5" cover the figure both
// with and without one.
QByteArray invoicePage(const QByteArray &used, const QByteArray &limit) {
    return padded("<p>Op deze datum bevond u zich op&nbsp;" + used +
                  "GB</p>\n<p>De verbruikslimiet van uw ADSL abonnement bedraagt&nbsp;" + limit + "GB</p>");
}

// The handlers look up the members at each request, so a test can swap a page or status between
// runs without setting the routes up again.
class MobistarTest : public providertest::ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        // Names the test server's CA file for the HTTPS sign-on, so it must be set before the
        // first request.
        env.setEnv("VONDREL_CA_FILE", HttpServer::CaFile());
        setUpAccount("Mobistar", "Mobistar", kLogin, kPassword);
        // The setting has no scheme, so the one host and port can serve the HTTPS sign-on as well
        // as the HTTP pages.
        core::SaveRegSetting("MobistarWebSite", site.hostPort(), "Hosts");
        serve();
    }

    QString address() const { return "http://localhost:" + QString::number(site.port()); }
    bool signedOn(const HttpRequest &r) const { return r.header("Cookie").contains("SMSESSION=" + session); }

    // The HTTPS and HTTP sides keep separate journals, which cannot show the order between them.
    // Each handler therefore first adds its name to the shared list, before it decides on an
    // answer, so refused and unanswered requests count too.
    void serve() {
        site.secure().route("POST", "/public/login.fcc", [this](const HttpRequest &r) {
            order << "login";
            const QMap<QString, QString> f = r.form();
            // The return address must match as well as the account. A refusal is an ordinary page
            // that sets no cookie, so it only shows when the account page has no invoice link.
            if (f.value("USER") != siteLogin || f.value("PASSWORD") != sitePassword ||
                f.value("target") != address() + "/www/portlets/login002/redirect/RedirectController.jpf")
                return HttpResponse::text(padded("Aanmelden mislukt"));
            // The cookie has no Secure attribute and is valid for the whole site; otherwise the
            // client could not send it on to the HTTP pages.
            return HttpResponse::text(padded("Welkom")).withHeader("Set-Cookie", "SMSESSION=" + session + "; Path=/");
        });
        site.plain().route("GET", "/www/showPage", [this](const HttpRequest &r) {
            const QMap<QString, QString> q = r.queryItems();
            // One path serves both the language switch and the invoice, and only the event item
            // tells them apart.
            if (q.value("event") == "languageEvent") {
                order << "language";
                return HttpResponse::text(padded("Taal gekozen")).withHeader("Set-Cookie", "lang=nl_BE; Path=/");
            }
            order << "invoice";
            if (silentInvoice)
                return providertest::silentReply();
            // The items are compared after decoding, so the link's blanks must come back as
            // blanks. Without the session cookie even the right link gives no invoice.
            const bool ok = signedOn(r) && q.value("cat") == "Application Information XA" &&
                            q.value("id") == "INV 42" && q.value("event") == "menuEvent";
            return HttpResponse::text(ok ? invoice : padded("Geen factuur"));
        });
        site.plain().route("GET", "/www/portal/public/residential", [this](const HttpRequest &r) {
            order << "account";
            if (accountStatus != 200)
                return providertest::statusPage(accountStatus, padded("Fout"));
            return HttpResponse::text(signedOn(r) ? account : padded("Aanmelden vereist"));
        });
    }

    // The order list belongs to this fixture, so it has to be emptied along with the two servers
    // or a second run would add to the first.
    void startOver() {
        startOverOn({&site.secure(), &site.plain()});
        order.clear();
    }

    testsupport::DualSchemeServer site;
    QList<QByteArray> order;
    QByteArray account = kAccountPage;
    QByteArray invoice = invoicePage("12.5 ", "30 ");
    int accountStatus = 200;
    bool silentInvoice = false;
};

using MobistarLocaleTest = providertest::InLocales<MobistarTest>;
INSTANTIATE_TEST_SUITE_P(Locales, MobistarLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(MobistarLocaleTest, StepsRunInOrderTheLoginCookieReachesTheHttpPagesAndFiguresAreRead) {
    context->app.DebugMode = true;
    // Both decimal signs must give the same figures in either locale.
    for (const QByteArray &used : {QByteArray("12.5 "), QByteArray("12,5")}) {
        SCOPED_TRACE(used.toStdString());
        startOver();
        invoice = invoicePage(used, "30 ");
        MobistarGetUsage();

        const core::UsageStats &s = context->stats;
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_FALSE(context->app.Updating);
        // Gigabytes become megabytes with a factor of 1024: 12.5 * 1024 = 12800 and 30 * 1024 =
        // 30720. The share is 41.67 percent, rounded to 42.
        EXPECT_EQ(s.UsedTotal, "12800");
        EXPECT_EQ(s.MaxTotal, "30720");
        EXPECT_EQ(s.Total, "42");
        // The date is shown in the short form of the current locale, so the expected text is built
        // the same way instead of being fixed.
        EXPECT_EQ(s.Date, QLocale().toString(QDate(2007, 5, 3), QLocale::ShortFormat));
        const core::LangTexts &t = context->texts;
        EXPECT_EQ(status.texts, (QStringList{t.TxtStatusAccessingServer, t.TxtStatusReadingData}));

        EXPECT_EQ(order, (QList<QByteArray>{"language", "login", "account", "invoice"}));
        // This address has a second "?" and repeated names, and asks for fr_BE while the request
        // itself asks for nl_BE. It must be encoded as a single value; a raw "&" would spill its
        // items into the outer query.
        const QString redirect =
            address() + "/www/portal/public/residential?_nfpb=true&_pageLabel=guesthome?_nfpb=true&_pageLabel="
                        "guesthome&aWebcURL=null&cat=null&event=languageEvent&portalLanguage=fr_BE&redirect=null"
                        "&id=null&_nfpb=true";
        EXPECT_EQ(journalTargets(site.plain()),
                  (QList<QByteArray>{
                      "GET /www/showPage?event=languageEvent&id=null&cat=null&aWebcURL=null&redirect=http%3A%2F%2F"
                      "localhost%3A" + QByteArray::number(site.port()) +
                          "%2Fwww%2Fportal%2Fpublic%2Fresidential%3F_nfpb%3Dtrue%26_pageLabel%3Dguesthome%3F_nfpb%3D"
                          "true%26_pageLabel%3Dguesthome%26aWebcURL%3Dnull%26cat%3Dnull%26event%3DlanguageEvent%26"
                          "portalLanguage%3Dfr_BE%26redirect%3Dnull%26id%3Dnull%26_nfpb%3Dtrue&portalLanguage=nl_BE",
                      "GET " + kAccountTarget,
                      "GET /www/showPage?cat=Application%20Information%20XA&id=INV%2042&event=menuEvent"}));
        // Decoding the item must give back the whole address, which shows that no part of it
        // leaked out.
        EXPECT_EQ(site.plain().journal().value(0).queryItems().value("redirect"), redirect);
        ASSERT_EQ(site.secure().journal().size(), 1);
        const HttpRequest &login = site.secure().journal()[0];
        EXPECT_EQ(login.target, "/public/login.fcc");
        // Login and password are percent-encoded, but the target address goes out with its colon
        // and slashes as they are.
        EXPECT_EQ(login.body, "USER=" + QUrl::toPercentEncoding(kLogin) + "&PASSWORD=" +
                                  QUrl::toPercentEncoding(kPassword) + "&target=" + address().toUtf8() +
                                  "/www/portlets/login002/redirect/RedirectController.jpf");
        EXPECT_EQ(login.header("Content-Type"), "application/x-www-form-urlencoded");
        // The cookie of the HTTPS sign-on went with both later HTTP pages.
        ASSERT_EQ(site.plain().journal().size(), 3);
        // The first HTTP request, the language switch, comes before the sign-on, so only the two
        // after it are checked for the cookie.
        EXPECT_TRUE(signedOn(site.plain().journal()[1]));
        EXPECT_TRUE(signedOn(site.plain().journal()[2]));
    }
    const QString debug = providertest::debugLogText(env.dataFolder());
    qsizetype at = 0;
    // Each search starts where the previous line was found, so the steps must be logged in this
    // order. A missing line gives -1 and fails the comparison.
    for (const char *line : {"\"Mobistar Step 0 ", "\"Mobistar Step 1 ", "\"Mobistar Step 2 ", "\"Mobistar Step 3 "}) {
        const qsizetype next = debug.indexOf(QLatin1String(line), at);
        EXPECT_GE(next, at) << line;
        at = next;
    }
    EXPECT_FALSE(debug.contains(kPassword));
}

TEST_F(MobistarTest, FailuresLeaveTheFiguresAsTheyWere) {
    siteMayNotAnswer();
    struct Case {
        const char *name;
        QString password;
        QByteArray account;
        QByteArray invoice;
        int accountStatus;
        bool silent;
        int invoiceRequests;
    };
    // The last column counts the invoice requests: 0 when the account page yields no link, 1 when
    // the invoice arrives but a figure cannot be read, and 3 for a silent page, which is asked for
    // again before the run gives up.
    const Case cases[] = {
        {"wrong password", "wrong", kAccountPage, invoicePage("1", "30"), 200, false, 0},
        {"no Uw Factuur", kPassword, padded(invoiceLink("INV 42", "Facturen")), invoicePage("1", "30"), 200, false,
         0},
        {"no link after Uw Factuur", kPassword, padded(invoiceLink("INV 42", "x") + "<h2>Uw Factuur</h2>"),
         invoicePage("1", "30"), 200, false, 0},
        {"401 account page", kPassword, kAccountPage, invoicePage("1", "30"), 401, false, 0},
        {"504 account page", kPassword, kAccountPage, invoicePage("1", "30"), 504, false, 0},
        {"no used figure", kPassword, kAccountPage, padded("verbruikslimiet van uw ADSL abonnement "
                                                           "bedraagt&nbsp;30 GB"), 200, false, 1},
        {"no limit", kPassword, kAccountPage, padded("Op deze datum bevond u zich op&nbsp;1 GB"), 200, false, 1},
        {"limit no number", kPassword, kAccountPage, invoicePage("1", "onbeperkt "), 200, false, 1},
        {"used no number", kPassword, kAccountPage, invoicePage("12.5.1 ", "30"), 200, false, 1},
        {"silent invoice page", kPassword, kAccountPage, invoicePage("1", "30"), 200, true, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        context->settings.Password = c.password;
        account = c.account;
        invoice = c.invoice;
        accountStatus = c.accountStatus;
        silentInvoice = c.silent;
        core::UsageStats &s = context->stats;
        // A value other than 0 makes it visible if a failed run resets the percentage.
        s.Total = "7";
        MobistarGetUsage();
        EXPECT_FALSE(context->app.FetchOK);
        EXPECT_FALSE(context->app.Updating);
        EXPECT_EQ(status.texts.last(), lang::ServerUnreachableText());
        EXPECT_EQ(order.count("invoice"), c.invoiceRequests);
        // No figure may be stored before both are known. In the "no limit" case the used amount of
        // 1 GB is readable, and storing it early would show 1024 here.
        EXPECT_EQ(s.UsedTotal, "0");
        EXPECT_EQ(s.MaxTotal, "10240");
        EXPECT_EQ(s.Total, "7");
        EXPECT_EQ(s.Date, "Unknown");
    }
}

// A limit of 0 allows no percentage, so the earlier 7 stays, but the run still succeeds and stores
// the used amount, 1 * 1024 = 1024.
TEST_F(MobistarTest, LimitOfZeroLeavesThePercentage) {
    invoice = invoicePage("1", "0");
    context->stats.Total = "7";
    MobistarGetUsage();
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_EQ(context->stats.UsedTotal, "1024");
    EXPECT_EQ(context->stats.MaxTotal, "0");
    EXPECT_EQ(context->stats.Total, "7");
}

TEST(MobistarReading, SiteAddressAndFigures) {
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    struct Site {
        const char *setting, *address;
    };
    // The address always has a port in these cases: 80 is added for http and 443 for https when
    // none is given. A host without a scheme counts as http, and an empty setting falls back to
    // the default site.
    for (const Site &s : {Site{"", "http://www.mobistar.be:80"}, Site{"shop.example:8080", "http://shop.example:8080"},
                          Site{"http://127.0.0.1:81", "http://127.0.0.1:81"},
                          Site{"https://m.example", "https://m.example:443"}}) {
        core::SaveRegSetting("MobistarWebSite", s.setting, "Hosts");
        EXPECT_EQ(MobistarSiteAddress(), s.address) << s.setting;
    }
    core::SaveRegSetting("MobistarWebSite", "", "Hosts");
    // For the same empty setting the sign-on address is HTTPS, while the site address above is
    // HTTP.
    EXPECT_EQ(core::HostUrl("MobistarWebSite", "/public/login.fcc"), "https://www.mobistar.be/public/login.fcc");
    for (const char *locale : {"en_US", "nl_BE"}) {
        testsupport::ScopedLocale scoped{QLocale(QString::fromLatin1(locale))};
        EXPECT_EQ(MobistarFigure("12.5"), std::optional<double>(12.5)) << locale;
        EXPECT_EQ(MobistarFigure(" 12,5 "), std::optional<double>(12.5)) << locale;
        EXPECT_EQ(MobistarFigure("30"), std::optional<double>(30)) << locale;
        // A figure may have one decimal sign, point or comma, but no grouping, so both together
        // are no number. Empty, negative, "nan" and "inf" texts also give no value instead of 0,
        // which lets the retrieval fail without storing them.
        EXPECT_EQ(MobistarFigure("1.234,5"), std::optional<double>()) << locale;
        EXPECT_EQ(MobistarFigure(""), std::optional<double>()) << locale;
        EXPECT_EQ(MobistarFigure("-1"), std::optional<double>()) << locale;
        EXPECT_EQ(MobistarFigure("nan"), std::optional<double>()) << locale;
        EXPECT_EQ(MobistarFigure("inf"), std::optional<double>()) << locale;
    }
}
