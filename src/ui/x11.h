// What the program asks the X server directly. Every call answers "cannot
// tell" when the application does not run on an X display.
#pragma once

#include <QPoint>
#include <QtGui/qwindowdefs.h>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace ui::x11 {

// True when the application runs on an X display.
bool Available();

// Whether a mouse button is held down now; nothing when it cannot be told.
std::optional<bool> PointerButtonDown();

// Whether the window the window manager reports as active
// (_NET_ACTIVE_WINDOW) is in the full-screen state
// (_NET_WM_STATE_FULLSCREEN); nothing when it cannot be told.
std::optional<bool> ActiveWindowFullScreen();

// Where the window manager has put a framed top-level window, from the X
// server itself, in the server's pixels: the client area's corner on the root
// window, and the frame's corner (less the frame's extents,
// _NET_FRAME_EXTENTS). Nothing until the window manager has framed the
// window and given it the normal state (WM_STATE), or when it cannot be told.
struct FramePlace {
    QPoint frame;
    QPoint client;
};
std::optional<FramePlace> FramePlaceOf(WId window);

// Asks the window manager to put the frame's corner of the framed top-level
// window at corner, reading the request as the window's size hints say
// (the frame's corner for north-west gravity, the client area's for static
// gravity). False when it cannot be asked.
bool MoveFrameTo(WId window, QPoint corner);

// Whether a tray of embedded icons holds the system-tray selection of the
// screen the application runs on (_NET_SYSTEM_TRAY_Sn); nothing when it
// cannot be told.
std::optional<bool> SystemTrayPresent();

// Runs onChange on the program's own thread each time a tray of embedded
// icons comes or goes: a tray that announces on the root window that it took
// a screen's system-tray selection (its MANAGER message), and any change of
// the owner of the system-tray selection of the screen the application runs
// on (XFixes): taken, given up, or gone with its window or its client (a
// tray that ends or crashes). For as long as the returned object lives; null
// when the application does not run on an X display.
std::unique_ptr<QObject> WatchSystemTrays(std::function<void()> onChange);

// The state the window manager gives a top-level window (WM_STATE); a
// window it does not hold (unmapped, or never taken in) is withdrawn.
enum class WindowManagerState { Withdrawn, Normal, Iconic };

// Runs onState on the program's own thread with the window's state each time
// the window manager changes it (WM_STATE), for as long as the returned
// object lives; null when the application does not run on an X display.
std::unique_ptr<QObject> WatchWindowManagerState(WId window, std::function<void(WindowManagerState)> onState);

// Asks the window manager to minimize a top-level window it holds (the
// ICCCM's WM_CHANGE_STATE request), whatever the toolkit takes its state
// for. False when it cannot be asked.
bool AskToIconify(WId window);

// When the X server goes away under the program (a logout, a display server
// that ends), the toolkit writes a warning and ends the process with status
// 1 from inside its event loop; the static objects that exit() then destroys
// take the running application's windows down under it, and the process
// crashes. Once this is called, the first message the toolkit writes while
// the connection is broken runs onLost on the program's own thread (the
// program ends its own way: what it saves, it saves), and the process then
// ends at once with the toolkit's status 1.
void WhenDisplayLost(std::function<void()> onLost);

} // namespace ui::x11
