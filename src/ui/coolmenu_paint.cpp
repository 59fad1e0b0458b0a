/*
 * Turns menu item records, state flags and system colours into pixels on the caller's painter;
 * nothing is remembered between calls. A caller first collects the colours from a palette, asks
 * for an item's size, and later paints the item into the rectangle it was given. Popup items are
 * built up in layers: ground, then picture or mark column, selection bar, texts and submenu arrow,
 * so a later layer covers an earlier one. Marks and arrows come from small text bitmaps that are
 * coloured on demand. Measuring and painting share the same column and offset constants, so a
 * change to one side has to be matched on the other.
 */
#include "ui/coolmenu_paint.h"

#include "base/colors.h"
#include "ui/fonts.h"

#include <QPainter>

namespace ui {

namespace {

// An index for which no colour is known gives an invalid QColor, which the palette then carries
// on.
QColor sys(int index, const QPalette &palette) { return vb::SystemColor(index, palette).value_or(QColor()); }

// Glyph shapes in their 13 x 13 cell, one text row per pixel row.
const char *const kCheck[kGlyphSize] = {
    ".............", ".............", ".............", ".........X...", "........XX...", "...X...XXX...",
    "...XX.XXX....", "...XXXXX.....", "....XXX......", ".....X.......", ".............", ".............",
    ".............",
};
// The shape sits in the middle of the cell, rows and columns 4 to 8, so the same bitmap fits both
// the round check-box cell and a plain image column.
const char *const kBullet[kGlyphSize] = {
    ".............", ".............", ".............", ".............", ".....XXX.....", "....XXXXX....",
    "....XXXXX....", "....XXXXX....", ".....XXX.....", ".............", ".............", ".............",
    ".............",
};
// The left arrow has no bitmap of its own: it is this one mirrored, so columns 5 to 8 become 7 to
// 4.
const char *const kArrowRight[kGlyphSize] = {
    ".............", ".............", ".............", ".....X.......", ".....XX......", ".....XXX.....",
    ".....XXXX....", ".....XXX.....", ".....XX......", ".....X.......", ".............", ".............",
    ".............",
};

// Works for rows of exactly kGlyphSize characters; anything but 'X' stays transparent. Mirroring
// changes only the target column, 12 - x, so the rows keep their order.
QImage shapeImage(const char *const rows[kGlyphSize], const QColor &color, bool mirrored) {
    QImage img(kGlyphSize, kGlyphSize, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int y = 0; y < kGlyphSize; ++y)
        for (int x = 0; x < kGlyphSize; ++x)
            if (rows[y][x] == 'X')
                img.setPixelColor(mirrored ? kGlyphSize - 1 - x : x, y, color);
    return img;
}

// Draws a glyph in a rectangle: centred both ways, or at the top right
// (left when mirrored) for submenu arrows.
void drawGlyph(QPainter &p, const QRect &r, MenuGlyph glyph, const QColor &color, bool centred, bool rightToLeft) {
    const QImage img = MenuGlyphImage(glyph, color);
    QPoint at;
    // In an 18 x 19 image column the 13-pixel glyph lands at offset (2, 3), the odd pixel going to
    // the right. The other case ignores the height and hangs the glyph from the top edge;
    // QRect::right() is the last pixel inside, hence the + 1.
    if (centred)
        at = QPoint(r.left() + (r.width() - kGlyphSize) / 2, r.top() + (r.height() - kGlyphSize) / 2);
    else
        at = QPoint(rightToLeft ? r.left() : r.right() + 1 - kGlyphSize, r.top());
    p.drawImage(at, img);
}

// The text with its access-key ampersands taken out ("&&" shows one).
QString shownText(const QString &text) {
    QString out;
    // Used for measuring only, while painting leaves the ampersands to Qt's mnemonic flag. "&Open"
    // gives "Open", "A && B" gives "A & B", and an ampersand at the very end is dropped. A tab
    // counts as one blank between caption and shortcut.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        } else if (text[i] == QLatin1Char('&')) {
            continue;
        }
        out += text[i] == QLatin1Char('\t') ? QLatin1Char(' ') : text[i];
    }
    return out;
}

