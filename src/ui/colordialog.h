// The colour picker of the settings dialog's colour buttons.
#pragma once

#include <cstdint>

class QWidget;

namespace ui {

// Shows the colour dialog over owner, starting from initialColor (a colour
// value, red in the lowest byte; a system colour is shown as the colour it
// stands for). Returns the chosen colour value, or -1 when the user cancels.
// The dialog's custom colours are kept for the life of the process. The
// dialog always shows its full form, whatever fullOpen says.
int64_t ShowColorDialog(QWidget *owner, int64_t initialColor, bool fullOpen);

} // namespace ui
