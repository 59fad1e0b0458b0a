// The start's data migrations, by the data version found in the store.
#include "core/context.h"
#include "core/regkeys.h"
#include "mainwindow/startup.h"
#include "platform/registry.h"
#include "support/tempenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace mainwindow;

namespace {
QString stored(const QString &key, const QString &name) {
    return core::ctx().registry().getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel" + key, name).value_or("<none>");
}
} // namespace

TEST(Startup, MigrationsRunByTheStoredDataVersion) {
    struct Case { const char *version; bool feeds; bool logMoved; } cases[] = {
        {nullptr, true, true},     // a fresh installation
        {"abc", true, true},       // letters count as 0
        {"5198", true, true},
        {"5199", false, true},
        {"5459", false, true},
        {"5460", false, false},
        {"9000", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version ? c.version : "none");
        testsupport::TempEnv env;
        core::ScopedContext context(env.registryPath());
        QDir().mkpath(env.dataFolder());
        if (c.version)
            core::ctx().registry().setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "InternalDataVersion", c.version);
        // An old speed-test log beside the program.
        const QString old = QCoreApplication::applicationDirPath() + "/PELLOR-SpeedTest.log";
        {
            QFile f(old);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old log");
        }
        core::ctx().app.AppDataPath = env.dataHome();
        MigrateData();
        EXPECT_EQ(stored("", "InternalDataVersion"), QString("5460"));
        EXPECT_EQ(stored("\\News", "Feed1") != "<none>", c.feeds);
        EXPECT_EQ(stored("\\News", "Feed11") != "<none>", c.feeds);
        if (c.feeds) {
            EXPECT_EQ(stored("\\News", "Feed5").split(';').size(), 8);
            EXPECT_TRUE(stored("\\News", "Feed5").contains(";<story>;<title>;</title>;<url>;</url>;0"));
            EXPECT_TRUE(stored("\\News", "Feed11").contains(";</channel>;"));
        }
        EXPECT_EQ(QFile::exists(env.dataFolder() + "/PELLOR-SpeedTest.log"), c.logMoved);
        EXPECT_EQ(QFile::exists(old), !c.logMoved);
        QFile::remove(old);
    }
}

TEST(Startup, AnExistingLogInTheDataFolderIsNotReplaced) {
    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());
    QDir().mkpath(env.dataFolder());
    core::ctx().app.AppDataPath = env.dataHome();
    const QString old = QCoreApplication::applicationDirPath() + "/PELLOR-SpeedTest.log";
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    QFile target(env.dataFolder() + "/PELLOR-SpeedTest.log");
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("new");
    target.close();
    MigrateData();
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("new"));
    EXPECT_TRUE(QFile::exists(old));
    QFile::remove(old);
}
