/*
 * Paints a push button's face into a fresh image from one ButtonFace value, and supplies the
 * colour, caption measuring, layout, region and access key helpers around it. PaintButton runs the
 * passes in a fixed order: base fill, background, the style's state, picture, focus rectangle,
 * caption, each drawing over what the earlier ones left. Colours travel as integers with red in
 * the low byte, system colours being looked up in the face's palette, and become QRgb at the
 * image. The painters keep nothing between calls; the layout goes back to the caller, who can pass
 * it in again with the next face.
 */
#include "ui/velnorbutton_paint.h"

#include "base/colors.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// System colours: the high bit marks them and the low 24 bits are the index TranslateSysColor
// looks up, so 0x80000010 asks for index 16. They must pass through sys() before any channel
// arithmetic.
constexpr int64_t kButtonShadow = 0x80000010;
constexpr int64_t k3DHighlight = 0x80000014;
constexpr int64_t k3DDarkShadow = 0x80000015;
constexpr int64_t kHighlight = 0x8000000D;
constexpr int kGap = 4; // between picture and caption

int clampChannel(int v) { return std::clamp(v, 0, 255); }

// Clamps each channel before packing, so callers may add offsets freely: 274 becomes 255 and -10
// becomes 0 instead of spilling into the neighbouring channel.
uint32_t makeRGB(int r, int g, int b) {
    return static_cast<uint32_t>(vb::RGB(clampChannel(r), clampChannel(g), clampChannel(b)));
}

// Text flags of the caption: centred, wrapped at words, "&" marks the access key.
constexpr int kCaptionFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;
// One pixel of margin on either side of the caption's text.
constexpr int kCaptionMargin = 1;

// The drawing surface: one 32-bit image (Format_RGB32, as PaintButton makes
// it) plus the small raster calls the painters use. Pixels are written
// straight into the image's rows, as setPixel would store them; a setPixel
// call each costs far more.
class Surface {
public:
    // Keeps references only, so the image and the face must both outlive the Surface.
    Surface(QImage &image, const ButtonFace &face) : img_(image), face_(face) {}

    int W() const { return img_.width(); }
    int H() const { return img_.height(); }
    QImage &image() { return img_; }

    uint32_t sys(int64_t colour) const { return TranslateSysColor(colour, face_.palette); }

    // The clipped way to set one pixel: coordinates outside the image are dropped, which lets
    // painters address positions such as H - 2 on very small faces.
    void pixel(int x, int y, uint32_t rgb) {
        if (x >= 0 && y >= 0 && x < W() && y < H())
            put(x, y, ToQRgb(rgb));
    }
    // Neither put nor run checks its range; callers clip first, because a bad coordinate would
    // write outside the row. Both force the top byte to 0xFF, the form Format_RGB32 expects.
    void put(int x, int y, QRgb value) { row(y)[x] = 0xFF000000u | value; }
    void run(int y, int from, int to, QRgb value) { // [from, to) on row y, in range
        QRgb *line = row(y);
        std::fill(line + from, line + to, 0xFF000000u | value);
    }
    uint32_t at(int x, int y) const {
        const QRgb p = img_.pixel(x, y);
        return makeRGB(qRed(p), qGreen(p), qBlue(p));
    }

    // A one-pixel line from (x1, y1) to (x2, y2), the end point left out.
    void line(int x1, int y1, int x2, int y2, uint32_t rgb) {
        if (y1 == y2) {
            if (y1 < 0 || y1 >= H())
                return;
            // Turns either direction into an ascending half-open span that still leaves out the
            // end point: from 2 to 5 covers 2, 3, 4, while from 5 to 2 covers 3, 4, 5.
            const int from = x1 <= x2 ? x1 : x2 + 1, to = x1 <= x2 ? x2 : x1 + 1; // [from, to)
            if (std::max(from, 0) < std::min(to, W()))
                run(y1, std::max(from, 0), std::min(to, W()), ToQRgb(rgb));
            return;
        }
        if (x1 == x2) {
            if (x1 < 0 || x1 >= W())
                return;
            const int from = y1 <= y2 ? y1 : y2 + 1, to = y1 <= y2 ? y2 : y1 + 1;
            for (int y = std::max(from, 0); y < std::min(to, H()); ++y)
                put(x1, y, ToQRgb(rgb));
            return;
        }
        // Slanted lines step by an integer error term, dy being held negative. The loop stops on
        // reaching the end point without drawing it, as the straight cases do, and pixel() does
        // the clipping.
        int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
        const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
        int err = dx + dy;
        int x = x1, y = y1;
        while (x != x2 || y != y2) {
            pixel(x, y, rgb);
            const int e2 = 2 * err;
            if (e2 >= dy) { err += dy; x += sx; }
            if (e2 <= dx) { err += dx; y += sy; }
        }
    }

