// The Tele2 usage retrieval against a loopback site: the visitor id of the
// start page carried into the sign-on, the usage links followed with their
// session key, the subscription's limit, the incoming volume and the day
// rows with their extra cost.
#include "core/accountlog.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "provider_fixture.h"
#include "providers/pro_be_versatel.h"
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

// The quotes, angle brackets, ampersand, plus and accented letters all have a meaning in HTML or
// in a form body, so a field that is not fully encoded makes the sign-on fail.
const QString kLogin = QString::fromUtf8("klant <&> \"\u00e9\" 1");
const QString kPassword = QString::fromUtf8("p&s=w+d #1 'q' \u00e9t\u00e9");
// The browser name expected on the first three requests. The fourth, which fetches the usage page,
// must not carry it.
const QByteArray kBrowser = "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; .NET CLR 1.1.4322)";
// Holds +, / and =, which have to be encoded when the id is put into an address. A bare + would be
// decoded as a space and the site would no longer know the visitor.
const QByteArray kVisitor = "v1+2/3=";
const QByteArray kKey = "K1/2";

// The comment of 150 dashes keeps a page of a few words from being a very short reply.
QByteArray padded(const QByteArray &body) {
    return "<html><head><title>My Tele2</title></head><body>\n" + body + "\n<!-- " + QByteArray(150, '-') +
           " -->\n</body></html>";
}

// The address is written with &amp; as HTML asks, so the provider has to turn it back into &
// before following the link.
QByteArray usageLink(const QByteArray &rest) {
    return "<a href=\"usage.php?&amp;SessionKey=" + kKey + rest + "\">Verbruik</a>\n";
}

// The first link carries a wrong session key and stands ahead of the Diensten heading. Only a
// reader that starts looking after that heading finds the valid key. The product reference has a
// space, which must go out as %20.
QByteArray servicesPage() {
    return padded("<a href=\"usage.php?&amp;SessionKey=WRONG&amp;language=nl\">Oud</a>\n"
                  "<p><b>Diensten</b></p>\n" +
                  usageLink("&amp;language=nl") + "<a href=\"details.php?productref=P 7\">ADSL</a>\n");
}

// Of the three usage links only the last leads to the figures. The optional text goes in after the
// first link, so it pushes the other two further down the page.
QByteArray linksPage(const QByteArray &before = QByteArray()) {
    return padded(usageLink("&amp;period=1") + before + usageLink("&amp;period=2") +
                  usageLink("&amp;period=3&amp;detail=dag x"));
}

QByteArray dayRow(const QList<QByteArray> &cells) {
    return "<tr>\n\t<td>" + cells.join("</td>\n\t<td>") + "</td>\n</tr>\n";
}

// Only the two rows that start with a date may reach the log. The heading, the month title with
// its single cell and the total row must be passed over. The day rows vary on purpose: a hard
// space before the unit, a blank after the date, and a euro sign with and without a space.
const QByteArray kRows = dayRow({"Datum", "Download", "Upload", "Tijd", "Extra"}) + dayRow({"Maart 2007"}) +
                         dayRow({"2007-03-15", "120.6 MB", "10.4&nbsp;MB", "x", "1.50 &euro;"}) +
                         dayRow({"2007-03-16 ", "100 MB", "20 MB", "x", "0.25&euro;"}) +
                         dayRow({"Totaal", "220.6 MB", "30.4 MB", "", "1.75 &euro;"});

QByteArray usagePage(const QByteArray &subscription = "Always More ADSL", const QByteArray &volume = " 1,234.5 ",
                     const QByteArray &rows = kRows) {
    return padded("<p>Uw huidige abonnement is <b>" + subscription + "</b></p>\n<p><b>Volume In</b>:" + volume +
                  "MB</p>\n<table>\n" + rows + "</table>");
}

