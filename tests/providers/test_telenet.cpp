// The Telenet usage and web-space retrieval against loopback sites: the usage
// web service, the customer pages with their sign-on, redirections and
// cookies, the daily detail and the web-space servlet. Each role of the
// provider is its own server, so the journals show where every request went.
#include "base/values.h"
#include "core/accountlog.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "core/usage_stats_store.h"
#include "lang/language.h"
#include "provider_fixture.h"
#include "providers/dispatch.h"
#include "providers/frame.h"
#include "providers/pro_be_telenet.h"
#include "support/httpserver.h"
#include "support/tempenv.h"

#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <optional>

using namespace providers;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;
using testsupport::TempEnv;

namespace {

// The capitals matter. The sign-on form and the usage envelope must carry the login as typed,
// while the addresses the client builds carry identifier=jan.peeters in lower case.
const QString kLogin = QStringLiteral("Jan.Peeters");
const QString kPassword = QStringLiteral("geheim123");

// A page well over the 100 characters a step needs.
QByteArray padded(const QByteArray &body, const QByteArray &title = "Mijn Telenet") {
    return "<html><head><title>" + title + "</title></head><body>" + body + "\n<!-- " + QByteArray(150, '-') +
           " -->\n</body></html>";
}

// The test sites move the client on with a meta refresh inside a normal 200 page, not with a
// redirect status. The client has to read the page to find the next address, so a hop that was
// missed shows up as a missing journal entry.
QByteArray refreshTo(const QString &url) {
    return "<meta http-equiv=\"refresh\" content=\"0; URL=" + url.toUtf8() + "\" />";
}

// ---- Usage web service replies ----

struct Day {
    QByteArray day;   // yyyymmdd
    QByteArray up;
};

// The totals and the daily elements are independent: up is not summed from days. An empty list
// still gives a well-formed ns1:daily element with nothing in it, which is the reply without a
// period start.
QByteArray volume(const QByteArray &up, const QByteArray &max, const QList<Day> &days) {
    QByteArray v = "<ns1:volume><ns1:totalusage><ns1:up>" + up + "</ns1:up><ns1:max-up>" + max +
                   "</ns1:max-up></ns1:totalusage>\n<ns1:daily>";
    for (const Day &d : days)
        v += "\n<ns1:usage day=\"" + d.day + "\"><ns1:up>" + d.up + "</ns1:up></ns1:usage>";
    return v + "\n</ns1:daily></ns1:volume>";
}

// The service's answer: the usage document as escaped text inside the SOAP
// reply (as the service sends it), or as plain elements.
QByteArray soapReply(const QByteArray &payload, bool escaped = true) {
    QByteArray inner = payload;
    if (escaped)
        inner.replace("<", "&lt;").replace(">", "&gt;");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
           "<ns1:getUsageResponse xmlns:ns1=\"urn:TelemeterService\"><return>" +
           inner + "</return></ns1:getUsageResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The moment in this text is what the client is expected to cut out for its "Try again later
// (03/05/2007 11:00)" message, so changing it here means changing those expectations too.
QByteArray errorPayload(const QByteArray &code) {
    return "<ns1:status>" + code + ": Please try accessing data after expiry time - 03/05/2007 11:00. </ns1:status>";
}

// The first day fixes the start of the period. The fourth lies one day after the 3 May 2007 on
// which the tests run, so its 999 must not turn up in the log.
const QList<Day> kMayDays = {
    {"20070501", "500"}, {"20070502", "250.5"}, {"20070503", "1.25"}, {"20070504", "999"}};

// ---- Customer pages ----

QByteArray overviewPage(const QByteArray &extra = QByteArray()) {
    return padded("<div class=\"telemeter\"><table>\n"
                  "\t<tr><td class=\"content_tableelement\">Totaal</td>\n"
                  "\t<td class=\"content_tableelement content_linetop\">30.720&nbsp;MB</td></tr>\n"
                  "\t<tr><td class=\"content_tableelement\">Verbruikt</td>\n"
                  "\t<td class=\"highnone\">12.345&nbsp;MB</td></tr>\n"
                  "</table>\n<p>Uw verbruik (berekend op 03/05/2007 om 09:15)</p>" +
                      extra + "</div>",
                  "Telemeter");
}

// A detail table: rows of cells, each row ended as the site writes it.
QByteArray detailPage(const QList<QList<QByteArray>> &rows) {
    QByteArray table = "<table>\n\t<tr><td>Periode</td>\n\t<td>overzicht</td></tr>\n\t";
    for (const QList<QByteArray> &cells : rows)
        table += "<tr><td>" + cells.join("</td>\n\t<td>") + "</td></tr>\n\t";
    return padded(table + "</table>", "Telemeter detail");
}

// This row marks where the daily figures begin. Dated rows placed before it count for the start
// day of the period but are not logged.
const QList<QByteArray> kHeader = {"Datum", "Basis", "Extra", "Totaal"};

// The heading and title both hold the word Webruimte. A page without that word is treated as an
// unreachable server.
QByteArray webspacePage(const QByteArray &rows) {
    return padded("<h1>Webruimte</h1><table>\n<tr><td>Adres</td><td>Type</td><td>Max</td><td>Gebruikt</td></tr>\n" +
                      rows + "</table>",
                  "Webruimte");
}

// The rows are chosen to trip a careless reader: a first line without an address, an address
// wrapped in white space, a second site that must be ignored, and a closing Totaal line. The name
// jimbo contains the letters "mb", so stripping the unit from the whole row would damage the
// address.
const QByteArray kWebspaceRows =
    "<tr><td>Dienst</td><td>Webruimte</td><td>-</td><td>-</td></tr>\n"
    "<tr><td>\n\thttp://users.telenet.be/jimbo </td><td>Webruimte</td><td>100 MB</td><td>12.5 MB</td></tr>\n"
    "<tr><td>http://users.telenet.be/second</td><td>Webruimte</td><td>50 MB</td><td>1 MB</td></tr>\n"
    "<tr><td>Totaal</td><td></td><td>150 MB</td><td>13.5 MB</td></tr>\n";

// The envelope of the usage request, as the service expects it.
QString expectedEnvelope(const QString &login, const QString &password) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\" ?><SOAP-ENV:Envelope "
               "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
               "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
               "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
               "xmlns:si=\"http://soapinterop.org/xsd\" "
               "xmlns:tns=\"http://www.telenet.be/TelemeterService/\">"
               "<SOAP-ENV:Body><tns:getUsage><string xsi:type=\"xsd:string\">%1</string>"
               "<string0 xsi:type=\"xsd:string\">%2</string0></tns:getUsage></SOAP-ENV:Body>"
               "</SOAP-ENV:Envelope>")
        .arg(login, password);
}