    // A rectangle filled, or framed along its inside edge. The colour is a
    // colour value (system colours translated).
    void rect(int l, int t, int r, int b, int64_t colour, bool fill) {
        // An empty or inverted rectangle draws nothing. The bevel loops depend on this when their
        // inset passes the middle of a small button.
        if (r <= l || b <= t)
            return;
        const uint32_t rgb = sys(colour);
        if (fill) {
            if (std::max(l, 0) < std::min(r, W()))
                for (int y = std::max(t, 0); y < std::min(b, H()); ++y)
                    run(y, std::max(l, 0), std::min(r, W()), ToQRgb(rgb));
            return;
        }
        // The right and bottom edges lie at r - 1 and b - 1. Since line() clips, a frame made one
        // pixel larger than the surface loses those two edges and shows just its top and left; the
        // bevel painters use this.
        line(l, t, r, t, rgb);
        line(l, b - 1, r, b - 1, rgb);
        line(l, t, l, b, rgb);
        line(r - 1, t, r - 1, b, rgb);
    }
    void frame(int l, int t, int r, int b, int64_t colour) { rect(l, t, r, b, colour, false); }
    void fill(int l, int t, int r, int b, int64_t colour) { rect(l, t, r, b, colour, true); }

    // Copies src onto the surface at (dx, dy), leaving the pixels of the key
    // colour out.
    void keyedCopy(const QImage &src, int dx, int dy, uint32_t key) {
        // The comparison ignores the alpha byte, so it is the colour alone that makes a pixel
        // transparent. The key must already be translated from a system colour.
        const QRgb k = ToQRgb(key) & 0xFFFFFF;
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x) {
                const QRgb p = src.pixel(x, y);
                if ((p & 0xFFFFFF) != k && dx + x >= 0 && dy + y >= 0 && dx + x < W() && dy + y < H())
                    put(dx + x, dy + y, p | 0xFF000000);
            }
    }

private:
    QRgb *row(int y) { return reinterpret_cast<QRgb *>(img_.scanLine(y)); }

    QImage &img_;
    const ButtonFace &face_;
};

// The corner pixels of the rounded face.
void cornerPixels(Surface &s, uint32_t rgb) {
    // These pixels lie one step diagonally inside each corner. MakeButtonRegion cuts the three
    // pixels around each corner away, so these become the visible bend of the rounded outline.
    const int W = s.W(), H = s.H();
    s.pixel(1, 1, rgb);
    s.pixel(1, H - 2, rgb);
    s.pixel(W - 2, 1, rgb);
    s.pixel(W - 2, H - 2, rgb);
}

// ---- Background -----------------------------------------------------------

void captureParentBackground(Surface &s, const ButtonFace &f) {
    if (f.parentBackground.isNull())
        return;
    // Copies the part of the parent's image that lies under the button. Positions outside that
    // image are skipped and keep the back colour PaintButton filled in first.
    const QImage &src = f.parentBackground;
    for (int y = 0; y < s.H(); ++y)
        for (int x = 0; x < s.W(); ++x) {
            const int sx = f.positionInParent.x() + x, sy = f.positionInParent.y() + y;
            if (sx >= 0 && sy >= 0 && sx < src.width() && sy < src.height())
                s.put(x, y, src.pixel(sx, sy) | 0xFF000000);
        }
}

// Style 3 is left alone because drawXPFace fills the whole surface itself. Styles other than 2 and
// 3 need work only when transparent, the back colour being there already.
void drawBackground(Surface &s, const ButtonFace &f) {
    if (f.buttonStyle == 3)
        return;
    if (f.buttonStyle == 2) {
        if (!f.isDown && f.transparentBG)
            captureParentBackground(s, f);
        else
            s.fill(0, 0, s.W(), s.H(), f.backColor);
        // The default hover and pressed tints are the palette's highlight colour with a fixed
        // amount added per channel and clamped. A highlight of (0, 120, 215) gives (171, 255, 255)
        // for hover and (156, 255, 255) for pressed.
        const RGBParts h = SplitRGB(s.sys(kHighlight));
        const int r = static_cast<int>(h.red), g = static_cast<int>(h.green), b = static_cast<int>(h.blue);
        // Pressed wins over hover. Either tint covers the full surface, so a parent background
        // copied just before shows only while the button is at rest.
        if (f.isHover && !f.isDown) {
            const int64_t hover = f.xpDefaultColors ? makeRGB(r + 171, g + 154, b + 108) : f.xpColorHover;
            s.fill(0, 0, s.W(), s.H(), hover);
        } else if (f.isDown) {
            const int64_t pressed = f.xpDefaultColors ? makeRGB(r + 156, g + 139, b + 108) : f.xpColorPressed;
            s.fill(0, 0, s.W(), s.H(), pressed);
        }
        return;
    }
    if (f.transparentBG)
        captureParentBackground(s, f);
}

// ---- Faces of styles 0, 1 and 2 --------------------------------------------

