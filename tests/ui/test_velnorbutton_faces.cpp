// The push button's faces, layout and region, checked pixel by pixel against
// what the drawing rules say each row, ring and edge must hold.
#include "ui/velnorbutton_paint.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Packs red into the low byte and blue into the third, the reverse of QRgb's order, so rgb(1, 2,
// 3) is 0x030201. The top byte stays 0, which keeps these values apart from system colours such as
// 0x8000000F.
uint32_t rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// Rebuilds the pixel through rgb() because QImage returns red in the high byte. Alpha is dropped,
// so the result can be compared directly with the constants below.
uint32_t at(const QImage &img, int x, int y) {
    const QRgb p = img.pixel(x, y);
    return rgb(qRed(p), qGreen(p), qBlue(p));
}

// Gives the three channels as decimal text, so a failed comparison shows readable colours rather
// than a packed number. The top byte is not printed, so two values that differ only there compare
// as equal.
std::string hex(uint32_t c) { return QString::asprintf("RGB(%u,%u,%u)", c & 255, (c >> 8) & 255, (c >> 16) & 255).toStdString(); }

// Uses EXPECT, so one wrong pixel does not hide the others in the same test. The macro ends in a
// stream expression, which lets a caller append its own text, and img is expanded once, so a
// PaintButton() call can stand in its place.
#define EXPECT_PIXEL(img, x, y, colour) \
    EXPECT_EQ(hex(at(img, x, y)), hex(colour)) << "pixel (" << (x) << ", " << (y) << ")"

// System colours of the test palette.
const uint32_t kFace = rgb(212, 208, 200);      // button face (15)
const uint32_t kShadow = rgb(128, 128, 128);    // button shadow (16)
// Kept at 250 rather than 255 so that a highlight pixel can be told from a white background; the
// disabled caption test depends on this difference.
const uint32_t kHilite = rgb(250, 250, 250);    // 3D highlight (20)
const uint32_t kDarkShadow = rgb(64, 64, 64);   // 3D dark shadow (21)
const uint32_t kLight = rgb(223, 223, 223);     // 3D light (22)
const uint32_t kSelection = rgb(10, 36, 106);   // highlight (13)
const uint32_t kText = rgb(0, 0, 0);            // button text (18)

QColor qc(uint32_t c) { return QColor(c & 255, (c >> 8) & 255, (c >> 16) & 255); }

// Sets each role in all three colour groups, because a lookup in the Disabled or Inactive group
// would otherwise return Qt's own colour and the expected values would change with the widget
// state.
QPalette testPalette() {
    QPalette p;
    auto set = [&](QPalette::ColorRole role, uint32_t c) {
        for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(g, role, qc(c));
    };
    set(QPalette::Button, kFace);
    set(QPalette::Dark, kShadow);
    set(QPalette::Light, kHilite);
    set(QPalette::Shadow, kDarkShadow);
    set(QPalette::Midlight, kLight);
    set(QPalette::Highlight, kSelection);
    set(QPalette::ButtonText, kText);
    return p;
}

// Without antialiasing a glyph pixel is either the full text colour or untouched. The caption
// tests compare exact colours and would meet blended greys otherwise. A pixel size keeps the text
// independent of the screen's resolution.
QFont testFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// The base face for these tests: no caption, no picture, and a text colour given as system index
// 18 (0x12). Fields not set here keep the defaults of ButtonFace, so a test sets the states it
// depends on itself.
ButtonFace face(int w, int h, int style, uint32_t back = rgb(200, 190, 180)) {
    ButtonFace f;
    f.width = w;
    f.height = h;
    f.buttonStyle = style;
    f.backColor = back;
    f.foreColor = 0x80000012;
    f.caption = QString();
    f.font = testFont();
    f.palette = testPalette();
    return f;
}

// The gradient's shade for row y: step 25 / H (or 15 / H) held in single
// precision, times y, rounded half to even.
int gradientShade(float numerator, int H, int y) {
    const float step = numerator / float(H);
    // The product is rounded to single precision before it is widened, which decides whether a row
    // falls exactly on a half. With numerator 25 and H 22, row 11 gives exactly -12.5 here.
    const float product = -step * float(y);
    // nearbyint follows the current rounding mode, which is to nearest even by default, so -12.5
    // becomes -12 and not -13.
    return int(std::nearbyint(double(product)));
}

// Half to even, as the face's gradient rounds.
int halfEven(double v) {
    // Works from the floor, so negative values need no case of their own: -2.5 has floor -3 and a
    // remainder of 0.5, and since -3 is odd the result is -2. Comparing the remainder with 0
    // matters, because -3 % 2 is -1 in C++.
    const double fl = std::floor(v);
    const double diff = v - fl;
    if (diff > 0.5) return int(fl) + 1;
    if (diff < 0.5) return int(fl);
    return (int(fl) % 2 == 0) ? int(fl) : int(fl) + 1;
}

// ---- Colour rules ----------------------------------------------------------

