// Owner-drawn menus: the caption mini-language, picture lookup, access keys,
// installation records, measuring, and offscreen grabs of real menus checked
// against pixels worked out from the drawing rules.
#include "ui/coolmenu.h"
#include "ui/coolmenu_paint.h"
#include "ui/coolmenu_style.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QStyleOption>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Tests owner-drawn menus at two levels. The earlier tests call the caption parser, picture
// lookup, key matching, measuring and painting functions directly, with tables of inputs or with
// small images painted in a made-up palette. The later ones build a real window with a menu bar,
// install the drawing on it, open a popup, wait until it is exposed and then compare item records,
// geometry and grabbed pixels. The order matters there: installation comes before opening, and a
// popup item's record must be read before the popup is hidden, because hiding drops it.
struct CaptionCase {
    const char *caption;
    const char *text;
    const char *help;
    bool separator, mark, check;
};

// Columns after the caption are the visible text, the help text, then separator, mark and check. A
// check counts as a mark too, so "#" rows have both flags set. In "word|help text|Visible" the
// part before the first bar is dropped, while in "-|sep help|Title" that part is the "-" prefix
// and still makes a separator. "&1" makes a mark but "&0" does not, and both keep their ampersand
// in the text.
const CaptionCase kCaptions[] = {
    {"Settings", "Settings", "", false, false, false},
    {"word|help text|Visible", "Visible", "help text", false, false, false},
    {"-", "", "", true, false, false},
    {"-Title", "Title", "", true, false, false},
    {"#Checked", "Checked", "", false, true, true},
    {"*Bullet", "Bullet", "", false, true, false},
    {"&1 name", "&1 name", "", false, true, false},
    {"&0 x", "&0 x", "", false, false, false},
    {"&", "&", "", false, false, false},
    {"!", "!", "", false, false, false},
    {"#", "", "", false, true, true},
    {"*", "", "", false, true, false},
    // A single bar opens no help: the caption is shown whole.
    {"a|b", "a|b", "", false, false, false},
    {"|", "|", "", false, false, false},
    {"||", "", "", false, false, false},
    {"-|sep help|Title", "Title", "sep help", true, false, false},
    {"#|check help|Item", "Item", "check help", false, true, true},
};

} // namespace

// Each row is parsed, then written back with CoolMenuCaptionText and parsed again, so the parser
// and the writer have to agree on all five fields.
TEST(CoolMenuCaption, ParsesEveryFormAndReadsBackFromItsTextForm) {
    for (const CaptionCase &c : kCaptions) {
        SCOPED_TRACE(c.caption);
        const CMyItemData item = CoolMenuParseCaption(QString::fromUtf8(c.caption));
        EXPECT_EQ(item.sMenuText, QString::fromUtf8(c.text));
        EXPECT_EQ(item.sMenuHelp, QString::fromUtf8(c.help));
        EXPECT_EQ(item.separator, c.separator);
        EXPECT_EQ(item.bAsMark, c.mark);
        EXPECT_EQ(item.bAsCheck, c.check);
        // The two parsed items are compared, not the caption strings, because text can be lost on
        // the way: the "word" of "word|help text|Visible" shows up in none of the compared fields.
        const CMyItemData again = CoolMenuParseCaption(CoolMenuCaptionText(item));
        EXPECT_EQ(again.sMenuText, item.sMenuText);
        EXPECT_EQ(again.sMenuHelp, item.sMenuHelp);
        EXPECT_EQ(again.separator, item.separator);
        EXPECT_EQ(again.bAsMark, item.bAsMark);
        EXPECT_EQ(again.bAsCheck, item.bAsCheck);
    }
}

TEST(CoolMenuCaption, ALongCaptionIsKeptWhole) {
    // Three hundred characters, so that a length limit anywhere in the parser would show as a
    // shortened text.
    const QString caption(300, QLatin1Char('x'));
    EXPECT_EQ(CoolMenuParseCaption(caption).sMenuText, caption);
    EXPECT_TRUE(CoolMenuInvisible(CoolMenuParseCaption(QStringLiteral("!hidden"))));
}

// The comparison ignores case and runs over the shorter of tag and caption. "Settings" against
// "SET" compares three letters and matches at index 1, before the longer tag at index 2 gets its
// turn. The empty tag at index 0 must be passed over, since over zero letters it would match
// everything. An empty caption does match that way, and gets the first tag that has text.
TEST(CoolMenuImages, FindsTheFirstTagEqualOverTheShorterLength) {
    ImageList images(QStringLiteral("imgMenu"));
    images.Add(QString(), QImage());
    images.Add(QStringLiteral("SET"), QImage());
    images.Add(QStringLiteral("Settings..."), QImage());
    const struct {
        const char *caption;
        int index;
    } cases[] = {{"Settings", 1}, {"se", 1}, {"SETUP", 1}, {"Exit", -1}, {"", 1}, {"S", 1}};
    // "SETUP" shares only its first three letters with "SET" and still matches. "Exit" differs
    // from both tags in its first letter and gives -1.
    for (const auto &c : cases)
        EXPECT_EQ(CoolMenuFindImage(&images, QString::fromLatin1(c.caption)), c.index) << c.caption;
    // A missing list is allowed and gives the same answer as no match.
    EXPECT_EQ(CoolMenuFindImage(nullptr, QStringLiteral("Settings")), -1);
    EXPECT_TRUE(images.Picture(9).isNull());   // beyond the list
    // Tag and Picture count from 1, unlike the index from CoolMenuFindImage, so position 0 lies
    // before the list and gives an empty tag.
    EXPECT_EQ(images.Tag(0), QString());
}