class Tele2Test : public providertest::ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        setUpAccount("Tele2", "Tele2", kLogin, kPassword);
        core::SaveRegSetting("Tele2CustomerSite", site.baseUrl(), "Hosts");
        serve();
    }

    bool signedOn(const HttpRequest &r) const { return r.header("Cookie").contains("PHPSESSID=" + session); }

    // The handlers read the members at the time of each request, so a test can change the links,
    // the usage page or the sign-on status after the routes are in place.
    void serve() {
        site.route("GET", "/mytele2/index.php", [](const HttpRequest &) {
            return HttpResponse::text(padded("<form method=\"post\" action=\"index.php?&language=nl&visitorID=" +
                                             kVisitor + "\">\n<input name=\"customerid\"></form>"));
        });
        site.route("POST", "/mytele2/index.php", [this](const HttpRequest &r) {
            const QMap<QString, QString> f = r.form();
            // The forced status comes before the check of the form, so a 401 or 504 is sent even
            // for the right account.
            if (statusOfSignOn != 200)
                return providertest::statusPage(statusOfSignOn, padded("Fout"));
            if (r.queryItems().value("visitorID") != kVisitor || f.value("customerid") != siteLogin ||
                f.value("password") != sitePassword || f.value("domain") != domain || f.value("log_in") != "Log In")
                return HttpResponse::text(padded("<p>Aanmelden mislukt.</p>"));
            return HttpResponse::text(servicesPage()).withHeader("Set-Cookie", "PHPSESSID=" + session + "; Path=/");
        });
        // One address serves two steps. Without a period it is the first request, which must bring
        // the visitor id, product and language and gets the list of links. With a period it is a
        // followed link, and only the third one gives the usage page. Both need the session cookie
        // and the key.
        site.route("GET", "/mytele2/usage.php", [this](const HttpRequest &r) {
            const QMap<QString, QString> q = r.queryItems();
            if (!signedOn(r) || q.value("SessionKey") != kKey)
                return HttpResponse::text(padded("Sessie verlopen"));
            if (!q.contains("period")) {
                const bool ok = q.value("visitorID") == kVisitor && q.value("productref") == "P 7" &&
                                q.value("language") == "nl";
                return HttpResponse::text(ok ? links : padded("Onbekend product"));
            }
            // Checked after the first step has been answered, so only the last page of the chain
            // stays silent.
            if (silentUsage)
                return providertest::silentReply();
            return HttpResponse::text(q.value("period") == "3" && q.value("detail") == "dag x" ? usage
                                                                                                  : padded("Andere periode"));
        });
    }

    void startOver() { startOverOn({&site}); }

    HttpServer site;
    QString domain = "tele2.be";
    QByteArray links = linksPage();
    QByteArray usage = usagePage();
    int statusOfSignOn = 200;
    bool silentUsage = false;
};

