// Measuring and painting of owner-drawn menu items, as pure functions on a
// painter: what an item looks like follows from its record, its state and the
// menu colours alone.
#pragma once

#include "ui/coolmenu.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPalette>
#include <QRect>

class QPainter;

namespace ui {

inline constexpr int kCyMenu = 19;          // height of a menu line
inline constexpr int kCxMenuCheck = 13;     // width of a check mark
inline constexpr int kMenuIconSize = 16;    // edge of an item picture
inline constexpr int kImageColumn = kMenuIconSize + 2;
inline constexpr int kGlyphSize = 13;

// The system colours menus are drawn with.
struct MenuPalette {
    QColor menu;            // COLOR_MENU
    QColor menuText;        // COLOR_MENUTEXT
    QColor highlight;       // COLOR_HIGHLIGHT
    QColor highlightText;   // COLOR_HIGHLIGHTTEXT
    QColor grayText;        // COLOR_GRAYTEXT
    QColor light;           // COLOR_3DLIGHT
    QColor hilight;         // COLOR_3DHILIGHT
    QColor shadow;          // COLOR_BTNSHADOW
    QColor dkShadow;        // COLOR_3DDKSHADOW
    static MenuPalette FromPalette(const QPalette &palette);
};

// The separator-title font: "Small Fonts" stands in as DejaVu Sans in an
// 11-pixel cell.
QFont MenuSmallFont();

enum class MenuGlyph { Check, Bullet, ArrowRight, ArrowLeft };
// A 13 x 13 glyph in the colour on a transparent ground.
QImage MenuGlyphImage(MenuGlyph glyph, const QColor &color);
// A 13 x 13 check-box cell of our own (square for checks, round for
// bullets): white inside, the mark when checked, a gray inside when grayed.
QImage MenuCheckBoxCell(bool bullet, bool checked, bool grayed, const MenuPalette &colors);
// A picture as a disabled item shows it: its shape in the highlight colour,
// moved by (1, 1), under its shape in the shadow colour.
QImage EmbossedPicture(const QImage &picture, const MenuPalette &colors);

enum class MenuEdge { Etched, SunkenOuter, RaisedInner, Flat };
// A frame around the rectangle (Etched: only the top edge).
void DrawMenuEdge(QPainter &p, const QRect &r, MenuEdge edge, const MenuPalette &colors);

// The size an item asks for (width 0 for separators; 0 x 0 for "!" items).
QSize MeasureMenuItem(const CMyItemData &item, const QFontMetrics &menuFont);

struct MenuItemLook {
    CMyItemData item;
    bool selected = false;
    bool grayed = false;
    bool checked = false;
    bool complexChecks = true;
    bool fullSelect = true;
    bool rightToLeft = false;
    QColor selectColor;        // invalid: the highlight colour
    QColor foreColor;          // invalid: the menu-text colour
    QImage picture;            // the image-list picture when iButton is not -1
    QFont font;
};

// A popup item in its rectangle.
void PaintMenuItem(QPainter &p, const QRect &r, const MenuItemLook &look, const MenuPalette &colors);

enum class BarItemState { Normal, Hot, Open };
// How far an open menu-bar item's text moves.
inline constexpr int kOpenBarTextDx = 2;
inline constexpr int kOpenBarTextDy = 1;
// The room a menu-bar item takes, for the size it asks for and the height of
// its text: the text, centred, stays inside the one-pixel frame in every
// state, its open-state move included.
QSize MenuBarItemRoom(const QSize &asked, int textHeight);
// A menu-bar item: raised frame while hot, sunken with its text moved by
// (2, 1) while its menu is open.
void PaintMenuBarItem(QPainter &p, const QRect &r, const QString &text, BarItemState state, bool grayed,
                      const QFont &font, const QColor &foreColor, const MenuPalette &colors);

} // namespace ui