// A picture given as a painter is painted the first time it is asked for,
// once; its tag is there from the start.
TEST(CoolMenuImages, APaintedPictureIsPaintedWhenFirstAskedForAndKept) {
    // The painter given below captures the counter and the picture by reference, so both have to
    // be alive whenever the list first calls it.
    ImageList images(QStringLiteral("imgMenu"));
    int painted = 0;
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    images.Add(QStringLiteral("Exit"), [&] {
        ++painted;
        return red;
    });
    images.Add(QStringLiteral("Given"), red);
    // Adding the painter must not run it. The counter would be 1 here if the list painted early.
    EXPECT_EQ(painted, 0);
    EXPECT_EQ(images.Tag(1), QStringLiteral("Exit"));
    // The lookup compares tags alone, so finding the entry leaves it unpainted. Its index is 0,
    // while the same entry is Tag(1) and Picture(1).
    EXPECT_EQ(CoolMenuFindImage(&images, QStringLiteral("Exit")), 0);
    EXPECT_EQ(painted, 0);
    EXPECT_EQ(images.Picture(1), red);
    // The second request has to be answered from the kept picture; the count of 1 below shows that
    // the painter did not run again.
    EXPECT_EQ(images.Picture(1), red);
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(images.Picture(2), red);
    // The entry's object gives out the same picture through its "Picture" property.
    EXPECT_EQ(images.ListImage(1)->property("Picture").value<QImage>(), red);
}

// The result carries an action and a zero-based position. One match is executed, several matches
// only select, and no match returns None with position -1.
TEST(CoolMenuAccessKeys, OneMatchExecutesSeveralSelectNoneLeavesTheKey) {
    // Builds the item list from pairs of text and highlight state. ownerDrawn keeps its default,
    // which has to be true for the matches in the table to be found.
    auto items = [](std::initializer_list<std::pair<const char *, bool>> list) {
        QList<MenuCharItem> out;
        for (const auto &[text, hot] : list) {
            MenuCharItem m;
            m.text = QString::fromLatin1(text);
            m.highlighted = hot;
            out << m;
        }
        return out;
    };
    // Matching ignores case: typed 'A' finds "B&ack", whose key is the small a, at position 0. In
    // "a&b&c" the key is b, so typing c finds nothing. In "Info && Help" the character after the
    // first ampersand is another ampersand, which makes '&' itself the key.
    const struct {
        QList<MenuCharItem> items;
        char typed;
        MenuCharAction action;
        int position;
    } cases[] = {
        {items({{"&Open", false}, {"&Close", false}}), 'c', MenuCharAction::Execute, 1},
        {items({{"&Open", false}, {"&Close", false}}), 'x', MenuCharAction::None, -1},
        // Three items share the key: the highlighted one stays.
        {items({{"&Alpha", false}, {"&Apple", true}, {"&Ant", false}}), 'a', MenuCharAction::Select, 1},
        // None of them highlighted: the first.
        {items({{"B&ack", false}, {"&Apple", false}, {"&Ant", false}, {"Other", true}}), 'A', MenuCharAction::Select,
         0},
        // Only the first ampersand counts; a trailing one names nothing.
        {items({{"a&b&c", false}, {"x&", false}}), 'c', MenuCharAction::None, -1},
        {items({{"Info && Help", false}}), '&', MenuCharAction::Execute, 0},
    };
    for (const auto &c : cases) {
        const MenuCharResult r = CoolMenuOnMenuChar(QChar::fromLatin1(c.typed), c.items);
        EXPECT_EQ(r.action, c.action) << c.typed;
        EXPECT_EQ(r.position, c.position) << c.typed;
    }
    // The same text would be executed for 'o' if the item were owner-drawn. With the flag off it
    // must not be considered.
    QList<MenuCharItem> notDrawn = items({{"&Open", false}});
    notDrawn[0].ownerDrawn = false;
    EXPECT_EQ(CoolMenuOnMenuChar(QChar('o'), notDrawn).action, MenuCharAction::None);
}