// The texts of the elements string and string0 of a request body read as XML.
std::optional<std::pair<QString, QString>> envelopeAccount(const QByteArray &body) {
    QXmlStreamReader xml(body);
    QString login, password;
    // atEnd also becomes true after a parse error, so malformed input ends the loop and is then
    // reported as nullopt.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("string"))
            login = xml.readElementText();
        else if (xml.name() == QLatin1String("string0"))
            password = xml.readElementText();
    }
    if (xml.hasError())
        return std::nullopt;
    return std::make_pair(login, password);
}

// Method and target, query included, are joined in order of arrival. Comparing the whole list
// therefore checks the sequence and also that no extra request was made.
QList<QByteArray> targets(const HttpServer &server) {
    QList<QByteArray> out;
    for (const HttpRequest &r : server.journal())
        out << r.method + " " + r.target;
    return out;
}

// The route handlers read the reply members when a request arrives, not when the routes are set. A
// test can thus change serviceReply, overview, detail or webspace after SetUp, or between two
// fetches, without registering anything again.
class TelenetTest : public providertest::ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        setUpAccount("Telenet", "Telenet", kLogin, kPassword);
        // These entries in the Hosts section take the place of the compiled-in addresses, so that
        // each role of the provider resolves to its own loopback server.
        core::SaveRegSetting("TelenetMainSite", mainSite.baseUrl(), "Hosts");
        core::SaveRegSetting("TelenetCustomerServicesSite", services.baseUrl(), "Hosts");
        core::SaveRegSetting("TelenetUsageService", usageService.baseUrl(), "Hosts");
        serveSites();
    }

    // A new fetch: empty journals, a new site session, nothing recorded.
    void startOver() {
        for (HttpServer *site : {&mainSite, &services, &usageService})
            site->clearJournal();
        newSession();
        status.texts.clear();
        reloads.keys.clear();
    }
    // The cookie may stand anywhere in the header, next to ssoerror for instance. Because the
    // value must match the current session, a cookie left from before newSession no longer counts
    // as signed on.
    bool signedOn(const HttpRequest &r) const { return r.header("Cookie").contains("SSOSID=" + session); }

    void serveSites() {
        const QString main = mainSite.baseUrl();
        mainSite.route("POST", "/sys/sso/signon.jsp", [this, main](const HttpRequest &r) {
            const QMap<QString, QString> form = r.form();
            // The site checks against its own idea of the account, not against the client's
            // settings, so a test can make the two agree or differ. The login is looked at first:
            // if both fields are wrong, the error is "user".
            if (form.value("uid") != siteLogin || form.value("pwd") != sitePassword) {
                const QByteArray error = form.value("uid") != siteLogin ? "user" : "password";
                return HttpResponse::text(padded(refreshTo(main + "/sys/sso/login.jsp")))
                    .withHeader("Set-Cookie", "ssoerror=" + error + "; Path=/");
            }
            // Success sets two cookies in one reply and the client must keep both. The
            // ssoerror=none value replaces an earlier failure, so a later visit to the sign-on
            // page shows no stale message.
            return HttpResponse::text(padded(refreshTo(main + "/sys/sso/redirect.jsp?ticket=T1")))
                .withHeader("Set-Cookie", "SSOSID=" + session + "; Path=/")
                .withHeader("Set-Cookie", "ssoerror=none; Path=/");
        });
        // The reason for a refusal travels in the cookie and not in the address. A client that
        // drops cookies would get the bare form here and could not tell an unknown login from a
        // wrong password.
        mainSite.route("GET", "/sys/sso/login.jsp", [](const HttpRequest &r) {
            QByteArray message;
            if (r.header("Cookie").contains("ssoerror=user"))
                message = "<p class=\"error\">Deze gebruikersnaam bestaat niet</p>";
            else if (r.header("Cookie").contains("ssoerror=password"))
                message = "<p class=\"error\">Ongeldig wachtwoord</p>";
            return HttpResponse::text(padded(message + "<form action=\"/sys/sso/signon.jsp\" method=\"post\">"
                                                       "<input name=\"uid\" /><input name=\"pwd\" /></form>",
                                             "Aanmelden"));
        });
        // The returned handler outlives this function, so it holds copies of main and content. Its
        // content is fixed at set-up, unlike the pages kept in members. Without a session the
        // visitor is sent to the sign-on page by a refresh.
        const auto needsSession = [this, main](const QByteArray &content) {
            return [this, main, content](const HttpRequest &r) {
                if (!signedOn(r))
                    return HttpResponse::text(padded(refreshTo(main + "/sys/sso/login.jsp")));
                return HttpResponse::text(padded(content));
            };
        };
        mainSite.route("GET", "/sys/sso/redirect.jsp", needsSession("Aangemeld bij Telenet"));
        // This page adds a second refresh after the sign-on, so the client has to follow a chain:
        // signon.jsp, redirect.jsp, index.page, welcome.page.
        mainSite.route("GET", "/sys/mijntelenet/index.page",
                       needsSession(refreshTo(main + "/sys/mijntelenet/welcome.page")));
        mainSite.route("GET", "/sys/mijntelenet/welcome.page", needsSession("Welkom op Mijn Telenet"));
        // The frame's own address is bait: the expected journal ends with the frameset request, so
        // the client must not load the frame inside it.
        mainSite.route("GET", "/sys/mijntelenet/navigation/navigation.do",
                       needsSession("<frameset><frame name=\"nav\" src=\"/sys/mijntelenet/navigation/"
                                    "navigation.do?template=leftnavigation&identifier=" +
                                    kLogin.toUtf8() + "\" /></frameset>"));
        // The query is not a list of parameters but the complete address to go to. Without a
        // session the answer is an ordinary page with no Location, so the visitor never arrives at
        // the servlet.
        mainSite.route("GET", "/sys/sso/jump.jsp", [this](const HttpRequest &r) {
            if (!signedOn(r))
                return HttpResponse::text(padded("Aanmelden"));
            // The jump page hands the session to the address it is given.
            // Sent with "Connection: close": a redirect to another host on a
            // kept-alive connection is now and then sent twice by the
            // network stack, which would blur the journal.
            HttpResponse moved = HttpResponse::text("moved");
            moved.status = 302;
            moved.withHeader("Connection", "close");
            // The query is copied because replace works in place and the request is const. For
            // example, "SSOSID=$SSOSID$&identifier=jan.peeters" goes out with the real session
            // value in the middle and the rest unchanged.
            return moved.withHeader("Location", QByteArray(r.query).replace("$SSOSID$", session));
        });

        // The session cookie was set by the main site, yet it must arrive at this other server. A
        // visitor without it gets a page that is long enough to be accepted but holds no figures.
        services.route("GET", "/lngtlm/telemeter/overview.html", [this](const HttpRequest &r) {
            return HttpResponse::text(signedOn(r) ? overview : padded("Aanmelden vereist"));
        });
        services.route("GET", "/lngtlm/telemeter/detail.html", [this](const HttpRequest &r) {
            return HttpResponse::text(signedOn(r) ? detail : padded("Aanmelden vereist"));
        });
        // Both proofs of the session are required, the cookie and the SSOSID in the query. The
        // second is right only if the jump page filled in its place-holder and the client followed
        // the redirect.
        services.route("GET", "/isps/MainServlet", [this](const HttpRequest &r) {
            const bool ok = signedOn(r) && r.queryItems().value("SSOSID") == session;
            return HttpResponse::text(ok ? webspace : padded("Aanmelden vereist"));
        });

        // The handler does not look at the request, so a malformed envelope would still be
        // answered. What was sent has to be checked through the journal.
        usageService.route("POST", "/TelemeterService", [this](const HttpRequest &) {
            HttpResponse r = HttpResponse::text(serviceReply, "text/xml; charset=utf-8");
            r.status = serviceStatus;
            return r;
        });
    }

    // The path follows kLogin, whatever context->settings.Login holds at that moment.
    QString logText() const { return QString::fromLatin1(providertest::fileBytes(core::AccountLogPath(kLogin))); }
    // The April line matches no date in the test replies, so it shows at once whether a fetch left
    // the log alone or wrote a new one.
    void writeOldLog() { providertest::writeFile(core::AccountLogPath(kLogin), "01/04/2007;1\r\n"); }

    // The web path's figures as the overview and detail pages give them.
    void expectWebPathFigures() {
        const core::UsageStats &s = context->stats;
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(s.MaxTotal, "30720");
        EXPECT_EQ(s.UsedTotal, "12345");
        EXPECT_EQ(s.Total, "40");
        // Here the date carries the time printed on the overview page, whereas the usage service
        // path gives a date alone.
        EXPECT_EQ(s.Date, "03/05/2007 09:15");
        EXPECT_EQ(s.SmallDate, "");
        EXPECT_EQ(s.PeriodDay, "2");
        EXPECT_EQ(s.Period, "31");
        EXPECT_EQ(s.PeriodPercentage, "6");
        EXPECT_EQ(logText(), "01/05/2007;1000\r\n02/05/2007;2500\r\n03/05/2007;37\r\n");
    }

    // Every request of the customer pages, in order, on each site.
    void expectWebPathJournal(bool detail = true) {
        const QString main = mainSite.baseUrl();
        EXPECT_EQ(targets(mainSite), (QList<QByteArray>{
                                         "POST /sys/sso/signon.jsp",
                                         "GET /sys/sso/redirect.jsp?ticket=T1",
                                         "GET /sys/mijntelenet/index.page?locale=nl",
                                         "GET /sys/mijntelenet/welcome.page",
                                         "GET /sys/mijntelenet/navigation/navigation.do?template=frameset",
                                     }));
        // The "&" directly after the "?" is part of the address the client sends and is compared
        // literally.
        QList<QByteArray> expectedServices{"GET /lngtlm/telemeter/overview.html?&identifier=jan.peeters"};
        if (detail)
            expectedServices << "GET /lngtlm/telemeter/detail.html";
        EXPECT_EQ(targets(services), expectedServices);
        // The first entry is read next, so an empty journal must stop this helper. ASSERT returns
        // from the helper alone; the calling test carries on.
        ASSERT_FALSE(mainSite.journal().isEmpty());
        const HttpRequest &signOn = mainSite.journal()[0];
        // The goto address is sent as it is, with its own "?" and "=", while the login and
        // password are percent-encoded. These account values look the same encoded or not, so the
        // test with special characters is the one that proves the encoding.
        EXPECT_EQ(signOn.body, "language=nl&goto=" + main.toUtf8() +
                                   "/sys/mijntelenet/index.page?locale=nl&uid=" + QUrl::toPercentEncoding(kLogin) +
                                   "&pwd=" + QUrl::toPercentEncoding(kPassword));
        EXPECT_EQ(signOn.header("User-Agent"),
                  "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; .NET CLR 1.1.4322)");
        EXPECT_EQ(signOn.header("Content-Type"), "application/x-www-form-urlencoded");
        for (const HttpServer *site : {&mainSite, &services}) {
            // The main site starts at index 1 because entry 0 is the sign-on, the one request that
            // has a body. The services site has no such entry and starts at 0.
            for (qsizetype i = site == &mainSite ? 1 : 0; i < site->journal().size(); ++i) {
                const HttpRequest &r = site->journal()[i];
                SCOPED_TRACE(r.target.toStdString());
                EXPECT_TRUE(r.header("Content-Type").isEmpty());   // address only
                EXPECT_TRUE(r.body.isEmpty());
            }
        }
        // The session cookie of the sign-on reached every later page.
        for (const HttpRequest &r : services.journal())
            EXPECT_TRUE(signedOn(r)) << r.target.toStdString();
    }

    void serveWebPathDetail() {
        // The dated row above the header fixes the start of the period. Of the rows below it, the
        // three dated ones are logged without their thousands dots, so 2.500 becomes 2500, and the
        // Totaal row must be passed over.
        detail = detailPage({{"01/05", "0", "0", "0"},
                             kHeader,
                             {"01/05", "1.000", "0", "1.000"},
                             {"02/05", "2.500", "0", "2.500"},
                             {"03/05", "37", "0", "37"},
                             {"Totaal", "3.537", "0", "3.537"}});
    }

    HttpServer mainSite, services, usageService;
    // By default the service answers with usable figures, so a test reaches the customer pages
    // only after replacing this reply or its status.
    QByteArray serviceReply = soapReply(volume("12345", "30720", kMayDays));
    int serviceStatus = 200;
    QByteArray overview = overviewPage();
    // This starts empty. A test that goes through the web path fills it first, through
    // serveWebPathDetail or with rows of its own.
    QByteArray detail;
    QByteArray webspace = webspacePage(kWebspaceRows);
};