TEST(VelnorButtonColours, ShadeColorMovesBlueByItsOwnFractionAndClamps) {
    // Red and green move by k itself, blue by blue * k / 192 with the fraction cut toward zero.
    // White with k -24 gives 255 - 24 = 231 for red and green, but 255 - 31 = 224 for blue, since
    // 31.875 is cut to 31. For blue 3 and k -10 the change is cut to 0, so blue stays 3 while red
    // and green clamp at 0.
    struct Case { uint32_t in; int k; uint32_t out; } cases[] = {
        {rgb(100, 100, 192), -24, rgb(76, 76, 168)},
        {rgb(250, 5, 0), 10, rgb(255, 15, 0)},
        {rgb(3, 3, 3), -10, rgb(0, 0, 3)},
        {rgb(236, 233, 216), 48, rgb(255, 255, 255)},
        {rgb(255, 255, 255), -1, rgb(254, 254, 254)},
        {rgb(255, 255, 255), -24, rgb(231, 231, 224)},
        {rgb(10, 20, 100), 0, rgb(10, 20, 100)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hex(ShadeColor(c.in, c.k)), hex(c.out)) << hex(c.in) << " k " << c.k;
}

TEST(VelnorButtonColours, LightenAddsToEveryChannelUpTo255) {
    // Blue rises by the full 8 here, from 100 to 108. ShadeColor with k 8 would raise it by 800 /
    // 192 = 4, so the two functions cannot replace each other.
    EXPECT_EQ(hex(Lighten(rgb(10, 250, 100), 8)), hex(rgb(18, 255, 108)));
}

TEST(VelnorButtonColours, SplitRGBGivesRedGreenBlue) {
    const RGBParts p = SplitRGB(rgb(1, 2, 3));
    EXPECT_EQ(p.red, 1);
    EXPECT_EQ(p.green, 2);
    EXPECT_EQ(p.blue, 3);
}

TEST(VelnorButtonColours, TranslateSysColorMapsSystemIndexesAndBlacksOutUnknownOnes) {
    const QPalette pal = testPalette();
    // The inputs are held in 64 bits so that the unsigned form 0x8000000F and its signed twin
    // -2147483633 both fit; each must yield the button face. A value without the high bit passes
    // through as a plain colour, while an index that has no system colour gives black.
    struct Case { int64_t in; uint32_t out; } cases[] = {
        {rgb(1, 2, 3), rgb(1, 2, 3)},
        {0xFFFFFF, 0xFFFFFF},
        {0x8000000F, kFace},
        {0x80000010, kShadow},
        {0x80000015, kDarkShadow},
        {-2147483633LL, kFace},      // the same colour in its signed 32-bit form
        {0x80000063, 0},             // index 99: no such system colour
        {0x80FFFFFF, 0},
        {0xFFFFFFFFLL, 0},
        {-1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hex(TranslateSysColor(c.in, pal)), hex(c.out)) << std::hex << c.in;
}

TEST(VelnorButtonColours, UnknownSystemColourPaintsBlackWithoutFailing) {
    // Style 4 paints no face and there is no caption, so the centre pixel shows the translated
    // back colour and nothing else.
    ButtonFace f = face(30, 20, 4, 0x80000063);
    const QImage img = PaintButton(f);
    // Stops the test here on a null image, since the pixel read that follows needs a real one.
    ASSERT_FALSE(img.isNull());
    EXPECT_PIXEL(img, 15, 10, 0u);
}

// ---- Style 3: the rounded gradient face --------------------------------------

TEST(VelnorButtonStyle3, RestingFaceHasTheGradientRowsOfThePaleBackColour) {
    // A height of 25 makes the gradient step exactly 25 / 25 = 1, so the shade of row y is -y and
    // no rounding rule is involved. The back colour plus 48 saturates every channel, which makes
    // the base pure white.
    const int W = 75, H = 25;
    const QImage img = PaintButton(face(W, H, 3, rgb(236, 233, 216)));
    ASSERT_EQ(img.size(), QSize(W, H));
    // base = ShadeColor(back, 48) = white; row y uses ShadeColor(base, -y).
    for (int y = 3; y <= H - 4; ++y) {
        // Writes ShadeColor out by hand so that the gradient is not checked against the function
        // that paints it. For y 10 this is 245, 245 and 255 - 13 = 242, as 2550 / 192 is cut to
        // 13. The three outermost rows and columns are skipped because the frame and edge lines
        // cover them.
        const uint32_t expected = rgb(255 - y, 255 - y, 255 + (255 * -y) / 192);
        for (int x = 3; x <= W - 4; ++x)
            ASSERT_EQ(hex(at(img, x, y)), hex(expected)) << "(" << x << ", " << y << ")";
    }
    // Ties the hand-written formula above to ShadeColor at one point, so the two cannot drift
    // apart unnoticed.
    EXPECT_EQ(hex(rgb(255 - 24, 255 - 24, 224)), hex(ShadeColor(rgb(255, 255, 255), -24)));
}

TEST(VelnorButtonStyle3, RestingFaceHasDarkFrameCornersAndShadedEdgeLines) {
    const int W = 60, H = 22;
    const uint32_t back = rgb(100, 120, 140);
    // Works out to (148, 168, 175): red and green gain 48, blue gains 140 * 48 / 192 = 35. No
    // channel saturates, so a wrong shade shows in all three.
    const uint32_t base = ShadeColor(back, 48);
    const QImage img = PaintButton(face(W, H, 3, back));
    for (int x = 0; x < W; ++x) {
        EXPECT_PIXEL(img, x, 0, kDarkShadow);
        EXPECT_PIXEL(img, x, H - 1, kDarkShadow);
    }
    for (int y = 0; y < H; ++y) {
        EXPECT_PIXEL(img, 0, y, kDarkShadow);
        EXPECT_PIXEL(img, W - 1, y, kDarkShadow);
    }
    // The pixel diagonally inside each corner is dark too. It is the outermost one at the corner
    // that the button region keeps, so it closes the rounded frame.
    for (auto [x, y] : {std::pair{1, 1}, {1, H - 2}, {W - 2, 1}, {W - 2, H - 2}})
        EXPECT_PIXEL(img, x, y, kDarkShadow);
    // Edge lines are sampled at the middle of each side, away from the corners where the lines of
    // two sides meet and one overwrites the other.
    const int mx = W / 2, my = H / 2;
    // Two shaded lines lie inside the frame on each side, the darkest at the bottom. For the base
    // (148, 168, 175) a shade of -48 gives (100, 120, 132), with blue losing 43 after 43.75 is
    // cut.
    EXPECT_PIXEL(img, mx, H - 2, ShadeColor(base, -48));
    EXPECT_PIXEL(img, mx, H - 3, ShadeColor(base, -32));
    EXPECT_PIXEL(img, W - 2, my, ShadeColor(base, -36));
    EXPECT_PIXEL(img, W - 3, my, ShadeColor(base, -24));
    EXPECT_PIXEL(img, mx, 1, ShadeColor(base, 16));
    EXPECT_PIXEL(img, mx, 2, ShadeColor(base, 10));
    EXPECT_PIXEL(img, 1, my, ShadeColor(base, -5));
    EXPECT_PIXEL(img, 2, my, ShadeColor(base, -10));
    // Interior: the gradient, step 25 / H rounded half to even.
    for (int y = 3; y <= H - 4; ++y)
        EXPECT_PIXEL(img, mx, y, ShadeColor(base, gradientShade(25, H, y)));
}

// One state for the ring test. defaultColours goes to xpDefaultColors and picks between the
// built-in ring colours and the two colour fields of the face.
struct RingCase {
    const char *name;
    bool focus;
    bool hover;
    bool defaultColours;
};

// The ring colours: the built-in ones, or the pressed and hover colours.
TEST(VelnorButtonStyle3, FocusAndHoverRingsUseTheirColoursAndShades) {
    const int W = 50, H = 24, mx = W / 2, my = H / 2;
    const RingCase cases[] = {
        {"focus", true, false, true},     {"hover", false, true, true},   {"focus+hover", true, true, true},
        {"focus custom", true, false, false}, {"hover custom", false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ButtonFace f = face(W, H, 3);
        f.hasFocus = c.focus;
        f.isHover = c.hover;
        f.xpDefaultColors = c.defaultColours;
        // With the default colours off, the focus ring takes the pressed colour; there is no
        // separate focus colour in this test. The hover colour is a system index, so the ring path
        // has to translate it as well.
        f.xpColorPressed = rgb(20, 200, 40);
        f.xpColorHover = 0x80000016; // 3D light, a system colour
        const QImage img = PaintButton(f);
        // The hover ring lies over the focus ring.
        const bool hot = c.hover;
        // Hover is asked first, so the row with both focus and hover must show the hover ring
        // alone.
        const uint32_t ring = hot ? (c.defaultColours ? rgb(225, 153, 71) : kLight)
                                  : (c.defaultColours ? rgb(140, 170, 230) : rgb(20, 200, 40));
        // Offsets from the ring colour for the hover ring and the focus ring. The built-in hover
        // ring (225, 153, 71) with the top offset 90 becomes (255, 243, 104): red clamps, and blue
        // gains only 71 * 90 / 192 = 33.
        const int kBottom = hot ? -40 : -33, kTop = hot ? 90 : 65, kSecond = hot ? 35 : 50, kSide = hot ? 20 : 31;
        // The plain ring colour lies on the second line from the bottom and on the outer columns
        // next to the frame. The remaining lines are shades of it.
        EXPECT_PIXEL(img, mx, H - 3, ring);
        EXPECT_PIXEL(img, 1, my, ring);
        EXPECT_PIXEL(img, W - 2, my, ring);
        EXPECT_PIXEL(img, mx, H - 2, ShadeColor(ring, kBottom));
        EXPECT_PIXEL(img, mx, 1, ShadeColor(ring, kTop));
        EXPECT_PIXEL(img, mx, 2, ShadeColor(ring, kSecond));
        // Where the outer right column meets the second line from the top, the line's shade must
        // win over the column's plain ring colour, which fixes the order in which the two are
        // drawn.
        EXPECT_PIXEL(img, W - 2, 2, ShadeColor(ring, kSecond));
        EXPECT_PIXEL(img, 2, my, ShadeColor(ring, kSide));
        EXPECT_PIXEL(img, W - 3, my, ShadeColor(ring, kSide));
        // The ring must leave the dark corner pixels alone, or the frame would lose its rounded
        // look.
        EXPECT_PIXEL(img, 1, 1, kDarkShadow);
        EXPECT_PIXEL(img, W - 2, H - 2, kDarkShadow);
    }
}

TEST(VelnorButtonStyle3, PressedFaceRunsTheGradientUpwardWithHalvesToEven) {
    // A height of 30 makes the pressed step exactly 15 / 30 = 0.5, so every second row falls on a
    // half and the rounding rule is put to the test.
    const int W = 40, H = 30;
    const uint32_t back = rgb(236, 233, 216);
    // The pressed base is the resting base darkened by 32. Here white becomes (223, 223, 213),
    // blue losing 42 after 42.5 is cut.
    const uint32_t base = ShadeColor(ShadeColor(back, 48), -32);
    for (bool focusAndHover : {false, true}) {
        ButtonFace f = face(W, H, 3, back);
        f.isDown = true;
        f.hasFocus = focusAndHover;
        f.isHover = focusAndHover;
        const QImage img = PaintButton(f);
        // Row H - y uses ShadeColor(base, round(-0.5 * y)): row 25 is y = 5, -2.5 -> -2.
        for (int row = 3; row <= H - 4; ++row)
            EXPECT_PIXEL(img, W / 2, row, ShadeColor(base, halfEven(-0.5 * (H - row))));
        // Rows 25 and 23 lie at distances 5 and 7 from the height, giving -2.5 and -3.5. They go
        // to -2 and -4, a pair that neither rounding toward zero nor rounding away from zero would
        // produce.
        EXPECT_PIXEL(img, W / 2, 25, ShadeColor(base, -2));
        EXPECT_PIXEL(img, W / 2, 23, ShadeColor(base, -4));
        // Edge lines, and no ring whatever the focus and hover.
        EXPECT_PIXEL(img, W / 2, H - 2, ShadeColor(base, 16));
        EXPECT_PIXEL(img, W / 2, H - 3, ShadeColor(base, 10));
        EXPECT_PIXEL(img, W - 2, H / 2, ShadeColor(base, 5));
        // The inner right column carries no shade at all, just the pressed base.
        EXPECT_PIXEL(img, W - 3, H / 2, base);
        // Compared with the resting face the light is reversed: the top and left lines are now
        // darker than the base, and the bottom lines are lighter.
        EXPECT_PIXEL(img, W / 2, 1, ShadeColor(base, -32));
        EXPECT_PIXEL(img, W / 2, 2, ShadeColor(base, -24));
        EXPECT_PIXEL(img, 1, H / 2, ShadeColor(base, -32));
        EXPECT_PIXEL(img, 2, H / 2, ShadeColor(base, -22));
        EXPECT_PIXEL(img, 0, H / 2, kDarkShadow);
        EXPECT_PIXEL(img, 1, 1, kDarkShadow);
    }
}

TEST(VelnorButtonStyle3, DisabledFaceIsFlatGreyWithoutRings) {
    const int W = 30, H = 14;
    const uint32_t back = rgb(100, 120, 140);
    const uint32_t base = ShadeColor(back, 48);
    // Runs through all eight combinations of focus, hover and pressed. Each must give the same
    // picture, because being disabled takes precedence over them.
    for (int flags = 0; flags < 8; ++flags) {
        ButtonFace f = face(W, H, 3, back);
        f.enabled = false;
        f.hasFocus = flags & 1;
        f.isHover = flags & 2;
        f.isDown = flags & 4;
        const QImage img = PaintButton(f);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Three flat shades of the base cover the whole face: -24 inside, -84 on the outer
                // frame and -72 on the pixel diagonally inside each corner. The corner pixels are
                // not part of the frame, so the two conditions below never both hold.
                uint32_t expected = ShadeColor(base, -24);
                if (x == 0 || y == 0 || x == W - 1 || y == H - 1)
                    expected = ShadeColor(base, -84);
                if ((x == 1 || x == W - 2) && (y == 1 || y == H - 2))
                    expected = ShadeColor(base, -72);
                // Stops at the first wrong pixel; a wrong shade would otherwise report up to 420
                // failures for each flag combination.
                ASSERT_EQ(hex(at(img, x, y)), hex(expected)) << "flags " << flags << " (" << x << ", " << y << ")";
            }
    }
}

TEST(VelnorButtonStyle3, NoDottedFocusRectangleEvenWhenAsked) {
    ButtonFace f = face(40, 20, 3, rgb(236, 233, 216));
    f.hasFocus = true;
    f.showFocusRect = true;
    const QImage img = PaintButton(f);
    // (4, 4) and (6, 4) lie on the focus rectangle's dots of the other styles.
    EXPECT_PIXEL(img, 4, 4, ShadeColor(rgb(255, 255, 255), halfEven(-(25.0 / 20) * 4)));
    // Row 4 has the shade -(25 / 20) * 4 = -5, giving (250, 250, 249). An inverted dot on this
    // nearly white face would be almost black.
    EXPECT_PIXEL(img, 6, 4, ShadeColor(rgb(255, 255, 255), halfEven(-(25.0 / 20) * 4)));
}

TEST(VelnorButtonStyle3, DesignModeDrawsTheRestingFace) {
    ButtonFace f = face(40, 20, 3, rgb(236, 233, 216));
    f.designMode = true;
    // Pressed is set on purpose, because design mode has to override it.
    f.isDown = true;
    const QImage img = PaintButton(f);
    // Row 10 gives -12.5, rounded to -12, so the pixel is (243, 243, 240). A pressed face would
    // start from a base darker by 32 and could not reach this colour.
    EXPECT_PIXEL(img, 20, 10, ShadeColor(rgb(255, 255, 255), halfEven(-(25.0 / 20) * 10)));
}

// ---- Region ------------------------------------------------------------------

TEST(VelnorButtonRegion, ThreePixelsAreCutAtEachCorner) {
    for (auto [W, H] : {std::pair{75, 25}, {10, 10}, {11, 37}}) {
        const QRegion r = MakeButtonRegion(W, H);
        // An L of three pixels at each corner: the corner itself and its two direct neighbours.
        // The diagonal neighbour, such as (1, 1), stays inside the region.
        const QPoint cut[] = {{0, 0},     {1, 0},         {0, 1},         {W - 2, 0},
                              {W - 1, 0}, {W - 1, 1},     {0, H - 1},     {1, H - 1},
                              {0, H - 2}, {W - 2, H - 1}, {W - 1, H - 1}, {W - 1, H - 2}};
        int inside = 0;
        // Scans one pixel beyond every side, so a region that reaches past the surface is caught
        // too.
        for (int y = -1; y <= H; ++y)
            for (int x = -1; x <= W; ++x) {
                const bool isCut = std::find(std::begin(cut), std::end(cut), QPoint(x, y)) != std::end(cut);
                const bool onSurface = x >= 0 && y >= 0 && x < W && y < H;
                EXPECT_EQ(r.contains(QPoint(x, y)), onSurface && !isCut) << W << "x" << H << " (" << x << ", " << y << ")";
                inside += r.contains(QPoint(x, y));
            }
        // Four corners of three pixels make 12, which holds as long as the corners do not overlap.
        // For 75 by 25 the region keeps 1875 - 12 = 1863 pixels. The count includes the ring
        // outside the surface, where nothing may be inside.
        EXPECT_EQ(inside, W * H - 12);
    }
}

TEST(VelnorButtonRegion, TinyAndNegativeSizesGiveAnEmptyOrPartialRegion) {
    EXPECT_TRUE(MakeButtonRegion(0, 10).isEmpty());
    EXPECT_TRUE(MakeButtonRegion(-4, -4).isEmpty());
    EXPECT_TRUE(MakeButtonRegion(1, 1).isEmpty());
    // At 2 by 2 each pixel is a corner, so the cuts take the whole surface.
    EXPECT_TRUE(MakeButtonRegion(2, 2).isEmpty());
    // At 3 by 3 the cuts of neighbouring corners share the middle pixel of each side, and the
    // centre is what remains.
    const QRegion three = MakeButtonRegion(3, 3);
    EXPECT_TRUE(three.contains(QPoint(1, 1)));
    EXPECT_FALSE(three.contains(QPoint(0, 0)));
}

// ---- Styles 0 and 1 (and unknown styles, drawn as 1) --------------------------

enum class Border { None, Raised, Sunken, Default };

// Samples a few telling pixels of a frame rather than the whole outline. The pixel (1, 1) in the
// raised and sunken cases shows that those frames are one pixel thick. The what text labels each
// failure, since the same checks run for many table rows.
void expectBorder(const QImage &img, Border b, uint32_t back, const std::string &what) {
    SCOPED_TRACE(what);
    const int W = img.width(), H = img.height(), mx = W / 2, my = H / 2;
    switch (b) {
    case Border::None:
        EXPECT_PIXEL(img, mx, 0, back);
        EXPECT_PIXEL(img, 0, my, back);
        EXPECT_PIXEL(img, W - 1, my, back);
        EXPECT_PIXEL(img, mx, H - 1, back);
        break;
    case Border::Raised:
        EXPECT_PIXEL(img, mx, 0, kHilite);
        EXPECT_PIXEL(img, 0, my, kHilite);
        // The top right pixel belongs to the highlight line, while the bottom right one belongs to
        // the shadow. Swapping the order in which the sides are drawn would change these corners.
        EXPECT_PIXEL(img, W - 1, 0, kHilite);
        EXPECT_PIXEL(img, W - 1, my, kShadow);
        EXPECT_PIXEL(img, mx, H - 1, kShadow);
        EXPECT_PIXEL(img, W - 1, H - 1, kShadow);
        EXPECT_PIXEL(img, 1, 1, back);
        break;
    case Border::Sunken:
        EXPECT_PIXEL(img, mx, 0, kShadow);
        EXPECT_PIXEL(img, 0, my, kShadow);
        EXPECT_PIXEL(img, W - 1, my, kHilite);
        EXPECT_PIXEL(img, mx, H - 1, kHilite);
        EXPECT_PIXEL(img, 1, 1, back);
        break;
    case Border::Default:
        EXPECT_PIXEL(img, mx, 0, kHilite);
        EXPECT_PIXEL(img, 0, my, kHilite);
        // The default frame is two pixels thick at the right and bottom: shadow inside, dark
        // shadow outside. The dark outer line also takes the top right corner, unlike in the
        // raised frame.
        EXPECT_PIXEL(img, W - 2, my, kShadow);
        EXPECT_PIXEL(img, mx, H - 2, kShadow);
        EXPECT_PIXEL(img, W - 1, my, kDarkShadow);
        EXPECT_PIXEL(img, mx, H - 1, kDarkShadow);
        EXPECT_PIXEL(img, W - 1, 0, kDarkShadow);
        break;
    }
}

TEST(VelnorButtonFlatStyles, FramesFollowTheStateForEachStyle) {
    // Style 0 has a frame in every state, while style 1 gains one by hover, press or
    // displayAsDefault. Focus turns the frame of style 0 into the default one but leaves style 1
    // bare, and a press wins over focus. Styles 7 and -1 stand for unknown numbers and must match
    // the rows of style 1.
    struct Case {
        int style;
        bool down, hover, focus, isDefault;
        Border border;
    } cases[] = {
        {0, false, false, false, false, Border::Raised},
        {0, false, true, false, false, Border::Raised},
        {0, true, true, false, false, Border::Sunken},
        {0, false, false, true, false, Border::Default},
        {0, true, false, true, false, Border::Sunken},
        {0, false, false, false, true, Border::Default},
        {1, false, false, false, false, Border::None},
        {1, false, true, false, false, Border::Raised},
        {1, true, false, false, false, Border::Sunken},
        {1, false, false, true, false, Border::None},
        {1, false, false, false, true, Border::Default},
        {7, false, false, false, false, Border::None},
        {7, false, true, false, false, Border::Raised},
        {7, true, true, false, false, Border::Sunken},
        {7, false, false, true, false, Border::None},
        {-1, false, true, false, false, Border::Raised},
    };
    const uint32_t back = rgb(200, 190, 180);
    for (const auto &c : cases) {
        ButtonFace f = face(40, 20, c.style, back);
        f.isDown = c.down;
        f.isHover = c.hover;
        f.hasFocus = c.focus;
        // Leaves the frame as the thing that focus can change, without the dotted rectangle.
        f.showFocusRect = false;
        f.displayAsDefault = c.isDefault;
        expectBorder(PaintButton(f), c.border, back,
                     "style " + std::to_string(c.style) + " down " + std::to_string(c.down) + " hover " +
                         std::to_string(c.hover) + " focus " + std::to_string(c.focus) + " default " +
                         std::to_string(c.isDefault));
    }
}

TEST(VelnorButtonFlatStyles, DisabledFaceKeepsTheFrameOfItsStyle) {
    // A disabled style 1 button still raises its frame under the mouse, in contrast to the
    // disabled style 3 face, which ignores hover.
    struct Case { int style; bool hover; Border border; } cases[] = {
        {0, false, Border::Raised}, {1, false, Border::None}, {1, true, Border::Raised}, {7, false, Border::None}};
    for (const auto &c : cases) {
        ButtonFace f = face(40, 20, c.style);
        f.enabled = false;
        f.isHover = c.hover;
        expectBorder(PaintButton(f), c.border, rgb(200, 190, 180), "disabled style " + std::to_string(c.style));
    }
}

TEST(VelnorButtonFlatStyles, WideBevelDrawsRingsDarkeningOutwardAndLighteningTopLeft) {
    const uint32_t back = rgb(150, 140, 130);
    const int W = 40, H = 20, mx = W / 2, my = H / 2;
    // Each ring is shaded from the previous ring's result, not from the back colour, and the cut
    // fractions add up. Blue goes 130, 125, 120, 115, whereas a single step of -24 would give 114.
    // The chain must therefore be followed ring by ring, from the inside outward.
    const uint32_t d1 = ShadeColor(back, -8), d2 = ShadeColor(d1, -8), d3 = ShadeColor(d2, -8);
    const uint32_t l1 = Lighten(back, 8), l2 = Lighten(l1, 8), l3 = Lighten(l2, 8);
    ButtonFace f = face(W, H, 0, back);
    // A bevel of 2 draws three rings, one more than its value. The columns W - 3 to W - 1 are
    // therefore shaded, and column 3 on the left is back colour again.
    f.bevel = 2;
    f.bevelDepth = 8;
    QImage img = PaintButton(f);
    EXPECT_PIXEL(img, W - 1, my, d3);
    EXPECT_PIXEL(img, W - 2, my, d2);
    EXPECT_PIXEL(img, W - 3, my, d1);
    EXPECT_PIXEL(img, mx, H - 1, d3);
    EXPECT_PIXEL(img, mx, 0, l3);
    EXPECT_PIXEL(img, mx, 1, l2);
    EXPECT_PIXEL(img, mx, 2, l1);
    EXPECT_PIXEL(img, 0, my, l3);
    EXPECT_PIXEL(img, 3, my, back);

    // Sunken: the frames lighten outward, the top and left lines darken.
    f.isDown = true;
    img = PaintButton(f);
    EXPECT_PIXEL(img, W - 1, my, l3);
    EXPECT_PIXEL(img, mx, 0, d3);
    EXPECT_PIXEL(img, 1, my, d2);

    // The default frame (focused, at rest) steps by 11.
    f.isDown = false;
    // Focus at rest selects the default frame, whose step is 11 although bevelDepth is still 8.
    f.hasFocus = true;
    f.showFocusRect = false;
    img = PaintButton(f);
    const uint32_t e1 = ShadeColor(back, -11), e2 = ShadeColor(e1, -11), e3 = ShadeColor(e2, -11);
    const uint32_t m3 = Lighten(Lighten(Lighten(back, 11), 11), 11);
    EXPECT_PIXEL(img, W - 1, my, e3);
    EXPECT_PIXEL(img, W - 3, my, e1);
    EXPECT_PIXEL(img, mx, 0, m3);
}

// The dotted focus rectangle on (4, 4, W - 4, H - 4): every other pixel inverted.
TEST(VelnorButtonFlatStyles, FocusRectangleIsDottedOnTheInnerRectangleExceptStyle3) {
    const uint32_t back = rgb(200, 190, 180);
    // Flipping the three colour bytes turns (200, 190, 180) into (55, 65, 75), far enough from the
    // back colour to be unmistakable.
    const uint32_t inverted = back ^ 0xFFFFFF;
    for (int style : {0, 1, 2, 4, 7}) {
        for (bool show : {true, false}) {
            SCOPED_TRACE("style " + std::to_string(style) + " show " + std::to_string(show));
            ButtonFace f = face(40, 20, style, back);
            f.hasFocus = true;
            f.showFocusRect = show;
            const QImage img = PaintButton(f);
            // The samples follow a chequered pattern in which a pixel of the outline is inverted
            // when x + y is even: (4, 4) and (35, 5) are, (5, 4) and (4, 15) are not.
            EXPECT_PIXEL(img, 4, 4, show ? inverted : back);
            EXPECT_PIXEL(img, 5, 4, back);
            EXPECT_PIXEL(img, 6, 4, show ? inverted : back);
            EXPECT_PIXEL(img, 35, 5, show ? inverted : back);
            EXPECT_PIXEL(img, 35, 15, show ? inverted : back);
            EXPECT_PIXEL(img, 5, 15, show ? inverted : back);
            EXPECT_PIXEL(img, 4, 15, back);
            // The right and bottom bounds are exclusive: W - 4 is 36, so the last column of dots
            // is 35. The pixel (36, 4) has an even sum and would be inverted if the rectangle were
            // one pixel too wide.
            EXPECT_PIXEL(img, 36, 4, back);
            EXPECT_PIXEL(img, 10, 10, back);
        }
    }
}

// ---- Style 2: flat with hover colour ------------------------------------------

TEST(VelnorButtonStyle2, BackgroundAndBorderFollowHoverPressAndColours) {
    const uint32_t back = rgb(200, 190, 180);
    // Built-in colours from the selection colour (10, 36, 106), channels capped at 255.
    const uint32_t hover = rgb(10 + 171, 36 + 154, std::min(255, 106 + 108));
    // With this selection colour the results are (181, 190, 214) for hover and (166, 175, 214) for
    // pressed. The cap of 255 is not reached here.
    const uint32_t pressed = rgb(10 + 156, 36 + 139, std::min(255, 106 + 108));
    // The fill follows the press first and hover second, while the border follows hover or
    // xpShowBorderAlways. A press without hover therefore changes the fill but shows no border.
    struct Case {
        bool hover, down, always, defaults;
        uint32_t fill;
        bool border;
    } cases[] = {
        {false, false, false, true, back, false},
        {false, false, true, true, back, true},
        {true, false, false, true, hover, true},
        {true, true, false, true, pressed, true},
        {false, true, false, true, pressed, false},
        {true, false, false, false, rgb(1, 2, 3), true},
        {true, true, false, false, kHilite, true},
        {false, false, false, true, back, false}, // disabled below
    };
    // Counts the rows so that the last one, and no other, runs disabled. A new case has to go
    // before the last row, or it becomes the disabled one in its place.
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::asprintf("hover %d down %d always %d defaults %d", c.hover, c.down, c.always, c.defaults).toStdString());
        ButtonFace f = face(30, 16, 2, back);
        f.isHover = c.hover;
        f.isDown = c.down;
        f.xpShowBorderAlways = c.always;
        f.xpDefaultColors = c.defaults;
        f.xpColorHover = rgb(1, 2, 3);
        // System index 20, so the custom pressed colour has to come out as the highlight of the
        // test palette.
        f.xpColorPressed = 0x80000014;
        // The border is drawn in the text colour; a blue that occurs nowhere else in the table
        // makes it recognisable.
        f.foreColor = rgb(0, 0, 200);
        f.enabled = ++row != int(std::size(cases));
        const QImage img = PaintButton(f);
        EXPECT_PIXEL(img, 15, 8, c.fill);
        EXPECT_PIXEL(img, 0, 8, c.border ? rgb(0, 0, 200) : c.fill);
        EXPECT_PIXEL(img, 29, 15, c.border ? rgb(0, 0, 200) : c.fill);
    }
}

