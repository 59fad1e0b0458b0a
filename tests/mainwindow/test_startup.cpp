// The start's data migrations, by the data version found in the store.
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "mainwindow/startup.h"
#include "quiet_main.h"
#include "platform/registry.h"
#include "support/tempenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace mainwindow;

namespace {
QString stored(const QString &key, const QString &name) {
    return core::ctx().registry().getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel" + key, name).value_or("<none>");
}
} // namespace

// Two thresholds decide: the feeds are written for a version below 5199, the log is moved for one
// below 5460. 5199 therefore gets the second step alone, and 5460 neither. Whatever was stored,
// 9000 included, the version reads 5460 afterwards.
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
            // The block closes the file, and so puts its bytes on disk, before the migration looks
            // for it.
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
            // Eight fields mean seven semicolons; the text looked for on the next line holds six
            // of them.
            EXPECT_EQ(stored("\\News", "Feed5").split(';').size(), 8);
            EXPECT_TRUE(stored("\\News", "Feed5").contains(";<story>;<title>;</title>;<url>;</url>;0"));
            EXPECT_TRUE(stored("\\News", "Feed11").contains(";</channel>;"));
        }
        // The log must be in exactly one of the two places: moved means gone from the program's
        // directory, not copied.
        EXPECT_EQ(QFile::exists(env.dataFolder() + "/PELLOR-SpeedTest.log"), c.logMoved);
        EXPECT_EQ(QFile::exists(old), !c.logMoved);
        QFile::remove(old);
    }
}

// No data version is stored, so the log step applies here, as in the fresh installation above; the
// file already at the target is what holds it back.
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

namespace {

// The store's bytes on disk: the file and its journal.
qint64 storeBytes(const QString &path) {
    // QFileInfo gives size 0 for a file that does not exist, so a store without a journal needs no
    // special case.
    return QFileInfo(path).size() + QFileInfo(path + "-wal").size();
}

} // namespace

// A login of a megabyte (stored or given on the command line) is no key: the
// start leaves the store about the size it was, and the account counts as
// not set.
TEST(Startup, TheStoreKeepsItsSizeWhateverTheLoginHolds) {
    const QString huge(1024 * 1024, u'a');
    // What a first start writes of its own (defaults, the window's place) is far less.
    constexpr qint64 kSlack = 2 * 1024 * 1024;
    struct Case {
        const char *name;
        bool commandLine;
    } cases[] = {{"stored login", false}, {"login on the command line", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempEnv env;
        QDir().mkpath(env.dataFolder());
        {
            core::ScopedContext context(env.registryPath());
            // In the command-line case the stored login is the ordinary "jan", so the long one can
            // come from the command line alone.
            for (const auto &[name, value] : {std::pair<QString, QString>{"Provider", "Caiway Netherlands"},
                                              {"Login", core::ScrambleString(c.commandLine ? QString("jan") : huge)}})
                core::SaveSetting(name, value, QString(), "Account", platform::HKEY_CURRENT_USER);
        }
        // Measured between the two contexts, when the first has let go of the store and the second
        // has not yet opened it.
        const qint64 before = storeBytes(env.registryPath());
        {
            core::ScopedContext context(env.registryPath());
            forms().endProcess = [](int) {};
            if (c.commandLine)
                core::ctx().app.CommandLine = "caiway " + huge + " secret";
            LoadQuietMain();
            EXPECT_EQ(core::ctx().settings.Login, "");
            // The section name holds no part of the login, so the long text did not become part of
            // a key.
            EXPECT_EQ(core::ctx().app.StatsSection, "Account\\DUMeter");
            EXPECT_LT(storeBytes(env.registryPath()), before + kSlack) << before;
        }
        // Measured again once the context is gone, because closing the store may still move or
        // write data.
        EXPECT_LT(storeBytes(env.registryPath()), before + kSlack) << before;
    }
}
