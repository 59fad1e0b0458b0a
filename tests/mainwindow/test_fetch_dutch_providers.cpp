// The main window's fetch for each Dutch provider with a site reading of its
// own (HCCnet, HetNet, Caiway, Tiscali, XS4ALL), from loopback sites over a
// real store and data folder: the figures saved under the account's own
// section and its usage log written.
#include "core/accountlog.h"
#include "core/clock.h"
#include "core/context.h"
#include "core/regkeys.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "platform/registry.h"
#include "providers/frame.h"
#include "support/httpserver.h"
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using namespace mainwindow;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

// Moves on a second at every reading, so that the pauses of a fetch end.
class SteppingClock : public core::Clock {
public:
    // Mutable because now() is const in the base class but has to move the time on.
    mutable QDateTime when;
    QDateTime now() const override {
        // Steps before returning, so the first reading after SetUp is 10:00:01. From 10:00 it
        // takes 50,400 readings to reach midnight, so the date stays 3 May 2007 for a fetch.
        when = when.addSecs(1);
        return when;
    }
};

QByteArray page(const QByteArray &body) { return "<html><body>" + body + "<!-- " + QByteArray(150, '-') + " --></body></html>"; }

// One test parameter. `role` is both the value name under "Hosts" and the test's name suffix, so
// it must be unique and hold only characters allowed in a test name.
struct Provider {
    const char *name;        // as listed
    const char *role;        // its host role
    bool https;
    const char *usedTotal;   // saved after the fetch
    const char *log;         // the account log after the fetch
};

// The expected figures follow from the pages in serve(). XS4All's cells 1, 1 and 2, for instance,
// are saved as 1024, 1024 and 2048.
const Provider kProviders[] = {
    {"HCCnet Netherlands", "HccnetCustomerSite", true, "30", "Mei 2007;10;20;30\r\n"},
    {"HetNet Netherlands", "HetnetServiceHost", false, "40", "03/05/2007;dag;40\r\n"},
    {"Caiway Netherlands", "CaiwayCustomerSite", false, "50", ""},
    {"Tiscali Netherlands", "TiscalinlWebSite", false, "60", "03/05/2007;60\r\n"},
    {"XS4All Netherlands", "Xs4allnlServiceSite", true, "2048", "Mei 2007;1024;1024;2048\r\n"},
};

// GoogleTest finds this by argument-dependent lookup and prints the provider's name in messages
// instead of the struct's raw bytes.
void PrintTo(const Provider &p, std::ostream *os) { *os << p.name; }

// One site answering the pages of all five providers.
void serve(HttpServer &site) {
    // The handler keeps no state and checks no login, so each answer depends on the path alone, or
    // on path and query for "/".
    site.setFallback([](const HttpRequest &r) {
        const QByteArray path = r.path;
        if (path == "/mijngegevens/index/login.cfm")
            return HttpResponse::text(page("Welkom"));
        // The row has no total column: the expected 30 is 10 + 20.
        if (path == "/mijngegevens/adsl/act_adsl_keuze.cfm")
            return HttpResponse::text(page("<table><tr><th>Maand</th></tr><tr><td>mei 2007</td><td>10</td><td>20</td>"
                                           "</tr></table>"));
        if (path == "/sso/passthrough/clientsrv/mloginaction.asp")
            return HttpResponse::text(page("<a href=\"/selfcare/asp/onlineinvoice/asp/bills.asp?k=1\">Facturen</a>"));
        if (path == "/selfcare/asp/onlineinvoice/asp/bills.asp")
            return HttpResponse::text(page("<option value=\"7\">April</option>"));
        if (path == "/onlineInvoice/Invoice.aspx")
            return HttpResponse::text(page("ADSL verbruik boven datalimiet (400 MB)"));
        // "03 mei 2007" has to become 03/05/2007 in the log; the last cell, 0, does not appear
        // there.
        if (path == "/onlineInvoice/ADSLDetails.aspx")
            return HttpResponse::text(page("<table><tr><td>Datum</td></tr><tr><td>03 mei 2007</td><td>dag</td><td>40</td>"
                                           "<td>0</td></tr></table>"));
        if (path == "/mywaylogin.jsp")
            return HttpResponse::text(page("Welkom bij MyWay"));
        // Two amounts stand side by side; the used 50 must be taken, not the available 500.
        if (path == "/myway-dataverbruik-bb.jsp")
            return HttpResponse::text(page("Periode 1-5 tot 31-5<br>Totaal beschikbaar: 500 Mb Verbruikt: 50 Mb"));
        if (path == "/helpdesk/dataverkeer/default.asp")
            return HttpResponse::text(page("ADSL <form><input name=\"status\" value=\"1\"></form>"));
        // The day and month appear only in the image names, 3.gif and maand/5.gif. The page gives
        // no year, while the log line has 2007, the clock's year.
        if (path == "/helpdesk/dataverkeer/overzicht.asp")
            return HttpResponse::text(page("<table><tr><td>a</td><td>b</td><td><img title=\"60 Mb\"></td><td>"
                                           "<img src=\"/dataverkeer/3.gif\"><img src=\"/dataverkeer/maand/5.gif\">"
                                           "</td></tr></table><table><tr><td>Dataverkeer periode</td>"
                                           "<td align=\"right\">60 Mb</td></tr></table>"));
        // Two pages share the path "/", so the start of the query tells them apart.
        if (path == "/" && r.query.startsWith("authuser="))
            return HttpResponse::text(page("<input name=\"service\" value=\"s\"><input name=\"user\" value=\"u\">"
                                           "<input name=\"pakketvorm\" value=\"p\">"));
        if (path == "/" && r.query.startsWith("mod="))
            return HttpResponse::text(page("<table><tr><th>Maand</th></tr><tr><td>mei 2007</td><td>1</td><td>1</td>"
                                           "<td>2</td></tr></table>"));
        // Any other path gets a 404 page without figures, so a wrong address cannot pass for a
        // successful reading.
        HttpResponse missing = HttpResponse::text(page("Not found"));
        missing.status = 404;
        return missing;
    });
}

