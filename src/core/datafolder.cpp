/*
 * Locates the data folder from the environment and opens it through platform::OwnFolder. The base
 * path is kept in ctx().app.AppDataPath: the first use fills it, and later calls reuse it even if
 * the environment changes.
 */
#include "core/datafolder.h"

#include "core/context.h"
#include "core/settings_catalogue.h"

#include <QDir>
#include <QFileInfo>

namespace core {

QString DefaultAppDataPath() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QFileInfo(xdg).isAbsolute())
        return QDir::cleanPath(xdg);
    return QDir::homePath() + "/.local/share";
}

QString DataFolder() {
    QString &path = ctx().app.AppDataPath;
    if (path.isEmpty())
        path = DefaultAppDataPath();
    return path + "/Vondrel";
}

platform::OwnFolder OpenDataFolder(const QString &sub, bool create, QString *why) {
    // Called for its side effect: it fills an empty AppDataPath, which the open below uses as its
    // base.
    DataFolder();
    const QString relative = sub.isEmpty() ? QStringLiteral("Vondrel") : QStringLiteral("Vondrel/") + sub;
    return platform::OwnFolder::open(ctx().app.AppDataPath, relative, why, create);
}

QStringList RefusedFolderLinks(const QString &storePath) {
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString folders[] = {QFileInfo(storePath).absolutePath(), DataFolder(), cache + QStringLiteral("/vondrel"),
                               QFileInfo(AutostartFilePath()).absolutePath()};
    QStringList out;
    for (const QString &folder : folders) {
        QString why;
        // Only a link that openPath also turns down is listed; an ordinary folder, a missing one
        // or an accepted link adds nothing.
        if (QFileInfo(folder).isSymLink() && !platform::OwnFolder::openPath(folder, &why, false).isOpen())
            out << why;
    }
    return out;
}

} // namespace core
