/*
 * Decides which separators of a menu show and applies that to its actions. The rule works on plain
 * lines; TidyMenuSeparators turns the actions into such lines and writes the answer back. A
 * property on each separator tells one hidden by the rule from one hidden by the program, so the
 * pass can be repeated whenever items change.
 */
#include "ui/menu_separators.h"

#include <QAction>
#include <QMenu>

namespace ui {

namespace {
constexpr const char *kTidyHidden = "tidyHiddenSeparator";
}

QList<bool> ShownMenuLines(const QList<MenuLine> &lines) {
    QList<bool> shown(lines.size(), false);
    bool itemBefore = false;       // a shown item since the last shown separator
    int pending = -1;              // a separator waiting for an item after it
    for (int i = 0; i < lines.size(); ++i) {
        const MenuLine &line = lines[i];
        if (!line.wanted)
            continue;
        if (line.separator) {
            // Only the first separator of a run can show: item, line, line, item, line gives
            // shown, shown, hidden, shown, hidden.
            if (itemBefore && pending < 0)
                pending = i;
            continue;
        }
        if (pending >= 0) {
            shown[pending] = true;
            pending = -1;
        }
        shown[i] = true;
        itemBefore = true;
    }
    return shown;
}

bool MenuLineWanted(const QAction *action) {
    return action->isVisible() || (action->isSeparator() && action->property(kTidyHidden).toBool());
}

void TidyMenuSeparators(QMenu *menu) {
    if (!menu)
        return;
    const QList<QAction *> actions = menu->actions();
    QList<MenuLine> lines;
    lines.reserve(actions.size());
    for (const QAction *a : actions)
        lines.append({a->isSeparator(), MenuLineWanted(a)});
    const QList<bool> shown = ShownMenuLines(lines);
    for (int i = 0; i < actions.size(); ++i) {
        QAction *a = actions[i];
        if (!a->isSeparator() || !lines[i].wanted)
            continue;
        // Marked before the visibility changes, so that a slot reacting to the change already
        // finds the separator wanted.
        a->setProperty(kTidyHidden, !shown[i]);
        if (a->isVisible() != shown[i])
            a->setVisible(shown[i]);
    }
}

} // namespace ui
