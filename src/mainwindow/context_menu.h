// The right-click menus: before a menu pops up its check marks are brought
// in line with the current settings. Contexts so far: "Details" (the main
// window's usage details: the unit menu) and "Grid" (the main window's log
// grid and log graph: the log window menu), "Disk" (the disk window's menu).
#pragma once

#include <QString>

class QMenu;

namespace mainwindow {

// button in the original's codes; only 2 (the right button) opens a menu.
// An unknown context does nothing.
void ShowContextMenu(const QString &context, int button);

// The menu of "Disk" or "Graph" with its check marks brought in line, as it
// would pop up, without popping it up (for the tray icons' menus on a D-Bus
// tray). Its window is made for it only when create is true; null when the
// window does not exist or the context has no such menu.
QMenu *PrepareContextMenu(const QString &context, bool create);

} // namespace mainwindow
