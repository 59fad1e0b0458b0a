// The Skynet usage and web-space retrieval against loopback sites: the
// customer pages with their sign-on cookie, the "please wait" page, the
// volume and history pages, the sign-off, and the web-space status service.
#include "core/accountlog.h"
#include "core/context.h"
#include "core/debuglog.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "provider_fixture.h"
#include "providers/pro_be_skynet.h"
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

const QString kLogin = QString::fromUtf8("jan <&> \"\u00e9\"");
// Besides the characters that are special in a form, the password holds <x>, which looks like a
// tag. It has to arrive unchanged and stay out of the debug log.
const QString kPassword = QString::fromUtf8("p&s=w+d #1 'q' <x> \u00e9t\u00e9");
// The customer pages and the web-space service must both see this browser identification on their
// requests.
const QByteArray kBrowser = "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; .NET CLR 1.1.4322)";
const QByteArray kVolumePath = "/ecare-slf/index.cfm?function=connection.getVolume&language=nl";
// The sign-on is posted without the language in the address, because its form body carries
// language=nl. The GET above has it in the query instead.
const QByteArray kLoginPath = "/ecare-slf/index.cfm?function=connection.getVolume";
const QByteArray kHistoryPath = "/ecare-slf/index.cfm?function=connection.getHistory&language=nl";
const QByteArray kLogoffPath = "/ecare-slf/index.cfm?function=login.logoff";

QByteArray padded(const QByteArray &body) {
    return "<html><head><title>E-care</title></head><body>\n" + body + "\n<!-- " + QByteArray(150, '-') +
           " -->\n<p class=\"footer\">Belgacom Skynet</p></body></html>";
}

const QByteArray kPleaseWaitPage = padded("<p>Gelieve even te wachten tijdens de behandeling van uw aanvraag.</p>");
// The site gives this page for a missing cookie as well as for a wrong password, both with status
// 200. Its form fields are what sets it apart from a volume page.
const QByteArray kLoginPage = padded("<form><input name=\"form_login\"><input name=\"form_password\"></form>");

// A row of the site's tables: its cells with a spacer cell between each two.
QByteArray row(const QList<QByteArray> &cells, bool trailingSpacer = false) {
    // The spacer is a table cell too. A row of five values therefore holds nine cells, five values
    // and four spacers, and code that picks values by position has to count the spacers.
    const QByteArray spacer = "<td class=\"bg11\"><img src=\"pics/spacer.gif\" width=\"1\" height=\"1\"></td>";
    // Capital and small letters are mixed in the opening and closing tags on purpose, so the
    // cleaning must ignore letter case.
    QByteArray out = "<TR align=\"center\" height=\"15px\">\n";
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += spacer;
        out += "\t<TD class=\"bg02\" align=\"center\">" + cells[i] + "</td>\n";
    }
    if (trailingSpacer)
        out += spacer;
    return out + "</TR>\r\n";
}

// The defaults describe a complete page: 1258 MB used of 30720 MB, two packs left and 2560 MB of
// the running pack used. A test changes only what its case is about.
struct Volume {
    QByteArray used = "1 GB 234 MB";
    QByteArray limit = "30 GB";
    QByteArray packs = "<b>2</b>";   // after "U heeft nog recht op"
    QByteArray pack = "2 GB 512 MB";
    QByteArray usedMark = "Gebruikt volume voor deze maand";
    bool withPacks = true, withPack = true;
};

// Used volume and limit always appear, though a case may fill them with odd text. The two pack
// lines can be left out separately, since an account may have packs left without a running one, or
// the reverse.
QByteArray volumePage(const Volume &v) {
    QByteArray body = "<table>\n" + row({v.usedMark + " <STRONG>" + v.used + "</strong>"}) +
                      row({"van de beschikbare " + v.limit}) + "</table>\n";
    if (v.withPacks)
        body += "<p>U heeft nog recht op " + v.packs + " Volume Packs</p>\n";
    if (v.withPack)
        body += "<p>Gebruikt volume voor het lopende Volume Pack\t<STRONG>" + v.pack + "</strong></p>\n";
    return padded(body);
}