// Expected sizes are computed from the same font metrics that are handed to MeasureMenuItem, so
// the test does not depend on which font the system really supplies.
TEST(CoolMenuMeasure, ItemsAskForThePartsOfTheirTextAndColumns) {
    const QFont font(QStringLiteral("DejaVu Sans"), 8);
    const QFontMetrics fm(font);
    // The caption does not say whether an item sits in the bar or in a popup, so that flag is set
    // after parsing.
    auto item = [](const char *caption, bool bar = false) {
        CMyItemData i = CoolMenuParseCaption(QString::fromLatin1(caption));
        i.bMainMenu = bar;
        return i;
    };
    // Measured without the ampersand, because "&Open" must take only the width of "Open".
    const int textWidth = fm.horizontalAdvance(QStringLiteral("Open"));
    // With a font 15 pixels high, a separator is max(9, 16) = 16 high and an ordinary item max(19,
    // 15) = 19. Separators ask for no width, even with a title. Popup items add 29 to their text,
    // bar items add nothing, and a tab before a shortcut is measured as one space.
    const struct {
        CMyItemData item;
        QSize size;
    } cases[] = {
        {item("-"), QSize(0, std::max(9, fm.height() + 1))},
        {item("-Title"), QSize(0, std::max(9, fm.height() + 1))},
        {item("!gone"), QSize(0, 0)},
        {item("&Open"), QSize(textWidth + 29, std::max(19, fm.height()))},
        {item("File", true), QSize(fm.horizontalAdvance(QStringLiteral("File")), std::max(19, fm.height()))},
        {item("Open\tCtrl+O"),
         QSize(fm.horizontalAdvance(QStringLiteral("Open Ctrl+O")) + 29, std::max(19, fm.height()))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MeasureMenuItem(c.item, fm), c.size) << c.item.sMenuText.toStdString();
}

// ---- Pictures of single items ----------------------------------------------------

namespace {

// No two roles share a colour, so a pixel tells which role painted it. Near neighbours are kept
// apart by one step: hilight is 255, 255, 254 against a pure white highlightText, and shadow is
// 127 against 128 for grayText.
MenuPalette testColors() {
    MenuPalette c;
    c.menu = QColor(192, 192, 192);
    c.menuText = QColor(0, 0, 0);
    c.highlight = QColor(0, 0, 128);
    c.highlightText = QColor(255, 255, 255);
    c.grayText = QColor(128, 128, 128);
    c.light = QColor(224, 224, 224);
    c.hilight = QColor(255, 255, 254);
    c.shadow = QColor(127, 127, 127);
    c.dkShadow = QColor(10, 10, 10);
    return c;
}

// Paints one item into an image of its own, with the item's rectangle filling it.
QImage paintItem(const MenuItemLook &look, QSize size = QSize(120, 19)) {
    QImage img(size, QImage::Format_ARGB32);
    // Magenta is no palette colour, so a pixel the painter leaves untouched fails a comparison
    // with the menu colour instead of passing by chance.
    img.fill(Qt::magenta);
    QPainter p(&img);
    PaintMenuItem(p, QRect(QPoint(0, 0), size), look, testColors());
    return img;
}

// Starts each painting test from a parsed caption with complex checks off. Tests then switch on
// the states they need, such as checked, selected or grayed.
MenuItemLook lookOf(const char *caption) {
    MenuItemLook look;
    look.item = CoolMenuParseCaption(QString::fromLatin1(caption));
    look.font = QFont(QStringLiteral("DejaVu Sans"), 8);
    look.complexChecks = false;
    return look;
}

// Pixels of the rectangle that differ from the colour.
int countOther(const QImage &img, const QRect &r, const QColor &c) {
    // rgb() leaves the alpha value out, so only the visible colour is compared here.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixelColor(x, y).rgb() != c.rgb();
    return n;
}

// Counts exact matches, alpha included. The loops run through right() and bottom(), which in a
// QRect are the last pixels inside: QRect(40, 0, 80, 13) covers x from 40 to 119.
int countColor(const QImage &img, const QRect &r, const QColor &c) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixelColor(x, y) == c;
    return n;
}

} // namespace

TEST(CoolMenuPaint, APlainSeparatorIsOnlyTheEtchedLineInsetByFifteen) {
    const QImage img = paintItem(lookOf("-"), QSize(100, 9));
    const MenuPalette c = testColors();
    // Whole-number division gives 9 / 2 - 1 = 3, so the dark line lies in row 3 and the bright one
    // in row 4.
    const int top = 9 / 2 - 1;
    for (int x = 0; x < 100; ++x) {
        // The line covers x from 15 to 84, which leaves 15 background pixels at either end of the
        // 100.
        const bool onLine = x >= 15 && x < 85;
        EXPECT_EQ(img.pixelColor(x, top), onLine ? c.shadow : c.menu) << x;
        EXPECT_EQ(img.pixelColor(x, top + 1), onLine ? c.hilight : c.menu) << x;
        EXPECT_EQ(img.pixelColor(x, 0), c.menu);
    }
}

// The untitled separator is painted at the same size for comparison, so that what the title adds
// can be told from what the line draws anyway.
TEST(CoolMenuPaint, ATitledSeparatorShowsItsTitleOverAClearedStretchOfTheLine) {
    const QImage plain = paintItem(lookOf("-"), QSize(160, 13));
    const QImage titled = paintItem(lookOf("-Title"), QSize(160, 13));
    const MenuPalette c = testColors();
    // 13 / 2 - 1 = 5 for the dark line, with the bright one in row 6.
    const int top = 13 / 2 - 1;
    // The line still shows at both ends, broken in the middle.
    EXPECT_EQ(titled.pixelColor(16, top), c.shadow);
    // The line runs from x = 15 to 144 in an image 160 wide, so 16 and 143 each lie one pixel
    // inside an end.
    EXPECT_EQ(titled.pixelColor(143, top), c.shadow);
    // At x = 80, the middle of the image, the bright line must have been cleared away beneath the
    // title.
    EXPECT_NE(titled.pixelColor(80, top + 1), c.hilight);
    EXPECT_GT(countColor(titled, QRect(40, 0, 80, 13), c.light), 0);   // the opaque pass
    // The bare separator has none of this colour, which ties the pixels counted above to the
    // title.
    EXPECT_EQ(countColor(plain, QRect(40, 0, 80, 13), c.light), 0);
}

