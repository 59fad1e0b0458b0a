// The fetch cycle and its schedule on the main window, over a real store and
// data folder: the provider "Other" fetches from the traffic-monitor log.
#include "core/clock.h"
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/link_service.h"
#include "mainwindow/tray_forms.h"
#include "platform/registry.h"
#include "support/tempenv.h"
#include "ui/velnorbutton.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace mainwindow;

namespace {

// Time stands still until a test assigns `when`, so dates and the hour check give the same answer
// on every run.
class FixedClock : public core::Clock {
public:
    QDateTime when;
    QDateTime now() const override { return when; }
};

class FetchCycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The context comes first because core::ctx(), used by the rest of SetUp and by save(),
        // works on it. It is opened on the temporary environment's registry path.
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        // The date makes December 2026 the current month, which the log sums and month clicks
        // below rely on.
        clock.when = QDateTime(QDate(2026, 12, 12), QTime(14, 30));
        core::ctx().clock = &clock;
        forms().endProcess = [](int) {};
        QDir().mkpath(env.dataFolder());
        // Defaults for the tests. A test that needs another value saves it again before load(),
        // and the later save wins.
        save("Provider", "Other", "Account");
        save("AutoUpdate", "0", "-1");
    }
    // The context holds a plain pointer to `clock`, and members are destroyed in reverse order,
    // clock before context. Resetting here ends the context while the clock still exists.
    void TearDown() override { context.reset(); }

    void save(const char *name, const QString &value, const char *section) {
        core::SaveSetting(name, value, QString(), section, platform::HKEY_CURRENT_USER);
    }
    QString stored(const QString &section, const QString &name) {
        return core::ctx().registry().getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\" + section, name).value_or("<none>");
    }
    // WriteOnly truncates, so a second call replaces the whole log. The file is closed on return,
    // before a fetch can read it.
    void writeTrafficLog(const QByteArray &text) {
        QFile f(env.dataFolder() + "/PELLOR-TrafficMonitor.log");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Saves meant to affect the loaded settings must come before this call.
    frmMain *load() {
        frmMain *w = forms().main();
        w->Form_Load();
        return w;
    }

    testsupport::TempEnv env;
    std::unique_ptr<core::ScopedContext> context;
    FixedClock clock;
};

} // namespace

TEST_F(FetchCycleTest, OtherFetchesFromTheTrafficLogWithoutAnAccount) {
    // Only the two December lines may count: 21.5 + 32 = 53.5 in total and 1.5 + 2 = 3.5 upstream.
    // Adding up all four lines would give 218.5 and 18.5.
    writeTrafficLog("29/11/2026;10;100;110\r\n30/11/2026;5;50;55\r\n01/12/2026;1.5;20;21.5\r\n02/12/2026;2;30;32\r\n");
    frmMain *w = load();
    EXPECT_TRUE(core::ctx().settings.Login.isEmpty());
    w->cmdUpdate_Click();
    EXPECT_TRUE(core::ctx().app.FetchOK);
    EXPECT_FALSE(core::ctx().app.Updating);
    // December's sums are the period's usage, saved under the account's section.
    EXPECT_EQ(stored("Account\\DUMeter", "UsedTotal"), QString("53.5"));
    EXPECT_EQ(stored("Account\\DUMeter", "UsedUpstream"), QString("3.5"));
    EXPECT_EQ(w->StatusText(1), QString("Statistics updated"));
    EXPECT_EQ(w->linkService()->item("DDEUsedTotal"), QString("53.5"));
    EXPECT_TRUE(QFile::exists(env.dataFolder() + "/Vondrel.xml"));
    EXPECT_TRUE(w->cmdUpdate->isEnabled());
    EXPECT_TRUE(w->mFileUpdate->isEnabled());
}

TEST_F(FetchCycleTest, AFailedFetchBringsTheSavedFiguresBack) {
    save("UsedTotal", "777", "Account\\DUMeter");
    frmMain *w = load();
    // Checks that the load took 777 from the store; without that, the same value after the failed
    // fetch would prove nothing.
    ASSERT_EQ(core::ctx().stats.UsedTotal, QString("777"));
    w->cmdUpdate_Click();   // no traffic-monitor log
    EXPECT_FALSE(core::ctx().app.FetchOK);
    EXPECT_EQ(core::ctx().stats.UsedTotal, QString("777"));
    EXPECT_EQ(stored("Account\\DUMeter", "UsedTotal"), QString("777"));
    EXPECT_TRUE(w->cmdUpdate->isEnabled());
}

TEST_F(FetchCycleTest, AnotherMonthOfACurrentOnlyProviderKeepsTheSavedFigures) {
    writeTrafficLog("01/12/2026;1;2;3\r\n");
    // The saved 42 differs from the log's total of 3, so the stored figure tells whether a fetch
    // replaced it.
    save("UsedTotal", "42", "Account\\DUMeter");
    frmMain *w = load();
    // The month index counts from zero, so 10 is November and 11 is December.
    w->mMonthItem_Click(10);   // November: the traffic log serves only the current period
    EXPECT_EQ(stored("Account\\DUMeter", "UsedTotal"), QString("42"));
    EXPECT_EQ(core::ctx().stats.UsedTotal, QString("42"));
    w->mMonthItem_Click(11);   // December is the current month: fetched
    EXPECT_EQ(stored("Account\\DUMeter", "UsedTotal"), QString("3"));
}