using TelenetLocaleTest = providertest::InLocales<TelenetTest>;
// The two locales differ in decimal sign and date form: nl_BE writes a comma. Stored figures and
// log lines must come out the same under both, while the web-space date follows the locale.
INSTANTIATE_TEST_SUITE_P(Locales, TelenetLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(TelenetLocaleTest, UsageServiceAnswerFillsFiguresPeriodAndDailyLogUpToToday) {
    // A marker value: the service path must leave SmallDate as it was, while the web path empties
    // it.
    context->stats.SmallDate = "kept";
    context->app.DebugMode = true;
    TelenetGetUsage();

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    EXPECT_EQ(s.MaxTotal, "30720");
    EXPECT_EQ(s.UsedTotal, "12345");
    EXPECT_EQ(s.Total, "40");   // 40.19 %
    EXPECT_EQ(s.Date, "03/05/2007");
    EXPECT_EQ(s.SmallDate, "kept");
    // The period restarts on the 1st (the first daily element): day 2 of 31.
    EXPECT_EQ(s.PeriodDay, "2");
    EXPECT_EQ(s.Period, "31");
    EXPECT_EQ(s.PeriodPercentage, "6");
    // One row per day up to and including today; figures in "." form.
    EXPECT_EQ(logText(), "01/05/2007;500\r\n02/05/2007;250.5\r\n03/05/2007;1.25\r\n");
    EXPECT_EQ(reloads.keys, QStringList{"Telenet"});
    // Exactly two texts mean the fetch ended with the service's answer. A fallback would have
    // added the unreachable text and those of the web path.
    EXPECT_EQ(status.texts, (QStringList{context->texts.TxtStatusAccessingServer, "Reading data..."}));
    EXPECT_EQ(status.texts[0], "Accessing Telenet server...");

    // One request, to the usage service only, with the envelope as built.
    ASSERT_EQ(usageService.journal().size(), 1);
    const HttpRequest &r = usageService.journal()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/TelemeterService?WSDL");
    EXPECT_EQ(r.header("Content-Type"), "text/xml");
    EXPECT_EQ(r.body, expectedEnvelope(kLogin, kPassword).toUtf8());
    EXPECT_TRUE(mainSite.journal().isEmpty());
    EXPECT_TRUE(services.journal().isEmpty());

    QFile debug(env.dataFolder() + "/pellor-debug.log");
    ASSERT_TRUE(debug.open(QIODevice::ReadOnly));
    const QByteArray debugText = debug.readAll();
    EXPECT_TRUE(debugText.contains("\"Telemeter4Tools Step 1 Time: "));
    // The request body holds the password in clear, so this guards against the debug log recording
    // it along with the step.
    EXPECT_FALSE(debugText.contains(kPassword.toUtf8()));
}

TEST_P(TelenetLocaleTest, WebPathSignsOnKeepsTheSessionAndReadsOverviewAndDetail) {
    // An error status without any usage elements counts as no answer, so the client turns to the
    // customer pages.
    serviceReply = soapReply("<ns1:status>ERRTLMTLS_00010 service maintenance</ns1:status>");
    serveWebPathDetail();
    context->app.DebugMode = true;
    TelenetGetUsage();

    expectWebPathFigures();
    expectWebPathJournal();
    EXPECT_FALSE(context->app.Updating);
    EXPECT_EQ(reloads.keys, QStringList{"Telenet"});
    const core::LangTexts &t = context->texts;
    // The third text marks the change of path: the service is reported as unreachable, then
    // reading starts again on the web pages and ends with the log.
    EXPECT_EQ(status.texts, (QStringList{t.TxtStatusAccessingServer, t.TxtStatusReadingData,
                                         lang::ServerUnreachableText(), t.TxtStatusReadingData,
                                         t.TxtStatusReadingLog}));
    QFile debug(env.dataFolder() + "/pellor-debug.log");
    ASSERT_TRUE(debug.open(QIODevice::ReadOnly));
    const QByteArray debugText = debug.readAll();
    for (const char *line : {"\"Telemeter4Tools Step 1 ", "\"Telenet Step 1 ", "\"Telenet Step 2 ", "\"Telenet Step 3 "})
        EXPECT_TRUE(debugText.contains(line)) << line;
}

TEST_P(TelenetLocaleTest, WebSpaceFiguresComeFromTheFirstSiteLine) {
    // Starting from false makes the later true a result of this call and not a leftover.
    context->app.FetchOK = false;
    TelenetGetWebspace();

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    // The unit goes from the figures, not from the address.
    EXPECT_EQ(s.SiteURL, "http://users.telenet.be/jimbo");
    EXPECT_EQ(s.SiteMax, "100");
    EXPECT_EQ(s.SiteUsed, "12.5");
    // The date is that of the test clock, not one found on the page. It is built with the current
    // locale, so the expectation is computed rather than spelled out.
    EXPECT_EQ(s.SiteDate, QLocale().toString(QDate(2007, 5, 3), QLocale::ShortFormat) + " 10:00");
    const core::LangTexts &t = context->texts;
    EXPECT_EQ(status.texts,
              (QStringList{t.TxtStatusAccessingServer, t.TxtStatusReadingWebspace, t.TxtStatusStatsUpdated}));

    // Web space skips the navigation frameset and goes from the welcome page to the jump page. The
    // place-holder leaves the client literally as $SSOSID$; the site fills it in, as the journal
    // of the services site shows.
    EXPECT_EQ(targets(mainSite),
              (QList<QByteArray>{"POST /sys/sso/signon.jsp", "GET /sys/sso/redirect.jsp?ticket=T1",
                                 "GET /sys/mijntelenet/index.page?locale=nl", "GET /sys/mijntelenet/welcome.page",
                                 "GET /sys/sso/jump.jsp?" + services.baseUrl().toUtf8() +
                                     "/isps/MainServlet?ACTION=REGWEBSPC&SSOSID=$SSOSID$&identifier=jan.peeters"}));
    EXPECT_EQ(targets(services),
              (QList<QByteArray>{"GET /isps/MainServlet?ACTION=REGWEBSPC&SSOSID=" + session +
                                 "&identifier=jan.peeters"}));
    EXPECT_TRUE(usageService.journal().isEmpty());
}

TEST_F(TelenetTest, ServiceErrorCodesEndTheEntryOrFallBackToTheWebPages) {
    // Whether usage elements come with the code decides the outcome. With them, 00003 and 00004
    // end the entry with their own message and other codes give the unknown error and then the web
    // path. Without them, the code is not reported and the service counts as unreachable.
    struct Case {
        const char *name;
        QByteArray reply;
        bool webPath;
        QString failText;   // shown before the web path, or as the last text
    };
    const core::LangTexts &t = context->texts;
    const QString unreachable = lang::ServerUnreachableText();
    const QByteArray up = volume("12345", "30720", kMayDays);
    const Case cases[] = {
        {"00003 with usage", soapReply(errorPayload("ERRTLMTLS_00003") + up), false,
         "Try again later (03/05/2007 11:00)"},
        {"00004 with usage", soapReply(errorPayload("ERRTLMTLS_00004") + up), false, t.TxtInvalidLogin},
        {"other ERRTLMTLS with usage", soapReply(errorPayload("ERRTLMTLS_00001") + up), true, t.TxtUnknownError},
        {"ERRLNGMGT with usage", soapReply(errorPayload("ERRLNGMGT_00002") + up), true, t.TxtUnknownError},
        {"00003 without usage", soapReply(errorPayload("ERRTLMTLS_00003")), true, unreachable},
        {"00004 without usage", soapReply(errorPayload("ERRTLMTLS_00004")), true, unreachable},
        {"other ERRTLMTLS without usage", soapReply(errorPayload("ERRTLMTLS_00001")), true, unreachable},
        {"ERRLNGMGT without usage", soapReply(errorPayload("ERRLNGMGT_00002")), true, unreachable},
        {"plain usage elements, code 00003", soapReply(errorPayload("ERRTLMTLS_00003") + up, false), false,
         "Try again later (03/05/2007 11:00)"},
        {"Gateway Timeout page", padded("<h1>Gateway Timeout</h1>"), true, unreachable},
    };
    serveWebPathDetail();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        writeOldLog();
        core::ResetStats();
        // Set after ResetStats, which would otherwise wipe it. A 9 that survives shows that an
        // ended entry did not touch the period.
        context->stats.PeriodDay = "9";
        // Set to true beforehand, so that a case expecting false proves the failing fetch cleared
        // it.
        context->app.FetchOK = true;
        serviceReply = c.reply;

        TelenetGetUsage();

        EXPECT_FALSE(context->app.Updating);
        EXPECT_EQ(usageService.journal().size(), 1);
        // Index 2 is read next. The first two texts are the access and reading messages, which
        // makes the third the first one that depends on the reply.
        ASSERT_GE(status.texts.size(), 3);
        EXPECT_EQ(status.texts[2], c.failText);
        if (c.webPath) {
            expectWebPathFigures();
            expectWebPathJournal();
            EXPECT_EQ(status.texts.last(), t.TxtStatusReadingLog);
        } else {
            EXPECT_FALSE(context->app.FetchOK);
            // No text may follow the failure message, for that would mean the fetch had gone on to
            // the customer pages.
            EXPECT_EQ(status.texts.size(), 3);
            EXPECT_TRUE(mainSite.journal().isEmpty());
            EXPECT_TRUE(services.journal().isEmpty());
            EXPECT_EQ(logText(), "01/04/2007;1\r\n");   // the old log stays
            EXPECT_TRUE(reloads.keys.isEmpty());
            EXPECT_EQ(context->stats.UsedTotal, "0");
            EXPECT_EQ(context->stats.PeriodDay, "9");
        }
    }
}