// The mark's column is 18 pixels wide, x from 0 to 17, and as high as the row. Its frame stays
// while the filling depends on selection: a checkerboard when idle, the plain menu colour when
// selected.
TEST(CoolMenuPaint, MarksWithoutComplexChecksUseTheCheckerboardUnlessSelected) {
    const MenuPalette c = testColors();
    MenuItemLook bullet = lookOf("*Bullet");
    // The caption only makes the item a mark. Whether it is ticked is a separate state, and the
    // frame and glyph are tested with it on.
    bullet.checked = true;
    const QImage idle = paintItem(bullet);
    // The column's corner pixels: the frame; inside, the checkerboard away from the glyph.
    EXPECT_EQ(idle.pixelColor(0, 0), c.shadow);
    EXPECT_EQ(idle.pixelColor(17, 18), c.hilight);
    EXPECT_EQ(idle.pixelColor(2, 2), c.menu);      // x + y even
    EXPECT_EQ(idle.pixelColor(3, 2), c.hilight);   // odd
    // The bullet's middle lies at the column's centre.
    EXPECT_EQ(idle.pixelColor(2 + 6, 3 + 6), c.menuText);

    // Only the selection changes from the image before, so differences between the two come from
    // that alone.
    bullet.selected = true;
    const QImage selected = paintItem(bullet);
    EXPECT_EQ(selected.pixelColor(2, 2), c.menu);
    // This pixel was the bright half of the checkerboard while the item was idle.
    EXPECT_EQ(selected.pixelColor(3, 2), c.menu);   // solid
    EXPECT_EQ(selected.pixelColor(8, 9), c.menuText);
    // The bar starts one pixel after the column.
    EXPECT_EQ(selected.pixelColor(18, 10), c.menu);
    EXPECT_EQ(selected.pixelColor(19, 1), c.highlight);
    EXPECT_EQ(selected.pixelColor(119, 18), c.highlight);

    // A grayed mark has to draw its glyph in the gray text colour, with no pixel left in the
    // normal one.
    MenuItemLook grayed = lookOf("#Check");
    grayed.checked = true;
    grayed.grayed = true;
    const QImage gray = paintItem(grayed);
    // The rectangle is the inside of the column, x from 1 to 16 and y from 1 to 17, so the frame's
    // pixels are not counted.
    EXPECT_GT(countColor(gray, QRect(1, 1, 16, 17), c.grayText), 5);
    EXPECT_EQ(countColor(gray, QRect(1, 1, 16, 17), c.menuText), 0);
}

// With complex checks on, the mark is a small box of its own instead of a framed column, and it
// has to be drawn even when the item is not checked.
TEST(CoolMenuPaint, ComplexChecksDrawOurOwnCellThreePixelsIn) {
    const MenuPalette c = testColors();
    MenuItemLook look = lookOf("#Check");
    look.complexChecks = true;
    const QImage unchecked = paintItem(look);
    EXPECT_EQ(unchecked.pixelColor(3, 3), c.shadow);            // the cell's top-left
    // Six pixels into the cell there is no check yet, only the white filling.
    EXPECT_EQ(unchecked.pixelColor(3 + 6, 3 + 6), QColor(Qt::white));
    look.checked = true;
    look.selected = true;
    const QImage checked = paintItem(look);
    // Here the selection colour reaches the left edge. With complex checks off, the column keeps
    // the menu colour and the bar starts at x = 19.
    EXPECT_EQ(checked.pixelColor(0, 0), c.highlight);            // the widened column, selected
    EXPECT_EQ(checked.pixelColor(3 + 9, 3 + 3), c.menuText);    // the check's top stroke
}

// One look object goes through four states. Each step resets the flag of the step before, because
// a flag left set would mix two states in one image.
TEST(CoolMenuPaint, PictureItemsFrameTheirColumnByState) {
    const MenuPalette c = testColors();
    QImage pic(16, 16, QImage::Format_ARGB32);
    pic.fill(QColor(200, 0, 0));
    MenuItemLook look = lookOf("Settings");
    // Image indexes start at 0, and -1 stands for no picture, so 0 makes this an item with a
    // picture. The picture itself is handed over separately.
    look.item.iButton = 0;
    look.picture = pic;
    const QImage plain = paintItem(look);
    EXPECT_EQ(plain.pixelColor(0, 0), c.menu);
    EXPECT_EQ(plain.pixelColor(1, 2), QColor(200, 0, 0));
    // A picture 16 pixels high in a row of 19 starts at (19 - 16) / 2 = 1 and ends at row 16. Row
    // 17 below it is background again, as the next check shows.
    EXPECT_EQ(plain.pixelColor(16, 16), QColor(200, 0, 0));
    EXPECT_EQ(plain.pixelColor(16, 17), c.menu);

    look.checked = true;
    const QImage checked = paintItem(look);
    EXPECT_EQ(checked.pixelColor(0, 0), c.shadow);     // sunken
    EXPECT_EQ(checked.pixelColor(17, 18), c.hilight);
    // A second point on the right edge, so that the bright side is tested as a line and not just
    // at its corner.
    EXPECT_EQ(checked.pixelColor(17, 5), c.hilight);
    // Row 17 lies below the picture and above the frame's last row, so the column's filling can be
    // seen there.
    EXPECT_EQ(checked.pixelColor(10, 17), c.light);     // checked, not selected: the light column

    // The frame swaps its two colours when the item is selected and not checked: bright at the top
    // left, dark at the bottom right.
    look.checked = false;
    look.selected = true;
    const QImage selected = paintItem(look);
    EXPECT_EQ(selected.pixelColor(0, 0), c.hilight);   // raised
    EXPECT_EQ(selected.pixelColor(17, 18), c.shadow);
    EXPECT_EQ(selected.pixelColor(19, 0), c.highlight);

    look.selected = false;
    look.grayed = true;
    const QImage grayed = paintItem(look);
    EXPECT_EQ(grayed.pixelColor(1, 2), c.shadow);      // embossed
    // The embossed picture is drawn twice, one pixel apart. The dark copy covers 1 to 16 and the
    // bright one reaches 17, a pixel the plain picture never touches.
    EXPECT_EQ(grayed.pixelColor(17, 17), c.hilight);
}