class DutchProviderFetchTest : public ::testing::TestWithParam<Provider> {
protected:
    void SetUp() override {
        // Set before any request is made, so that the https site's certificate can be checked
        // against the test server's own CA file.
        env.setEnv("VONDREL_CA_FILE", HttpServer::CaFile());
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        // Matches the "mei 2007" rows in the pages, making them the current period.
        clock.when = QDateTime(QDate(2007, 5, 3), QTime(10, 0));
        core::ctx().clock = &clock;
        forms().endProcess = [](int) {};
        ASSERT_TRUE(QDir().mkpath(env.dataFolder()));
        // Both servers answer every provider's pages; the test points the fetch at one of them by
        // scheme.
        serve(plain);
        serve(secure);
    }
    void TearDown() override { context.reset(); }

    void save(const char *name, const QString &value, const char *section) {
        core::SaveSetting(QString::fromLatin1(name), value, QString(), QString::fromLatin1(section),
                          platform::HKEY_CURRENT_USER);
    }
    QString stored(const QString &section, const QString &name) {
        return core::ctx()
            .registry()
            .getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\" + section, name)
            .value_or("<none>");
    }

    testsupport::TempEnv env;
    std::unique_ptr<core::ScopedContext> context;
    SteppingClock clock;
    HttpServer plain;
    HttpServer secure{true};
};

INSTANTIATE_TEST_SUITE_P(Providers, DutchProviderFetchTest, ::testing::ValuesIn(kProviders),
                         [](const ::testing::TestParamInfo<Provider> &info) {
                             // The listed names contain spaces, which GoogleTest does not allow in
                             // a parameter's name; the roles are plain letters and digits.
                             return std::string(info.param.role);
                         });

} // namespace

TEST_P(DutchProviderFetchTest, AFetchSavesTheFiguresUnderTheAccountAndWritesItsLog) {
    const Provider &p = GetParam();
    const QString login = QStringLiteral("klant01");
    save("Provider", QString::fromLatin1(p.name), "Account");
    // Login and password are stored scrambled. The section "Account\klant01" checked below shows
    // that the load turns the login back into plain text.
    save("Login", core::ScrambleString(login), "Account");
    save("Password", core::ScrambleString("geheim"), "Account");
    save("AutoUpdate", "0", "-1");
    save("TrayBalloon", "0", "-1");
    // Has to be saved before the fetch, which then goes to the loopback server instead of the
    // provider's own host.
    core::SaveRegSetting(QString::fromLatin1(p.role), (p.https ? secure : plain).baseUrl(), "Hosts");

    frmMain *w = forms().main();
    w->Form_Load();
    // Timers left running by the load could fire if the event loop runs during the fetch, and
    // start work of their own in the middle of it.
    for (QTimer *t : {&w->Stats, &w->tmrStart, &w->tmrUpdate, &w->tmrUpdateBackup})
        t->stop();
    providers::Frame().waitLimitMs = 5000;
    w->cmdUpdate_Click();

    EXPECT_TRUE(core::ctx().app.FetchOK);
    EXPECT_FALSE(core::ctx().app.Updating);
    EXPECT_EQ(stored("Account\\klant01", "UsedTotal"), QString::fromLatin1(p.usedTotal));
    EXPECT_EQ(w->StatusText(1), "Statistics updated");
    QFile log(core::AccountLogPath(login));
    // The log file must exist even for Caiway, whose expected content is empty; a missing file
    // fails here.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray(p.log));
    // A request in the journal of the chosen server shows that the fetch reached it over the
    // expected scheme.
    EXPECT_FALSE((p.https ? secure : plain).journal().isEmpty());
}