void drawRaisedBevel(Surface &s, uint32_t colour, int width, int step) {
    // Draws width + 1 nested rings from the inside out, the shade growing with each: width 2 and
    // step 8 darken the rings at inset 2, 1 and 0 by 8, 16 and 24. The dark rings are complete
    // frames, and the second loop then lightens their top and left edges.
    const int W = s.W(), H = s.H();
    uint32_t c = colour;
    for (int i = width; i >= 0; --i) {
        c = ShadeColor(c, -step);
        s.frame(i, i, W - i, H - i, c);
    }
    c = colour;
    for (int i = width; i >= 0; --i) {
        c = Lighten(c, step);
        // The line ends before column W - i - 1, so the top right corner pixel of each ring keeps
        // the dark frame's colour; the bottom left one does likewise.
        s.line(i, i, W - i - 1, i, c);
        s.line(i, i, i, H - i - 1, c);
    }
}

void drawSunkenBevel(Surface &s, uint32_t colour, int width, int step) {
    // The same rings as drawRaisedBevel with light and dark exchanged: light frames first, then
    // darker top and left edges over them, which makes the face look pressed in.
    const int W = s.W(), H = s.H();
    uint32_t c = colour;
    for (int i = width; i >= 0; --i) {
        c = Lighten(c, step);
        s.frame(i, i, W - i, H - i, c);
    }
    c = colour;
    for (int i = width; i >= 0; --i) {
        c = ShadeColor(c, -step);
        s.line(i, i, W - i - 1, i, c);
        s.line(i, i, i, H - i - 1, c);
    }
}

void drawRaised(Surface &s, const ButtonFace &f) {
    if (f.bevel >= 2) {
        drawRaisedBevel(s, s.sys(f.backColor), f.bevel, f.bevelDepth);
        return;
    }
    // The second frame is one pixel too large on purpose: its right and bottom edges fall outside
    // and are clipped, so it recolours only the top row and left column. Drawn in the other order,
    // the shadow would cover the highlight.
    s.frame(0, 0, s.W(), s.H(), kButtonShadow);
    s.frame(0, 0, s.W() + 1, s.H() + 1, k3DHighlight);
}

void drawSunken(Surface &s, const ButtonFace &f) {
    if (f.bevel >= 2) {
        drawSunkenBevel(s, s.sys(f.backColor), f.bevel, f.bevelDepth);
        return;
    }
    s.frame(0, 0, s.W(), s.H(), k3DHighlight);
    s.frame(0, 0, s.W() + 1, s.H() + 1, kButtonShadow);
}

// Called after the raised or sunken face and drawn over it. With a bevel of 2 or more it repeats
// the raised bevel with a step 3 larger, which gives stronger contrast instead of an extra line.
void drawDefaultFrame(Surface &s, const ButtonFace &f) {
    if (f.bevel >= 2) {
        drawRaisedBevel(s, s.sys(f.backColor), f.bevel, f.bevelDepth + 3);
        return;
    }
    const int W = s.W(), H = s.H();
    // Three offset frames build the edge: shadow at column W - 2 and row H - 2, highlight on the
    // top and left, then dark shadow at column W - 1 and row H - 1. The last starts at -1 so that
    // its own top and left edges are clipped away.
    s.frame(0, 0, W - 1, H - 1, kButtonShadow);
    s.frame(0, 0, W + 1, H + 1, k3DHighlight);
    s.frame(-1, -1, W, H, k3DDarkShadow);
}

// ---- The rounded face (style 3) ---------------------------------------------

// Rounds half to even, as the face's gradient steps do.
int roundEven(float v) { return static_cast<int>(std::nearbyint(v)); }