// The tab splits the caption: the part before it is drawn from the left inset, the part after it
// up to the right inset.
TEST(CoolMenuPaint, TextInsetsShortcutsAndArrowsFollowTheRules) {
    const MenuPalette c = testColors();
    MenuItemLook look = lookOf("Open\tCtrl+O");
    const QImage img = paintItem(look, QSize(200, 19));
    // Nothing left of 21 pixels nor right of the 18-pixel inset.
    EXPECT_EQ(countOther(img, QRect(0, 0, 21, 19), c.menu), 0);
    // In a row 200 wide the right inset starts at 200 - 18 = 182 and runs to the edge at 199.
    EXPECT_EQ(countOther(img, QRect(182, 0, 18, 19), c.menu), 0);
    EXPECT_GT(countOther(img, QRect(21, 0, 60, 19), c.menu), 0);
    EXPECT_GT(countOther(img, QRect(120, 0, 62, 19), c.menu), 0);   // the shortcut at the right

    MenuItemLook sub = lookOf("More");
    // The caption cannot say that an item opens a submenu, so the flag is set by hand.
    sub.item.bTrueSub = true;
    const QImage arrow = paintItem(sub, QSize(200, 19));
    // The arrow's cell: right edge 2 pixels in, top 2 pixels down.
    const QImage glyph = MenuGlyphImage(MenuGlyph::ArrowRight, c.menuText);
    for (int y = 0; y < kGlyphSize; ++y)
        for (int x = 0; x < kGlyphSize; ++x)
            if (glyph.pixelColor(x, y).alpha()) {
                // The cell starts at x = 200 - 2 - kGlyphSize. Transparent glyph pixels are
                // skipped because the background shows through them.
                EXPECT_EQ(arrow.pixelColor(200 - 2 - kGlyphSize + x, 2 + y), c.menuText);
            }

    MenuItemLook bang = lookOf("!hidden");
    // An invisible item still clears its rectangle. Had nothing been painted, each of the magenta
    // pixels would be counted.
    EXPECT_EQ(countOther(paintItem(bang), QRect(0, 0, 120, 19), c.menu), 0);
}

// A hot item gets a raised frame and an open one the same frame with its colours swapped, while a
// normal item has no frame at all.
TEST(CoolMenuPaint, BarItemsRiseWhenHotAndSinkWithTheirTextMovedWhenOpen) {
    const MenuPalette c = testColors();
    auto bar = [&](BarItemState state) {
        QImage img(40, 19, QImage::Format_ARGB32);
        img.fill(Qt::magenta);
        QPainter p(&img);
        PaintMenuBarItem(p, img.rect(), QStringLiteral("File"), state, false, QFont(QStringLiteral("DejaVu Sans"), 8),
                         QColor(), c);
        return img;
    };
    // All three have the same size and text, so they can be compared pixel by pixel. The
    // comparison below reaches at most x = 37 and y = 17 in the open image, which stays clear of
    // the frame at 39 and 18.
    const QImage normal = bar(BarItemState::Normal), hot = bar(BarItemState::Hot), open = bar(BarItemState::Open);
    EXPECT_EQ(normal.pixelColor(0, 0), c.menu);
    EXPECT_EQ(hot.pixelColor(0, 0), c.hilight);
    EXPECT_EQ(hot.pixelColor(39, 18), c.shadow);
    EXPECT_EQ(open.pixelColor(0, 0), c.shadow);
    EXPECT_EQ(open.pixelColor(39, 18), c.hilight);
    // The open item's text is the normal text moved by (2, 1).
    for (int y = 2; y < 17; ++y)
        for (int x = 2; x < 36; ++x)
            EXPECT_EQ(open.pixelColor(x + 2, y + 1), normal.pixelColor(x, y)) << x << "," << y;
}

// ---- Installed windows and real menus ------------------------------------------

namespace {

// A main window whose File menu holds a help text, a check, a titled separator, an invisible item
// and an item with a picture. It installs nothing itself, so a test can add items or change states
// before it calls CoolMenuInstall.
class Host : public QMainWindow {
public:
    Host() {
        setObjectName(QStringLiteral("host"));
        bar = new CoolMenuBar(this);
        setMenuBar(bar);
        file = AddSubMenu(bar, QStringLiteral("mFile"), QStringLiteral("&File"));
        open = AddMenuItem(file, QStringLiteral("mOpen"), QStringLiteral("|opens a file|&Open"));
        check = AddMenuItem(file, QStringLiteral("mCheck"), QStringLiteral("#&Check"));
        // The "#" in the caption affects only parsing and drawing. QAction ignores setChecked
        // unless the action is checkable, so that is switched on separately.
        check->setCheckable(true);
        sep = AddMenuItem(file, QStringLiteral("mSep"), QStringLiteral("-Group"));
        hidden = AddMenuItem(file, QStringLiteral("mHidden"), QStringLiteral("!hidden"));
        exit = AddMenuItem(file, QStringLiteral("mExit"), QStringLiteral("E&xit"));
        // The picture list and the help object get the window as parent and are deleted with it.
        images = new ImageList(QStringLiteral("imgMenu"), this);
        QImage pic(16, 16, QImage::Format_ARGB32);
        // A plain green that the grab tests can look for, both where the picture belongs and where
        // it must not appear.
        pic.fill(QColor(0, 160, 0));
        // The tag equals the first three characters of "E&xit", so that item gets image 0.
        images->Add(QStringLiteral("E&x"), pic);
        help = new HelpCallBack(this);
        resize(300, 200);
    }
    CoolMenuBar *bar;
    CoolMenu *file;
    QAction *open, *check, *sep, *hidden, *exit;
    ImageList *images;
    HelpCallBack *help;
};

} // namespace