TEST(VelnorButtonTransparency, ParentPictureShowsThroughAtTheButtonsPlace) {
    QImage parent(100, 60, QImage::Format_RGB32);
    // Each parent pixel holds its own coordinates in red and green, so a painted pixel tells which
    // place of the parent it came from. With the button at (30, 40), its pixel (5, 5) must read
    // (35, 45, 77).
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            parent.setPixel(x, y, qRgb(x, y, 77));
    for (int style : {1, 2}) {
        ButtonFace f = face(20, 10, style);
        f.transparentBG = true;
        f.parentBackground = parent;
        f.positionInParent = QPoint(30, 40);
        const QImage img = PaintButton(f);
        EXPECT_PIXEL(img, 5, 5, rgb(35, 45, 77)) << "style " << style;
        // Pressed style 2 shows its pressed colour instead.
        f.isDown = style == 2;
        if (f.isDown) {
            // Checks only that the parent no longer shows; the exact pressed colour is covered by
            // the style 2 test.
            EXPECT_NE(hex(at(PaintButton(f), 5, 5)), hex(rgb(35, 45, 77)));
        }
    }
    // A parent without a picture: the back colour, and the repaint completes.
    ButtonFace f = face(20, 10, 1);
    // No parentBackground is set on this fresh face, so transparency has nothing to copy and falls
    // back to the back colour.
    f.transparentBG = true;
    EXPECT_PIXEL(PaintButton(f), 5, 5, rgb(200, 190, 180));
}