// Mode 0 is the released face and mode 2 the pressed one; hot adds the hover ring and counts only
// in mode 0. Back colour shades are made from a translated value, because shading a system
// colour's index would give a meaningless colour.
void drawXPFace(Surface &s, const ButtonFace &f, int mode, bool hot) {
    const int W = s.W(), H = s.H();
    s.fill(0, 0, W, H, f.backColor);
    const uint32_t back = s.sys(f.backColor);
    // A disabled face is flat and returns here, so focus, hover and press leave no mark on it.
    if (!f.enabled) {
        const uint32_t base = ShadeColor(back, 48);
        s.fill(0, 0, W, H, ShadeColor(base, -24));
        s.frame(0, 0, W, H, ShadeColor(base, -84));
        cornerPixels(s, ShadeColor(base, -72));
        return;
    }
    const int64_t focusColour = f.xpDefaultColors ? int64_t(kXPFocusRing) : f.xpColorPressed;
    const int64_t hoverColour = f.xpDefaultColors ? int64_t(kXPHoverRing) : f.xpColorHover;
    const uint32_t dark = s.sys(k3DDarkShadow);

    if (mode == 0) {
        // The gradient darkens by up to 25 towards the bottom. At H = 50 the step is 0.5, so row
        // 10 is 5 darker and row 25 is 12 darker. Row 0 is not reached and y = H is clipped; the
        // frame drawn next covers the top row. H is at least 1, as PaintButton returns early for
        // less.
        const float step = 25.0f / static_cast<float>(H);
        const uint32_t base = ShadeColor(back, 48);
        for (int y = 1; y <= H; ++y)
            s.line(0, y, W, y, ShadeColor(base, roundEven(-step * static_cast<float>(y))));
        s.frame(0, 0, W, H, k3DDarkShadow);
        cornerPixels(s, dark);
        if (f.hasFocus) {
            // The ring is framed first and its edges are then redrawn in lighter and darker shades
            // of the same colour, so the later lines must stay after the frame. Without focus, the
            // same band carries plain edge shading taken from the face colour.
            s.frame(1, 2, W - 1, H - 2, focusColour);
            const uint32_t fc = s.sys(focusColour);
            s.line(2, H - 2, W - 2, H - 2, ShadeColor(fc, -33));
            s.line(2, 1, W - 2, 1, ShadeColor(fc, 65));
            s.line(1, 2, W - 1, 2, ShadeColor(fc, 50));
            s.line(2, 3, 2, H - 3, ShadeColor(fc, 31));
            s.line(W - 3, 3, W - 3, H - 3, ShadeColor(fc, 31));
        } else {
            s.line(2, H - 2, W - 2, H - 2, ShadeColor(base, -48));
            s.line(1, H - 3, W - 2, H - 3, ShadeColor(base, -32));
            s.line(W - 2, 2, W - 2, H - 2, ShadeColor(base, -36));
            s.line(W - 3, 3, W - 3, H - 3, ShadeColor(base, -24));
            s.line(2, 1, W - 2, 1, ShadeColor(base, 16));
            s.line(1, 2, W - 2, 2, ShadeColor(base, 10));
            s.line(1, 2, 1, H - 2, ShadeColor(base, -5));
            s.line(2, 3, 2, H - 3, ShadeColor(base, -10));
        }
        // Comes after the focus ring and uses the same pixels, so a focused button under the
        // pointer shows the hover colour.
        if (hot) {
            s.frame(1, 2, W - 1, H - 2, hoverColour);
            const uint32_t v = s.sys(hoverColour);
            s.line(2, H - 2, W - 2, H - 2, ShadeColor(v, -40));
            s.line(2, 1, W - 2, 1, ShadeColor(v, 90));
            s.line(1, 2, W - 1, 2, ShadeColor(v, 35));
            s.line(2, 3, 2, H - 3, ShadeColor(v, 20));
            s.line(W - 3, 3, W - 3, H - 3, ShadeColor(v, 20));
        }
    } else if (mode == 2) {
        // The pressed gradient runs the other way: y counts up from the bottom row, so the top
        // becomes darkest, by 15, and the face looks hollow.
        const float step = 15.0f / static_cast<float>(H);
        // The two shades can't be merged into one of 16, because the first clamps: a red of 230
        // goes to 255 and then 223, not 246.
        const uint32_t base = ShadeColor(ShadeColor(back, 48), -32);
        for (int y = 1; y <= H; ++y)
            s.line(0, H - y, W, H - y, ShadeColor(base, roundEven(-step * static_cast<float>(y))));
        s.frame(0, 0, W, H, k3DDarkShadow);
        cornerPixels(s, dark);
        s.line(2, H - 2, W - 2, H - 2, ShadeColor(base, 16));
        s.line(1, H - 3, W - 2, H - 3, ShadeColor(base, 10));
        s.line(W - 2, 2, W - 2, H - 2, ShadeColor(base, 5));
        s.line(W - 3, 3, W - 3, H - 3, base);
        s.line(2, 1, W - 2, 1, ShadeColor(base, -32));
        s.line(1, 2, W - 2, 2, ShadeColor(base, -24));
        s.line(1, 2, 1, H - 2, ShadeColor(base, -32));
        s.line(2, 2, 2, H - 2, ShadeColor(base, -22));
    }
}

// Chooses the face by style. At rest style 0 is raised while style 1 draws no edge until it is
// hovered or pressed; styles 2 and 3 return before the default frame is considered.
void drawButtonState(Surface &s, const ButtonFace &f) {
    const int style = f.buttonStyle;
    // In design mode the look of styles 0, 1 and 3 ignores hover, press and focus. Style 2 repeats
    // the background pass, which PaintButton has already run, and gets no border.
    if (f.designMode) {
        if (style == 3)
            drawXPFace(s, f, 0, false);
        else if (style == 2)
            drawBackground(s, f);
        else
            drawRaised(s, f);
        return;
    }
    if (style == 2) {
        if (f.xpShowBorderAlways || f.isHover)
            s.frame(0, 0, s.W(), s.H(), f.foreColor);
        return;
    }
    if (style == 3) {
        if (f.isDown)
            drawXPFace(s, f, 2, false);
        else
            drawXPFace(s, f, 0, f.isHover);
        return;
    }
    // Style 0, style 1 and every unknown style (drawn as style 1).
    if (f.isDown)
        drawSunken(s, f);
    else if (f.isHover || style == 0)
        drawRaised(s, f);
    // The host's default mark draws the frame whether or not the button is down. Focus alone does
    // so only for a released button of style 0.
    if (f.displayAsDefault || (!f.isDown && f.hasFocus && style == 0))
        drawDefaultFrame(s, f);
}

