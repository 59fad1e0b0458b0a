/*
 * Builds a popup menu from a table and finds its parts again by object name. Items get their names
 * from lineNames, which MenuTableNames uses as well, so the names listed before a menu exists
 * match those of the items built later.
 */
#include "ui/menu_table.h"

#include "lang/lang_data.h"
#include "ui/coolmenu.h"

#include <QAction>
#include <QHash>
#include <QMenu>

namespace ui {

namespace {

QStringList lineNames(const MenuEntry &line) {
    const QString name = QString::fromLatin1(line.name);
    if (line.count <= 0)
        return {name};
    QStringList names;
    for (int i = 0; i < line.count; ++i)
        names << lang::ElementName(name, i);
    return names;
}

} // namespace

CoolMenu *BuildMenuTable(QWidget *owner, const QString &name, const QString &title, std::span<const MenuEntry> lines) {
    auto *menu = new CoolMenu(title, owner);
    menu->setObjectName(name);
    QHash<QString, QMenu *> submenus;
    for (const MenuEntry &line : lines) {
        // Submenus are recorded as they are met, so a submenu's entry must stand before the
        // entries that name it as parent; an unknown parent puts the entry in the menu itself.
        QMenu *parent = line.parent ? submenus.value(QString::fromLatin1(line.parent), menu) : menu;
        if (line.submenu) {
            submenus.insert(QString::fromLatin1(line.name),
                            AddSubMenu(parent, QString::fromLatin1(line.name), QString::fromUtf8(line.captions)));
            continue;
        }
        const QStringList captions = QString::fromUtf8(line.captions).split(QLatin1Char('\n'));
        const QStringList names = lineNames(line);
        for (int i = 0; i < names.size(); ++i) {
            // With a count of 3 and the captions "A\nB", the elements are A, B and one with an
            // empty caption.
            QAction *a = AddMenuItem(parent, names[i], i < captions.size() ? captions[i] : QString());
            if (line.checkable)
                a->setCheckable(true);
        }
    }
    return menu;
}

QStringList MenuTableNames(const QString &name, std::span<const MenuEntry> lines) {
    QStringList names{name};
    for (const MenuEntry &line : lines)
        names << lineNames(line);
    return names;
}

// Searches by type as well as name, at every depth below menu, so the caller need not know which
// submenu holds the item.
QAction *MenuTableItem(const QMenu *menu, const QString &name) {
    if (!menu)
        return nullptr;
    // A submenu's action carries its name too, below the submenu itself.
    return menu->findChild<QAction *>(name);
}

QMenu *MenuTableSubmenu(const QMenu *menu, const QString &name) {
    return menu ? menu->findChild<QMenu *>(name) : nullptr;
}

void MenuTableItems(const QMenu *menu, const QString &name, std::span<QAction *> items) {
    // Uses the same ElementName as the builder, so index i finds the i-th element of the array.
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = MenuTableItem(menu, lang::ElementName(name, static_cast<int>(i)));
}

} // namespace ui