// ---- Style 4 and sizes ----------------------------------------------------------

TEST(VelnorButtonStyle4, NoFaceInAnyState) {
    const uint32_t back = rgb(200, 190, 180);
    // Covers all sixteen combinations of pressed, hover, disabled and default. Focus is left out,
    // because style 4 does draw the dotted rectangle when it is asked for.
    for (int flags = 0; flags < 16; ++flags) {
        ButtonFace f = face(24, 12, 4, back);
        f.isDown = flags & 1;
        f.isHover = flags & 2;
        f.enabled = !(flags & 4);
        f.displayAsDefault = flags & 8;
        const QImage img = PaintButton(f);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(hex(at(img, x, y)), hex(back)) << flags;
    }
}

TEST(VelnorButtonSizes, SurfacesWithoutPixelsGiveNoImageAndTinyOnesStillPaint) {
    for (auto [w, h] : {std::pair{0, 0}, {-5, 10}, {10, -5}, {0, 25}}) {
        ButtonFace f = face(w, h, 3);
        // Marker values that no layout of such a surface would give. They must come back through
        // out, which shows that the previous layout is handed on when nothing is painted.
        f.layout.caption = BRect{1, 2, 3, 4};
        ButtonLayout out;
        EXPECT_TRUE(PaintButton(f, &out).isNull());
        EXPECT_EQ(out.caption, (BRect{1, 2, 3, 4}));
    }
    for (int style : {0, 1, 2, 3, 4, 7})
        for (auto [w, h] : {std::pair{1, 1}, {2, 2}, {3, 3}, {5, 5}, {9, 1}, {1, 9}})
            for (int flags = 0; flags < 16; ++flags) {
                ButtonFace f = face(w, h, style);
                f.caption = QStringLiteral("&Save");
                // The picture's pixels are left unset, as this loop checks the size of the result
                // and not its colours.
                f.picture = ButtonPicture::FromImage(QImage(4, 4, QImage::Format_RGB32), ButtonPicture::Bitmap);
                f.hasFocus = flags & 1;
                f.isHover = flags & 2;
                f.isDown = flags & 4;
                f.enabled = !(flags & 8);
                // Ties a bevel of 3 to the focus bit, so frames with more rings than the surface
                // has pixels are drawn as well.
                f.bevel = flags & 1 ? 3 : 1;
                const QImage img = PaintButton(f);
                ASSERT_EQ(img.size(), QSize(w, h)) << style;
            }
    // The 5 by 5 rounded face still has its dark frame and corners.
    const QImage small = PaintButton(face(5, 5, 3));
    // At 5 by 5 the frame, the edge lines and the corner pixels crowd together, and the dark
    // pixels must still end up on top.
    EXPECT_PIXEL(small, 0, 0, kDarkShadow);
    EXPECT_PIXEL(small, 1, 1, kDarkShadow);
    EXPECT_PIXEL(small, 4, 4, kDarkShadow);
}