// Only the two rows after the header reach the log. The first has two spaces between date and
// time, and the log has one. The row with its upload in MB is passed over, and so is the one that
// lacks a value.
const QList<QList<QByteArray>> kHistoryRows = {
    {"Datum", "Duur", "Upload", "Download", "IP"},
    {"01/03/2007  20:15:02", "00:10:00", "1.536 Kb", "2.048.000 Kb", "10.0.0.1"},
    {"02/03/2007 08:00:00", "01:00:00", "700 Kb", "3 Gb", "10.0.0.2"},
    {"03/03/2007 09:00:00", "01:00:00", "5 MB", "5 MB", "10.0.0.3"},   // upload in MB
    {"04/03/2007 09:00:00", "01:00:00", "1.024 Kb", "1.024 Kb"},        // 9 cells
};
// The trailing spacer gives this row one cell more than a good one. Its values are readable, so
// only the number of cells can keep it out of the log.
const QByteArray kElevenCells = row({"05/03/2007 09:00:00", "01:00:00", "1.024 Kb", "1.024 Kb", "x"}, true);
// Points in the Kb figures separate thousands: 1.536 Kb is 1.5 MB and rounds to 2, 2.048.000 Kb is
// 2000 MB. 700 Kb rounds up to 1, and 3 Gb is 3072.
const QByteArray kHistoryLog = "01/03/2007 20:15:02;00:10:00;2;2000\r\n02/03/2007 08:00:00;01:00:00;1;3072\r\n";

// The total stands above the table and is read separately from the rows: 12 GB 345 MB is 12 times
// 1024 plus 345, or 12633. The Totaal row ends the table, and a page without it does not count as
// a readable log.
QByteArray historyPage(const QByteArray &total = "12 GB 345 MB", bool withTotaal = true) {
    QByteArray rows;
    for (const QList<QByteArray> &cells : kHistoryRows)
        rows += row(cells);
    rows += kElevenCells;
    if (withTotaal)
        rows += row({"Totaal", "", "", "", ""});
    return padded("<p>Gebruikt volume voor deze maand: <b>" + total + "</b></p>\n<table>\n" + rows + "</table>");
}

QByteArray webspacePage(const QByteArray &figures) {
    return padded("<table><tr><td>Eerste adres van de site</td><td><a href=\"http://users.skynet.be/jan\">"
                  "http://users.skynet.be/jan</a></td></tr>\n" +
                  figures + "</table>");
}
// In megabytes these are 100 available and 1.5 in use.
const QByteArray kWebspaceFigures =
    "<tr><td>Diskspace available with your subscription</td><td>102400 Kbytes</td></tr>\n"
    "<tr><td>Diskspace already in use</td><td>1536 Kbytes</td></tr>\n";

// Two loopback servers stand in for the customer site and the web-space service, so a test can
// also show that a fetch leaves the other one alone. The fields below decide the replies.
class SkynetTest : public providertest::ProviderSiteFixture {
protected:
    void SetUp() override {
        ProviderSiteFixture::SetUp();
        setUpAccount("Skynet", "Skynet", kLogin, kPassword);
        // The fixed date makes March 2007 the current month. The tests rely on it for the month
        // "3", the request body Month_id=3 and the menu index 2.
        clock.at = QDateTime(QDate(2007, 3, 15), QTime(10, 0));
        pointCustomerSiteAt(customerSite);
        core::SaveRegSetting("SkynetWebspaceService", webspaceService.baseUrl(), "Hosts");
        serve(customerSite);
        serveWebspace();
    }

    // Kept apart from SetUp() so that the HTTPS test can send the same role to another server.
    void pointCustomerSiteAt(const HttpServer &site) {
        core::SaveRegSetting("SkynetCustomerSite", site.baseUrl(), "Hosts");
    }

    bool signedOn(const HttpRequest &r) const { return r.header("Cookie").contains("CFTOKEN=" + session); }

