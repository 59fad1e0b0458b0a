// The user's data folder, where the usage logs, the debug log and the XML
// export live.
#pragma once

#include "platform/ownfolder.h"

#include <QString>
#include <QStringList>

namespace core {

// $XDG_DATA_HOME when it names an absolute path, else ~/.local/share.
QString DefaultAppDataPath();

// ctx().app.AppDataPath + "/Vondrel". An empty AppDataPath is first filled
// from the environment (DefaultAppDataPath).
QString DataFolder();

// The data folder (or its sub-folder sub) opened for writing: neither
// reached through a link and both the user's own (platform::OwnFolder);
// with create, "Vondrel" and sub are made with mode 0700 where missing.
// Unopened, with the reason in *why, when that fails.
platform::OwnFolder OpenDataFolder(const QString &sub = QString(), bool create = true, QString *why = nullptr);

// The programs' folders that are links the programs do not follow (see
// platform::OwnFolder::Links): the store's folder (storePath's), the data
// folder, the cache folder ($XDG_CACHE_HOME/vondrel) and the autostart
// folder. One reason a folder.
QStringList RefusedFolderLinks(const QString &storePath);

} // namespace core
