// A popup menu described by a table, one entry per item, submenu or array of
// items, so that a window can build it when it is first asked for and still
// name its controls before that (for the language tables).
#pragma once

#include <QStringList>

#include <span>

class QAction;
class QMenu;
class QWidget;

namespace ui {

class CoolMenu;

struct MenuEntry {
    // The object name; the elements of an array are name_0 .. name_(count - 1).
    const char *name;
    // The submenu the entry lies in (a submenu's name further up the table);
    // null: the menu itself.
    const char *parent;
    // The design caption; an array's captions one per element, separated by
    // "\n" (an element without one gets an empty caption). "-" makes a
    // separator.
    const char *captions;
    // 0: one item; n: an array of n items.
    int count = 0;
    bool submenu = false;
    bool checkable = false;
};

// Builds the menu named name under owner (owner-drawn like every CoolMenu)
// with the entries in table order.
CoolMenu *BuildMenuTable(QWidget *owner, const QString &name, const QString &title, std::span<const MenuEntry> lines);

// The object names the built menu holds: the menu's own, every entry's and
// every array element's.
QStringList MenuTableNames(const QString &name, std::span<const MenuEntry> lines);

// The named item or submenu action of a built menu; null when there is none.
QAction *MenuTableItem(const QMenu *menu, const QString &name);
// The named submenu of a built menu; null when there is none.
QMenu *MenuTableSubmenu(const QMenu *menu, const QString &name);
// The elements name_0 .. name_(items.size() - 1) of an array entry of a built
// menu, into items (null where there is none).
void MenuTableItems(const QMenu *menu, const QString &name, std::span<QAction *> items);

} // namespace ui