// The extension button's picture, read when first drawn, is the base style's
// own in either direction, at every size it has.
TEST(CoolMenuStyle, ExtensionPicturesAreTheBaseStylesOwn) {
    // This test installs no window first, so it has to put the menu style in place itself.
    EnsureCoolMenuStyle();
    auto *style = qobject_cast<CoolMenuStyle *>(QApplication::style());
    ASSERT_TRUE(style);
    // Expected pictures are taken from this wrapped style, so the test holds whichever style the
    // platform supplies.
    QStyle *base = style->baseStyle();
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(testing::Message() << which << " " << direction);
            QStyleOption option;
            // The base style may choose its picture by text direction, so the same option is given
            // to both styles.
            option.direction = direction;
            const QIcon expected = base->standardIcon(which, &option);
            const QIcon deferred = style->standardIcon(which, &option);
            EXPECT_FALSE(deferred.isNull());
            // The sizes have to be reported as the base style reports them, although the picture
            // itself is read late.
            EXPECT_EQ(deferred.availableSizes(), expected.availableSizes());
            for (const int size : {8, 16, 32}) {
                // Sizes the icon does not hold are asked for as well, because the deferred icon
                // must pick or scale exactly as the base icon does.
                EXPECT_EQ(deferred.pixmap(size).toImage(), expected.pixmap(size).toImage()) << size;
                EXPECT_EQ(deferred.actualSize(QSize(size, size)), expected.actualSize(QSize(size, size)));
            }
        }
    }
    // Any other picture comes straight from the base style.
    const QIcon other = style->standardIcon(QStyle::SP_DialogOkButton);
    EXPECT_EQ(other.pixmap(16).toImage(), base->standardIcon(QStyle::SP_DialogOkButton).pixmap(16).toImage());
    // A menu bar built under the style holds the deferred picture on its button.
    QMainWindow window;
    auto *bar = new CoolMenuBar(&window);
    window.setMenuBar(bar);
    // This is Qt's internal object name for the button that shows when the bar is too narrow. The
    // assertion stops the test before the pointer is used if there is no such button.
    auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_TRUE(extension);
    EXPECT_EQ(extension->icon().pixmap(16).toImage(),
              base->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16).toImage());
}

// A window has one installation record. Installing again succeeds but leaves the record, its help
// object and its settings as they were.
TEST(CoolMenuInstall, ASecondInstallKeepsTheFirstRecordAndUninstallRemovesIt) {
    Host host;
    EXPECT_TRUE(CoolMenuInstall(&host, host.help, host.images));
    WndCoolMenu *first = CoolMenuWindow(&host);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->ComplexChecks);
    // With a second argument the call stores the setting and returns the new value: the record had
    // true and false comes back.
    EXPECT_FALSE(CoolMenuComplexChecks(&host, false));
    EXPECT_TRUE(CoolMenuInstall(&host, nullptr, nullptr));
    EXPECT_EQ(CoolMenuWindow(&host), first);
    // The null arguments of the second call must not overwrite the help object given first.
    EXPECT_EQ(first->HelpObj, host.help);
    // Without a second argument the call only reads, and it shows that the setting of false
    // outlived the second installation.
    EXPECT_FALSE(CoolMenuComplexChecks(&host));
    EXPECT_TRUE(qobject_cast<CoolMenuStyle *>(QApplication::style()));
    // The bar's items are owner-drawn from the installation on.
    const auto fileItem = CoolMenuItem(host.file->menuAction());
    ASSERT_TRUE(fileItem.has_value());
    EXPECT_TRUE(fileItem->bMainMenu);
    // "&File" matches no tag in the list, so the bar item has no picture.
    EXPECT_EQ(fileItem->iButton, -1);
    // Asking for a menu finds the record of the window it belongs to.
    EXPECT_EQ(CoolMenuWindow(host.file), first);
    EXPECT_TRUE(CoolMenuUninstall(&host));
    EXPECT_EQ(CoolMenuWindow(&host), nullptr);
    // There is nothing left to remove, which is reported as false and does no harm.
    EXPECT_FALSE(CoolMenuUninstall(&host));
    // Without a record the setting cannot be kept, so false comes back although true was passed.
    EXPECT_FALSE(CoolMenuComplexChecks(&host, true));
}

// Popup items have records only between opening and hiding. The test reads them on both sides of
// hide() to pin that lifetime down.
TEST(CoolMenuInstall, APopupIsOwnerDrawnWhileOpenAndReportsHelpTexts) {
    Host host;
    CoolMenuInstall(&host, host.help, host.images);
    QSignalSpy help(host.help, &HelpCallBack::MenuHelp);
    host.file->popup(QPoint(10, 10));
    // Records and geometry are read only once the popup is on screen. The limit of 30000
    // milliseconds is the longest wait; the call returns as soon as the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.file, 30000));
    const auto exitItem = CoolMenuItem(host.exit);
    ASSERT_TRUE(exitItem.has_value());
    EXPECT_EQ(exitItem->iButton, 0);
    EXPECT_EQ(CoolMenuItem(host.open)->sMenuHelp, QStringLiteral("opens a file"));
    // The index is -2 while this popup is open and goes back to -1 once it is hidden.
    EXPECT_EQ(CoolMenuWindow(&host)->MainPopedIndex, -2);
    // Only the separator is no place to stop; "!" items take no room.
    EXPECT_TRUE(host.sep->isSeparator());
    EXPECT_TRUE(host.file->actionGeometry(host.hidden).isEmpty());
    EXPECT_FALSE(host.file->actionGeometry(host.sep).isEmpty());
    // Making an item active is what reports its help. Only the last signal is checked, so extra
    // ones sent while opening do no harm.
    host.file->setActiveAction(host.open);
    ASSERT_GE(help.count(), 1);
    // The first argument is the visible part of the caption with its ampersand kept, the second
    // the text between the bars.
    EXPECT_EQ(help.last().at(0).toString(), QStringLiteral("&Open"));
    EXPECT_EQ(help.last().at(1).toString(), QStringLiteral("opens a file"));
    EXPECT_TRUE(help.last().at(2).toBool());
    host.file->hide();
    // From here on code must cope with an empty optional for this item.
    EXPECT_FALSE(CoolMenuItem(host.exit).has_value());
    EXPECT_EQ(CoolMenuWindow(&host)->MainPopedIndex, -1);
    // Captions are kept as written.
    EXPECT_EQ(host.open->text(), QStringLiteral("|opens a file|&Open"));
}

