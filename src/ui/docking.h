// Magnetic window edges. While a hooked window is dragged or sized, an edge
// that comes within 20 pixels of the matching edge of the nearest screen's
// work area snaps onto it.
//
// Frameless windows that the program drags itself (DragWindow) snap live, on
// every move step. Framed windows are moved by the window manager, which
// does not let the program change the rectangle while it moves them; they
// snap once the window manager's move or resize ends.
#pragma once

#include <QPoint>
#include <QRect>
#include <optional>
#include <vector>

class QWidget;

namespace ui {

// A rectangle as the snapping rule sees it: right and bottom lie one past
// the last pixel, so a window ends on a work edge when right == edge.
struct DockRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    static DockRect fromQRect(const QRect &r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
    QRect toQRect() const { return QRect(left, top, width(), height()); }
    bool operator==(const DockRect &) const = default;
};

// One screen: its whole area and its work area (without panels), in pixels.
struct DockScreen {
    DockRect area;
    DockRect work;
};

enum class DockAction { Moving, Sizing };

// Sizing edge codes: which edges the user drags.
enum DockEdge {
    DockEdgeLeft = 1,
    DockEdgeRight = 2,
    DockEdgeTop = 3,
    DockEdgeTopLeft = 4,
    DockEdgeTopRight = 5,
    DockEdgeBottom = 6,
    DockEdgeBottomLeft = 7,
    DockEdgeBottomRight = 8,
};

inline constexpr int kDockSnapDistance = 20;

// The screen nearest to rect: the one it overlaps most, else the one closest
// to it; -1 when there is no screen.
int NearestScreen(const std::vector<DockScreen> &screens, const DockRect &rect);

// The snapping rule. rect is the rectangle proposed for this step; offset is
// the window's top-left minus the cursor, recorded when the move began.
// Moving: the rectangle keeps its size and goes to cursor + offset, then its
// edges snap (left, top, right, bottom in that order, so right wins over
// left and bottom over top). Sizing: the dragged edges go to the cursor,
// then snap; edge codes outside 1 to 8 leave the rectangle as proposed.
// Returns the rectangle to use, or nothing when there is no screen.
std::optional<DockRect> DockingSnapRect(const std::vector<DockScreen> &screens, DockAction action, int edge,
                                        const DockRect &rect, QPoint cursor, QPoint offset);

// The screens of the running display.
std::vector<DockScreen> CurrentDockScreens();

// Hooks a top-level window: snapping while it moves and sizes, and the
// position of the hooked windows saved after every move step. Sets Docked.
// Hooking a window twice keeps one hook.
void DockingHook(QWidget *window);
// Unhooks the window and clears Docked.
void DockingUnhook(QWidget *window);
bool IsDockingHooked(const QWidget *window);

// Moves a window with the mouse while the left button stays down: called
// from the window's mouse-press handler with the press's global position.
// The window follows the cursor from where it was grabbed until the button is
// released; a hooked window snaps on every step. The grip is taken from the
// press, not from where the cursor is now: on a busy machine the pointer has
// often moved on before the press is handled.
void DragWindow(QWidget *window, QPoint pressedAt);
bool IsWindowDragging(const QWidget *window);

} // namespace ui
