// Refreshing the program's other windows after the settings were saved.
#pragma once

#include <QString>

namespace settings {

// When a window of that name is loaded in the window registry and visible,
// asks it to lay itself out again from the settings by calling its InitForm
// (a slot or invokable method without arguments). True when it was called.
bool InitFormIfVisible(const QString &formName);

} // namespace settings
