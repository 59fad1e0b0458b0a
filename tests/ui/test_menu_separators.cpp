// Menus never begin or end with a separator nor show two in a row, whatever
// items the program hides: the rule over a menu's lines, and a real menu
// that is opened.
#include "ui/coolmenu.h"
#include "ui/menu_separators.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// A menu written as one letter a line: "i" a shown item, "h" a hidden item,
// "-" a separator, "x" a separator the program hid. The expected lines shown
// are written the same way, with hidden lines left out.
QList<MenuLine> lines(const char *menu) {
    QList<MenuLine> out;
    for (const char *c = menu; *c; ++c)
        out.append({*c == '-' || *c == 'x', *c == 'i' || *c == '-'});
    return out;
}

QString shown(const char *menu) {
    const QList<MenuLine> in = lines(menu);
    const QList<bool> on = ShownMenuLines(in);
    QString out;
    for (int i = 0; i < in.size(); ++i)
        if (on[i])
            out += in[i].separator ? QLatin1Char('-') : QLatin1Char('i');
    return out;
}

TEST(MenuSeparators, ShowOnlyBetweenGroupsOfShownItems) {
    const struct {
        const char *menu, *shown;
    } cases[] = {
        {"", ""},
        {"-", ""},
        {"i", "i"},
        {"i-i", "i-i"},
        {"-i", "i"},                // first line
        {"i-", "i"},                // last line
        {"h-i-i", "i-i"},           // the tray menu with provider "Other"
        {"i-h-i", "i-i"},           // two in a row once the group between is hidden
        {"i--i", "i-i"},
        {"i-hh-h-i", "i-i"},
        {"i-h", "i"},
        {"i-x-i", "i-i"},           // a separator the program hid stays hidden
        {"ix-i", "i-i"},
        {"hh-hh", ""},
        {"i-i-i", "i-i-i"},
        {"--i--i--", "i-i"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shown(c.menu), QString::fromLatin1(c.shown)) << "menu \"" << c.menu << "\"";
}

QString visibleLines(const QMenu &menu) {
    QString out;
    for (const QAction *a : menu.actions())
        if (a->isVisible())
            out += a->isSeparator() ? QStringLiteral("-") : a->text();
    return out;
}

TEST(MenuSeparators, AnOpenedMenuHidesSeparatorsAtItsEndsAndShowsThemAgainWhenItemsReturn) {
    CoolMenu menu;
    QAction *first = AddMenuItem(&menu, QStringLiteral("first"), QStringLiteral("A"));
    AddMenuItem(&menu, QStringLiteral("dash1"), QStringLiteral("-"));
    AddMenuItem(&menu, QStringLiteral("middle"), QStringLiteral("B"));
    AddMenuItem(&menu, QStringLiteral("dash2"), QStringLiteral("-"));
    QAction *last = AddMenuItem(&menu, QStringLiteral("last"), QStringLiteral("C"));

    auto open = [&] {
        menu.popup(QPoint(10, 10));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu));
        const QString seen = visibleLines(menu);
        menu.hide();
        return seen;
    };
    first->setVisible(false);
    last->setVisible(false);
    EXPECT_EQ(open(), QStringLiteral("B"));
    first->setVisible(true);
    EXPECT_EQ(open(), QStringLiteral("A-B"));
    last->setVisible(true);
    EXPECT_EQ(open(), QStringLiteral("A-B-C"));
}

} // namespace
