// Refreshing the program's other windows after the settings were saved.
#pragma once

namespace settings {

// The graph and disk windows, where they are made and on the screen, lay
// themselves out again from the settings (their InitForm); hidden ones are
// left alone until they are shown.
void InitShownWindows();

} // namespace settings