    // Takes the server as an argument so that a second one can give the same replies. The handlers
    // share this fixture's fields, whichever server they run on.
    void serve(HttpServer &site) {
        site.route("GET", "/ecare-slf/index.cfm", [this](const HttpRequest &r) {
            const QString function = r.queryItems().value("function");
            // The sign-off is answered before the cookie check and empties the cookie. It
            // therefore works for a client that is not signed on as well.
            if (function == "login.logoff")
                return HttpResponse::text(padded("Afgemeld")).withHeader("Set-Cookie", "CFTOKEN=; Path=/");
            if (!signedOn(r))
                return HttpResponse::text(kLoginPage);
            // Only a signed-on request uses up one of the wait pages. The first visit, which has
            // no cookie yet, gets the sign-on page and leaves the count alone.
            if (pleaseWaitOnVolume > 0) {
                --pleaseWaitOnVolume;
                return HttpResponse::text(kPleaseWaitPage);
            }
            return HttpResponse::text(volumePage(volume));
        });
        site.route("POST", "/ecare-slf/index.cfm", [this](const HttpRequest &r) {
            const QMap<QString, QString> form = r.form();
            const QString function = r.queryItems().value("function");
            if (function == "connection.getVolume") {
                if (silentLogin)
                    return providertest::silentReply();
                if (loginStatus != 200)
                    return providertest::statusPage(loginStatus, padded("Fout"));
                // A wrong login or password brings the sign-on form again with status 200 and
                // without a cookie, so the status alone does not show the refusal.
                if (form.value("fuseaction") != "CheckLoginConnection" || form.value("form_login") != siteLogin ||
                    form.value("form_password") != sitePassword)
                    return HttpResponse::text(kLoginPage);
                // The reply is chosen before the count goes down. Counting first would turn the
                // last wait page into a volume page.
                HttpResponse ok = HttpResponse::text(pleaseWaitOnVolume > 0 ? kPleaseWaitPage : volumePage(volume));
                if (pleaseWaitOnVolume > 0)
                    --pleaseWaitOnVolume;
                // The cookie is set even when the reply is the wait page. That is why the volume
                // page can be asked for again with a plain GET and no second sign-on.
                return ok.withHeader("Set-Cookie", "CFTOKEN=" + session + "; Path=/");
            }
            // History needs the cookie. Without it the request falls through to the sign-on page
            // at the end, as an unknown function does.
            if (function == "connection.getHistory" && signedOn(r)) {
                if (pleaseWaitOnHistory > 0) {
                    --pleaseWaitOnHistory;
                    return HttpResponse::text(kPleaseWaitPage);
                }
                return HttpResponse::text(history);
            }
            return HttpResponse::text(kLoginPage);
        });
    }

    void serveWebspace() {
        webspaceService.route("POST", "/cgi-bin/usersecare.cgi", [this](const HttpRequest &r) {
            const QMap<QString, QString> f = r.form();
            // The form is compared with the settings at the time of the request, so a test only
            // has to fill in the settings. One differing field is enough for a refusal.
            const bool ok = f.value("login_or_alias") == context->settings.WebspaceLogin &&
                            f.value("password") == context->settings.WebspacePassword &&
                            f.value("domain") == context->settings.WebspaceDomain && f.value("lang") == "nl" &&
                            f.value("action") == "status" && f.value("agreement") == "yes";
            return HttpResponse::text(ok ? webspace : padded("Toegang geweigerd"));
        });
    }

    // The figures of the default volume page and history for the current
    // month.
    void expectCurrentMonthFigures() {
        const core::UsageStats &s = context->stats;
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_FALSE(context->app.Updating);
        // 1 GB 234 MB is 1024 plus 234, and 1258 of 30720 is 4 percent after rounding.
        EXPECT_EQ(s.UsedTotal, "1258");
        EXPECT_EQ(s.MaxTotal, "30720");
        EXPECT_EQ(s.MaxUpstream, "30720");
        EXPECT_EQ(s.Total, "4");
        EXPECT_EQ(s.Packs, "2");
        // A pack counts as 5120 MB, so the 2560 MB used of the running one is 50 percent. The
        // number of packs left plays no part in it.
        EXPECT_EQ(s.MaxPack, "5120");
        EXPECT_EQ(s.UsedPack, "2560");
        EXPECT_EQ(s.Pack, "50");
        // The history's own total is kept beside the figure of the volume page; the two differ
        // here, so a mix-up would show.
        EXPECT_EQ(s.LogTotal, "12633");
        // The day of the last logged row, without its time.
        EXPECT_EQ(s.Date, "02/03/2007");
        EXPECT_EQ(logText(), kHistoryLog);
        EXPECT_EQ(reloads.keys, QStringList{"Skynet"});
    }

    // The journals and statistics start afresh, but volume, history, webspace and the wait
    // counters stay as the previous round left them.
    void startOver() { startOverOn({&customerSite, &webspaceService}); }

    HttpServer customerSite, webspaceService;
    Volume volume;
    QByteArray history = historyPage();
    QByteArray webspace = webspacePage(kWebspaceFigures);
    int pleaseWaitOnVolume = 0;
    int pleaseWaitOnHistory = 0;
    int loginStatus = 200;
    bool silentLogin = false;
};

using SkynetLocaleTest = providertest::InLocales<SkynetTest>;
INSTANTIATE_TEST_SUITE_P(Locales, SkynetLocaleTest, ::testing::Values("en_US", "nl_BE"));

} // namespace