// Rectangles without width or height are skipped, which happens to the selection bar when an item
// is no wider than its image column.
void fill(QPainter &p, const QRect &r, const QColor &c) {
    if (r.isValid())
        p.fillRect(r, c);
}

} // namespace

MenuPalette MenuPalette::FromPalette(const QPalette &palette) {
    MenuPalette c;
    c.menu = sys(4, palette);
    c.menuText = sys(7, palette);
    c.highlight = sys(13, palette);
    c.highlightText = sys(14, palette);
    c.grayText = sys(17, palette);
    c.light = sys(22, palette);
    c.hilight = sys(20, palette);
    c.shadow = sys(16, palette);
    c.dkShadow = sys(21, palette);
    return c;
}

QFont MenuSmallFont() {
    // The size passed here does not last: the loop below sets a pixel size from 11 downwards. If
    // no size fits, the font stays at 5 pixels, the last one tried.
    QFont f = DesignFont(QStringLiteral("Small Fonts"), 8);
    f.setWeight(QFont::Normal);
    // The largest size whose cell is at most 11 pixels high.
    for (int px = 11; px > 4; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).height() <= 11)
            break;
    }
    return f;
}

QImage MenuGlyphImage(MenuGlyph glyph, const QColor &color) {
    switch (glyph) {
    case MenuGlyph::Check: return shapeImage(kCheck, color, false);
    case MenuGlyph::Bullet: return shapeImage(kBullet, color, false);
    case MenuGlyph::ArrowRight: return shapeImage(kArrowRight, color, false);
    case MenuGlyph::ArrowLeft: return shapeImage(kArrowRight, color, true);
    }
    // Reached only for a value outside the enumeration; the null image then draws nothing.
    return QImage();
}

