// The tests' PATH: the build's programs, then system tools, and no other copy
// of the programs wherever one is planted.
#include "support/hermetic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Returns void because the ASSERT macros leave the function with a plain return. The file is
// closed before it is made executable, as a program still open for writing cannot be run.
void writeProgram(const QString &path, const QByteArray &body) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body);
    f.close();
    ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// What `command -v name` answers under PATH `path`.
QString found(const QString &name, const QString &path) {
    QProcess sh;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", path);
    sh.setProcessEnvironment(env);
    // The shell is named by its full path, so the PATH under test affects only the lookup. The
    // name comes in as $0 and is not pasted into the script; one not found gives an empty text.
    sh.start("/bin/sh", {"-c", "command -v \"$0\" || true", name});
    EXPECT_TRUE(sh.waitForFinished(60000));
    return QString::fromLocal8Bit(sh.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(HermeticPath, AFolderHoldingACopyOfTheProgramsIsMirroredWithoutIt) {
    QTemporaryDir dir;
    const QString installed = dir.path() + "/usr-bin";   // as a package leaves it
    const QString plain = dir.path() + "/bin";
    ASSERT_TRUE(QDir().mkpath(installed));
    ASSERT_TRUE(QDir().mkpath(plain));
    writeProgram(installed + "/pellor-trafficd", "#!/bin/sh\nexit 0\n");
    writeProgram(installed + "/pellor", "#!/bin/sh\nexit 0\n");
    writeProgram(installed + "/tool-a", "#!/bin/sh\necho a\n");
    writeProgram(plain + "/tool-b", "#!/bin/sh\necho b\n");
    // Begins like one of the programs but is a different name, so it must still be found.
    writeProgram(plain + "/pellor-other", "#!/bin/sh\necho other\n");

    const QString path = PathWithoutOwnPrograms({installed, dir.path() + "/missing", plain}, dir.path() + "/mirrors");
    const QStringList folders = path.split(':');
    // Three folders go in and two come out: the missing one is dropped, the first is replaced by a
    // mirror and the plain one is kept as it is.
    ASSERT_EQ(folders.size(), 2) << path.toStdString();
    EXPECT_NE(folders[0], installed);
    EXPECT_EQ(folders[1], plain);
    for (const char *name : {"pellor", "pellor-trafficd"})
        EXPECT_EQ(found(name, path), QString()) << name;
    EXPECT_EQ(found("tool-a", path), folders[0] + "/tool-a");
    EXPECT_EQ(found("tool-b", path), plain + "/tool-b");
    EXPECT_EQ(found("pellor-other", path), plain + "/pellor-other");
    QProcess a;
    // Being found is not enough: the mirror's entry must also run and print what the original
    // does.
    a.start(folders[0] + "/tool-a", {});
    ASSERT_TRUE(a.waitForFinished(60000));
    EXPECT_EQ(a.readAllStandardOutput(), "a\n");
    // The originals stay.
    EXPECT_TRUE(QFileInfo::exists(installed + "/pellor-trafficd"));
}

TEST(HermeticPath, TheTestsRunWithTheBuildsProgramsFirstAndNoPlantedCopy) {
    // The test main set the PATH whatever this run inherited.
    EXPECT_EQ(qEnvironmentVariable("PATH"), HermeticPath());
    EXPECT_EQ(found("pellor", qEnvironmentVariable("PATH")), BuildDir() + "/src/app/pellor");
    EXPECT_EQ(found("pellor-trafficd", qEnvironmentVariable("PATH")), BuildDir() + "/src/trafficd/pellor-trafficd");
    for (const char *name : {"pellor", "pellor-trafficd"})
        EXPECT_EQ(found(name, SystemPath()), QString()) << name;
    // Shows that SystemPath() does lead to system tools; with an empty path the checks above would
    // pass too.
    EXPECT_FALSE(found("sh", SystemPath()).isEmpty());
}

TEST(HermeticPath, AReachableCopyLiesInAFolderEveryoneEnters) {
    QTemporaryDir dir;   // mode 0700, as a private clone's folder
    // An unusual exit status, so that the run at the end proves it was this program.
    writeProgram(dir.path() + "/program", "#!/bin/sh\nexit 3\n");
    const QString copy = ReachableCopy(dir.path() + "/program");
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_FALSE(copy.startsWith(dir.path()));
    // Walks up from the copy's folder to just below the root: for /a/b/program it checks /a/b,
    // then /a. One folder closed to others would block the way.
    for (QString at = QFileInfo(copy).absolutePath(); at != "/"; at = QFileInfo(at).absolutePath()) {
        const QFileInfo folder(at);
        EXPECT_TRUE(folder.permissions() & QFileDevice::ExeOther) << at.toStdString();
    }
    EXPECT_TRUE(QFileInfo(copy).permissions() & QFileDevice::ExeOther);
    // execute() returns a negative number when the program cannot start or crashes, so 3 means the
    // copy really ran.
    EXPECT_EQ(QProcess::execute(copy, {}), 3);
}
