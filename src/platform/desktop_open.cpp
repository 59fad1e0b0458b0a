/*
 * Hands an existing file to xdg-open as a detached process; an empty or relative path, or one
 * naming a folder, is refused before the opener is searched for.
 */
#include "platform/desktop_open.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

bool OpenWithDesktopHandler(const QString &path) {
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isAbsolute() || !file.isFile())
        return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    return QProcess::startDetached(opener, {file.absoluteFilePath()});
}

} // namespace platform