TEST(VelnorButtonSizes, HugeBevelPaintsWithoutHanging) {
    ButtonFace f = face(30, 20, 0);
    // The two ends of the signed 16-bit range. Far more rings are asked for than fit in 30 by 20,
    // and a loop that did not end would show up as this test never finishing.
    f.bevel = 32767;
    f.bevelDepth = -32768;
    EXPECT_EQ(PaintButton(f).size(), QSize(30, 20));
}

// ---- Layout ----------------------------------------------------------------------

TEST(VelnorButtonLayout, PictureAndCaptionPlacesByPosition) {
    // W 100, H 30, a 16 by 16 picture and a caption measuring 40 by 13.
    const BRect stale{1, 2, 3, 4};
    ButtonLayout previous;
    // Only the picture rectangle is marked. An unknown position has to return it untouched, while
    // the caption is placed anew.
    previous.picture = stale;
    // The inner rectangle is 92 by 22 and the gap between picture and caption is 4. Side by side
    // they take 16 + 4 + 40 = 60, so position 1 starts at 4 + (92 - 60) / 2 = 20. Stacked they
    // take 16 + 4 + 13 = 33, more than 22, and 4 + (22 - 33) / 2 is -1 with the half cut toward
    // zero, so the pair sticks out at both ends.
    struct Case { int position; BRect picture; BRect caption; } cases[] = {
        {0, {42, -1, 58, 15}, {30, 19, 70, 32}},
        {1, {20, 7, 36, 23}, {40, 8, 80, 21}},
        {2, {64, 7, 80, 23}, {20, 8, 60, 21}},
        {3, {42, 16, 58, 32}, {30, -1, 70, 12}},
        {9, stale, {30, 8, 70, 21}},
        {-1, stale, {30, 8, 70, 21}},
    };
    for (const auto &c : cases) {
        const ButtonLayout l = ArrangeButton(100, 30, true, true, QSize(40, 13), 16, 16, c.position, previous);
        EXPECT_EQ(l.picture, c.picture) << c.position;
        EXPECT_EQ(l.caption, c.caption) << c.position;
        // The client rectangle ends at W - 1 and H - 1, whereas the inner one is inset by 4 from
        // the full width and height: 100 - 4 = 96 and 30 - 4 = 26.
        EXPECT_EQ(l.client, (BRect{0, 0, 99, 29}));
        EXPECT_EQ(l.inner, (BRect{4, 4, 96, 26}));
    }
}