// Holding puts off listing the items in the menu, not creating them. The actions exist at once and
// can be found, changed or deleted before the menu is ever opened.
TEST(CoolMenuHold, HeldItemsJoinInTheirOrderAsTheMenuFirstOpensAndAreDrawnAsAnyOther) {
    QMainWindow host;
    host.setObjectName(QStringLiteral("host"));
    auto *bar = new CoolMenuBar(&host);
    host.setMenuBar(bar);
    CoolMenu *menu = AddSubMenu(bar, QStringLiteral("mTools"), QStringLiteral("&Tools"));
    // Called before any item is added, so that all of the items below are held.
    menu->HoldItemsUntilOpened();
    QAction *first = AddMenuItem(menu, QStringLiteral("mFirst"), QStringLiteral("E&xit"));
    QAction *gone = AddMenuItem(menu, QStringLiteral("mGone"), QStringLiteral("Gone"));
    AddMenuItem(menu, QStringLiteral("mDash"), QStringLiteral("-"));
    CoolMenu *sub = AddSubMenu(menu, QStringLiteral("mSub"), QStringLiteral("Sub"));
    QAction *inner = AddMenuItem(sub, QStringLiteral("mInner"), QStringLiteral("#Inner"));
    QAction *last = AddMenuItem(menu, QStringLiteral("mLast"), QStringLiteral("Last"));
    auto *images = new ImageList(QStringLiteral("imgMenu"), &host);
    QImage pic(16, 16, QImage::Format_ARGB32);
    pic.fill(QColor(0, 160, 0));
    images->Add(QStringLiteral("E&x"), pic);
    CoolMenuInstall(&host, nullptr, images);
    // Before the first opening: nothing listed, a submenu of a holding menu
    // holds too, and the items are children with their state kept.
    EXPECT_TRUE(menu->HoldsItems());
    EXPECT_TRUE(sub->HoldsItems());
    EXPECT_TRUE(menu->actions().isEmpty());
    EXPECT_TRUE(sub->actions().isEmpty());
    EXPECT_EQ(menu->findChild<QAction *>(QStringLiteral("mLast")), last);
    // State set on held items must still be there after they join the menu; it is checked again
    // once each menu has been opened.
    last->setEnabled(false);
    inner->setCheckable(true);
    inner->setChecked(true);
    delete gone;   // an item removed before the opening is not listed
    host.resize(300, 200);
    host.show();
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, 30000));
    // The order is that of the AddMenuItem and AddSubMenu calls. The submenu stands in its place
    // through its menu action, and the deleted item leaves no gap.
    EXPECT_EQ(menu->actions(), QList<QAction *>({first, menu->findChild<QAction *>(QStringLiteral("mDash")),
                                                 sub->menuAction(), last}));
    EXPECT_FALSE(menu->HoldsItems());
    // Scanned and measured as items added at once are.
    const auto firstItem = CoolMenuItem(first);
    ASSERT_TRUE(firstItem.has_value());
    // "E&xit" gets picture 0 here too, so the lookup has run over items that were not listed when
    // the window was installed.
    EXPECT_EQ(firstItem->iButton, 0);
    EXPECT_FALSE(menu->actionGeometry(last).isEmpty());
    EXPECT_FALSE(last->isEnabled());
    menu->hide();
    // Items added after the first opening join at once.
    QAction *later = AddMenuItem(menu, QStringLiteral("mLater"), QStringLiteral("Later"));
    // The menu is hidden again at this point. Holding ends for good with the first opening, not
    // just while the menu shows.
    EXPECT_EQ(menu->actions().last(), later);
    // The submenu lists its item as it opens in turn.
    sub->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sub, 30000));
    // Opening the parent did not list this item. Each menu releases its own when it opens itself.
    EXPECT_EQ(sub->actions(), QList<QAction *>({inner}));
    EXPECT_TRUE(inner->isChecked());
    sub->hide();
}

// Repeats the pixel checks of the painting tests on a real popup, with offsets counted from each
// row's own geometry.
TEST(CoolMenuInstall, TheGrabShowsOurDrawingOfEachRow) {
    Host host;
    CoolMenuInstall(&host, host.help, host.images);
    // The checks below expect the framed column, which is drawn only with complex checks off.
    CoolMenuComplexChecks(&host, false);
    host.check->setChecked(true);
    host.file->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.file, 30000));
    // The active item is drawn as selected, so the grab shows its bar without any mouse being
    // moved.
    host.file->setActiveAction(host.exit);
    const QImage img = host.file->grab().toImage();
    // Real widgets use the system's colours, so the expected ones are read from the menu's own
    // palette.
    const MenuPalette c = MenuPalette::FromPalette(host.file->palette());
    const QRect exitRect = host.file->actionGeometry(host.exit);
    const QRect checkRect = host.file->actionGeometry(host.check);
    const QRect sepRect = host.file->actionGeometry(host.sep);
    EXPECT_EQ(exitRect.height(), std::max(19, QFontMetrics(host.file->font()).height()));
    // The picture of "Exit", one pixel in, centred.
    EXPECT_EQ(img.pixelColor(exitRect.left() + 1, exitRect.top() + (exitRect.height() - 16) / 2 + 1).rgb(),
              QColor(0, 160, 0).rgb());
    // The selected row's bar after the column.
    EXPECT_EQ(img.pixelColor(exitRect.left() + 19, exitRect.top() + 1).rgb(), CoolMenuWindow(&host)->SelectColor.rgb());
    // The checked row's sunken column frame.
    EXPECT_EQ(img.pixelColor(checkRect.left(), checkRect.top()).rgb(), c.shadow.rgb());
    // The separator's etched line.
    EXPECT_EQ(img.pixelColor(sepRect.left() + 15, sepRect.top() + sepRect.height() / 2 - 1).rgb(), c.shadow.rgb());
    // One pixel left of the line's start is still background, which fixes the inset at exactly 15.
    EXPECT_EQ(img.pixelColor(sepRect.left() + 14, sepRect.top() + sepRect.height() / 2 - 1).rgb(), c.menu.rgb());
    host.file->hide();
}