QImage MenuCheckBoxCell(bool bullet, bool checked, bool grayed, const MenuPalette &colors) {
    QImage img(kGlyphSize, kGlyphSize, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const QColor inside = grayed ? colors.light : QColor(Qt::white);
    const QColor mark = grayed ? colors.grayText : colors.menuText;
    if (!bullet) {
        // A sunken square: shadow and dark shadow at the top and left,
        // highlight and light at the bottom and right.
        for (int i = 0; i < kGlyphSize; ++i) {
            img.setPixelColor(i, 0, colors.shadow);
            img.setPixelColor(0, i, colors.shadow);
            img.setPixelColor(i, kGlyphSize - 1, colors.hilight);
            img.setPixelColor(kGlyphSize - 1, i, colors.hilight);
        }
        // The second ring lies one pixel further in and leaves a 9 x 9 inside, pixels 2 to 10. The
        // check shape covers 3 to 9, so it never touches the frame.
        for (int i = 1; i < kGlyphSize - 1; ++i) {
            img.setPixelColor(i, 1, colors.dkShadow);
            img.setPixelColor(1, i, colors.dkShadow);
            img.setPixelColor(i, kGlyphSize - 2, colors.light);
            img.setPixelColor(kGlyphSize - 2, i, colors.light);
        }
        for (int y = 2; y < kGlyphSize - 2; ++y)
            for (int x = 2; x < kGlyphSize - 2; ++x)
                img.setPixelColor(x, y, inside);
        if (checked) {
            QPainter p(&img);
            p.drawImage(0, 0, MenuGlyphImage(MenuGlyph::Check, mark));
        }
        return img;
    }
    // A round cell: a disc with a shadowed rim.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(colors.shadow);
    p.setBrush(inside);
    // A one-pixel pen reaches one pixel past the rectangle's size, so a size of 12 fills the
    // 13-pixel cell.
    p.drawEllipse(QRect(0, 0, kGlyphSize - 1, kGlyphSize - 1));
    if (checked)
        p.drawImage(0, 0, MenuGlyphImage(MenuGlyph::Bullet, mark));
    return img;
}

// The result is one pixel wider and higher than the picture, 17 x 17 for a 16 x 16 one, to hold
// the moved highlight. Pixels with an alpha below 128 count as empty, so soft edges become hard.
QImage EmbossedPicture(const QImage &picture, const MenuPalette &colors) {
    const QImage src = picture.convertToFormat(QImage::Format_ARGB32);
    QImage out(src.size() + QSize(1, 1), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            if (qAlpha(src.pixel(x, y)) >= 128)
                out.setPixelColor(x + 1, y + 1, colors.hilight);
    // The shadow shape covers the highlight where they overlap. Of a solid 16 x 16 picture only a
    // highlight line along the right and bottom remains.
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            if (qAlpha(src.pixel(x, y)) >= 128)
                out.setPixelColor(x, y, colors.shadow);
    return out;
}

// The bottom and right lines are drawn last and so own the two corners they share with the top and
// left lines. An etched edge takes two rows whatever the rectangle's height.
void DrawMenuEdge(QPainter &p, const QRect &r, MenuEdge edge, const MenuPalette &colors) {
    if (r.isEmpty())
        return;
    QColor topLeft, bottomRight;
    switch (edge) {
    case MenuEdge::Etched:
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), colors.shadow);
        p.fillRect(QRect(r.left(), r.top() + 1, r.width(), 1), colors.hilight);
        return;
    case MenuEdge::SunkenOuter: topLeft = colors.shadow; bottomRight = colors.hilight; break;
    case MenuEdge::RaisedInner: topLeft = colors.hilight; bottomRight = colors.shadow; break;
    case MenuEdge::Flat: topLeft = colors.menu; bottomRight = colors.menu; break;
    }
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

QSize MeasureMenuItem(const CMyItemData &item, const QFontMetrics &fm) {
    // Separators are tested first, here as in PaintMenuItem, so a separator keeps its height
    // whatever its title starts with. With a font 13 pixels high it gets max(9, 14) = 14.
    if (item.separator)
        return QSize(0, std::max(kCyMenu / 2, fm.height() + 1));
    if (CoolMenuInvisible(item))
        return QSize(0, 0);
    int width = fm.horizontalAdvance(shownText(item.sMenuText));
    // Popup items add 5 + 2 * 18 - 12 = 29 pixels to the text's advance, so a text of 100 asks for
    // 129. Bar items get their padding from MenuBarItemRoom instead.
    if (!item.bMainMenu)
        width += 5 + 2 * kImageColumn - (kCxMenuCheck - 1);
    return QSize(width, std::max(fm.height(), kCyMenu));
}

// Works through the layers from back to front and leaves early for separators and invisible items.
// Each way out needs its own restore to match the save, or the font and pen set here would leak
// into the caller's painter.
void PaintMenuItem(QPainter &p, const QRect &r, const MenuItemLook &look, const MenuPalette &colors) {
    const CMyItemData &item = look.item;
    const QColor selectColor = look.selectColor.isValid() ? look.selectColor : colors.highlight;
    const QColor foreColor = look.foreColor.isValid() ? look.foreColor : colors.menuText;
    p.save();
    fill(p, r, colors.menu);

    if (item.separator) {
        // Centres the two-pixel line: a height of 14 puts it on rows 6 and 7. In an item 30 pixels
        // wide or less the rectangle is empty and DrawMenuEdge draws nothing.
        const int lineTop = r.top() + r.height() / 2 - 1;
        DrawMenuEdge(p, QRect(r.left() + 15, lineTop, r.width() - 30, 2), MenuEdge::Etched, colors);
        if (!item.sMenuText.isEmpty()) {
            // The blanks widen the cleared box, so the line stops a little before the title on
            // both sides.
            const QString title = QLatin1Char(' ') + item.sMenuText + QLatin1Char(' ');
            p.setFont(MenuSmallFont());
            const QFontMetrics fm(p.font());
            // No mnemonic flag here: an ampersand in a title is drawn as it stands.
            const int flags = Qt::AlignCenter | Qt::TextSingleLine;
            // The opaque pass clears the line behind the title.
            QRect moved = r.translated(1, 1);
            QRect bounds = fm.boundingRect(moved, flags, title);
            p.fillRect(bounds, colors.light);
            // The highlight copy has to follow the fill, which would wipe it out, and come before
            // the shadow copy, which must lie on top.
            p.setPen(colors.hilight);
            p.drawText(moved, flags, title);
            p.setPen(colors.shadow);
            p.drawText(r, flags, title);
        }
        p.restore();
        return;
    }
    if (CoolMenuInvisible(item)) {
        p.restore();
        return;
    }

    // In a rectangle covering pixels 0 to 99 the column is 0 to 17, or 82 to 99 from right to
    // left.
    const QRect column = look.rightToLeft ? QRect(r.right() + 1 - kImageColumn, r.top(), kImageColumn, r.height())
                                          : QRect(r.left(), r.top(), kImageColumn, r.height());
    bool columnUsed = false;
    // A picture index takes precedence over marks: the checked state then shows as a sunken frame,
    // on a light ground while not selected. The column counts as used even when the picture itself
    // is null, so the selection bar still starts beside it.
    if (item.iButton != -1) {
        columnUsed = true;
        if (!look.grayed) {
            fill(p, column, look.checked && !look.selected ? colors.light : colors.menu);
            if (look.selected || look.checked)
                DrawMenuEdge(p, column, look.checked ? MenuEdge::SunkenOuter : MenuEdge::RaisedInner, colors);
        }
        if (!look.picture.isNull()) {
            const QImage pic = look.grayed ? EmbossedPicture(look.picture, colors) : look.picture;
            // The column is 18 wide, so starting one pixel in leaves exactly the 17 pixels an
            // embossed picture needs.
            p.drawImage(QPoint(column.left() + 1, r.top() + (r.height() - kMenuIconSize) / 2), pic);
        }
    } else if (look.checked || (look.complexChecks && item.bAsMark)) {
        columnUsed = true;
        // Without complex checks this branch is reached only by checked items, so the glyph is
        // drawn without testing the state again.
        if (!look.complexChecks) {
            if (look.selected) {
                fill(p, column, colors.menu);
            } else {
                // The checkerboard, aligned to the menu's origin.
                for (int y = column.top(); y <= column.bottom(); ++y)
                    for (int x = column.left(); x <= column.right(); ++x)
                        p.fillRect(QRect(x, y, 1, 1), ((x + y) % 2 == 0) ? colors.menu : colors.hilight);
            }
            // Only bAsCheck chooses the shape; a checked item without it shows a bullet.
            const MenuGlyph glyph = item.bAsCheck ? MenuGlyph::Check : MenuGlyph::Bullet;
            if (look.grayed) {
                drawGlyph(p, column.translated(1, 1), glyph, colors.hilight, true, false);
                drawGlyph(p, column, glyph, colors.grayText, true, false);
            } else {
                drawGlyph(p, column, glyph, foreColor, true, false);
            }
            DrawMenuEdge(p, column, MenuEdge::SunkenOuter, colors);
        } else {
            // One pixel wider on each side to close the gap before the selection bar: with the
            // item at 0 the column ends at 17, this fill at 18, and the bar starts at 19.
            const QRect wide = column.adjusted(-1, 0, 1, 0);
            fill(p, wide, look.selected && !look.grayed && look.fullSelect ? selectColor : colors.menu);
            p.drawImage(column.topLeft() + QPoint(3, 3),
                        MenuCheckBoxCell(!item.bAsCheck, look.checked, look.grayed, colors));
        }
    }

    // The selection bar beside the column.
    if (look.selected && !look.grayed) {
        // Grayed items get no bar. Without a used column the bar runs over the whole item.
        QRect bar = r;
        if (columnUsed) {
            if (look.rightToLeft)
                bar.setRight(r.right() - (kImageColumn + 1));
            else
                bar.setLeft(r.left() + kImageColumn + 1);
        }
        // Without full selection the bar is only menu ground, and the selection shows through the
        // text colour chosen below.
        fill(p, bar, look.fullSelect ? selectColor : colors.menu);
    }

    QColor textColor = foreColor;
    if (look.grayed)
        textColor = colors.grayText;
    else if (look.selected)
        textColor = look.fullSelect ? colors.highlightText : selectColor;

    // The 21 pixels clear the image column and a gap of 3; the 18 on the far side hold the submenu
    // arrow, which needs 13 + 2. Right to left swaps the two.
    QRect textRect = look.rightToLeft ? r.adjusted(18, 0, -21, 0) : r.adjusted(21, 0, -18, 0);
    // Only the first tab splits: "Open\tCtrl+O" gives the caption "Open" and the shortcut
    // "Ctrl+O", drawn from opposite ends of the same rectangle.
    const qsizetype tab = item.sMenuText.indexOf(QLatin1Char('\t'));
    const QString caption = tab >= 0 ? item.sMenuText.left(tab) : item.sMenuText;
    const QString shortcut = tab >= 0 ? item.sMenuText.mid(tab + 1) : QString();
    p.setFont(look.font);
    const int base = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    const int captionFlags = base | (look.rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    const int shortcutFlags = base | (look.rightToLeft ? Qt::AlignLeft : Qt::AlignRight);
    auto drawTexts = [&](const QRect &at, const QColor &color) {
        p.setPen(color);
        p.drawText(at, captionFlags, caption);
        if (!shortcut.isEmpty())
            p.drawText(at, shortcutFlags, shortcut);
    };
    // The highlight copy goes first so that the gray text lies over it, as with the embossed
    // picture.
    if (look.grayed)
        drawTexts(textRect.translated(1, 1), colors.hilight);
    drawTexts(textRect, textColor);

    if (item.bTrueSub) {
        // With an item from 0 to 99 the arrow's cell covers 85 to 97, or 2 to 14 from right to
        // left, starting two pixels below the top.
        const QRect arrow = look.rightToLeft ? r.adjusted(2, 2, 0, 0) : r.adjusted(0, 2, -2, 0);
        drawGlyph(p, arrow, look.rightToLeft ? MenuGlyph::ArrowLeft : MenuGlyph::ArrowRight, textColor, false,
                  look.rightToLeft);
    }
    p.restore();
}

QSize MenuBarItemRoom(const QSize &asked, int textHeight) {
    // An item that asks for no room must stay without any; padding would make it visible as a gap
    // in the bar.
    if (asked.isEmpty())
        return asked;
    // Centred in the text's size plus pad, moved by d and kept off the
    // frame on the far side: pad / 2 + d <= pad - 1, that is pad >= 2 (d + 1).
    // Across, the ink of a smoothed last letter can reach one pixel past the
    // text's advance: one more pixel on each side.
    const int padX = 2 * (kOpenBarTextDx + 1) + 2;
    const int padY = 2 * (kOpenBarTextDy + 1);
    // The pads come to 8 and 4: an item asking for 40 x 19 with text 16 high gets 48 x 20. The
    // height only grows when the text needs it, while the width grows by the full pad.
    return {asked.width() + padX, std::max(asked.height(), textHeight + padY)};
}

void PaintMenuBarItem(QPainter &p, const QRect &r, const QString &text, BarItemState state, bool grayed,
                      const QFont &font, const QColor &foreColor, const MenuPalette &colors) {
    p.save();
    fill(p, r, colors.menu);
    QRect textRect = r;
    // A grayed item ignores its state, so it gets neither frame nor text move.
    if (!grayed && state == BarItemState::Open) {
        DrawMenuEdge(p, r, MenuEdge::SunkenOuter, colors);
        // Moving the whole rectangle shifts the centred text by the same amount; MenuBarItemRoom
        // reserves the space for this.
        textRect.translate(kOpenBarTextDx, kOpenBarTextDy);
    } else if (!grayed && state == BarItemState::Hot) {
        DrawMenuEdge(p, r, MenuEdge::RaisedInner, colors);
    }
    p.setFont(font);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    if (grayed) {
        p.setPen(colors.hilight);
        p.drawText(textRect.translated(1, 1), flags, text);
        p.setPen(colors.grayText);
    } else {
        p.setPen(foreColor.isValid() ? foreColor : colors.menuText);
    }
    p.drawText(textRect, flags, text);
    p.restore();
}

} // namespace ui
