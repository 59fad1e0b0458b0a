#include "ui/fonts.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QWidget>
#include <cmath>
#include <iterator>

#include <fontconfig/fontconfig.h>

namespace ui {

namespace {

// The design's dots per inch: 1440 twips an inch, 15 twips a pixel.
constexpr double kDesignDpi = 96.0;

const FontReplacement kTable[] = {
    // The windows' face: Liberation Sans has Arial's widths, which match it at 8 pt.
    {"MS Sans Serif", "Liberation Sans", QFont::SansSerif},
    // Metric-compatible with Arial.
    {"Arial", "Liberation Sans", QFont::SansSerif},
    // The menus' tiny separator titles: a face drawn clearly at 8 to 9 pixels.
    {"Small Fonts", "DejaVu Sans", QFont::SansSerif},
    // The figures in the 16-pixel tray picture: a narrow serif face.
    {"MS Serif", "DejaVu Serif Condensed", QFont::Serif},
};

const FontReplacement *find(const QString &designFace) {
    for (const FontReplacement &r : kTable)
        if (designFace.compare(QLatin1String(r.designFace), Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

} // namespace

const FontReplacement *FontTable(int *count) {
    if (count)
        *count = static_cast<int>(std::size(kTable));
    return kTable;
}

QString ReplacementFamily(const QString &designFace) {
    const FontReplacement *r = find(designFace);
    return r ? QString::fromLatin1(r->family) : designFace;
}

int DesignPixelSize(double points) {
    const int px = static_cast<int>(std::lround(points * kDesignDpi / 72.0));
    return px < 1 ? 1 : px;
}

QFont DesignFont(const QString &designFace, double points, bool bold) {
    QFont f(ReplacementFamily(designFace));
    if (const FontReplacement *r = find(designFace))
        f.setStyleHint(r->hint);
    f.setPixelSize(DesignPixelSize(points));
    f.setBold(bold);
    return f;
}

QString NarrowFamily() { return QStringLiteral("Liberation Sans Narrow"); }

QFont WindowFont() { return DesignFont(QStringLiteral("MS Sans Serif"), 8); }

QFont TitleBarFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(DesignPixelSize(8));
    f.setBold(true);
    return f;
}

int WindowWidthForTitle(const QString &title) {
    constexpr int kButtons = 3, kButtonWidth = 16, kEdge = 4;
    // The label's own padding on either side of the text.
    constexpr int kLabelPadding = 3;
    // The title's shadow a pixel to the right, and the window manager's own
    // rounding of the glyphs' widths, a few pixels over a title.
    constexpr int kShadowAndRounding = 4;
    const QFontMetricsF fm(TitleBarFont());
    const int text = static_cast<int>(std::ceil(fm.horizontalAdvance(title)));
    return text + 2 * kLabelPadding + kShadowAndRounding + 2 * (kEdge + kButtons * kButtonWidth);
}

void UseWindowFont(QWidget *window) {
    if (window)
        window->setFont(WindowFont());
}

void UseDesignFonts() { QApplication::setFont(WindowFont()); }

void LoadFontConfiguration() { FcInit(); }

} // namespace ui
