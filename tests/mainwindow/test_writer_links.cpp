// Every file and folder the two programs write, with a symbolic link planted
// at its place: to another's file, to another's folder, or to nothing. The
// link's target is never written, made or changed; a file is written in the
// link's place, a folder reached through a link is refused.
#include "core/accountlog.h"
#include "core/context.h"
#include "core/datafolder.h"
#include "core/debuglog.h"
#include "core/settings_catalogue.h"
#include "mainwindow/xml_export.h"
#include "nettools/speedtest_data.h"
#include "nettools/update_service.h"
#include "platform/livefile.h"
#include "platform/registry.h"
#include "support/tempenv.h"
#include "trafficd/counter.h"
#include "trafficd/paths.h"
#include "trafficd/statefile.h"
#include "trafficd/trafficlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::TempEnv;

namespace {

// Runs every writer in the kWriters table against a symbolic link planted at the path it writes.
// Each row names the path, performs the write and states the expected outcome; the parameterised
// test repeats the table for each Target. For every row it sets up a fresh environment, creates
// the real folders, puts a link to one of the Victims in place, calls the writer, and then checks
// both the victim and what now stands at the path. A separate test checks the mode of newly made
// folders.
enum class Target { File, Folder, Nothing };

const char *targetName(Target t) {
    switch (t) {
    case Target::File: return "a file";
    case Target::Folder: return "a folder";
    case Target::Nothing: return "nothing";
    }
    // Not reached for the three enumerators; it gives the function a value on every path the
    // compiler can see.
    return "";
}

// What the write leaves at the link's place.
enum class Outcome {
    WrittenInPlace, // a file of the program's own replaces the link
    FolderInPlace,  // a folder of the program's own replaces the link
    Refused,        // the write fails and the link stays
};

// One row of the table. Path and write are separate calls because the link has to be planted
// between them, and the one outcome must hold for all three link targets.
struct Writer {
    const char *name;
    // The written path, from the test's environment.
    std::function<QString(const TempEnv &)> path;
    // Performs the write; true when the program reports it done.
    std::function<bool(const TempEnv &)> write;
    Outcome outcome;
};

QByteArray readAll(const QString &path) {
    QFile f(path);
    // The marker differs from any content the tests expect, so a file that is missing or cannot be
    // opened fails a comparison instead of passing for an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool isLink(const QString &path) {
    struct stat st {};
    // lstat looks at the link itself, so a dangling link is found too; stat would follow it and
    // fail.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isFile(const QString &path) {
    struct stat st {};
    // A link to a regular file gives false here, which is what lets the test tell a replaced link
    // from one that was written through.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Another's belongings, outside the program's folders: as root, they
// belong to another user; as an ordinary user, who cannot give files away,
// they lie in a folder everyone may write. Either way a link to them is no
// link the user would make.
struct Victims {
    explicit Victims(const QString &root)
        : file(root + "/victim/file.txt"), folder(root + "/victim/folder"), nothing(root + "/victim/absent") {
        // Also creates the victim folder above it, which file.txt needs. The absent path is never
        // created, so a link to it dangles.
        QDir().mkpath(folder);
        if (::geteuid() == 0)
            EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        else
            EXPECT_EQ(::chmod(QFile::encodeName(root + "/victim").constData(), 0777), 0);
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("keep");
        f.close();
        // An odd mode on purpose of comparison: others may read but the group may not, so a change
        // to 0600 or 0644 would show in expectUntouched.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        QFile inside(folder + "/inside.txt");
        inside.open(QIODevice::WriteOnly);
        // Flushed and closed when the QFile goes out of scope at the end of the constructor,
        // before any writer runs.
        inside.write("keep");
    }
    QString of(Target t) const { return t == Target::File ? file : t == Target::Folder ? folder : nothing; }
    // Nothing written, made or changed.
    void expectUntouched(const std::string &where) const {
        EXPECT_EQ(readAll(file), "keep") << where;
        // QFile::permissions() also reports the current user's own rights, so the two User flags
        // appear although the constructor never set them.
        EXPECT_EQ(QFile(file).permissions(),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser |
                      QFileDevice::ReadOther)
            << where;
        // Hidden entries are listed as well, so a temporary dot file left in the folder would be
        // noticed.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"inside.txt"})
            << where;
        EXPECT_EQ(readAll(folder + "/inside.txt"), "keep") << where;
        EXPECT_FALSE(QFileInfo::exists(nothing)) << where;
        // QFileInfo::exists follows links and is false for a dangling one, so a link made at this
        // path needs its own check.
        EXPECT_FALSE(isLink(nothing)) << where;
    }
    QString file, folder, nothing;
};

QString dataFile(const TempEnv &env, const char *name) { return env.dataFolder() + "/" + name; }

// The lambdas capture nothing and take the environment as an argument, because the table is built
// before any test has one. A new row must name exactly the path its write reaches, or the link is
// planted where nothing looks.
const Writer kWriters[] = {
    // The program's files in the data folder.
    {"usage log", [](const TempEnv &e) { return dataFile(e, "PELLOR-jan.log"); },
     [](const TempEnv &) {
         core::AccountLogWriter w(QStringLiteral("jan"));
         // Done means that both steps succeeded; a failed append skips the commit.
         return w.appendLine(QStringLiteral("01/12/2026;5")) && w.commit();
     },
     Outcome::WrittenInPlace},
    {"speed-test log, a line appended", [](const TempEnv &e) { return dataFile(e, "PELLOR-SpeedTest.log"); },
     [](const TempEnv &) {
         return nettools::AppendSpeedTestLog(nettools::SpeedTestLogPath(), QStringLiteral("06/12/2026 10:15;1;2;3"));
     },
     Outcome::WrittenInPlace},
    {"speed-test log, cleared", [](const TempEnv &e) { return dataFile(e, "PELLOR-SpeedTest.log"); },
     [](const TempEnv &) { return nettools::ClearSpeedTestLog(nettools::SpeedTestLogPath()); },
     Outcome::WrittenInPlace},
    {"XML export", [](const TempEnv &e) { return dataFile(e, "Vondrel.xml"); },
     [](const TempEnv &) { return mainwindow::WriteUsageXml(QByteArrayLiteral("<Vondrel/>\r\n")); },
     Outcome::WrittenInPlace},
    {"debug log", [](const TempEnv &e) { return dataFile(e, "pellor-debug.log"); },
     [](const TempEnv &e) {
         core::ctx().app.DebugMode = true;
         core::WriteDebugLogLines({QStringLiteral("\"a line\"")});
         // The call's result is not used, so the row reads the file back to learn whether the line
         // arrived. Reading follows a link, but a line written through one would still fail the
         // victim check.
         return readAll(dataFile(e, "pellor-debug.log")).contains("a line");
     },
     Outcome::WrittenInPlace},
    {"autostart entry", [](const TempEnv &e) { return e.configHome() + "/autostart/pellor.desktop"; },
     [](const TempEnv &) { return core::ApplyAutostart(true, QStringLiteral("/usr/bin/pellor")); },
     Outcome::WrittenInPlace},
    {"update file", [](const TempEnv &e) { return dataFile(e, "Update/setup.sh"); },
     [](const TempEnv &) {
         // Here only setup.sh is a link and Update is a real folder, so the file is replaced. The
         // row "update folder" makes the same call with the link one level up and expects a
         // refusal.
         return nettools::OpenUpdateFolder().replaceFile(QStringLiteral("setup.sh"), "#!/bin/sh\n", 0600);
     },
     Outcome::WrittenInPlace},
    // The traffic service's files.
    {"traffic log", [](const TempEnv &e) { return dataFile(e, "PELLOR-TrafficMonitor.log"); },
     [](const TempEnv &) {
         // Any result other than Written counts as not done, so the same expression serves the
         // refusal row further down.
         return trafficd::appendDayLine(trafficd::dataFolder(),
                                        trafficd::FinishedDay{QDate(2026, 12, 1), 1048576, 2097152},
                                        nullptr) == trafficd::DayLineWrite::Written;
     },
     Outcome::WrittenInPlace},
    {"running state beside the store",
     [](const TempEnv &e) { return trafficd::runningStateFile(e.registryPath()); },
     [](const TempEnv &e) {
         QString why;
         // The reason for a failure is collected but not reported; only the returned success
         // matters to the test.
         return trafficd::StateFile(trafficd::runningStateFile(e.registryPath())).save("{}", &why);
     },
     Outcome::WrittenInPlace},
    {"live values", [](const TempEnv &e) { return e.runtimeDir() + "/vondrel/live.values"; },
     [](const TempEnv &e) {
         return platform::LiveFile(e.runtimeDir() + "/vondrel/live.values", 2).write(0, QByteArray("1;2;3;4"));
     },
     Outcome::WrittenInPlace},
    // Folders: one reached through a link is refused.
    {"data folder", [](const TempEnv &e) { return e.dataFolder(); },
     [](const TempEnv &) {
         // The same write as for the usage log, but now the data folder itself is the link, so the
         // file must not be created in the folder behind it.
         core::AccountLogWriter w(QStringLiteral("jan"));
         return w.appendLine(QStringLiteral("01/12/2026;5")) && w.commit();
     },
     Outcome::Refused},
    {"data folder at the program's start", [](const TempEnv &e) { return e.dataFolder(); },
     [](const TempEnv &) { return core::OpenDataFolder().isOpen(); }, Outcome::Refused},
    {"update folder", [](const TempEnv &e) { return dataFile(e, "Update"); },
     [](const TempEnv &) {
         return nettools::OpenUpdateFolder().replaceFile(QStringLiteral("setup.sh"), "#!/bin/sh\n", 0600);
     },
     Outcome::Refused},
    {"autostart folder", [](const TempEnv &e) { return e.configHome() + "/autostart"; },
     [](const TempEnv &) { return core::ApplyAutostart(true, QStringLiteral("/usr/bin/pellor")); }, Outcome::Refused},
    {"speed test's download folder", [](const TempEnv &e) { return e.root() + "/cache/vondrel"; },
     [](const TempEnv &) { return !nettools::SpeedTestCacheFolder().isEmpty(); }, Outcome::Refused},
    {"traffic log's folder", [](const TempEnv &e) { return e.dataFolder(); },
     [](const TempEnv &) {
         return trafficd::appendDayLine(trafficd::dataFolder(),
                                        trafficd::FinishedDay{QDate(2026, 12, 1), 1048576, 2097152},
                                        nullptr) == trafficd::DayLineWrite::Written;
     },
     Outcome::Refused},
    // The runtime folder is the user's alone: a link in it is replaced.
    {"live values' folder", [](const TempEnv &e) { return e.runtimeDir() + "/vondrel"; },
     [](const TempEnv &e) {
         // The same write as for the live values with the link one level higher. Unlike the
         // refused folders above, this one must end up as a real folder with the write done.
         return platform::LiveFile(e.runtimeDir() + "/vondrel/live.values", 2).write(0, QByteArray("1;2;3;4"));
     },
     Outcome::FolderInPlace},
};

// Needs no members; it only carries the Target parameter that GetParam() returns.
class WriterLinkTest : public ::testing::TestWithParam<Target> {};

TEST_P(WriterLinkTest, ALinkAtAWrittenPathNeverReachesItsTarget) {
    for (const Writer &w : kWriters) {
        const std::string where = std::string(w.name) + ", link to " + targetName(GetParam());
        // A new environment and context for each row, so that a link or file left by one writer
        // cannot influence the next.
        TempEnv env;
        // Points the cache into the test's root, where the download folder row expects its path.
        env.setEnv("XDG_CACHE_HOME", env.root() + "/cache");
        core::ScopedContext context;
        // Real folders come first: a link cannot be made in a folder that does not exist, and the
        // rows that link a file need a genuine folder around it. A failed ASSERT ends the whole
        // test, while a failed EXPECT lets the remaining writers run.
        ASSERT_TRUE(QDir().mkpath(env.dataFolder())) << where;
        ASSERT_TRUE(QDir().mkpath(env.dataFolder() + "/Update")) << where;
        ASSERT_TRUE(QDir().mkpath(env.configHome() + "/autostart")) << where;
        ASSERT_TRUE(QDir().mkpath(env.root() + "/cache/vondrel")) << where;
        ASSERT_TRUE(QDir().mkpath(env.runtimeDir() + "/vondrel")) << where;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(env.registryPath()).absolutePath())) << where;
        const Victims victims(env.root());

        const QString path = w.path(env);
        // The link takes the place of what is there.
        if (QFileInfo(path).isDir()) {
            // Creating a link fails when the name is taken, so a folder row must first remove the
            // real folder. No link exists yet at this point, so only the test's own folder is
            // deleted.
            ASSERT_TRUE(QDir(path).removeRecursively()) << where;
        }
        // The target comes first, the link's own path second. The target need not exist, so the
        // dangling case is made the same way.
        ASSERT_TRUE(QFile::link(victims.of(GetParam()), path)) << where;

        const bool done = w.write(env);
        // Checked whatever the outcome, since a writer that reports failure could still have
        // changed the target first.
        victims.expectUntouched(where);
        if (w.outcome == Outcome::WrittenInPlace) {
            EXPECT_TRUE(done) << where;
            EXPECT_TRUE(isFile(path)) << where << ": the program's own file is at the place";
        } else if (w.outcome == Outcome::FolderInPlace) {
            EXPECT_TRUE(done) << where;
            // isDir() follows links and would accept a link to the victim's folder, so the second
            // half is needed to prove that the link is gone.
            EXPECT_TRUE(QFileInfo(path).isDir() && !isLink(path)) << where << ": the program's own folder is at the place";
        } else {
            EXPECT_FALSE(done) << where;
            // Together with the reported failure this rules out a writer that removes the link and
            // then gives up.
            EXPECT_TRUE(isLink(path)) << where << ": the link stays, nothing went through it";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, WriterLinkTest, ::testing::Values(Target::File, Target::Folder, Target::Nothing),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so the phrases from targetName, which contain spaces,
                             // cannot serve here.
                             return std::string(info.param == Target::File     ? "ToAFile"
                                                : info.param == Target::Folder ? "ToAFolder"
                                                                               : "Dangling");
                         });

// The data folder and the folders made in it are the user's alone.
TEST(DataFolder, IsMadePrivate) {
    TempEnv env;
    core::ScopedContext context;
    // The folder must not exist yet, or the mode checked below would be that of a folder made by
    // someone else.
    ASSERT_FALSE(QFileInfo::exists(env.dataFolder()));
    ASSERT_TRUE(core::OpenDataFolder().isOpen());
    ASSERT_TRUE(nettools::OpenUpdateFolder().isOpen());
    for (const QString &folder : {env.dataFolder(), env.dataFolder() + "/Update"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
        // The mask drops the file type and keeps the permission and special bits: 040700 becomes
        // 0700. A folder made with 0777 under a umask of 022 would give 0755 and fail.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder.toStdString();
    }
}

} // namespace