// ---- Picture ---------------------------------------------------------------

// Pixels that a greyed or shadowed picture shows: those that are not white
// once the transparent parts are white.
bool isInk(QRgb p) { return qAlpha(p) >= 128 && (p & 0xFFFFFF) != 0xFFFFFF; }

// Embossed grey (highlight one pixel right and down, shadow on top) or a flat
// grey silhouette of the ink pixels of src, drawn onto dst at (dx, dy).
void drawInk(QImage &dst, const QImage &src, int dx, int dy, bool shadow, uint32_t highlight, uint32_t dark) {
    auto put = [&](int x, int y, uint32_t rgb) {
        if (x >= 0 && y >= 0 && x < dst.width() && y < dst.height())
            dst.setPixel(x, y, ToQRgb(rgb));
    };
    if (shadow) {
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x)
                if (isInk(src.pixel(x, y)))
                    put(dx + x, dy + y, kPictureShadow);
        return;
    }
    // The highlight copy must come first. Ink at (5, 5) lights (6, 6), but if (6, 6) is ink too,
    // the dark pass takes it back, leaving highlight only along the lower right edges.
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            if (isInk(src.pixel(x, y)))
                put(dx + x + 1, dy + y + 1, highlight);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            if (isInk(src.pixel(x, y)))
                put(dx + x, dy + y, dark);
}

QImage stretched(const QImage &src, int w, int h) {
    if (src.size() == QSize(w, h))
        return src;
    // Fast scaling picks existing pixels and doesn't blend. Smoothing would mix the key colour
    // into its neighbours, and those mixed pixels would no longer match the key in keyedCopy.
    return src.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Works at the original size first and scales afterwards. An image larger than ow by oh is cropped
// at the right and bottom; a smaller one is padded with black here, or with white when only its
// ink is wanted.
void drawBitmapPicture(Surface &s, const ButtonFace &f, bool normal, const BRect &rect, bool shadow) {
    const int ow = f.originalPicSizeW, oh = f.originalPicSizeH;
    const int pw = f.pictureWidth, ph = f.pictureHeight;
    if (ow <= 0 || oh <= 0 || pw <= 0 || ph <= 0)
        return;
    const QImage pic = f.picture.image.convertToFormat(QImage::Format_RGB32);
    const uint32_t key = s.sys(f.maskColor);
    QImage a(ow, oh, QImage::Format_RGB32);
    if (normal) {
        a.fill(Qt::black);
        {
            // The inner block ends the painter before the image is scaled and read.
            QPainter p(&a);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, pic);
        }
        s.keyedCopy(stretched(a, pw, ph), rect.left, rect.top, key);
        return;
    }
    // Pixels of the mask colour are not copied and so stay white, which isInk treats as empty.
    // White parts of the picture itself disappear from the grey version in the same way.
    a.fill(Qt::white);
    const QRgb k = ToQRgb(key) & 0xFFFFFF;
    for (int y = 0; y < std::min(oh, pic.height()); ++y)
        for (int x = 0; x < std::min(ow, pic.width()); ++x) {
            const QRgb p = pic.pixel(x, y);
            if ((p & 0xFFFFFF) != k)
                a.setPixel(x, y, p);
        }
    drawInk(s.image(), stretched(a, pw, ph), rect.left, rect.top, shadow, s.sys(k3DHighlight), s.sys(kButtonShadow));
}

// Icons carry their own alpha, so the mask colour plays no part. The normal picture is blended
// straight onto the face, scaled from its original size to the rectangle.
void drawIconPicture(Surface &s, const ButtonFace &f, bool normal, const BRect &rect, bool shadow) {
    const int ow = f.originalPicSizeW, oh = f.originalPicSizeH;
    if (ow <= 0 || oh <= 0)
        return;
    const QImage pic = f.picture.image.convertToFormat(QImage::Format_ARGB32);
    if (normal) {
        if (rect.width() <= 0 || rect.height() <= 0)
            return;
        QPainter p(&s.image());
        p.drawImage(QRect(rect.left, rect.top, rect.width(), rect.height()), pic, QRect(0, 0, ow, oh));
        return;
    }
    const int pw = f.pictureWidth, ph = f.pictureHeight;
    if (pw <= 0 || ph <= 0 || rect.width() <= 0 || rect.height() <= 0)
        return;
    // The grey version is built on black, scaled, and copied with black as the key, so the
    // untouched background drops out. Any ink colour that is itself black drops out with it.
    QImage a(ow, oh, QImage::Format_RGB32);
    a.fill(Qt::black);
    drawInk(a, pic, 0, 0, shadow, s.sys(k3DHighlight), s.sys(kButtonShadow));
    QImage b(pw, ph, QImage::Format_RGB32);
    b.fill(Qt::black);
    {
        QPainter p(&b);
        p.drawImage(QRect(0, 0, rect.width(), rect.height()), a);
    }
    s.keyedCopy(b, rect.left, rect.top, 0);
}

