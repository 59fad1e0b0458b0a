// The per-login usage log: started aside, put in place only when complete.
#include "core/accountlog.h"
#include "core/context.h"
#include "core/settings_values.h"
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace core;
using testsupport::TempEnv;

namespace {

// Gives each test its own folders and a context with a fixed login, from which the log's file name
// is derived.
class AccountLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder has to exist beforehand, since the writer does not create it.
        ASSERT_TRUE(QDir().mkpath(env.dataFolder()));
        context->settings.Login = "jan.peeters";
    }
    QByteArray read(const QString &path) const {
        QFile f(path);
        // The marker tells a file that cannot be opened from an empty one, which is a valid result
        // after ClearAccountLog.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void put(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Hidden files are listed as well, so that a leftover temporary file with a leading dot would
    // be noticed.
    QStringList folderEntries() const { return QDir(env.dataFolder()).entryList(QDir::Files | QDir::Hidden); }

    // Declared before the context, so the folders exist first and are destroyed last.
    TempEnv env;
    ScopedContext context;
};

} // namespace

TEST_F(AccountLogTest, CommittedLogReplacesTheOldOneWithCrLfLinesInWindows1252) {
    const QString path = env.dataFolder() + "/PELLOR-jan.peeters.log";
    EXPECT_EQ(AccountLogPath(), path);
    put(path, "01/02/2026;5\r\n");
    AccountLogWriter writer;
    EXPECT_TRUE(writer.appendLine("01/03/2026;1234.5"));
    EXPECT_TRUE(writer.appendLine(QString::fromUtf8("02/03/2026;7;\xe2\x82\xac")));
    EXPECT_EQ(read(path), "01/02/2026;5\r\n") << "the old log must stay until the commit";
    EXPECT_TRUE(writer.commit());
    // The euro sign goes in as three UTF-8 bytes and is written as the single byte 0x80.
    EXPECT_EQ(read(path), "01/03/2026;1234.5\r\n02/03/2026;7;\x80\r\n");
    EXPECT_EQ(folderEntries(), QStringList{"PELLOR-jan.peeters.log"});
}

TEST_F(AccountLogTest, AnUncommittedLogLeavesTheOldOneWhole) {
    const QString path = env.dataFolder() + "/PELLOR-jan.peeters.log";
    put(path, "old;1\r\n");
    {
        // The inner block destroys the writer without a commit before the folder is checked.
        AccountLogWriter writer;
        writer.appendLine("new;2");
        // the fetch fails here
    }
    EXPECT_EQ(read(path), "old;1\r\n");
    EXPECT_EQ(folderEntries(), QStringList{"PELLOR-jan.peeters.log"}) << "no temporary file left behind";
}

TEST_F(AccountLogTest, ClearAccountLogCreatesOrEmptiesTheLog) {
    const QString path = env.dataFolder() + "/PELLOR-jan.peeters.log";
    EXPECT_TRUE(ClearAccountLog());
    EXPECT_EQ(read(path), "");
    put(path, "old;1\r\n");
    EXPECT_TRUE(ClearAccountLog());
    EXPECT_EQ(read(path), "");
}

// Separators, the zero character and a leading dot become percent codes. The percent sign is coded
// too, so a login containing "%2F" cannot share a file with one containing a slash.
TEST_F(AccountLogTest, LoginsCannotLeaveTheDataFolder) {
    const std::pair<QString, QString> cases[] = {
        {"../../evil", "PELLOR-%2E.%2F..%2Fevil.log"},
        {"a/b\\c", "PELLOR-a%2Fb%5Cc.log"},
        {QString("nul") + QChar(0) + "x", "PELLOR-nul%00x.log"},
        {"50%", "PELLOR-50%25.log"},
    };
    for (const auto &[login, file] : cases) {
        context->settings.Login = login;
        AccountLogWriter writer;
        writer.appendLine("row;1");
        EXPECT_TRUE(writer.commit()) << login.toStdString();
        EXPECT_EQ(read(env.dataFolder() + "/" + file), "row;1\r\n") << login.toStdString();
    }
    // A log written at a higher level would turn up in one of these two folders.
    EXPECT_EQ(QDir(env.dataHome()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(env.root()).entryList(QDir::Files), QStringList());
}

// The failure lasts through every later call, and none of them may bring the folder back.
TEST_F(AccountLogTest, MissingDataFolderFailsWithoutWriting) {
    ASSERT_TRUE(QDir(env.dataFolder()).removeRecursively());
    AccountLogWriter writer;
    EXPECT_FALSE(writer.ok());
    EXPECT_FALSE(writer.appendLine("row;1"));
    EXPECT_FALSE(writer.commit());
    EXPECT_FALSE(ClearAccountLog());
    EXPECT_FALSE(QDir(env.dataFolder()).exists());
}
