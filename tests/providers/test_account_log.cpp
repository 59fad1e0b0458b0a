// The account usage log a fetch rewrites: rows as lines, the new log in place
// only once finished, the reload under the provider's key.
#include "core/context.h"
#include "core/interfaces.h"
#include "providers/account_log.h"
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using providers::AccountLog;
using testsupport::TempEnv;

namespace {

struct LogReloads : core::SettingsEffects {
    bool Docked() const override { return false; }
    void DockingHook(const QString &) override {}
    void DockingUnhook(const QString &) override {}
    void SetProgramTaskbar(bool) override {}
    void UpdateSpeedTrayIcon(int) override {}
    void SetTimerEnabled(const QString &, bool) override {}
    void LoadTrafficMonitorLog() override {}
    void LoadProviderLog(const QString &key) override { keys << key; }
    void SetProviderMenu(const QString &) override {}
    void SetDriveShowProperties() override {}
    void FillHardDiskActivityInfo() override {}
    void FillHardDiskVolumeInfo() override {}
    void UpdateHardDiskTrayList() override {}
    int DiskTrayFormCount() const override { return 0; }
    QStringList keys;
};

class AccountLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(env.dataFolder()));
        context->settingsEffects = &reloads;
        context->settings.Login = "jan";
    }
    QByteArray fileBytes(const QString &name) const {
        QFile f(env.dataFolder() + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void writeOld(const QString &name, const QByteArray &bytes) {
        QFile f(env.dataFolder() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    TempEnv env;
    core::ScopedContext context{env.registryPath()};
    LogReloads reloads;
};

} // namespace

TEST_F(AccountLogTest, RowsBecomeSemicolonLinesInWindows1252ThenTheLogIsReloaded) {
    AccountLog log;
    log.AddRow({"01/05/2007", "1500", "250", "1750"});
    log.AddRow({QString::fromUtf8("p\u00e9riode"), "0,5"});
    EXPECT_EQ(log.rowCount(), 2);
    EXPECT_EQ(fileBytes("PELLOR-jan.log"), "<missing>");   // nothing in place before the end
    EXPECT_TRUE(reloads.keys.isEmpty());
    EXPECT_TRUE(log.Finish("Edpnet"));
    EXPECT_EQ(fileBytes("PELLOR-jan.log"), "01/05/2007;1500;250;1750\r\np\xe9riode;0,5\r\n");
    EXPECT_EQ(reloads.keys, QStringList{"Edpnet"});
}

TEST_F(AccountLogTest, OldLogStaysUntilTheNewOneIsFinished) {
    writeOld("PELLOR-jan.log", "old;1\r\n");
    {
        AccountLog log;
        log.AddRow({"new", "2"});
        // The fetch fails before its log step: the log is dropped.
    }
    EXPECT_EQ(fileBytes("PELLOR-jan.log"), "old;1\r\n");
    EXPECT_TRUE(reloads.keys.isEmpty());

    AccountLog second;
    second.AddRow({"new", "2"});
    EXPECT_EQ(fileBytes("PELLOR-jan.log"), "old;1\r\n");
    second.Finish("Telenet");
    EXPECT_EQ(fileBytes("PELLOR-jan.log"), "new;2\r\n");
}

TEST_F(AccountLogTest, FinishingWithoutRowsLeavesAnEmptyLog) {
    writeOld("PELLOR-jan.log", "old;1\r\n");
    AccountLog log;
    EXPECT_TRUE(log.Finish("Caiway"));
    EXPECT_EQ(fileBytes("PELLOR-jan.log"), "");
    EXPECT_EQ(reloads.keys, QStringList{"Caiway"});
}

TEST_F(AccountLogTest, EachFetchLeavesOnlyItsOwnRows) {
    for (const char *value : {"first", "second"}) {
        AccountLog log;
        log.AddRow({value, "1"});
        log.Finish("Telenet");
    }
    EXPECT_EQ(fileBytes("PELLOR-jan.log"), "second;1\r\n");
    EXPECT_EQ(reloads.keys, (QStringList{"Telenet", "Telenet"}));
}

TEST_F(AccountLogTest, LoginsThatNameOtherPathsStayInTheDataFolder) {
    struct Case {
        QString login;
        QString file;
    };
    const Case cases[] = {
        {"jan.peeters@home", "PELLOR-jan.peeters@home.log"},
        {"../../evil", "PELLOR-%2E.%2F..%2Fevil.log"},
        {"a\\b", "PELLOR-a%5Cb.log"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.login.toStdString());
        context->settings.Login = c.login;
        AccountLog log;
        log.AddRow({"d", "1"});
        EXPECT_TRUE(log.Finish("Telenet"));
        EXPECT_EQ(fileBytes(c.file), "d;1\r\n");
    }
    EXPECT_EQ(QDir(env.root()).entryList({"*.log"}, QDir::Files), QStringList());
    EXPECT_EQ(QDir(env.dataHome()).entryList({"*.log"}, QDir::Files), QStringList());
}
