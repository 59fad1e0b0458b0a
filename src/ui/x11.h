// What the program asks the X server directly. Every call answers "cannot
// tell" when the application does not run on an X display.
#pragma once

#include <optional>

namespace ui::x11 {

// True when the application runs on an X display.
bool Available();

// Whether a mouse button is held down now; nothing when it cannot be told.
std::optional<bool> PointerButtonDown();

// Whether the window the window manager reports as active
// (_NET_ACTIVE_WINDOW) is in the full-screen state
// (_NET_WM_STATE_FULLSCREEN); nothing when it cannot be told.
std::optional<bool> ActiveWindowFullScreen();

} // namespace ui::x11