using Tele2LocaleTest = providertest::InLocales<Tele2Test>;
INSTANTIATE_TEST_SUITE_P(Locales, Tele2LocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(Tele2LocaleTest, SignsOnFollowsTheLastUsageLinkAndLogsTheDays) {
    context->app.DebugMode = true;
    context->app.FetchOK = false;
    ASSERT_NO_FATAL_FAILURE(writeOldLog());
    VersatelGetUsage();

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    // The limit follows from the subscription name. The used total is the page's incoming volume
    // and not the sum of the rows, and 1234.5 * 100 / 500 = 246.9 shows as 247. The price agrees
    // with the days, 1.50 + 0.25.
    EXPECT_EQ(s.MaxTotal, "500");
    EXPECT_EQ(s.UsedTotal, "1234.5");
    EXPECT_EQ(s.Total, "247");
    EXPECT_EQ(s.Price, "1.75");
    EXPECT_EQ(s.Date, "2007/03/16");
    // Volumes are rounded to whole MB, 120.6 to 121 and 10.4 to 10, while the cost keeps its
    // decimals without a closing zero.
    EXPECT_EQ(logText(), "2007/03/15;121;10;1.5\r\n2007/03/16;100;20;0.25\r\n");
    EXPECT_EQ(reloads.keys, QStringList{"Tele2"});
    const core::LangTexts &t = context->texts;
    EXPECT_EQ(status.texts, (QStringList{t.TxtStatusAccessingServer, t.TxtStatusReadingData, t.TxtStatusReadingLog}));

    // The first usage address is put together by the provider, which encodes the key as K1%2F2.
    // The last is taken from the page as it stands, so the slash remains and only the space is
    // escaped.
    EXPECT_EQ(journalTargets(site),
              (QList<QByteArray>{"GET /mytele2/index.php?language=nl",
                                 "POST /mytele2/index.php?&language=nl&visitorID=v1%2B2%2F3%3D",
                                 "GET /mytele2/usage.php?&SessionKey=K1%2F2&language=nl&visitorID=v1%2B2%2F3%3D"
                                 "&productref=P%207",
                                 "GET /mytele2/usage.php?&SessionKey=K1/2&period=3&detail=dag%20x"}));
    const QList<HttpRequest> &j = site.journal();
    ASSERT_EQ(j.size(), 4);
    EXPECT_EQ(j[1].body, "customerid=" + QUrl::toPercentEncoding(kLogin) + "&password=" +
                             QUrl::toPercentEncoding(kPassword) + "&domain=tele2.be&log_in=Log+In");
    for (qsizetype i = 0; i < j.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(j[i].header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(j[i].header("User-Agent") == kBrowser, i < 3);
    }
    EXPECT_TRUE(signedOn(j[2]));
    EXPECT_TRUE(signedOn(j[3]));

    const QString debug = providertest::debugLogText(env.dataFolder());
    for (const char *line : {"\"Tele2 Step 0 ", "\"Tele2 Step 1 ", "\"Tele2 Step 2 ", "\"Tele2 Step 3 "})
        EXPECT_TRUE(debug.contains(line)) << line;
    EXPECT_FALSE(debug.contains(kPassword));
}

TEST_F(Tele2Test, SubscriptionSetsTheLimitByItsExactName) {
    struct Case {
        QByteArray subscription;
        const char *maxTotal, *total;
    };
    // With 1234.5 MB used, the percentages are 493.8, 246.9 and 12.06 before rounding. An unknown
    // name sets the limit to 0 and leaves the percentage alone, so nothing is divided by zero.
    const Case cases[] = {
        {"Always ADSL", "250", "494"},
        {"Always More ADSL", "500", "247"},
        {"TELE All In", "10240", "12"},
        {"always more adsl", "0", "7"},   // other letter case: no limit, the percentage stays
        {"Fiber", "0", "7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subscription.toStdString());
        startOver();
        // A value that none of the limits would give, so a percentage that was left alone can be
        // told from one that was worked out.
        context->stats.Total = "7";
        usage = usagePage(c.subscription);
        VersatelGetUsage();
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(context->stats.MaxTotal, c.maxTotal);
        EXPECT_EQ(context->stats.Total, c.total);
    }
}

// 32767 is the largest signed 16-bit number. The filler of 40000 characters puts the second and
// third links past it, while the first stays before it. A search that stopped there would follow
// period 1 and get a page without figures.
TEST_F(Tele2Test, UsageLinksBeyondCharacter32767AreFollowed) {
    links = linksPage("<!-- " + QByteArray(40000, 'x') + " -->\n");
    VersatelGetUsage();
    EXPECT_TRUE(context->app.FetchOK);
    ASSERT_EQ(site.journal().size(), 4);
    EXPECT_EQ(site.journal()[3].target, "/mytele2/usage.php?&SessionKey=K1/2&period=3&detail=dag%20x");
    EXPECT_EQ(context->stats.UsedTotal, "1234.5");
}

TEST_F(Tele2Test, FailuresKeepTheFiguresAndTheOldLog) {
    siteMayNotAnswer();
    struct Case {
        const char *name;
        QString password;
        QByteArray usage;
        int signOnStatus;
        bool silent;
    };
    // A refused sign-on is reported with the same message as an unreachable server, unlike in the
    // other two providers' tests. The incoming volume needs both a number and its unit: "veel"
    // lacks the first and the bare 12 lacks the second.
    const Case cases[] = {
        {"wrong password", "wrong", usagePage(), 200, false},
        {"401 page", kPassword, usagePage(), 401, false},
        {"504 page", kPassword, usagePage(), 504, false},
        {"no incoming volume", kPassword, usagePage("Always ADSL", " veel "), 200, false},
        {"incoming volume without its unit",
         kPassword, padded("Uw huidige abonnement is <b>Always ADSL</b> <b>Volume In</b>: 12"), 200, false},
        {"silent usage page", kPassword, usagePage(), 200, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        ASSERT_NO_FATAL_FAILURE(writeOldLog());
        context->settings.Password = c.password;
        usage = c.usage;
        statusOfSignOn = c.signOnStatus;
        silentUsage = c.silent;
        core::UsageStats &s = context->stats;
        // Planted so that a price cleared or overwritten by a failing fetch shows up. The other
        // figures are compared with the values they have before a fetch.
        s.Price = "3";
        VersatelGetUsage();
        EXPECT_FALSE(context->app.FetchOK);
        EXPECT_FALSE(context->app.Updating);
        EXPECT_EQ(status.texts.last(), lang::ServerUnreachableText());
        EXPECT_EQ(logText(), kOldLog);
        EXPECT_TRUE(reloads.keys.isEmpty());
        EXPECT_EQ(s.UsedTotal, "0");
        EXPECT_EQ(s.MaxTotal, "10240");
        EXPECT_EQ(s.Price, "3");
        EXPECT_EQ(s.Date, "Unknown");
    }
}

TEST_F(Tele2Test, LoginDomainIsABareDomain) {
    struct Case {
        QString setting, sent;
    };
    // An empty setting gives the default. A scheme and a port are cut off and the host name that
    // remains is used, so a full address does not fall back to the default.
    const Case cases[] = {
        {"", "tele2.be"},
        {"mytele2.example", "mytele2.example"},
        {"http://login.tele2.example:8080", "login.tele2.example"},
        {"login.tele2.example:81", "login.tele2.example"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        startOver();
        core::SaveRegSetting("Tele2LoginDomain", c.setting, "Hosts");
        // The site accepts only the domain expected for the case, so a successful fetch confirms
        // it a second time.
        domain = c.sent;
        VersatelGetUsage();
        ASSERT_GE(site.journal().size(), 2);
        EXPECT_EQ(site.journal()[1].form().value("domain"), c.sent);
        EXPECT_TRUE(context->app.FetchOK);
    }
}

TEST(Tele2Reading, FiguresAndCleaning) {
    struct Volume {
        const char *text;
        std::optional<double> mb;
    };
    // Commas and spaces group digits and the point is the decimal sign, so " 1,234.5 " is 1234.5
    // and "1 234" is 1234. Text without a digit, a lone comma included, gives no value at all,
    // which is kept apart from a volume of 0.
    for (const Volume &v : {Volume{" 1,234.5 ", 1234.5}, Volume{"1 234", 1234}, Volume{"12", 12}, Volume{".5", 0.5},
                            Volume{"veel", std::nullopt}, Volume{"", std::nullopt}, Volume{",", std::nullopt}})
        EXPECT_EQ(VersatelVolume(v.text), v.mb) << v.text;
    // The end of a cell becomes a bar in either letter case, while the end of a row is kept so
    // that rows can still be told apart. Empty cells collapse until no pair of bars is left, so
    // "a| | |b" ends as "a|b".
    providertest::expectCleansInPlace(VersatelCleanHtml, {
        {"a\t\tb", "a b"},
        {"a\nb\r\nc", "ab\rc"},
        {"1&NBSP;&nbsp;2", "12"},
        {"a</TD>b</td>", "a|b|"},
        {"x</tr>", "x</tr>"},
        {"a     b", "a b"},
        {"a| | |b", "a|b"},
    });
}

// Nothing is saved in the temporary registry, so both values are the built-in ones that a new
// installation starts with.
TEST(Tele2Hosts, RolesHaveCompiledInDefaults) {
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    EXPECT_EQ(core::HostUrl("Tele2CustomerSite", "/mytele2/index.php", "http"), "http://www.tele2.be/mytele2/index.php");
    EXPECT_EQ(core::HostSetting("Tele2LoginDomain"), "tele2.be");
}
