// The user's data folder, where the usage logs, the debug log and the XML
// export live.
#pragma once

#include <QString>

namespace core {

// $XDG_DATA_HOME when it names an absolute path, else ~/.local/share.
QString DefaultAppDataPath();

// ctx().app.AppDataPath + "/Vondrel". An empty AppDataPath is first filled
// from the environment (DefaultAppDataPath).
QString DataFolder();

} // namespace core
