#include "core/datafolder.h"

#include "core/context.h"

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
    DataFolder();
    const QString relative = sub.isEmpty() ? QStringLiteral("Vondrel") : QStringLiteral("Vondrel/") + sub;
    return platform::OwnFolder::open(ctx().app.AppDataPath, relative, why, create);
}

} // namespace core