TEST_P(SkynetLocaleTest, CurrentMonthWaitsOutThePleaseWaitPageAndReadsVolumePacksAndHistory) {
    // The one wait page is used up by the sign-on, so the GET that follows finds the volume page.
    pleaseWaitOnVolume = 1;
    clock.stepMs = 250;   // the wait watches the clock
    context->app.DebugMode = true;
    writeOldLog();
    SkynetGetUsage("-1");

    expectCurrentMonthFigures();
    const core::LangTexts &t = context->texts;
    // The text about an unreachable server appears during the wait and is not the end of the
    // fetch: the reading of the log still follows it.
    EXPECT_EQ(status.texts, (QStringList{t.TxtStatusAccessingServer, t.TxtStatusReadingData,
                                         lang::ServerUnreachableText(), t.TxtStatusReadingLog}));
    EXPECT_EQ(journalTargets(customerSite),
              (QList<QByteArray>{"GET " + kVolumePath, "POST " + kLoginPath, "GET " + kVolumePath,
                                 "POST " + kHistoryPath, "GET " + kLogoffPath}));
    const QList<HttpRequest> &j = customerSite.journal();
    // Stops the test if a request is missing, since the checks below use fixed positions in the
    // journal.
    ASSERT_EQ(j.size(), 5);
    EXPECT_EQ(j[1].body, "fuseaction=CheckLoginConnection&form_login=" + QUrl::toPercentEncoding(kLogin) +
                             "&form_password=" + QUrl::toPercentEncoding(kPassword) + "&language=nl");
    EXPECT_EQ(j[1].form().value("form_password"), kPassword);
    // "-1" never reaches the site: it is replaced by the number of the current month, 3.
    EXPECT_EQ(j[3].body, "Month_id=3");
    for (const HttpRequest &r : j) {
        EXPECT_EQ(r.header("User-Agent"), kBrowser) << r.target.toStdString();
        EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
    }
    // Requests 0 and 1 come before the cookie exists. Only the repeated volume page and the
    // history are checked for it.
    for (qsizetype i = 2; i < 4; ++i)
        EXPECT_TRUE(signedOn(j[i])) << i;
    // "-1" is the current month: March alone checked.
    EXPECT_EQ(months.checked(), 2);
    EXPECT_TRUE(webspaceService.journal().isEmpty());

    const QString debug = providertest::debugLogText(env.dataFolder());
    for (const char *line : {"\"Skynet Step 1 ", "\"Skynet Step 2 ", "\"Skynet Step 3 ", "\"Skynet Step 6 "})
        EXPECT_TRUE(debug.contains(line)) << line;
    EXPECT_EQ(debug.count("\"Skynet Step 1 "), 2);
    // Both forms are searched for, because the request body holds the password percent-encoded.
    EXPECT_FALSE(debug.contains(kPassword));
    EXPECT_FALSE(debug.contains(QString::fromLatin1(QUrl::toPercentEncoding(kPassword))));
}

TEST_P(SkynetLocaleTest, PastMonthTakesTheHistoryTotalWithoutPacksAndLeavesTheCurrentMonthChecked) {
    // January lies before the clock's March, so this is a past month.
    SkynetGetUsage("1");

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    // For a past month the used volume is the history's total and not the 1258 of the volume page.
    // The limit still comes from the volume page: 12633 of 30720 is 41 percent.
    EXPECT_EQ(s.UsedTotal, "12633");
    EXPECT_EQ(s.LogTotal, "12633");
    EXPECT_EQ(s.MaxTotal, "30720");
    EXPECT_EQ(s.Total, "41");
    // The volume page does show packs here, but they belong to the current month, so they are
    // reported as 0.
    EXPECT_EQ(s.Packs, "0");
    EXPECT_EQ(s.UsedPack, "0");
    EXPECT_EQ(s.Pack, "0");
    EXPECT_EQ(logText(), kHistoryLog);
    ASSERT_EQ(customerSite.journal().size(), 4);
    // The history is the third of four requests, after the visit and the sign-on and before the
    // sign-off.
    EXPECT_EQ(customerSite.journal()[2].body, "Month_id=1");
    // Only the sign-off touches the menu: March checked after it.
    EXPECT_EQ(months.changes, 13);
    EXPECT_EQ(months.checked(), 2);
}