TEST_F(FetchCycleTest, AProviderWithoutAnAccountAsksForOne) {
    save("Provider", "Telenet Belgium", "Account");
    frmMain *w = load();
    w->cmdUpdate_Click();
    EXPECT_EQ(w->StatusText(1), QString("Enter your login and password"));
}

TEST_F(FetchCycleTest, TheBalloonShowsOnlyWhenTheDateChanged) {
    save("TrayBalloon", "1", "-1");
    writeTrafficLog("01/12/2026;1;2;3\r\n");
    frmMain *w = load();
    FrmSysTray *tray = forms().sysTray();
    w->cmdUpdate_Click();
    EXPECT_EQ(tray->lastBalloonTitle, QString("Vondrel Statistics up to December 2026"));
    // Cleared by hand, since the title of the first balloon would otherwise remain and hide
    // whether the second fetch showed one.
    tray->lastBalloonTitle.clear();
    w->cmdUpdate_Click();   // the same date again
    EXPECT_TRUE(tray->lastBalloonTitle.isEmpty());
    // The clock stays in December; the added January line alone moves the date on, so the title
    // follows the log.
    writeTrafficLog("01/12/2026;1;2;3\r\n01/01/2027;1;2;3\r\n");
    w->cmdUpdate_Click();
    EXPECT_EQ(tray->lastBalloonTitle, QString("Vondrel Statistics up to January 2027"));
}

TEST_F(FetchCycleTest, TheCountDownFetchesAfterTheSetMinutes) {
    save("UpdateTimeMins", "30", "-1");
    writeTrafficLog("01/12/2026;1;2;3\r\n");
    frmMain *w = load();
    // 29 ticks that must not fetch: the first leaves "Next update in 29 minutes", the last "Next
    // update in 1 minutes".
    for (int minute = 1; minute < 30; ++minute) {
        w->tmrUpdate_Timer();
        ASSERT_EQ(w->StatusText(1), QString("Next update in %1 minutes").arg(30 - minute));
    }
    // Read just before the thirtieth tick, to show that no earlier tick had already fetched and
    // saved the date.
    const QString before = stored("Account\\DUMeter", "Date");
    w->tmrUpdate_Timer();
    EXPECT_EQ(w->UpdateMinuteCounter, 0);
    EXPECT_EQ(stored("Account\\DUMeter", "Date"), QString("December 2026"));
    EXPECT_NE(before, QString("December 2026"));
}

TEST_F(FetchCycleTest, TheCountDownWaitsOutsideTheAllowedHoursAndWhileAFetchRuns) {
    save("UpdateTimeMins", "30", "-1");
    save("TimeLimit", "1", "-1");
    save("TimeMin", "8", "-1");
    save("TimeMax", "17", "-1");
    frmMain *w = load();
    // 18:00 lies outside the 8 to 17 window, so the tick leaves the counter at 0 instead of
    // counting towards the 30 minutes.
    clock.when = QDateTime(QDate(2026, 12, 12), QTime(18, 0));
    w->tmrUpdate_Timer();
    EXPECT_EQ(w->StatusText(1), QString("No update scheduled"));
    EXPECT_EQ(w->UpdateMinuteCounter, 0);
    clock.when = QDateTime(QDate(2026, 12, 12), QTime(9, 0));
    w->tmrUpdate_Timer();
    EXPECT_EQ(w->UpdateMinuteCounter, 1);
    // A fetch under way (the Update button is disabled) pauses the count.
    core::ctx().app.Updating = true;
    w->tmrUpdate_Timer();
    EXPECT_EQ(w->UpdateMinuteCounter, 1);
    // Cleared before the button is disabled, so that the next tick is held back by the button
    // alone and each condition is tested by itself.
    core::ctx().app.Updating = false;
    w->cmdUpdate->SetEnabled(false);
    w->tmrUpdate_Timer();
    EXPECT_EQ(w->UpdateMinuteCounter, 1);
}

TEST_F(FetchCycleTest, TheStartJobFetchesWhenAutomaticUpdatingIsOn) {
    save("AutoUpdate", "1", "-1");
    writeTrafficLog("01/12/2026;1;2;3\r\n");
    frmMain *w = load();
    EXPECT_TRUE(w->tmrStart.isActive());
    // Called directly, without waiting for the event loop. The job stops its own timer, so it runs
    // once.
    w->tmrStart_Timer();
    EXPECT_FALSE(w->tmrStart.isActive());
    EXPECT_TRUE(core::ctx().app.SyncPending);
    EXPECT_EQ(stored("Account\\DUMeter", "UsedTotal"), QString("3"));
}
