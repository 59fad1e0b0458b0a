#include "platform/sound.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

QStringList SoundPlayers() { return {QStringLiteral("paplay"), QStringLiteral("aplay")}; }

bool PlaySoundFile(const QString &file) {
    if (file.isEmpty())
        return false;
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile())
        return false;
    // An absolute name never starts with "-", so no player reads it as an option.
    const QString path = QDir::cleanPath(info.absoluteFilePath());
    for (const QString &player : SoundPlayers()) {
        const QString exe = QStandardPaths::findExecutable(player);
        if (exe.isEmpty())
            continue;
        return QProcess::startDetached(exe, {path});
    }
    return false;
}

} // namespace platform