void drawPictureAt(Surface &s, const ButtonFace &f, bool normal, const BRect &rect, bool shadow) {
    if (f.picture.type == ButtonPicture::Bitmap)
        drawBitmapPicture(s, f, normal, rect, shadow);
    else if (f.picture.type == ButtonPicture::Icon)
        drawIconPicture(s, f, normal, rect, shadow);
}

void drawPicture(Surface &s, const ButtonFace &f, const BRect &pictureRect) {
    if (f.picture.isNone())
        return;
    // Under the pointer a style 2 picture rises by 3 pixels: one placed at (10, 10) is drawn at
    // (7, 7), with its flat shadow left at (10, 10). In the other styles a press moves it 1 pixel
    // right and down.
    const bool lifted = f.isHover && !f.isDown && f.buttonStyle == 2;
    const int d = lifted ? -3 : (f.isDown && f.buttonStyle != 2 ? 1 : 0);
    const BRect moved{pictureRect.left + d, pictureRect.top + d, pictureRect.right + d, pictureRect.bottom + d};
    if (f.enabled) {
        // The shadow goes first so that the raised picture covers most of it.
        if (lifted)
            drawPictureAt(s, f, false, pictureRect, true);
        drawPictureAt(s, f, true, moved, false);
    } else {
        drawPictureAt(s, f, false, moved, false);
    }
}

// ---- Focus rectangle and caption --------------------------------------------

// The dotted focus rectangle: every other pixel of the frame inverted.
void drawFocusRect(Surface &s, const BRect &r) {
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // The dot pattern follows x + y in surface coordinates, so it continues evenly around the
    // corners.
    auto invert = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= s.W() || y >= s.H() || (x + y) % 2 != 0)
            return;
        s.image().setPixel(x, y, s.image().pixel(x, y) ^ 0x00FFFFFF);
    };
    for (int x = r.left; x < r.right; ++x) {
        invert(x, r.top);
        // A rectangle one pixel high has the same top and bottom row; inverting it twice would
        // restore the pixels and the line would vanish. The width test below does the same for
        // columns, and y skips the first and last rows because their corners are done.
        if (r.bottom - 1 != r.top)
            invert(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        invert(r.left, y);
        if (r.right - 1 != r.left)
            invert(r.right - 1, y);
    }
}

void drawCaptionText(QImage &img, const QFont &font, const BRect &r, const QString &caption, uint32_t rgb) {
    QPainter p(&img);
    p.setFont(font);
    p.setPen(QColor::fromRgb(ToQRgb(rgb)));
    // Takes off the margin that MeasureCaption added, so the text wraps at the width it was
    // measured with: 40 pixels of text give a rectangle of 42 and a box of 40 again.
    const QRect box(r.left + kCaptionMargin, r.top, r.width() - 2 * kCaptionMargin, r.height());
    p.drawText(box, kCaptionFlags, caption);
}