// A separator made as one (no "-" caption, no text at all) is drawn as a
// separator: the etched line, and no picture although an empty caption would
// match the first image's tag over the shorter length.
TEST(CoolMenuInstall, ASeparatorWithoutCaptionIsTheEtchedLineWithoutAPicture) {
    Host host;
    // Qt makes this separator with an empty text, so the parser has no "-" to recognise it by. It
    // goes in front of Exit, before the window is installed.
    QAction *plain = host.file->insertSeparator(host.exit);
    CoolMenuInstall(&host, host.help, host.images);
    CoolMenuComplexChecks(&host, false);
    host.file->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.file, 30000));
    const auto item = CoolMenuItem(plain);
    ASSERT_TRUE(item.has_value());
    EXPECT_TRUE(item->separator);
    EXPECT_EQ(item->iButton, -1);
    const QImage img = host.file->grab().toImage();
    const MenuPalette c = MenuPalette::FromPalette(host.file->palette());
    const QRect r = host.file->actionGeometry(plain);
    const QRect sepRect = host.file->actionGeometry(host.sep);
    // An empty rectangle would let the search for picture pixels further down pass without looking
    // at anything.
    ASSERT_FALSE(r.isEmpty());
    // As high as the other separator, the line inset by 15 at its middle.
    EXPECT_EQ(r.height(), sepRect.height());
    const int line = r.top() + r.height() / 2 - 1;
    EXPECT_EQ(img.pixelColor(r.left() + 14, line).rgb(), c.menu.rgb());
    EXPECT_EQ(img.pixelColor(r.left() + 15, line).rgb(), c.shadow.rgb());
    EXPECT_EQ(img.pixelColor(r.left() + 15, line + 1).rgb(), c.hilight.rgb());
    // right() is the last pixel inside the row, so right() - 15 is the last pixel of the line,
    // matching left() + 15 at its start.
    EXPECT_EQ(img.pixelColor(r.right() - 15, line).rgb(), c.shadow.rgb());
    // Nothing of the picture anywhere in the row.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ASSERT_NE(img.pixelColor(x, y).rgb(), QColor(0, 160, 0).rgb()) << x << "," << y;
    host.file->hide();
}

// Of the File menu's items only "E&xit" has x as its key. A single match has to trigger the item
// and close the menu, not just highlight it.
TEST(CoolMenuInstall, AccessKeysFollowTheOwnRuleInsteadOfCycling) {
    Host host;
    CoolMenuInstall(&host, nullptr, nullptr);
    QSignalSpy exits(host.exit, &QAction::triggered);
    host.file->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.file, 30000));
    QTest::keyClick(host.file, Qt::Key_X);
    EXPECT_EQ(exits.count(), 1);
    EXPECT_FALSE(host.file->isVisible());
}

TEST(CoolMenuInstall, TheBarItemUnderTheMouseRisesAndAnOpenOneIsDrawnSunken) {
    Host host;
    // A second menu lets the item under the mouse differ from the one that is opened later.
    auto *view = AddSubMenu(host.bar, QStringLiteral("mView"), QStringLiteral("View"));
    AddMenuItem(view, QStringLiteral("mItem"), QStringLiteral("Item"));
    CoolMenuInstall(&host, nullptr, nullptr);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, 30000));
    const MenuPalette c = MenuPalette::FromPalette(host.bar->palette());
    const QRect fileRect = host.bar->actionGeometry(host.file->menuAction());
    const QRect viewRect = host.bar->actionGeometry(view->menuAction());
    // Items as wide as their text, the system's spacing between them.
    EXPECT_EQ(fileRect.height(), std::max(19, QFontMetrics(host.bar->font()).height()));
    const QImage closed = host.bar->grab().toImage();
    EXPECT_EQ(closed.pixelColor(fileRect.topLeft()).rgb(), c.menu.rgb());
    // The item under the mouse rises.
    QTest::mouseMove(host.bar, viewRect.center());
    QMouseEvent move(QEvent::MouseMove, QPointF(viewRect.center()), host.bar->mapToGlobal(QPointF(viewRect.center())),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the grab that follows already shows the
    // new state.
    QApplication::sendEvent(host.bar, &move);
    const QImage hot = host.bar->grab().toImage();
    EXPECT_EQ(hot.pixelColor(viewRect.topLeft()).rgb(), c.hilight.rgb());
    EXPECT_EQ(hot.pixelColor(viewRect.bottomRight()).rgb(), c.shadow.rgb());
    // The item beside it must stay flat: only one item rises.
    EXPECT_EQ(hot.pixelColor(fileRect.topLeft()).rgb(), c.menu.rgb());
    host.bar->setActiveAction(host.file->menuAction());
    // The popup's visibility is waited for before the grab, so that the bar is drawn with the menu
    // open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.file->isVisible(); }));
    const QImage open = host.bar->grab().toImage();
    EXPECT_EQ(open.pixelColor(fileRect.topLeft()).rgb(), c.shadow.rgb());
    EXPECT_EQ(open.pixelColor(fileRect.bottomRight()).rgb(), c.hilight.rgb());
    // No further move was sent, yet View is flat again: with a menu open, the item last under the
    // mouse no longer rises.
    EXPECT_EQ(open.pixelColor(viewRect.topLeft()).rgb(), c.menu.rgb());
    host.file->hide();
}
