// Window stacking: always-on-top, raising without moving, hiding.
// A window is given as the widget or as its native window id; the id of a
// window that no longer exists (or never did) changes nothing.
#pragma once

#include <QWidget>

namespace lang {

// Puts the window on top of all ordinary windows (onTop) or back among them,
// and shows it; activate gives it the focus, otherwise the active window
// stays active.
void SetTopMost(QWidget *window, bool onTop, bool activate);
void SetTopMost(WId window, bool onTop, bool activate);

// Brings the window to the top of its layer without moving it or changing
// its always-on-top state. activate gives it the focus; without it the
// window is also shown.
void RaiseWindow(QWidget *window, bool activate);
void RaiseWindow(WId window, bool activate);

void HideWindow(WId window);
void HideWindow(QWidget *window);

} // namespace lang
