// Window appearance: transparency by level, the border and caption buttons
// at run time, and whether the active window fills the screen.
//
// Transparency is the window's opacity; it shows only where a compositor
// runs. The window property "Layered" tells whether the window is in the
// translucent mode (any level but "0"), as the opacity alone cannot.
#pragma once

#include <QString>

class QWidget;

namespace ui {

// Level "0": opaque. Any other text: opacity 255 - 25 x its leading number
// (out of 255), so "1" gives 230 and "10" gives 5; a result outside 0 to 255
// changes nothing.
void ApplyTransparency(QWidget *window, const QString &level);
// 0 done, 1 alpha outside 0 to 255 (nothing changed), 2 no window.
long MakeTransparent(QWidget *window, int alpha);
long MakeOpaque(QWidget *window);

// Border styles: 0 none, 1 fixed single, 2 sizable, 3 fixed dialog, 4 fixed
// tool window, 5 sizable tool window; other styles give a window without
// border or title. controlBox adds the system menu and close button,
// maxButton and minButton their buttons, whatsThis the help button. The
// window is shown afterwards (for styles 0 to 5) at the place it had, and
// its "BorderStyle" property is set to the style.
void SetBorder(QWidget *window, long style, bool clipControls, bool controlBox, bool maxButton, bool minButton,
               bool showInTaskbar, bool whatsThis);

// A window of fixed size: title, system menu and close button, a minimize
// button when asked, and no maximize button (the window manager is told
// exactly which buttons the window has). Call before the window is shown.
void OfferNoMaximize(QWidget *window, bool minButton);

// A window whose layout is fixed keeps the size its layout gives it (its
// size hint, no less than its minimum width, following its contents as they
// change): the window manager offers neither resizing nor maximizing it.
void HoldLayoutSize(QWidget *window);

// True when the window the window manager reports as active is full-screen;
// false where the display cannot tell.
bool IsFullScreenActive();

} // namespace ui
