// The account usage log a fetch rewrites: rows as lines, the new log in place
// only once finished, the reload under the provider's key.
#include "provider_fixture.h"
#include "providers/account_log.h"

#include <QDir>
#include <gtest/gtest.h>

using providers::AccountLog;

namespace {

// Tests of the usage log share one login, "jan", which becomes part of the file name, so they look
// for PELLOR-jan.log in the data folder. Its two helpers take a bare file name and put the folder
// in front of it.
class AccountLogTest : public providertest::ProviderFixture {
protected:
    void SetUp() override {
        ProviderFixture::SetUp();
        context->settings.Login = "jan";
    }
    // A file that does not exist reads as "<missing>", so a log never put in place can be told
    // from one that is there but empty.
    QByteArray fileBytes(const QString &name) const { return providertest::fileBytes(env.dataFolder() + "/" + name); }
    void writeOld(const QString &name, const QByteArray &bytes) {
        providertest::writeFile(env.dataFolder() + "/" + name, bytes);
    }
};

} // namespace

TEST_F(AccountLogTest, RowsBecomeSemicolonLinesInWindows1252ThenTheLogIsReloaded) {
    AccountLog log;
    log.AddRow({"01/05/2007", "1500", "250", "1750"});
    // The accented letter shows the encoding: in Windows-1252 it is the single byte E9, where
    // UTF-8 would give two. The comma in "0,5" passes unchanged because fields are parted by
    // semicolons.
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
        // The inner block destroys the log without a call to Finish, which must neither touch the
        // old file nor ask for a reload.
        AccountLog log;
        log.AddRow({"new", "2"});
        // The fetch fails before its log step: the log is dropped.
    }
    EXPECT_EQ(fileBytes("PELLOR-jan.log"), "old;1\r\n");
    EXPECT_TRUE(reloads.keys.isEmpty());

    AccountLog second;
    second.AddRow({"new", "2"});
    EXPECT_EQ(fileBytes("PELLOR-jan.log"), "old;1\r\n");
    // Finish replaces the old contents as a whole instead of adding to them, so "old;1" is gone
    // afterwards.
    second.Finish("Telenet");
    EXPECT_EQ(fileBytes("PELLOR-jan.log"), "new;2\r\n");
}

// Finishing with no rows is a success and still replaces the old log, so stale rows do not outlive
// a fetch that found none. The file then exists with no bytes, and the reload is requested as
// usual.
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
    // The same key twice in a row means two reloads; repeated requests are not merged.
    EXPECT_EQ(reloads.keys, (QStringList{"Telenet", "Telenet"}));
}

TEST_F(AccountLogTest, LoginsThatNameOtherPathsStayInTheDataFolder) {
    struct Case {
        QString login;
        QString file;
    };
    // Separators are percent-encoded, and so is a dot at the very start: "../../evil" gives
    // "%2E.%2F..%2Fevil", with the later dots left alone. An ordinary login such as
    // "jan.peeters@home" keeps its dot and its @ sign.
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
    // No log may land in the folders outside the data folder either. These listings do not descend
    // into subfolders, so they look at files lying directly in the two directories.
    EXPECT_EQ(QDir(env.root()).entryList({"*.log"}, QDir::Files), QStringList());
    EXPECT_EQ(QDir(env.dataHome()).entryList({"*.log"}, QDir::Files), QStringList());
}
