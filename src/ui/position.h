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
    // The work area of each screen, in the same order: the screen less the
    // desktop's panels (_NET_WORKAREA). Empty: the screens whole.
    std::vector<DockRect> workAreas;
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
    // False for a window not shown yet, whose size may still change before
    // it shows: its title bar is then kept from beyond the work area's left,
    // top and bottom edges only, and from beyond the right edge once it shows
    // at its size.
    bool sizeFinal = true;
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
    // The stored place put the title bar above the screen or outside the
    // work area and was moved (the place to store from now on).
    bool titleBarMoved = false;
};

// The restore rule, without a window. Positions are the frame's top-left
// corner. A window that would end on no screen at all, or whose title bar
// would lie on no screen (so it could not be dragged back), comes back at
// (100, 100) twips (or 100 twips into the primary screen when that point
// itself lies on no screen); one whose title bar would reach above the
// screen it lies on comes down to that screen's top (TitleBarOnScreenTop);
// then the title bar is brought wholly into the work area
// (TitleBarInWorkArea).
PositionRuleResult RestorePositionRule(const PositionRuleInput &in);

// Where a framed window's frame (pixels) goes so that its whole title bar
// (the top titleBarHeight pixels across the frame's width) lies in the
// desktop's work area, out from under its panels and back from beyond its
// edges: the frame's own corner when the title bar lies within the work
// areas already; else the frame moved as little as it takes, across or down
// or both, into a work area (the title bar may then reach across into the
// next one). A frame wider than every work area goes to the left edge of the
// one that holds most of its title bar (else of the frame). A window without
// a title bar (titleBarHeight 0), one on no work area at all (nothing to go
// by: the rule of the screens brings back a window that lies on none), or no
// work area known, keeps its corner.
QPoint TitleBarInWorkArea(const DockRect &frame, int titleBarHeight, const std::vector<DockRect> &workAreas);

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
// in the normal state; a place that would put its title bar above the screen
// or outside the work area is stored as TitleBarOnScreenTop and
// TitleBarInWorkArea give it.
void SaveFormPosition(QWidget *frm);
// The same for a window in the normal state, visible or not.
void SaveFormPositionOnUnload(QWidget *frm);
// Moves the window's frame to its stored position (default "100" twips each),
// back onto a screen when the stored one lies outside every screen, with its
// title bar in the work area when it would put it above the screen, under a
// panel or beyond an edge (and then stores the place it used). Sets FormOnMonitor. A window other than the main window that has no stored place
// while the main window exists opens beside the main window instead
// (FirstPlaceBesideMain, with the size it is shown at); nothing is stored
// for it then.
void RestoreFormPosition(QWidget *frm);

// SaveFormPosition for the main, the graph and the disk window, in that
// order, for those that exist.
void SaveDockedWindowPositions();

} // namespace ui
