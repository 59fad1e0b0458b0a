// Work that need not hold up a window's first appearance: it runs once the
// window has been put on the screen.
#pragma once

#include <functional>

class QWidget;

namespace ui {

// Runs job once, on the event loop: after window's first exposure (the
// window manager has mapped it and it can be drawn) when the window is
// visible, else at the next turn of the event loop. The job is dropped with
// the window.
void RunAfterShown(QWidget *window, std::function<void()> job);

} // namespace ui
