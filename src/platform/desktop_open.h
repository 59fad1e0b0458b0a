// Opening a file with the program the desktop associates with its type.
#pragma once

#include <QString>

namespace platform {

// Starts the desktop's opener (xdg-open, found on PATH) with the file's path
// as its one argument, without a shell and without waiting for it. A path
// that is not an existing regular file, or no opener, starts nothing. True
// when the opener was started.
bool OpenWithDesktopHandler(const QString &path);

} // namespace platform