void drawCaption(Surface &s, const ButtonFace &f, const BRect &captionRect) {
    if (f.caption.isEmpty())
        return;
    BRect r = captionRect;
    // Moves the caption with the pressed face, by the same pixel that drawPicture uses.
    if (f.isDown && f.buttonStyle != 2)
        r = BRect{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    if (f.enabled) {
        drawCaptionText(s.image(), f.font, r, f.caption, s.sys(f.foreColor));
        return;
    }
    // Disabled text is embossed: the highlight copy lies one pixel right and down, and the shadow
    // copy is drawn last so that it stays whole.
    const BRect shifted{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    drawCaptionText(s.image(), f.font, shifted, f.caption, s.sys(k3DHighlight));
    drawCaptionText(s.image(), f.font, r, f.caption, s.sys(kButtonShadow));
}

} // namespace

// ---- Public helpers ---------------------------------------------------------

ButtonPicture ButtonPicture::FromImage(const QImage &image, int type) {
    // A null image still yields the requested type, with no pixels. Bitmaps lose their alpha here
    // and depend on the mask colour for transparency; any other type keeps its alpha.
    ButtonPicture p;
    p.type = type;
    if (image.isNull())
        return p;
    p.image = type == Bitmap ? image.convertToFormat(QImage::Format_RGB32)
                             : image.convertToFormat(QImage::Format_ARGB32);
    return p;
}

// Returns an empty picture for a missing, non-regular or unreadable file, so callers get no
// separate error.
ButtonPicture ButtonPicture::Load(const QString &file) {
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return {};
    QImageReader reader(file);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    // The suffix, not the decoded content, decides the type. A png therefore counts as an icon and
    // keeps its alpha, while a gif counts as a bitmap and loses it.
    const QString suffix = QFileInfo(file).suffix().toLower();
    static const QStringList bitmaps = {QStringLiteral("bmp"), QStringLiteral("dib"), QStringLiteral("gif"),
                                        QStringLiteral("jpg"), QStringLiteral("jpeg")};
    return FromImage(image, bitmaps.contains(suffix) ? Bitmap : Icon);
}

uint32_t TranslateSysColor(int64_t colour, const QPalette &palette) {
    // The cast keeps the low 32 bits, so a system colour stored as a negative 32-bit number gives
    // the same result as its positive form. Values up to 0xFFFFFF are plain colours; above that
    // the low 24 bits are an index, and an unknown index gives black.
    const uint32_t c = static_cast<uint32_t>(colour);
    if (c <= 0xFFFFFF)
        return c;
    const auto sys = vb::SystemColor(static_cast<int>(c & 0xFFFFFF), palette);
    if (!sys)
        return 0;
    return static_cast<uint32_t>(vb::LongFromColor(*sys));
}

RGBParts SplitRGB(int64_t colour) {
    const double c = static_cast<double>(colour);
    RGBParts parts;
    // Peels the channels off from the top: 0xFF8040 gives blue 255, green 128 and red 64.
    parts.blue = std::trunc(c / 65536.0);
    parts.green = std::trunc((c - parts.blue * 65536.0) / 256.0);
    parts.red = c - parts.blue * 65536.0 - parts.green * 256.0;
    return parts;
}

// Red and green move by k itself, blue in proportion to its own value, so a blue of 0 stays 0.
// With k = -24, (240, 240, 240) becomes (216, 216, 210), since 240 * -24 / 192 is -30.
uint32_t ShadeColor(uint32_t colour, int k) {
    const int red = static_cast<int>(colour & 255);
    const int green = static_cast<int>((colour / 256) % 256);
    const int blue = static_cast<int>((colour / 65536) % 256);
    return makeRGB(red + k, green + k, blue + (blue * k) / 192);
}

// Adds the same amount to the three channels, unlike ShadeColor, so the two don't undo each other
// exactly.
uint32_t Lighten(uint32_t colour, int s) {
    const RGBParts p = SplitRGB(colour);
    return makeRGB(static_cast<int>(p.red) + s, static_cast<int>(p.green) + s, static_cast<int>(p.blue) + s);
}

QRgb ToQRgb(uint32_t colour) { return qRgb(colour & 255, (colour >> 8) & 255, (colour >> 16) & 255); }

QSize MeasureCaption(const QString &caption, const QFont &font, int innerWidth) {
    // Measured on an image, so the measure and the drawing share one resolution.
    QImage device(1, 1, QImage::Format_RGB32);
    const QFontMetrics fm(font, &device);
    // At least 1, so a button narrower than its margins still gives a usable wrap width. A word
    // wider than this isn't broken, so the result can exceed innerWidth.
    const int avail = std::max(1, innerWidth - 2 * kCaptionMargin);
    // The great height keeps the number of lines from being limited. The flags must be the same as
    // in drawCaptionText, or the wrapping and the access key mark would measure differently from
    // what is drawn.
    const QRect r = fm.boundingRect(QRect(0, 0, avail, 100000), kCaptionFlags, caption);
    const int w = caption.isEmpty() ? 0 : r.width() + 2 * kCaptionMargin;
    const int h = caption.isEmpty() ? 0 : r.height();
    return {w, h};
}

ButtonLayout ArrangeButton(int W, int H, bool hasPicture, bool hasCaption, QSize captionSize,
                           int PW, int PH, int position, const ButtonLayout &previous) {
    // Starts from the previous layout, so a rectangle that isn't computed this time keeps its old
    // value: the picture's when there is no picture, the caption's when there is no caption.
    ButtonLayout out = previous;
    out.client = BRect{0, 0, W - 1, H - 1};
    // The far edges are exclusive: W = 100 gives an inner span from 4 to 96, that is W - 8, the
    // width CalcLayout allows the caption.
    out.inner = BRect{out.client.left + 4, out.client.top + 4, out.client.right - 4 + 1, out.client.bottom - 4 + 1};
    const int L = out.inner.left, T = out.inner.top, R = out.inner.right, B = out.inner.bottom;
    const int CW = captionSize.width(), CH = captionSize.height();
    const BRect centredCaption{L + ((R - L) - CW) / 2, T + ((B - T) - CH) / 2,
                               L + ((R - L) - CW) / 2 + CW, T + ((B - T) - CH) / 2 + CH};
    if (!hasPicture) {
        out.caption = centredCaption;
        return out;
    }
    if (!hasCaption) {
        const int left = L + ((R - L) - PW) / 2, top = T + ((B - T) - PH) / 2;
        out.picture = BRect{left, top, left + PW, top + PH};
        return out;
    }
    out.caption = centredCaption;
    int pl = 0, pt = 0, cl = 0, ct = 0;
    switch (position) {
    case 0: // picture above
        pt = T + ((B - T) - (PH + kGap + CH)) / 2;
        pl = L + ((R - L) - PW) / 2;
        ct = pt + PH + kGap;
        cl = L + ((R - L) - CW) / 2;
        break;
    case 1: // picture left
        // The pair is centred as one block. With an inner span from 4 to 96, a picture 16 wide and
        // a caption 40 wide, the block is 60 wide, so the picture starts at 20 and the caption at
        // 40, leaving 16 pixels on either side.
        pt = T + ((B - T) - PH) / 2;
        pl = L + ((R - L) - (PW + kGap + CW)) / 2;
        ct = T + ((B - T) - CH) / 2;
        cl = pl + PW + kGap;
        break;
    case 2: // picture right
        ct = T + ((B - T) - CH) / 2;
        cl = L + ((R - L) - (PW + kGap + CW)) / 2;
        pt = T + ((B - T) - PH) / 2;
        pl = cl + CW + kGap;
        break;
    case 3: // picture below
        ct = T + ((B - T) - (PH + kGap + CH)) / 2;
        cl = L + ((R - L) - CW) / 2;
        pt = ct + CH + kGap;
        pl = L + ((R - L) - PW) / 2;
        break;
    // An unknown position centres the caption and leaves the picture's rectangle as it was.
    default:
        return out;
    }
    out.picture = BRect{pl, pt, pl + PW, pt + PH};
    out.caption = BRect{cl, ct, cl + CW, ct + CH};
    return out;
}

ButtonLayout CalcLayout(const ButtonFace &f) {
    const bool hasPicture = !f.picture.isNone();
    const bool hasCaption = !f.caption.isEmpty();
    QSize captionSize;
    // A picture without a caption needs no measuring, which spares the font work. The size then
    // stays invalid, but ArrangeButton uses no result of it in that case.
    if (!hasPicture || hasCaption)
        captionSize = MeasureCaption(f.caption, f.font, f.width - 8);
    return ArrangeButton(f.width, f.height, hasPicture, hasCaption, captionSize, f.pictureWidth,
                         f.pictureHeight, f.picturePosition, f.layout);
}

QImage PaintButton(const ButtonFace &f, ButtonLayout *layoutOut) {
    // Without any area there is no image, and the old layout is handed back unchanged.
    if (f.width < 1 || f.height < 1) {
        if (layoutOut)
            *layoutOut = f.layout;
        return {};
    }
    QImage img(f.width, f.height, QImage::Format_RGB32);
    Surface s(img, f);
    // A new QImage holds undefined pixels, so this fill must come first; the later passes don't
    // always cover the whole surface.
    s.fill(0, 0, f.width, f.height, f.backColor);
    drawBackground(s, f);
    if (f.buttonStyle != 4)
        drawButtonState(s, f);
    const ButtonLayout layout = CalcLayout(f);
    drawPicture(s, f, layout.picture);
    // Style 3 shows focus by the ring in its own face. The dotted rectangle inverts what is
    // already there, so it must follow the face and picture, and the caption comes after it so
    // that its text isn't inverted.
    if (f.hasFocus && f.showFocusRect && f.buttonStyle != 3)
        drawFocusRect(s, BRect{4, 4, f.width - 4, f.height - 4});
    drawCaption(s, f, layout.caption);
    if (layoutOut)
        *layoutOut = layout;
    return img;
}

QRegion MakeButtonRegion(int W, int H) {
    if (W < 1 || H < 1)
        return {};
    QRegion region(0, 0, W, H);
    // Three pixels go at each corner: the corner itself and its two neighbours along the edges.
    // Very small sizes lose much of their area: 3 by 3 keeps just the centre pixel, and 2 by 2
    // keeps nothing.
    const QPoint cut[] = {{0, 0},         {1, 0},         {0, 1},         {W - 2, 0},
                          {W - 1, 0},     {W - 1, 1},     {0, H - 1},     {1, H - 1},
                          {0, H - 2},     {W - 2, H - 1}, {W - 1, H - 1}, {W - 1, H - 2}};
    for (const QPoint &p : cut)
        region -= QRegion(p.x(), p.y(), 1, 1);
    return region;
}

QString AccessKeyList(const QString &caption) {
    if (caption.size() < 2)
        return {};
    // "&Open" gives "o". A marker at the very end has no letter after it and gives none.
    const qsizetype p = caption.indexOf(u'&');
    if (p < 0 || p == caption.size() - 1)
        return {};
    if (caption[p + 1] != u'&')
        return caption.mid(p + 1, 1).toLower();
    // A first "&&" is a literal ampersand, so one further marker is tried: "Save && &Close" gives
    // "c". The search goes no further, so a second "&&" ends it with no key.
    const qsizetype q = caption.indexOf(u'&', p + 2);
    if (q >= 0 && q + 1 < caption.size() && caption[q + 1] != u'&')
        return caption.mid(q + 1, 1).toLower();
    return {};
}

} // namespace ui
