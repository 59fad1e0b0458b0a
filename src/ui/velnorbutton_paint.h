// The push button's face: layout of picture and caption, the face of every
// style, the rounded window region and the colour rules they share. All of it
// works on plain values and returns an image or rectangles, so the widget only
// feeds its state in and shows the result.
#pragma once

#include <QFont>
#include <QImage>
#include <QMetaType>
#include <QPalette>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QString>
#include <cstdint>

namespace ui {

// A rectangle as left, top, right, bottom; right and bottom are exclusive.
struct BRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const BRect &) const = default;
};

// A picture the button carries. A bitmap is drawn with its mask colour
// transparent; an icon with its own transparency; a picture of any other type
// takes its place in the layout but is not drawn. A picture without an image
// counts as no picture.
struct ButtonPicture {
    enum Type { None = 0, Bitmap = 1, Metafile = 2, Icon = 3, EnhancedMetafile = 4 };
    int type = None;
    QImage image;

    bool isNone() const { return image.isNull(); }
    int width() const { return image.width(); }
    int height() const { return image.height(); }
    bool operator==(const ButtonPicture &o) const { return type == o.type && image == o.image; }

    static ButtonPicture FromImage(const QImage &image, int type);
    // Loads a picture file: ".bmp", ".dib", ".gif", ".jpg" and ".jpeg" load as
    // bitmaps, everything else (".ico", ".png", ...) as icons. A missing or
    // unreadable file gives no picture.
    static ButtonPicture Load(const QString &file);
};

// Where picture and caption go (the rectangles the painters use).
struct ButtonLayout {
    BRect client;
    BRect inner;
    BRect picture;
    BRect caption;
    bool operator==(const ButtonLayout &) const = default;
};

// Everything the face depends on. Colours are 32-bit colour values: an RGB
// value (red in the low byte) or 0x80000000 plus a system colour index.
struct ButtonFace {
    int width = 0;
    int height = 0;
    int buttonStyle = 2;
    bool enabled = true;
    bool hasFocus = false;
    bool isDown = false;
    bool isHover = false;
    bool designMode = false;        // the host is being designed
    bool displayAsDefault = false;  // the host reports this as its default button

    QString caption;
    QFont font;
    ButtonPicture picture;
    int pictureWidth = 32;
    int pictureHeight = 32;
    int originalPicSizeW = 32;
    int originalPicSizeH = 32;
    int picturePosition = 1;

    int64_t backColor = 0x8000000F;
    int64_t foreColor = 0x80000012;
    int64_t maskColor = 0;
    int64_t xpColorPressed = 0x80000014;
    int64_t xpColorHover = 0x80000016;
    bool xpDefaultColors = true;
    bool xpShowBorderAlways = false;
    bool showFocusRect = true;
    bool transparentBG = false;
    int bevel = 1;
    int bevelDepth = 8;

    QPalette palette;            // answers the system colours
    QImage parentBackground;     // the parent's background picture, if any
    QPoint positionInParent;     // the button's place on it, pixels

    ButtonLayout layout;         // the rectangles of the previous repaint
};

// Built-in ring colours of the rounded face.
inline constexpr uint32_t kXPFocusRing = 0xE6AA8C;  // RGB(140, 170, 230)
inline constexpr uint32_t kXPHoverRing = 0x4799E1;  // RGB(225, 153, 71)
// Grey of a picture's shadow.
inline constexpr uint32_t kPictureShadow = 0x929292; // RGB(146, 146, 146)

// A colour value as a plain RGB value: itself when 0 to 0xFFFFFF, otherwise
// the system colour of index (value AND 0xFFFFFF); black for an unknown index.
uint32_t TranslateSysColor(int64_t colour, const QPalette &palette = QPalette());

struct RGBParts {
    double red = 0;
    double green = 0;
    double blue = 0;
};
RGBParts SplitRGB(int64_t colour);

// Red and green move by k, blue by (blue * k) div 192; each clamped to 0..255.
uint32_t ShadeColor(uint32_t colour, int k);
// Each channel plus s, clamped to 0..255.
uint32_t Lighten(uint32_t colour, int s);
// An RGB value (red in the low byte) as an opaque QRgb.
QRgb ToQRgb(uint32_t colour);

// Measures a caption as the button wraps it within innerWidth pixels.
QSize MeasureCaption(const QString &caption, const QFont &font, int innerWidth);

// The layout arithmetic for a surface of width by height pixels, a caption of
// the measured size and a picture of pictureWidth by pictureHeight. A
// rectangle the rules leave alone keeps its value from previous.
ButtonLayout ArrangeButton(int width, int height, bool hasPicture, bool hasCaption,
                           QSize captionSize, int pictureWidth, int pictureHeight,
                           int picturePosition, const ButtonLayout &previous);

// The layout of a face (measures its caption in its font).
ButtonLayout CalcLayout(const ButtonFace &face);

// The whole repaint: background, face, picture, focus rectangle, caption. A
// surface without pixels (width or height below 1) gives a null image.
// layoutOut, when given, receives the rectangles used.
QImage PaintButton(const ButtonFace &face, ButtonLayout *layoutOut = nullptr);

// The rounded window region of style 3: the rectangle without three pixels at
// each corner. Empty for a surface without pixels.
QRegion MakeButtonRegion(int width, int height);

// The access key a caption gives, in lower case; "" for none.
QString AccessKeyList(const QString &caption);

} // namespace ui

Q_DECLARE_METATYPE(ui::ButtonPicture)