TEST(VelnorButtonLayout, LoneCaptionOrLonePictureIsCentredAndTheOtherKept) {
    ButtonLayout previous;
    previous.picture = BRect{1, 1, 2, 2};
    previous.caption = BRect{5, 5, 6, 6};
    // No picture: caption centred, picture left as it was.
    ButtonLayout l = ArrangeButton(100, 30, false, true, QSize(40, 13), 16, 16, 1, previous);
    // Centred in the inner rectangle: 4 + (92 - 40) / 2 = 30 across and 4 + (22 - 13) / 2 = 8
    // down, with 4.5 cut to 4.
    EXPECT_EQ(l.caption, (BRect{30, 8, 70, 21}));
    EXPECT_EQ(l.picture, previous.picture);
    // Picture, no caption: an inner width of 27 and 16 wide leaves 5 before, 6 after.
    l = ArrangeButton(35, 30, true, false, QSize(), 16, 16, 1, previous);
    EXPECT_EQ(l.picture, (BRect{9, 7, 25, 23}));
    // With no caption to place, its old rectangle is carried over instead of being reset.
    EXPECT_EQ(l.caption, previous.caption);
}

// ---- Pictures ---------------------------------------------------------------------

const uint32_t kRed = rgb(255, 0, 0);
const uint32_t kKey = rgb(255, 0, 255);

// A 4 by 4 bitmap: red, with its top-left pixel in the mask colour.
ButtonPicture redBitmap() {
    // RGB32 has no transparency of its own, so a hole in the painted picture can only come from
    // the mask colour.
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(qc(kRed));
    img.setPixel(0, 0, ToQRgb(kKey));
    return ButtonPicture::FromImage(img, ButtonPicture::Bitmap);
}

// A 20 by 20 face has an inner rectangle of 12 by 12, so a picture of the usual size 4 starts at 4
// + (12 - 4) / 2 = 8. The size argument is the size to draw at; the original size is taken from
// the picture, and the two differ when stretching is tested.
ButtonFace pictureFace(int style, const ButtonPicture &pic, int size = 4) {
    ButtonFace f = face(20, 20, style, rgb(200, 190, 180));
    f.picture = pic;
    f.originalPicSizeW = pic.width();
    f.originalPicSizeH = pic.height();
    f.pictureWidth = size;
    f.pictureHeight = size;
    f.maskColor = kKey;
    return f;
}

// Where the red pixels are, as a rectangle.
QRect redArea(const QImage &img) {
    // Grows a bounding box from a null rectangle, which stays empty when no red is found. Being a
    // box, it still covers a transparent corner: the 4 by 4 test bitmap gives a full 4 by 4 area
    // despite its masked pixel.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (at(img, x, y) == kRed)
                r |= QRect(x, y, 1, 1);
    return r;
}

TEST(VelnorButtonPicture, BitmapIsCentredWithItsMaskColourTransparent) {
    const QImage img = PaintButton(pictureFace(4, redBitmap()));
    // Inner rectangle (4, 4, 16, 16): the 4 by 4 picture at (8, 8).
    EXPECT_EQ(redArea(img), QRect(8, 8, 4, 4));
    // The masked source pixel (0, 0) lets the back colour through.
    EXPECT_PIXEL(img, 8, 8, rgb(200, 190, 180));
    EXPECT_PIXEL(img, 9, 8, kRed);
}