TEST_F(TelenetTest, UsageServiceThatDoesNotAnswerLeadsToTheWebPages) {
    serveWebPathDetail();
    // Length, not the HTTP status, decides on a retry. Four characters of "oops" are asked for
    // three times, while the long 503 page is accepted as a reply at once, found to hold no usage,
    // and leads straight to the web path.
    struct Case {
        const char *name;
        int status;
        QByteArray body;
    };
    const Case cases[] = {
        {"short error reply", 500, "oops"},
        {"long error page", 503, padded("Service Unavailable")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        serviceStatus = c.status;
        serviceReply = c.body;
        TelenetGetUsage();
        // A reply of 100 characters or less is tried three times.
        EXPECT_EQ(usageService.journal().size(), c.body.size() > 100 ? 1 : 3);
        expectWebPathFigures();
        expectWebPathJournal();
    }
}

TEST_F(TelenetTest, ServiceReplyWithoutDailyElementsLeavesAnEmptyLogAndTheDateUnknown) {
    serviceReply = soapReply(volume("2048", "10240", {}));
    // Without a daily element there is no day from which to count, so these three values must
    // survive the fetch unchanged. The totals are still taken over: 2048 of 10240 gives 20.
    context->stats.PeriodDay = "9";
    context->stats.Period = "30";
    context->stats.PeriodPercentage = "30";
    writeOldLog();
    TelenetGetUsage();
    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_EQ(s.UsedTotal, "2048");
    EXPECT_EQ(s.MaxTotal, "10240");
    EXPECT_EQ(s.Total, "20");
    EXPECT_EQ(s.Date, "Unknown");
    EXPECT_EQ(s.PeriodDay, "9");
    EXPECT_EQ(s.Period, "30");
    EXPECT_EQ(s.PeriodPercentage, "30");
    // The old line is gone: a good answer with no days still replaces the log, unlike a failed
    // fetch, which keeps it.
    EXPECT_EQ(logText(), "");
    EXPECT_EQ(reloads.keys, QStringList{"Telenet"});
}

TEST_F(TelenetTest, EnvelopeCarriesAnyLoginAndPasswordAsXmlText) {
    struct Case {
        QString login, password;
        QString loginXml, passwordXml;   // as written in the envelope
    };
    // The apostrophe stays as it is, while quotes, angle brackets and ampersands become entities
    // and accented letters go out as UTF-8. The last case tries to close the string element early;
    // unescaped, it would shift text from the login into the password.
    const Case cases[] = {
        {"a<b", "p&w", "a&lt;b", "p&amp;w"},
        {"\"quoted\"", "it's <&>", "&quot;quoted&quot;", "it's &lt;&amp;&gt;"},
        {QString::fromUtf8("Jos\u00e9.M\u00fcller"), QString::fromUtf8("\u00e9t\u00e9 \u20ac"),
         QString::fromUtf8("Jos\u00e9.M\u00fcller"), QString::fromUtf8("\u00e9t\u00e9 \u20ac")},
        {"x</string><string0>y", "]]><!--", "x&lt;/string&gt;&lt;string0&gt;y", "]]&gt;&lt;!--"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.login.toStdString());
        usageService.clearJournal();
        context->settings.Login = c.login;
        context->settings.Password = c.password;
        TelenetGetUsage();
        ASSERT_FALSE(usageService.journal().isEmpty());
        const QByteArray body = usageService.journal()[0].body;
        // The exact bytes are compared first and the parsed values after that. The first fixes the
        // form of the envelope, the second shows that a receiver gets the original account back.
        EXPECT_EQ(body, expectedEnvelope(c.loginXml, c.passwordXml).toUtf8());
        const auto account = envelopeAccount(body);
        ASSERT_TRUE(account.has_value());
        EXPECT_EQ(account->first, c.login);
        EXPECT_EQ(account->second, c.password);
    }
}

TEST_F(TelenetTest, SignOnFormSendsAnyLoginAndPasswordIntact) {
    // Even with so little inside, the SOAP wrapper makes this reply longer than 100 characters, so
    // the client does not retry and goes to the sign-on form after one request.
    serviceReply = soapReply("nothing here");
    serveWebPathDetail();
    const QString logins[] = {QStringLiteral("jan&co=1"), QString::fromUtf8("Jos\u00e9 \"M\" <x>")};
    // A form decoder turns "+" into a space and splits at "&" and "=", so each of these must be
    // percent-encoded for the password to come back whole.
    const QString password = QString::fromUtf8("p&s=w+d #1 \u00e9t\u00e9 'q' <x>");
    for (const QString &login : logins) {
        SCOPED_TRACE(login.toStdString());
        startOver();
        // The site's account changes together with the client's. If just one were set, the sign-on
        // would be refused.
        context->settings.Login = siteLogin = login;
        context->settings.Password = sitePassword = password;
        TelenetGetUsage();
        ASSERT_FALSE(mainSite.journal().isEmpty());
        const QMap<QString, QString> form = mainSite.journal()[0].form();
        EXPECT_EQ(form.value("uid"), login);
        EXPECT_EQ(form.value("pwd"), password);
        EXPECT_EQ(form.value("language"), "nl");
        EXPECT_EQ(form.value("goto"), mainSite.baseUrl() + "/sys/mijntelenet/index.page?locale=nl");
        EXPECT_TRUE(context->app.FetchOK);
    }
}

TEST_F(TelenetTest, DetailRowsAroundTheYearsTurnGetTheirOwnYear) {
    serviceReply = soapReply("nothing here");
    struct Case {
        const char *name;
        QDate today;
        QList<QList<QByteArray>> rows;
        QString log;
        QString periodDay, period;
    };
    // Rows carry no year, so it follows from today's date. Read on 10 January 2008, 28/12 belongs
    // to 2007 and 01/01 to 2008. The period counts from the first dated row, and 28 December to 10
    // January is 13 days. In the case with rows above the header, 15/05 gives day 5 on the 20th
    // although the log starts at 17/05.
    const Case cases[] = {
        {"December read in January",
         QDate(2008, 1, 10),
         {kHeader, {"28/12", "100"}, {"31/12", "200"}, {"01/01", "300"}, {"10/01", "1.400"}},
         "28/12/2007;100\r\n31/12/2007;200\r\n01/01/2008;300\r\n10/01/2008;1400\r\n",
         "13",
         "31"},
        {"December read in December",
         QDate(2007, 12, 20),
         {kHeader, {"15/12", "100"}, {"20/12", "200"}},
         "15/12/2007;100\r\n20/12/2007;200\r\n",
         "5",
         "31"},
        {"January read in January",
         QDate(2008, 1, 3),
         {kHeader, {"1/1", "7"}, {"03/01", "8"}},
         "01/01/2008;7\r\n03/01/2008;8\r\n",
         "2",
         "31"},
        {"rows before the table fix only the start day",
         QDate(2007, 5, 20),
         {{"15/05", "9"}, {"16/05", "9"}, kHeader, {"17/05", "1"}, {"18/05", "2"}},
         "17/05/2007;1\r\n18/05/2007;2\r\n",
         "5",
         "31"},
        {"lines that are not rows are passed over",
         QDate(2007, 5, 20),
         {kHeader, {"x"}, {"17/05", "abc"}, {"1705", "12"}, {"17/05", "3"}, {"a/b", "4"}},
         "17/05/2007;3\r\n",
         "3",
         "31"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new session per case is enough here, since the journals and status texts are not
        // looked at.
        newSession();
        // Both the year of a row and the day of the period depend on the clock, so it has to be
        // set before the fetch.
        clock.at = QDateTime(c.today, QTime(12, 0));
        detail = detailPage(c.rows);
        TelenetGetUsage();
        EXPECT_EQ(logText(), c.log);
        EXPECT_EQ(context->stats.PeriodDay, c.periodDay);
        EXPECT_EQ(context->stats.Period, c.period);
    }
}

TEST_F(TelenetTest, WebPathFailuresEndTheEntryAndKeepTheOldLog) {
    serviceReply = soapReply("nothing here");
    serveWebPathDetail();
    const QString unreachable = lang::ServerUnreachableText();
    struct Case {
        const char *name;
        QString login, password;
        QByteArray overview;
        QString failText;
        int servicesRequests;
    };
    // A refused sign-on is not noticed at once: the overview is still requested and its page
    // without figures ends the fetch. Hence one request in each case, and no request for the
    // detail page. The last page mentions Telemeter but gives no volume, which is reported as a
    // site error and not as an unreachable server.
    const Case cases[] = {
        {"unknown login", "nobody", kPassword, overviewPage(), unreachable, 1},
        {"wrong password", kLogin, "wrong", overviewPage(), unreachable, 1},
        {"Gateway Timeout on the overview", kLogin, kPassword, overviewPage("<p>Gateway Timeout</p>"), unreachable,
         1},
        {"overview without the used volume", kLogin, kPassword, padded("<p>Telemeter: no figures today</p>"),
         lang::SiteErrorText(), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        writeOldLog();
        context->settings.Login = c.login;
        context->settings.Password = c.password;
        context->stats.UsedTotal = "0";
        context->app.FetchOK = true;
        overview = c.overview;
        TelenetGetUsage();
        EXPECT_FALSE(context->app.FetchOK);
        EXPECT_FALSE(context->app.Updating);
        EXPECT_EQ(status.texts.last(), c.failText);
        // A second request would mean the detail page had been asked for after the overview
        // already failed.
        EXPECT_EQ(services.journal().size(), c.servicesRequests);
        EXPECT_EQ(logText(), "01/04/2007;1\r\n");
        EXPECT_TRUE(reloads.keys.isEmpty());
        EXPECT_EQ(context->stats.UsedTotal, "0");
    }
}

TEST_F(TelenetTest, WebSpaceFailuresSayWhatWentWrong) {
    const core::LangTexts &t = context->texts;
    const QString unreachable = lang::ServerUnreachableText();
    struct Case {
        const char *name;
        QString login, password;
        QByteArray page;
        QString failText;
        bool fetchOK;
        bool servletAsked;
    };
    // Unlike the usage fetch, this one tells a wrong login from a wrong password and stops before
    // the servlet. In the last case the page was reached, so FetchOK ends true, but without a
    // Totaal line no figures are taken, not even from the row that has an address.
    const Case cases[] = {
        {"unknown login", "nobody", kPassword, webspacePage(kWebspaceRows), t.TxtUnknownLogin, false, false},
        {"wrong password", kLogin, "wrong", webspacePage(kWebspaceRows), t.TxtInvalidPassword, false, false},
        {"page without Webruimte", kLogin, kPassword, padded("Onderhoud"), unreachable, false, true},
        {"Gateway Timeout", kLogin, kPassword, padded("Webruimte: Gateway Timeout"), unreachable, false, true},
        {"no Totaal line", kLogin, kPassword,
         padded("<h1>Webruimte</h1><table><tr><td>x</td></tr><tr><td>http://a/b</td><td>W</td><td>1</td>"
                "<td>1</td></tr></table>"),
         t.TxtErrorReadingLog, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        context->settings.Login = c.login;
        context->settings.Password = c.password;
        // Old figures that are still there afterwards show that a failure does not leave half of a
        // new set behind.
        context->stats.SiteURL = "old";
        context->stats.SiteMax = "1";
        context->stats.SiteUsed = "2";
        context->app.FetchOK = true;
        webspace = c.page;
        TelenetGetWebspace();
        EXPECT_EQ(context->app.FetchOK, c.fetchOK);
        EXPECT_FALSE(context->app.Updating);
        EXPECT_EQ(status.texts.last(), c.failText);
        EXPECT_EQ(services.requestsFor("/isps/MainServlet").size(), c.servletAsked ? 1 : 0);
        EXPECT_EQ(context->stats.SiteURL, "old");
        EXPECT_EQ(context->stats.SiteMax, "1");
        EXPECT_EQ(context->stats.SiteUsed, "2");
    }
}

TEST_F(TelenetTest, CleaningRepeatsEachReplacementUntilNoneIsLeft) {
    // One pass would not do. In "x&g&gt;t;y", removing the inner "&gt;" joins its neighbours into
    // a new "&gt;", which must go too. Entities match in either case, runs of blanks shrink to
    // one, and a line feed disappears while the carriage return before it stays.
    providertest::expectCleansInPlace(TelenetCleanHtml, {
        {"a\t\tb", "a b"},
        {"a\nb\r\nc", "ab\rc"},
        {"1&NBSP;&nbsp;2", "1 2"},
        {"x&g&gt;t;y", "xy"},
        {"a     b", "a b"},
    });
}

TEST_F(TelenetTest, UnusedStepsAskTheirPagesAndUnknownStepsNothing) {
    // The fallback answers paths that have no route, so a step's request succeeds and is recorded
    // even for pages the fixture does not otherwise serve.
    mainSite.setFallback([](const HttpRequest &) { return HttpResponse::text(padded("page")); });
    const QString main = mainSite.baseUrl();
    TelenetRequest(5);
    TelenetRequest(6, main + "/any/where?x=1");
    TelenetRequest(7);
    TelenetRequest(8);
    TelenetRequest(10);
    TelenetRequest(11);
    TelenetRequest(0);
    // Seven calls leave five requests, so two of the steps ask for nothing. The navigation page is
    // visited without a session and answers with a refresh to the sign-on page. No login.jsp
    // follows in the list, so a single step does not chase refreshes.
    EXPECT_EQ(targets(mainSite),
              (QList<QByteArray>{"GET /sys/sso/signoff.jsp?goto=" + main.toUtf8() + "/",
                                 "GET /any/where?x=1",
                                 "GET /nl/mijntelenet/index.page",
                                 "GET /sys/mijntelenet/navigation/navigation.do?template=leftnavigation&family=family."
                                 "internet&identifier=jan.peeters",
                                 "GET /sso/ext/signoff.jsp?goto=" + main.toUtf8() + "/mijntelenet/"}));
}

// This test stays outside the fixture on purpose of its check: the fixture's Hosts entries would
// hide the defaults. The temporary environment must be declared before the context that uses its
// registry path, so that it is destroyed after it.
TEST(TelenetHosts, RolesHaveCompiledInDefaults) {
    TempEnv env;
    core::ScopedContext context{env.registryPath()};
    EXPECT_EQ(core::HostUrl("TelenetMainSite", "/sys/sso/signon.jsp"), "https://www.telenet.be/sys/sso/signon.jsp");
    EXPECT_EQ(core::HostUrl("TelenetCustomerServicesSite", "/x"), "https://services.telenet.be/x");
    EXPECT_EQ(core::HostUrl("TelenetUsageService", "/TelemeterService?WSDL"),
              "https://telemeter4tools.services.telenet.be/TelemeterService?WSDL");
    // The last argument replaces the https scheme used in the calls above; host and path are
    // joined in the same way.
    EXPECT_EQ(core::HostUrl("TelenetMainSite", "/nl/mijntelenet/index.page", "http"),
              "http://www.telenet.be/nl/mijntelenet/index.page");
}
