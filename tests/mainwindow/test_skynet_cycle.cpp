// The fetch cycle of the main window with a Skynet account on loopback sites:
// the usage fetch, then the web-space fetch, whose figures the cycle saves
// only when they were read.
#include "core/clock.h"
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "platform/registry.h"
#include "support/httpserver.h"
#include "support/tempenv.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace mainwindow;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

// Gives the program a date that the test sets, so results do not depend on the day the test runs.
class FixedClock : public core::Clock {
public:
    QDateTime when;
    QDateTime now() const override { return when; }
};

// Both loopback sites build their pages here, the refusal included, so a good page and a refused
// one differ only in the body and not in the wrapper.
QByteArray padded(const QByteArray &body) {
    return "<html><body>\n" + body + "\n<!-- " + QByteArray(150, '-') + " -->\n<p>Belgacom</p></body></html>";
}

// Saves a complete account before the window loads, and stands in for two sites: the customer site
// for usage and the web-space service for the site figures.
class SkynetCycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        clock.when = QDateTime(QDate(2007, 3, 15), QTime(10, 0));
        // The context keeps a pointer to this member, which is destroyed before the context would
        // be. TearDown therefore has to reset the context first.
        core::ctx().clock = &clock;
        forms().endProcess = [](int) {};
        QDir().mkpath(env.dataFolder());
        save("Provider", "Skynet Belgium", "Account");
        // Login names and passwords are stored scrambled; the web-space stub below compares the
        // password it receives with the plain text.
        save("Login", core::ScrambleString("jan"), "Account");
        save("Password", core::ScrambleString("geheim"), "Account");
        save("WebspaceLogin", core::ScrambleString("janweb"), "Account");
        save("WebspacePassword", core::ScrambleString("webgeheim"), "Account");
        save("WebspaceDomain", "users.skynet.be", "Account");
        save("UpdateWebSpace", "1", "-1");
        save("AutoUpdate", "0", "-1");
        save("SkynetCustomerSite", customer.baseUrl(), "Hosts");
        save("SkynetWebspaceService", webspaceService.baseUrl(), "Hosts");
        customer.route("", "/ecare-slf/index.cfm", [](const HttpRequest &r) {
            // One address serves two pages, told apart by the function in the query: the history
            // page and the page with the month's volume and limit.
            if (r.queryItems().value("function") == "connection.getHistory")
                return HttpResponse::text(padded("Gebruikt volume voor deze maand: <b>1 GB 10 MB</b><table>"
                                                 "<tr><td>Totaal</td></tr></table>"));
            return HttpResponse::text(padded("Gebruikt volume voor deze maand <STRONG>1 GB 10 MB</strong> "
                                             "van de beschikbare 10 GB"));
        });
        // The page is read from the member at each request, so a test changes the next answer by
        // assigning webspace. A wrong password gets the refusal whatever that member holds.
        webspaceService.route("POST", "/cgi-bin/usersecare.cgi", [this](const HttpRequest &r) {
            const bool ok = r.form().value("password") == "webgeheim";
            return HttpResponse::text(ok ? webspace : padded("Toegang geweigerd"));
        });
    }
    void TearDown() override { context.reset(); }

    void save(const char *name, const QString &value, const char *section) {
        core::SaveSetting(name, value, QString(), section, platform::HKEY_CURRENT_USER);
    }
    QString stored(const QString &name) {
        return core::ctx()
            .registry()
            .getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account\\jan", name)
            .value_or("<none>");
    }

    testsupport::TempEnv env;
    std::unique_ptr<core::ScopedContext> context;
    FixedClock clock;
    HttpServer customer, webspaceService;
    QByteArray webspace =
        padded("<table><tr><td>Eerste adres van de site</td><td><a href=\"http://users.skynet.be/jan\">site</a></td>"
               "</tr><tr><td>Diskspace available with your subscription 10240 Kbytes</td></tr>"
               "<tr><td>Diskspace already in use 2048 Kbytes</td></tr></table>");
};

} // namespace

// One good cycle saves the figures, then a refused web-space fetch must leave them alone in the
// registry and in the live statistics.
TEST_F(SkynetCycleTest, WebSpaceFiguresAreSavedOnlyWhenRead) {
    frmMain *w = forms().main();
    w->Form_Load();
    ASSERT_EQ(core::ctx().settings.ProviderKey, QString("Skynet"));
    w->cmdUpdate_Click();
    EXPECT_TRUE(core::ctx().app.FetchOK);
    // 1 GB 10 MB is 1 * 1024 + 10 = 1034 MB, and the 10 GB limit becomes 10240.
    EXPECT_EQ(stored("UsedTotal"), QString("1034"));
    EXPECT_EQ(stored("MaxTotal"), QString("10240"));
    EXPECT_EQ(stored("SiteURL"), QString("http://users.skynet.be/jan"));
    // The page gives Kbytes and the saved figures are in MB: 10240 / 1024 = 10 and 2048 / 1024 =
    // 2.
    EXPECT_EQ(stored("SiteMax"), QString("10"));
    EXPECT_EQ(stored("SiteUsed"), QString("2"));
    // UpdateWebSpace is "1", so the one click on update also made the web-space request.
    EXPECT_EQ(webspaceService.journal().size(), 1);

    // A refused web-space account: the saved site figures stay.
    webspace = padded("Toegang geweigerd");
    // This click adds one more web-space request. The password is still right, so the failure
    // comes from the replaced page alone.
    w->mFileWebSpace_Click();
    EXPECT_FALSE(core::ctx().app.FetchOK);
    EXPECT_EQ(webspaceService.journal().size(), 2);
    EXPECT_EQ(stored("SiteURL"), QString("http://users.skynet.be/jan"));
    EXPECT_EQ(stored("SiteMax"), QString("10"));
    EXPECT_EQ(core::ctx().stats.SiteURL, QString("http://users.skynet.be/jan"));
}
