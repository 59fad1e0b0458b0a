// Window positions kept across runs and screens: "FormLeft" and "FormTop"
// followed by the window's name, in the root section of the settings, in
// twips. Positions are whole numbers of any size, so windows on screens far
// to the right or below keep their place.
#pragma once

#include "ui/docking.h"

#include <QPoint>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace ui {

struct PositionRuleInput {
    std::vector<DockRect> monitors; // every screen, in pixels, the primary first
    int64_t screenWidth = 0;        // the primary screen, twips
    int64_t screenHeight = 0;
    int64_t storedLeft = 0;         // twips; 0 when the stored text is no number
    int64_t storedTop = 0;
    int64_t windowTop = 0;          // the window's current frame, twips
    int64_t windowWidth = 0;
    int64_t windowHeight = 0;
    // Height of the window's title bar in pixels (the frame's top edge);
    // 0 for a window without one.
    int titleBarHeight = 0;
    // The main window's current frame in pixels, used for the monitor
    // test when another window is restored; unset when the window restored
    // is the main window (or there is none), which then tests itself with
    // its new left.
    std::optional<DockRect> mainWindow;
};

struct PositionRuleResult {
    int64_t left = 0; // twips
    int64_t top = 0;
    bool onMonitor = false; // FormOnMonitor
    // The stored top put the title bar's top edge above the screen and was
    // moved down (the place to store from now on).
    bool titleBarMoved = false;
};

// The restore rule, without a window. Positions are the frame's top-left
// corner. A window that would end on no screen at all, or whose title bar
// would lie on no screen (so it could not be dragged back), comes back at
// (100, 100) twips (or 100 twips into the primary screen when that point
// itself lies on no screen); one whose title bar would reach above the
// screen it lies on comes down to that screen's top (TitleBarOnScreenTop).
PositionRuleResult RestorePositionRule(const PositionRuleInput &in);

// The top of a framed window's frame (pixels, as frame) at which its title
// bar (titleBarHeight pixels, 0 for none) begins on a screen: frame's own top
// when a screen across the frame's width holds that edge; else, when the
// frame lies on screens whose top is lower than its own (the title bar
// reaching above them), the highest of those tops; else frame's own top.
// The rule every stored place is written and read by.
int TitleBarOnScreenTop(const DockRect &frame, int titleBarHeight, const std::vector<DockRect> &monitors);

// Where a window that has no stored place opens: beside the main window, on
// the screen that holds the main window, clear of the main window and of the
// program's other windows already there.
struct FirstPlaceInput {
    DockRect screen;               // the usable area of the main window's screen, pixels
    DockRect mainWindow;           // the main window's frame
    std::vector<DockRect> others;  // frames of the program's other shown windows
    int width = 0;                 // frame size of the window placed
    int height = 0;
};
// Gap between the main window and a window placed beside it, in pixels.
inline constexpr int kFirstPlaceGap = 8;
// The frame's top-left corner. Tried in turn: right of the main window, then
// left of it (both from its top edge down), then below and above it (both
// from its left edge on); along each side the window steps past the other
// windows in its way. The first place wholly on the screen and over no other
// window wins; else the first side's place moved onto the screen that still
// leaves the main window uncovered; else the screen's top-right corner.
QPoint FirstPlaceBesideMain(const FirstPlaceInput &in);

// Saves Left and Top (twips, the frame's top-left corner) of a visible window
// in the normal state; a top that would put its title bar above the screen
// is stored as TitleBarOnScreenTop gives it.
void SaveFormPosition(QWidget *frm);
// The same for a window in the normal state, visible or not.
void SaveFormPositionOnUnload(QWidget *frm);
// Moves the window's frame to its stored position (default "100" twips each),
// back onto a screen when the stored one lies outside every screen, down to
// the screen's top when it would put the title bar above it (and then stores
// the place it used). Sets FormOnMonitor. A window other than the main window that has no stored place
// while the main window exists opens beside the main window instead
// (FirstPlaceBesideMain, with the size it is shown at); nothing is stored
// for it then.
void RestoreFormPosition(QWidget *frm);

// SaveFormPosition for the main, the graph and the disk window, in that
// order, for those that exist.
void SaveDockedWindowPositions();

} // namespace ui
