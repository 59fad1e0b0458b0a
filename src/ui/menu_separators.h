// Separators that stand between nothing: a menu whose items are shown or
// hidden as the provider, the settings or the language choose would begin
// or end with a line, or show two lines in a row, where the items between
// them are hidden. The rule below keeps a separator only where it divides
// two groups of shown items; every menu applies it before it is shown, and
// the menus exported to a desktop's tray host are built by the same rule.
#pragma once

#include <QList>

class QAction;
class QMenu;

namespace ui {

// One line of a menu: a separator or an item, and whether the program wants
// it shown (a separator the rule hid counts as wanted).
struct MenuLine {
    bool separator = false;
    bool wanted = true;
};

// Which lines show: every wanted item, and a wanted separator only with a
// shown item before it (since the previous shown separator) and one after it.
QList<bool> ShownMenuLines(const QList<MenuLine> &lines);

// Applies the rule to a menu's own actions (not its submenus): separators it
// leaves out are hidden and marked, and shown again once they divide items.
void TidyMenuSeparators(QMenu *menu);

// Whether the program wants the action shown: a separator hidden by the rule
// counts as wanted.
bool MenuLineWanted(const QAction *action);

} // namespace ui
