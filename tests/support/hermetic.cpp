/*
 * Builds search paths and program copies that keep tests apart from installed copies of the
 * project's own programs. Folders that hold such a program are replaced by mirrors made of links
 * to everything else in them. The mirrors and copies live in one scratch folder, which is made at
 * first use and removed when the process that made it exits.
 */
#include "support/hermetic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

// A folder for the life of the process that any user may enter and read,
// removed by the process that made it only (a forked child that exits
// leaves it alone).
class Scratch {
public:
    Scratch() : dir_(QDir::tempPath() + QStringLiteral("/vondrel-tests-XXXXXX")), owner_(::getpid()) {
        // Automatic removal would also run in a forked child and take the folder from its parent,
        // so the destructor compares process ids instead.
        dir_.setAutoRemove(false);
        if (dir_.isValid())
            ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    }
    ~Scratch() {
        if (dir_.isValid() && ::getpid() == owner_)
            dir_.remove();
    }
    QString path() const { return dir_.isValid() ? dir_.path() : QString(); }

private:
    QTemporaryDir dir_;
    pid_t owner_;
};

QString sharedScratch() {
    static Scratch scratch;
    return scratch.path();
}

} // namespace

const QStringList &OwnProgramNames() {
    static const QStringList names{QStringLiteral("pellor"), QStringLiteral("pellor-trafficd")};
    return names;
}

QStringList SystemFolders() {
    return {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"), QStringLiteral("/bin")};
}

QString PathWithoutOwnPrograms(const QStringList &folders, const QString &mirrorRoot) {
    QStringList path;
    int mirrors = 0;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        bool holdsOne = false;
        // exists() follows links and is false for a dangling one, so links are tested for
        // separately.
        for (const QString &name : OwnProgramNames())
            holdsOne = holdsOne || QFileInfo(dir.filePath(name)).exists() || QFileInfo(dir.filePath(name)).isSymLink();
        if (!holdsOne) {
            path << folder;
            continue;
        }
        // The mirror takes its folder's place in the order: if only the second of three folders
        // holds such a program, the result is first, mirror1, third.
        const QString mirror = mirrorRoot + QStringLiteral("/mirror%1").arg(++mirrors);
        QDir().mkpath(mirror);
        ::chmod(QFile::encodeName(mirror).constData(), 0755);
        // Without the System flag, dangling links and special files would be missing from the
        // mirror.
        const QStringList entries = dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : entries)
            if (!OwnProgramNames().contains(name))
                QFile::link(dir.filePath(name), mirror + QLatin1Char('/') + name);
        path << mirror;
    }
    return path.join(QLatin1Char(':'));
}

QString SystemPath() {
    static const QString path = [] {
        const QString scratch = sharedScratch();
        return PathWithoutOwnPrograms(SystemFolders(), scratch.isEmpty() ? QDir::tempPath() : scratch + "/system");
    }();
    return path;
}

QString BuildDir() {
    const QString fromEnvironment = qEnvironmentVariable("VONDREL_BUILD_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(VONDREL_TEST_BUILD_DIR) : fromEnvironment;
}

QString HermeticPath() {
    // The build folders come first, so the programs just built are the ones found.
    return BuildDir() + QStringLiteral("/src/app:") + BuildDir() + QStringLiteral("/src/trafficd:") + SystemPath();
}

QString ReachableCopy(const QString &program) {
    const QString scratch = sharedScratch();
    if (scratch.isEmpty())
        return {};
    const QString folder = scratch + QStringLiteral("/programs");
    const QString copy = folder + QLatin1Char('/') + QFileInfo(program).fileName();
    // Copies are told apart by file name only: a second program of the same name gets the first
    // one's copy.
    if (QFileInfo::exists(copy))
        return copy;
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    if (!QFile::copy(program, copy))
        return {};
    ::chmod(QFile::encodeName(copy).constData(), 0755);
    return copy;
}

bool PlantService(const QString &folder, const QString &ranMarker) {
    if (!QDir().mkpath(folder))
        return false;
    QFile f(folder + QStringLiteral("/pellor-trafficd"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The marker path stands in single quotes, so it must not contain one itself. exec turns the
    // shell into the sleep, leaving a single process to stop.
    f.write("#!/bin/sh\necho ran > '" + QFile::encodeName(ranMarker) + "'\nexec sleep 60\n");
    f.close();
    return f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
}

} // namespace testsupport
