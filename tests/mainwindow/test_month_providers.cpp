// The main window fetching a chosen month for each provider whose module asks
// by month, from its loopback site: the month menu starts the fetch, the
// figures are saved under the account's section and the month stays checked.
#include "../providers/month_sites.h"
#include "core/accountlog.h"
#include "core/clock.h"
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "core/settings_values.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "platform/registry.h"
#include "support/tempenv.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace mainwindow;

namespace {

// Drives the main form through a month fetch for six providers in turn, each answered by its own
// local server. The fixture builds a fresh context on a temporary store and pins the time, and the
// test then rewrites the same account settings on every pass. A pass saves the account, teaches it
// to the site, points the provider's host setting at that site, loads the form and triggers the
// month item. The results are read back from the context, the store, the account log and the
// server's journal.
class FixedClock : public core::Clock {
public:
    QDateTime when;
    QDateTime now() const override { return when; }
};

class MonthProvidersTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.setEnv("VONDREL_CA_FILE", testsupport::HttpServer::CaFile());
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        clock.when = QDateTime(QDate(2007, 5, 3), QTime(10, 0));
        // The context has to exist before this assignment, and it is given the address of a
        // fixture member, not a clock of its own.
        core::ctx().clock = &clock;
        // An empty handler lets a call to endProcess return to the test.
        forms().endProcess = [](int) {};
        ASSERT_TRUE(QDir().mkpath(env.dataFolder()));
        save("AutoUpdate", "0", "-1");
        save("TrayBalloon", "0", "-1");
    }
    // Members are destroyed in reverse order, so without this reset the clock would go before the
    // context that points to it.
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
    void account(const char *provider, const QString &login, const QString &password) {
        save("Provider", provider, "Account");
        save("Login", core::ScrambleString(login), "Account");
        save("Password", core::ScrambleString(password), "Account");
    }

    testsupport::TempEnv env;
    std::unique_ptr<core::ScopedContext> context;
    FixedClock clock;
};

} // namespace

TEST_F(MonthProvidersTest, EachProviderFetchesTheChosenMonthAndSavesItUnderItsAccount) {
    // The &, =, #, space and non-ASCII letter make encoding matter: sent raw in a form body,
    // "p&s=w" would split into two fields.
    const QString password = QString::fromUtf8("p&s=w #\u00e9");
    providertest::CistronSite cistron;
    providertest::SolconSite solcon, filternet;
    providertest::TudelftSite tudelft;
    providertest::ZeelandnetSite zeelandnet;
    providertest::SpeedlinqSite speedlinq;
    struct Case {
        const char *provider;
        const char *login;
        const char *role;
        testsupport::HttpServer *server;
        std::function<void(const QString &, const QString &)> know;   // the site learns the account
        const char *usedTotal;
        const char *logKey;
    };
    // The returned function holds a reference to the site, so the sites are declared before the
    // cases and outlive them.
    const auto knows = [](auto &site) {
        return [&site](const QString &login, const QString &pw) {
            site.login = login;
            site.password = pw;
        };
    };
    const Case cases[] = {
        {"Cistron Netherlands", "c.jansen", "CistronUserCentre", &cistron.server, knows(cistron), "10240", "Cistron"},
        {"Solcon Netherlands", "s.jansen", "SolconCustomerSite", &solcon.server, knows(solcon), "2048", "Solcon"},
        {"Filternet Netherlands", "f.jansen", "FilternetCustomerSite", &filternet.server, knows(filternet), "2048",
         "Filternet"},
        {"TU Delft Netherlands", "t.jansen", "TudelftAccountService", &tudelft.server, knows(tudelft), "1836",
         "Tudelft"},
        {"Zeelandnet Netherlands", "z.jansen", "ZeelandnetSecureCustomerSite", &zeelandnet.server, knows(zeelandnet),
         "3072", "Zeelandnet"},
        {"Speedlinq Netherlands", "q.jansen", "SpeedlinqStatisticsService", &speedlinq.server, knows(speedlinq),
         "1700", "Speedlinq"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.provider);
        account(c.provider, c.login, password);
        c.know(c.login, password);
        core::SaveRegSetting(c.role, c.server->baseUrl(), "Hosts");
        // The form is loaded only after the account and host are saved, and the key check below
        // stops the whole test if another provider was picked up.
        frmMain *w = forms().main();
        w->Form_Load();
        ASSERT_EQ(core::ctx().settings.ProviderKey, c.logKey);

        // Items count from zero, so index 2 is March, two months before the pinned May date.
        w->mMonthItem[2]->trigger();   // March

        const QString section = QStringLiteral("Account\\") + c.login;
        EXPECT_TRUE(core::ctx().app.FetchOK);
        EXPECT_EQ(stored(section, "UsedTotal"), c.usedTotal);
        // QFile reports size 0 for a file that does not exist, so this catches a missing log as
        // well as an empty one.
        EXPECT_GT(QFile(core::AccountLogPath(c.login)).size(), 0);
        EXPECT_FALSE(c.server->journal().isEmpty());
        // A check mark that fell back to the current month would show at index 4 and fail here.
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(w->mMonthItem[i]->isChecked(), i == 2) << i;
    }
}