TEST(VelnorButtonPicture, BitmapIsStretchedToThePictureSize) {
    const QImage img = PaintButton(pictureFace(4, redBitmap(), 8));
    EXPECT_EQ(redArea(img), QRect(6, 6, 8, 8));
    // Each source pixel becomes a block of 2 by 2, so the masked one covers (6, 6) to (7, 7) and
    // red begins at x 8. The edge is sharp, which rules out a scaling that blends neighbours.
    EXPECT_PIXEL(img, 6, 6, rgb(200, 190, 180));
    EXPECT_PIXEL(img, 7, 7, rgb(200, 190, 180));
    EXPECT_PIXEL(img, 8, 6, kRed);
}

TEST(VelnorButtonPicture, PressedMovesThePictureExceptInStyle2) {
    for (int style : {0, 1, 3, 4, 7}) {
        ButtonFace f = pictureFace(style, redBitmap());
        f.isDown = true;
        EXPECT_EQ(redArea(PaintButton(f)), QRect(9, 9, 4, 4)) << style;
    }
    // Style 2 shows a press by its fill colour, so its picture keeps the resting place at (8, 8).
    ButtonFace f = pictureFace(2, redBitmap());
    f.isDown = true;
    EXPECT_EQ(redArea(PaintButton(f)), QRect(8, 8, 4, 4));
}

TEST(VelnorButtonPicture, Style2HoverLiftsThePictureOverItsGreyShadow) {
    ButtonFace f = pictureFace(2, redBitmap());
    f.isHover = true;
    const QImage img = PaintButton(f);
    // Hover moves the picture up and left by three pixels, from 8 to 5. The picture and its shadow
    // then share one pixel, (8, 8).
    EXPECT_EQ(redArea(img), QRect(5, 5, 4, 4));
    // The shadow stays at (8, 8); the lifted picture covers its top-left.
    EXPECT_PIXEL(img, 10, 10, kPictureShadow);
    EXPECT_PIXEL(img, 11, 9, kPictureShadow);
    EXPECT_PIXEL(img, 8, 8, kRed);
}

TEST(VelnorButtonPicture, DisabledBitmapIsEmbossed) {
    // One ink pixel at (1, 2); white and mask-coloured pixels are no ink.
    QImage img(4, 4, QImage::Format_RGB32);
    // White serves as a second kind of blank beside the mask colour, so the emboss has to treat
    // both as empty.
    img.fill(Qt::white);
    img.setPixel(0, 0, ToQRgb(kKey));
    img.setPixel(1, 2, qRgb(0, 0, 0));
    ButtonFace f = pictureFace(4, ButtonPicture::FromImage(img, ButtonPicture::Bitmap));
    f.enabled = false;
    const QImage out = PaintButton(f);
    const uint32_t back = rgb(200, 190, 180);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // The ink is drawn twice: a highlight copy one pixel to the right and down, then a
            // shadow copy at its true place. With the picture at (8, 8), ink at (1, 2) gives
            // shadow at (9, 10) and highlight at (10, 11). The shadow is tested last because it
            // lies on top.
            uint32_t expected = back;
            if (x == 8 + 1 + 1 && y == 8 + 2 + 1)
                expected = kHilite;
            if (x == 8 + 1 && y == 8 + 2)
                expected = kShadow;
            EXPECT_PIXEL(out, x, y, expected);
        }
}

TEST(VelnorButtonPicture, IconKeepsItsTransparencyAndGreysWhenDisabled) {
    QImage icon(4, 4, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    // One opaque pixel in an otherwise transparent icon, which lands at (10, 9) once the icon is
    // placed at (8, 8).
    icon.setPixel(2, 1, qRgba(0, 0, 255, 255));
    ButtonFace f = pictureFace(4, ButtonPicture::FromImage(icon, ButtonPicture::Icon));
    const uint32_t back = rgb(200, 190, 180);
    QImage out = PaintButton(f);
    EXPECT_PIXEL(out, 10, 9, rgb(0, 0, 255));
    EXPECT_PIXEL(out, 8, 8, back);
    EXPECT_PIXEL(out, 11, 10, back);
    f.enabled = false;
    out = PaintButton(f);
    // A disabled icon loses its own colours and takes the same pair of shadow and offset highlight
    // as a disabled bitmap.
    EXPECT_PIXEL(out, 10, 9, kShadow);
    EXPECT_PIXEL(out, 11, 10, kHilite);
    EXPECT_PIXEL(out, 8, 8, back);
}

TEST(VelnorButtonPicture, PictureOfAnotherTypeIsLaidOutButNotDrawn) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(qc(kRed));
    ButtonFace withBitmap = pictureFace(4, ButtonPicture::FromImage(img, ButtonPicture::Bitmap), 16);
    withBitmap.width = 120;
    withBitmap.caption = QStringLiteral("Save");
    ButtonFace withOther = withBitmap;
    // Changes the type alone and keeps the image data, so any difference in the result comes from
    // the type.
    withOther.picture.type = ButtonPicture::EnhancedMetafile;
    ButtonLayout a, b;
    PaintButton(withBitmap, &a);
    const QImage out = PaintButton(withOther, &b);
    EXPECT_EQ(a.caption, b.caption);
    EXPECT_TRUE(redArea(out).isEmpty());
    ButtonFace noPicture = withBitmap;
    noPicture.picture = ButtonPicture();
    ButtonLayout c;
    PaintButton(noPicture, &c);
    // Equal captions alone could also mean that neither face reserves room. The caption without a
    // picture starts further left, which shows that the undrawn picture still takes up space.
    EXPECT_GT(b.caption.left, c.caption.left);
}

// Caption ink: pixels that are neither background nor picture.
QRect inkArea(const QImage &img, uint32_t back) {
    // Counts everything that is not background or red, frames included, so it gives the caption's
    // bounds only on a face without a border. The tests use it with style 4.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (at(img, x, y) != back && at(img, x, y) != kRed)
                r |= QRect(x, y, 1, 1);
    return r;
}

TEST(VelnorButtonPicture, EachPicturePositionPutsThePictureOnItsSideOfTheCaption) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(qc(kRed));
    const uint32_t back = rgb(255, 255, 255);
    for (int position = 0; position < 4; ++position) {
        // At 120 by 60 the picture, the gap and the text fit in every arrangement, so they can be
        // compared strictly without overlap or clipping.
        ButtonFace f = face(120, 60, 4, back);
        f.caption = QStringLiteral("Save");
        f.foreColor = 0;
        f.picture = ButtonPicture::FromImage(img, ButtonPicture::Bitmap);
        f.originalPicSizeW = f.originalPicSizeH = 16;
        f.pictureWidth = f.pictureHeight = 16;
        f.picturePosition = position;
        const QImage out = PaintButton(f);
        const QRect pic = redArea(out), text = inkArea(out, back);
        // Checked first because a clipped or missing picture would make the comparisons of sides
        // below meaningless.
        ASSERT_EQ(pic.size(), QSize(16, 16)) << position;
        ASSERT_FALSE(text.isEmpty()) << position;
        switch (position) {
        case 0: EXPECT_LT(pic.bottom(), text.top()); break;
        case 1: EXPECT_LT(pic.right(), text.left()); break;
        case 2: EXPECT_GT(pic.left(), text.right()); break;
        case 3: EXPECT_GT(pic.top(), text.bottom()); break;
        }
    }
}

