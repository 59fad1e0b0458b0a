// The keys a window answers as a dialog box does: Escape runs the window's
// cancel action, and Enter or Return on a focused push button presses it as
// Space does. Keys that a control of the window takes for itself (a list
// that opens, a text box) stay with that control.
#pragma once

#include <functional>

class QWidget;

namespace ui {

// cancel empty: Escape is left to the window.
void InstallDialogKeys(QWidget *window, std::function<void()> cancel = {});

} // namespace ui