TEST_F(SkynetTest, CompensationAddsFiveGigabytesToACurrentMonthOnly) {
    struct Case {
        const char *month;
        const char *compensate;
        const char *usedTotal, *maxTotal, *total;
    };
    // With compensation 5120 MB is added to both sides: 1258 becomes 6378 and 30720 becomes 35840,
    // which is 18 percent. February ("2") is past and stays at its history total even with the
    // setting on. An empty setting counts as off.
    const Case cases[] = {
        {"-1", "1", "6378", "35840", "18"},
        {"3", "1", "6378", "35840", "18"},   // the current month by its number
        {"-1", "0", "1258", "30720", "4"},
        {"-1", "", "1258", "30720", "4"},
        {"2", "1", "12633", "30720", "41"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.month) + " / " + c.compensate);
        startOver();
        context->settings.SkynetCompensate = c.compensate;
        SkynetGetUsage(c.month);
        const core::UsageStats &s = context->stats;
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(s.UsedTotal, c.usedTotal);
        EXPECT_EQ(s.MaxTotal, c.maxTotal);
        EXPECT_EQ(s.Total, c.total);
        // The upstream limit stays at the site's own figure, also when the total limit is raised.
        EXPECT_EQ(s.MaxUpstream, "30720");
    }
}

TEST_F(SkynetTest, VolumePageFiguresAndMissingMarkers) {
    struct Case {
        const char *name;
        Volume volume;
        const char *usedTotal, *maxTotal, *total, *packs, *usedPack, *pack;
    };
    // These variants each start from the complete page and change only the parts their case needs,
    // so an unexpected figure points to that part.
    Volume otherCase;
    otherCase.usedMark = "GEBRUIKT volume VOOR deze maand";
    otherCase.used = "2 gb 48 mb";
    Volume noPacks;
    noPacks.withPacks = false;
    Volume noRunningPack;
    noRunningPack.withPack = false;
    noRunningPack.used = "234 MB";
    Volume onlyMB;
    onlyMB.used = "900 MB";
    onlyMB.pack = "15 MB";
    Volume decimalLimit;
    decimalLimit.limit = "12.5 GB";
    // A missing pack line gives 0 and is no failure. The rounding can be followed in the figures:
    // 234 of 30720 is 0.76 percent and becomes 1, while 15 of 5120 is 0.29 and becomes 0. A limit
    // of 12.5 GB is 12800 MB.
    const Case cases[] = {
        {"markers in other letter case", otherCase, "2096", "30720", "7", "2", "2560", "50"},
        {"no packs left line", noPacks, "1258", "30720", "4", "0", "2560", "50"},
        {"no running pack", noRunningPack, "234", "30720", "1", "2", "0", "0"},
        {"volumes without GB", onlyMB, "900", "30720", "3", "2", "15", "0"},
        {"limit with decimals", decimalLimit, "1258", "12800", "10", "2", "2560", "50"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        volume = c.volume;
        SkynetGetUsage("-1");
        const core::UsageStats &s = context->stats;
        EXPECT_TRUE(context->app.FetchOK);
        EXPECT_EQ(s.UsedTotal, c.usedTotal);
        EXPECT_EQ(s.MaxTotal, c.maxTotal);
        EXPECT_EQ(s.Total, c.total);
        EXPECT_EQ(s.Packs, c.packs);
        EXPECT_EQ(s.UsedPack, c.usedPack);
        EXPECT_EQ(s.Pack, c.pack);
    }
}

TEST_F(SkynetTest, PleaseWaitBeforeTheHistoryLeavesTheFetchToTheRepeatedPage) {
    // The history request gets the wait page once and must be repeated before there is a log to
    // read.
    pleaseWaitOnHistory = 1;
    clock.stepMs = 250;
    SkynetGetUsage("-1");
    expectCurrentMonthFigures();
    // The usual four requests plus the repeated history.
    EXPECT_EQ(customerSite.requestsFor("/ecare-slf/index.cfm").size(), 5);
    EXPECT_EQ(status.texts.last(), lang::ServerUnreachableText());
}

TEST_F(SkynetTest, FailuresKeepTheOldLogAndSayWhatWentWrong) {
    siteMayNotAnswer();
    const core::LangTexts &t = context->texts;
    const QString unreachable = lang::ServerUnreachableText();
    Volume zeroLimit;
    // A limit of zero cannot serve as the divisor for a percentage, so it is treated like a limit
    // that is not there.
    zeroLimit.limit = "0 GB";
    Volume noLimit;
    noLimit.limit = "onbeperkt";
    struct Case {
        const char *name;
        QString password;
        Volume volume;
        QByteArray history;
        int loginStatus;
        bool silent;
        bool pleaseWaitTwice;
        QString failText;
        QList<QByteArray> requests;
        bool reloaded;
        // The volume page was read whole: its figures stand and the fetch
        // counts, though the log could not be read.
        bool volumeRead = false;
    };
    // The three lists show how far a fetch gets. A failed sign-on is followed by nothing more, an
    // unusable limit skips the history but still signs off, and a failure in the history ends
    // without a sign-off.
    const QList<QByteArray> signOnOnly{"GET " + kVolumePath, "POST " + kLoginPath};
    const QList<QByteArray> noHistory{"GET " + kVolumePath, "POST " + kLoginPath, "GET " + kLogoffPath};
    const QList<QByteArray> historyAsked{"GET " + kVolumePath, "POST " + kLoginPath, "POST " + kHistoryPath};
    // "345 MB" is a readable volume elsewhere, but the history total needs both a GB and an MB
    // figure. The fetch counts only in the "no Totaal" case, where both the volume page and the
    // history total could be read.
    const Case cases[] = {
        {"wrong password", "wrong", Volume(), historyPage(), 200, false, false, unreachable, signOnOnly, false},
        {"401 page", kPassword, Volume(), historyPage(), 401, false, false, unreachable, signOnOnly, false},
        {"504 page", kPassword, Volume(), historyPage(), 504, false, false, unreachable, signOnOnly, false},
        {"limit 0", kPassword, zeroLimit, historyPage(), 200, false, false, t.TxtStatusUpdateFailed, noHistory,
         true},
        {"no limit in GB", kPassword, noLimit, historyPage(), 200, false, false, t.TxtStatusUpdateFailed, noHistory,
         true},
        {"no Totaal", kPassword, Volume(), historyPage("12 GB 345 MB", false), 200, false, false,
         t.TxtErrorReadingLog, historyAsked, false, true},
        {"unreadable history total", kPassword, Volume(), historyPage("veel"), 200, false, false,
         t.TxtErrorReadingLog, historyAsked, false},
        {"history total without GB", kPassword, Volume(), historyPage("345 MB"), 200, false, false,
         t.TxtErrorReadingLog, historyAsked, false},
        {"please wait twice on the history", kPassword, Volume(), historyPage(), 200, false, true,
         t.TxtErrorReadingLog, historyAsked + QList<QByteArray>{"POST " + kHistoryPath}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        writeOldLog();
        context->settings.Password = c.password;
        volume = c.volume;
        history = c.history;
        loginStatus = c.loginStatus;
        silentLogin = c.silent;
        // Two wait pages outlast the single repeat that the history gets, so the fetch gives up
        // after the second one.
        pleaseWaitOnHistory = c.pleaseWaitTwice ? 2 : 0;
        // The wait is measured on this clock. It has to advance in the case that waits and can
        // stand still in the others.
        clock.stepMs = c.pleaseWaitTwice ? 250 : 0;
        core::UsageStats &s = context->stats;
        // A marker that no page contains. If it is still there after the fetch, the history total
        // was never stored.
        s.LogTotal = "777";

        SkynetGetUsage("-1");

        EXPECT_EQ(context->app.FetchOK, c.volumeRead);
        EXPECT_FALSE(context->app.Updating);
        EXPECT_EQ(status.texts.last(), c.failText);
        if (c.volumeRead) {
            EXPECT_EQ(s.MaxTotal, "30720");
        }
        EXPECT_EQ(journalTargets(customerSite), c.requests);
        EXPECT_EQ(logText(), kOldLog);
        EXPECT_EQ(reloads.keys, c.reloaded ? QStringList{"Skynet"} : QStringList{});
        // Here the sign-on did not succeed, so no figure from the volume page may have been taken
        // over.
        if (c.failText == unreachable) {
            EXPECT_EQ(s.UsedTotal, "0");
            EXPECT_EQ(s.MaxTotal, "10240");
        }
        EXPECT_EQ(s.Date, "Unknown");
        // Once the history has been asked for, LogTotal may have changed, so the marker is checked
        // only for failures before that point.
        if (c.failText != t.TxtErrorReadingLog) {
            EXPECT_EQ(s.LogTotal, "777");
        }
    }
}

TEST_F(SkynetTest, SilentSiteFailsTheFetchAfterThreeAttempts) {
    siteMayNotAnswer();
    silentLogin = true;
    writeOldLog();
    SkynetGetUsage("-1");
    EXPECT_FALSE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    EXPECT_EQ(status.texts.last(), lang::ServerUnreachableText());
    EXPECT_EQ(customerSite.requestsFor("/ecare-slf/index.cfm").size(), 4);   // one visit, three sign-on attempts
    EXPECT_EQ(logText(), kOldLog);
    // Nothing of the first visit's page may remain in the buffer, where later code could take it
    // for an answer.
    EXPECT_EQ(context->PageBuffer, "");
}

TEST_P(SkynetLocaleTest, OverHttpsWithTheTestAuthority) {
    // Has to be set before the fetch: the loopback server's certificate comes from the test
    // authority, which the client accepts only through this file.
    env.setEnv("VONDREL_CA_FILE", HttpServer::CaFile());
    HttpServer secure(true);
    serve(secure);
    pointCustomerSiteAt(secure);
    // Makes sure the role now leads to the secure server. Otherwise the fetch could pass over
    // plain HTTP and prove nothing.
    ASSERT_TRUE(core::HostUrl("SkynetCustomerSite", "/").startsWith("https://localhost:"));
    SkynetGetUsage("-1");
    expectCurrentMonthFigures();
    // Visit, sign-on, history and sign-off, the same four requests as over HTTP.
    EXPECT_EQ(secure.journal().size(), 4);
    EXPECT_TRUE(customerSite.journal().isEmpty());
}

TEST_P(SkynetLocaleTest, WebSpaceReadsAddressQuotaAndUse) {
    core::SettingsValues &set = context->settings;
    set.WebspaceLogin = QString::fromUtf8("jan&co \u00e9");
    set.WebspacePassword = "w&b=pw #";
    set.WebspaceDomain = "users.skynet.be";
    // The password is put straight into the settings here, so the test registers it as a secret
    // itself. This must happen before the fetch writes its debug log.
    core::RegisterDebugSecret(set.WebspacePassword);
    context->app.DebugMode = true;
    SkynetGetWebspace();

    const core::UsageStats &s = context->stats;
    EXPECT_TRUE(context->app.FetchOK);
    EXPECT_FALSE(context->app.Updating);
    EXPECT_EQ(s.SiteURL, "http://users.skynet.be/jan");
    // 102400 Kbytes divided by 1024.
    EXPECT_EQ(s.SiteMax, "100");
    EXPECT_EQ(s.SiteUsed, "2");   // 1.5 to the even neighbour
    // The day follows the user's locale, so the expected text is built with the same locale. The
    // time comes from the fixed clock.
    EXPECT_EQ(s.SiteDate, QLocale().toString(QDate(2007, 3, 15), QLocale::ShortFormat) + " 10:00");
    const core::LangTexts &t = context->texts;
    EXPECT_EQ(status.texts, (QStringList{t.TxtStatusReadingWebspace, t.TxtStatusStatsUpdated}));
    ASSERT_EQ(webspaceService.journal().size(), 1);
    const HttpRequest &r = webspaceService.journal()[0];
    EXPECT_EQ(r.body, "lang=nl&action=status&agreement=yes&login_or_alias=jan%26co%20%C3%A9&password=w%26b%3Dpw%20%23"
                      "&domain=users.skynet.be");
    EXPECT_EQ(r.header("User-Agent"), kBrowser);
    EXPECT_TRUE(customerSite.journal().isEmpty());
    // The web-space fetch does not touch the month menu: no entry is checked.
    EXPECT_EQ(months.checked(), -1);
    EXPECT_FALSE(providertest::debugLogText(env.dataFolder()).contains("w&b=pw"));
}

TEST_F(SkynetTest, WebSpaceReplyWithoutTheFiguresChangesNoSiteField) {
    struct Case {
        const char *name;
        QByteArray page;
    };
    // Each reply lacks one thing the fetch needs. A link to another host does not count as the
    // site's address, and figures without their unit are not accepted.
    const Case cases[] = {
        {"refused", padded("Toegang geweigerd")},
        {"no quota", webspacePage("<tr><td>Diskspace already in use</td><td>1536 Kbytes</td></tr>")},
        {"no use", webspacePage("<tr><td>Diskspace available with your subscription</td><td>1 Kbytes</td></tr>")},
        {"no address", padded(kWebspaceFigures + "<a href=\"http://elsewhere/\">x</a>")},
        {"no unit", webspacePage("Diskspace available with your subscription 100 Diskspace already in use 1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        webspace = c.page;
        core::UsageStats &s = context->stats;
        // Old values that differ from anything in the replies. They must all survive, because the
        // fields are replaced together or not at all: in the "no quota" case the address is
        // readable and is still not stored.
        s.SiteURL = "http://old/";
        s.SiteMax = "50";
        s.SiteUsed = "5";
        s.SiteDate = "old";
        SkynetGetWebspace();
        EXPECT_FALSE(context->app.FetchOK);
        EXPECT_FALSE(context->app.Updating);
        EXPECT_EQ(status.texts.last(), lang::ServerUnreachableText());
        EXPECT_EQ(s.SiteURL, "http://old/");
        EXPECT_EQ(s.SiteMax, "50");
        EXPECT_EQ(s.SiteUsed, "5");
        EXPECT_EQ(s.SiteDate, "old");
    }
}

TEST(SkynetReading, VolumeTextsAndHistoryCells) {
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    struct Volume {
        const char *text, *mb;
    };
    // Either unit may be missing and counts as 0 then, in contrast to SkynetSplitUnit() below. An
    // empty text gives 0 as well.
    for (const Volume &v : {Volume{" 1 GB 234 MB", "1258"}, Volume{"900 MB", "900"}, Volume{"2 GB", "2048"},
                            Volume{"0 GB 5 MB", "5"}, Volume{"", "0"}, Volume{"1 gb 1 mb", "1025"}})
        EXPECT_EQ(SkynetParseVolume(v.text), v.mb) << v.text;
    struct Cell {
        const char *text, *mb;
    };
    // Points separate thousands, and halves go to the even neighbour: 1536 Kb is 1.5 and becomes
    // 2, 2560 Kb is 2.5 and also becomes 2. A figure without a unit is taken as megabytes, and
    // text without a figure gives 0.
    for (const Cell &c : {Cell{"1.536 Kb", "2"}, Cell{"2.560 Kb", "2"}, Cell{"3 GB", "3072"}, Cell{"700", "700"},
                          Cell{" 1.024.000 KB", "1000"}, Cell{"x", "0"}})
        EXPECT_EQ(SkynetToMB(c.text), c.mb) << c.text;
    for (const char *locale : {"en_US", "nl_BE"}) {
        testsupport::ScopedLocale scoped{QLocale(QString::fromLatin1(locale))};
        // Needs a GB and an MB figure, and returns no value when one is absent or not a number.
        // The history total depends on this to tell an unreadable page from a volume of zero.
        EXPECT_EQ(SkynetSplitUnit("12 GB 345 MB"), std::optional<double>(12 * 1024 + 345)) << locale;
        EXPECT_EQ(SkynetSplitUnit("1 GB"), std::optional<double>()) << locale;   // no MB figure
        EXPECT_EQ(SkynetSplitUnit("345 MB"), std::optional<double>()) << locale;
        EXPECT_EQ(SkynetSplitUnit("veel GB 1 MB"), std::optional<double>()) << locale;
        // Number parsers commonly accept "nan" as a value, so it has to be refused explicitly.
        // Otherwise it would spoil every sum and percentage made from it.
        EXPECT_EQ(SkynetSplitUnit("nan GB 1 MB"), std::optional<double>()) << locale;
    }
}

TEST(SkynetReading, CleaningRemovesTheTableLayoutTagsInAnyLetterCase) {
    // Only the opening tags go. The closing ones stay in their own letter case, so a spacer
    // shrinks to a bare </td> and still counts as a cell, and </strong> still marks where a volume
    // ends.
    providertest::expectCleansInPlace(SkynetCleanHtml, {
        {"<td class=\"BG02\" ALIGN=\"center\">a</td>", "a</td>"},
        {"<TD class=\"bg05\" align=\"center\">b</TD>", "b</TD>"},
        {"<TD class=\"bg11\"><IMG src=\"pics/spacer.gif\" width=\"1\" height=\"1\"></td>", "</td>"},
        {"<tr ALIGN=\"center\" height=\"15px\">x</tr>", "x</tr>"},
        {"a\tb\r\nc\rd\ne", "a bcde"},
        {"<strong>1 GB</strong><Strong>", "1 GB</strong>"},
    });
}

TEST(SkynetHosts, RolesHaveCompiledInDefaults) {
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    // Without a third argument the address gets https. The web-space role below passes http
    // explicitly.
    EXPECT_EQ(core::HostUrl("SkynetCustomerSite", "/ecare-slf/index.cfm"), "https://e-care.skynet.be/ecare-slf/index.cfm");
    EXPECT_EQ(core::HostUrl("SkynetWebspaceService", "/cgi-bin/usersecare.cgi", "http"),
              "http://www.skynet.be/cgi-bin/usersecare.cgi");
}