TEST(VelnorButtonPicture, UnknownPositionDrawsThePictureWhereTheLastLayoutPutIt) {
    ButtonFace f = pictureFace(4, redBitmap());
    f.width = 80;
    f.caption = QStringLiteral("Go");
    // No arrangement belongs to 9, so the layout step leaves the picture rectangle as the face
    // brought it in.
    f.picturePosition = 9;
    // A fresh control: the picture rectangle is still at the origin.
    EXPECT_EQ(redArea(PaintButton(f)), QRect(0, 0, 4, 4));
    // Stands for the layout of an earlier paint that the control has kept. The picture must follow
    // it, which shows that the face's layout is an input as well.
    f.layout.picture = BRect{30, 5, 34, 9};
    EXPECT_EQ(redArea(PaintButton(f)), QRect(30, 5, 4, 4));
}

TEST(VelnorButtonPicture, LoadingGivesBitmapsIconsOrNothing) {
    QTemporaryDir dir;
    // Unequal sides, so exchanged width and height would be noticed.
    QImage img(5, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.filePath("a.bmp")));
    ASSERT_TRUE(img.save(dir.filePath("a.png")));
    QFile junk(dir.filePath("junk.ico"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    // Closing writes the buffered bytes to disk before Load reads the file.
    junk.close();

    const ButtonPicture bmp = ButtonPicture::Load(dir.filePath("a.bmp"));
    EXPECT_EQ(bmp.type, ButtonPicture::Bitmap);
    EXPECT_EQ(QSize(bmp.width(), bmp.height()), QSize(5, 3));
    EXPECT_EQ(ButtonPicture::Load(dir.filePath("a.png")).type, ButtonPicture::Icon);
    // A failed load gives an empty picture and no error: a missing file, unreadable content, an
    // empty path and a directory all end the same way.
    EXPECT_TRUE(ButtonPicture::Load(dir.filePath("missing.bmp")).isNone());
    EXPECT_TRUE(ButtonPicture::Load(dir.filePath("junk.ico")).isNone());
    EXPECT_TRUE(ButtonPicture::Load(QString()).isNone());
    EXPECT_TRUE(ButtonPicture::Load(dir.path()).isNone());
}

// ---- Caption ----------------------------------------------------------------------

QImage captionImage(int style, bool enabled, bool down, const QString &caption = QStringLiteral("Save")) {
    // Black text on white, so that blackArea and inkArea can separate the caption from the
    // background by exact colour.
    ButtonFace f = face(80, 24, style, rgb(255, 255, 255));
    f.caption = caption;
    f.foreColor = rgb(0, 0, 0);
    f.enabled = enabled;
    f.isDown = down;
    return PaintButton(f);
}

TEST(VelnorButtonCaption, CaptionAloneIsCentredAtItsMeasuredSize) {
    ButtonFace f = face(80, 24, 4, rgb(255, 255, 255));
    f.caption = QStringLiteral("Save");
    ButtonLayout l;
    const QImage img = PaintButton(f, &l);
    // Measured with the same wrapping width the painter has, the inner width of 80 - 8 = 72.
    // Another width could break the text differently and change its height.
    const QSize m = MeasureCaption(f.caption, f.font, 80 - 8);
    EXPECT_EQ(l.caption.width(), m.width());
    EXPECT_EQ(l.caption.height(), m.height());
    EXPECT_EQ(l.caption.left, 4 + (72 - m.width()) / 2);
    EXPECT_EQ(l.caption.top, 4 + (16 - m.height()) / 2);
    const QRect ink = inkArea(img, rgb(255, 255, 255));
    // BRect's right and bottom are exclusive, so the QRect is built from position and size rather
    // than from two corner points.
    EXPECT_TRUE(QRect(l.caption.left, l.caption.top, l.caption.width(), l.caption.height()).contains(ink));
}

// Looks for pure black only. The frames of styles 0, 1 and 7 use other colours of the test
// palette, so the box holds the caption alone even on a face with a border.
QRect blackArea(const QImage &img) {
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (at(img, x, y) == 0)
                r |= QRect(x, y, 1, 1);
    return r;
}

TEST(VelnorButtonCaption, PressedCaptionMovesOnePixelExceptInStyle2) {
    for (int style : {0, 1, 2, 4, 7}) {
        const QImage up = captionImage(style, true, false);
        const QImage down = captionImage(style, true, true);
        const QRect a = blackArea(up);
        const QRect b = blackArea(down);
        // Style 2 keeps its caption still when pressed, as it does its picture.
        const int d = style == 2 ? 0 : 1;
        EXPECT_EQ(b.topLeft(), a.topLeft() + QPoint(d, d)) << style;
    }
}

TEST(VelnorButtonCaption, DisabledCaptionIsEmbossedHighlightUnderShadow) {
    const QImage enabled = captionImage(4, true, false);
    const QImage disabled = captionImage(4, false, false);
    const uint32_t white = rgb(255, 255, 255);
    // The enabled caption serves as the stencil for the disabled one. The bounds check is needed
    // because the loop below asks for x - 1 and y - 1, which are -1 at the left and top edges.
    auto ink = [&](int x, int y) { return x >= 0 && y >= 0 && at(enabled, x, y) == 0; };
    int inkPixels = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x) {
            uint32_t expected = white;
            if (ink(x - 1, y - 1))
                expected = kHilite;
            // Tested after the highlight, because shadow covers highlight where the two copies
            // overlap.
            if (ink(x, y)) {
                expected = kShadow;
                ++inkPixels;
            }
            ASSERT_EQ(hex(at(disabled, x, y)), hex(expected)) << "(" << x << ", " << y << ")";
        }
    // Guards against an empty success: without any ink every pixel would be expected white, and
    // the comparison would pass having tested nothing.
    EXPECT_GT(inkPixels, 10);
}

TEST(VelnorButtonCaption, OddCaptionsPaint) {
    const uint32_t white = rgb(255, 255, 255);
    EXPECT_TRUE(inkArea(captionImage(4, true, false, QString()), white).isEmpty());
    // A lone ampersand marks nothing, so there may be no visible text; painting has to finish at
    // the right size.
    EXPECT_EQ(captionImage(4, true, false, QStringLiteral("&")).size(), QSize(80, 24));
    EXPECT_FALSE(inkArea(captionImage(4, true, false, QStringLiteral("&&&x")), white).isEmpty());
    // Combines disabled, pressed and a caption wider than the button. Only the size is checked,
    // since where the lines break depends on the font.
    EXPECT_EQ(captionImage(3, false, true, QStringLiteral("a long caption that wraps")).size(), QSize(80, 24));
}

TEST(VelnorButtonAccessKey, AccessKeyComesFromTheFirstTwoAmpersands) {
    // The letter after a single ampersand is the key, returned in lower case. One doubled
    // ampersand is stepped over, so "A&&B&C" gives c and "&&&x" gives x. A second doubled one ends
    // the search, which is why "&&a&&b&c" has no key although a single ampersand follows. An
    // ampersand at the end gives none.
    struct Case { const char *caption; const char *key; } cases[] = {
        {"&Save", "s"}, {"A&&B&C", "c"}, {"&&&x", "x"}, {"Save&", ""}, {"Save &&More", ""},
        {"", ""},       {"&", ""},       {"&&", ""},     {"x", ""},     {"&&&", ""},
        {"Sa&ve", "v"}, {"&&a&&b&c", ""}, {"\xC3\x89&\xC3\x89t\xC3\xA9", "\xC3\xA9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AccessKeyList(QString::fromUtf8(c.caption)), QString::fromUtf8(c.key)) << c.caption;
}

} // namespace
