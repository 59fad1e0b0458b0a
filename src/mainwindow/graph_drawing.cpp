/*
 * Turns the recorded traffic history into a small picture, in one of three styles, and formats the
 * captions that go with it. DrawGraph picks the geometry for the style, scales the samples so the
 * largest fits the drawing height, and hands each one to a column helper as a y coordinate, where
 * smaller means higher. The helpers share one Painter, whose geometry and current colour must be
 * set before they are called. The functions after the helpers work without a painter: they fill
 * colour shades, place grid lines and build the text lines.
 */
#include "mainwindow/graph_drawing.h"

#include "base/colors.h"
#include "base/values.h"

#include <algorithm>
#include <cmath>

namespace mainwindow {

namespace {

// Coordinates far outside the picture are pulled in to a band around it: the
// part inside the picture stays the same, and a sample far above the scale
// still draws its full clipped column.
constexpr double kReach = 4000;

// The clamp comes before the cast because converting an infinite or huge double to int is
// undefined.
int clampY(double y) {
    if (std::isnan(y))
        return 0;
    return static_cast<int>(std::clamp(y, -kReach, kReach));
}

double sampleOf(double v) { return std::isnan(v) ? 0 : v; }

// floor(v / scale) held to the band.
double rows(double v, double scale) { return std::floor(std::clamp(sampleOf(v) / scale, -kReach, kReach)); }

// The lowest byte is red and the third is blue, so 0x0000FF gives pure red.
QColor colorOf(uint32_t vbColor) { return QColor(vbColor & 255, (vbColor >> 8) & 255, (vbColor >> 16) & 255); }

struct Painter {
    QPainter p;
    GraphGeometry g;
    QColor colour;
    explicit Painter(QImage &image) : p(&image) {
        p.setRenderHint(QPainter::Antialiasing, false);
        solid(Qt::black);
    }
    // Changes only the pen, not the stored colour: line() follows this call, while vline() keeps
    // the colour of the last solid().
    void pen(const QColor &c, Qt::PenStyle style) {
        QPen pen(c, 0, style, Qt::SquareCap);
        p.setPen(pen);
    }
    void solid(const QColor &c) {
        colour = c;
        pen(c, Qt::SolidLine);
    }
    void line(int x1, int y1, int x2, int y2) { p.drawLine(x1, y1, x2, y2); }
    // A solid vertical line of the current colour, both end points included.
    void vline(int x, int y1, int y2) {
        p.fillRect(QRect(QPoint(x, std::min(y1, y2)), QPoint(x, std::max(y1, y2))), colour);
    }
};

// Draws three one-pixel columns that step a quarter of the way each from the previous height
// towards the current one. With yPrev 40 and yCur 20, d is 5 and the tops are 35, 30 and 25.
void Draw2D(Painter &pt, const GraphColors &colors, int index, int x, int yPrev, int yCur) {
    const GraphGeometry &g = pt.g;
    const int d = static_cast<int>(std::floor((yPrev - yCur) / 4.0));
    pt.solid(colorOf(colors[index][kFront]));
    for (int k = 0; k <= 2; ++k)
        pt.vline(x + g.GraphShiftX + k, yPrev - (k + 1) * d, g.GraphHeight);
}

// Draws one block from back to front: side face, front, then the slanted top. Blocks must be drawn
// left to right, as the next one covers part of its neighbour.
void Draw3D(Painter &pt, const GraphColors &colors, int index, int x, int yPrev, int yCur) {
    const GraphGeometry &g = pt.g;
    const int H = g.GraphHeight, D = g.GraphShiftY;
    const int X = x + g.GraphShiftX + g.GraphColumnWidth;
    const QColor side = colorOf(colors[index][kSide]);
    pt.solid(side);
    pt.line(X, H, X + D, H - D);
    pt.line(X, yPrev, X + D, yPrev - D);
    // The side face shows only where the following sample is lower; otherwise the next block would
    // hide it.
    if (yCur > yPrev)
        for (int k = 0; k < D; ++k)
            pt.vline(X + k, yPrev - k, H - k);
    const int left = x + g.GraphShiftX;
    pt.p.fillRect(QRect(QPoint(left, std::min(yPrev, H)), QPoint(X, std::max(yPrev, H))),
                  colorOf(colors[index][kFront]));
    pt.solid(colorOf(colors[index][kTop]));
    for (int c = left; c <= X; ++c)
        pt.line(c, yPrev, c + D, yPrev - D);
}

// Since vline orders its end points, a zero sample, whose top equals GraphHeight, still colours
// the bottom row.
void Draw2D_Real(Painter &pt, int x, int yTop, uint32_t colour) {
    pt.colour = colorOf(colour);
    pt.vline(x + pt.g.GraphShiftX, yTop, pt.g.GraphHeight - 1);
}

void DrawScale(Painter &pt, GraphPicture &out, const GraphSettings &s, int width, double maximum, int mode,
               Qt::PenStyle style, int lineOffset, const QLocale &locale) {
    if (s.GraphScale) {
        out.scaleCaption.clear();
        out.scaleShown = false;
        return;
    }
    const int H = pt.g.GraphHeight;
    const QString unit = GraphScaleUnit(s.scale.NetworkSpeed);
    // In mode 0 the line sits at a fixed height and the caption is the value there: offset 31,
    // height 49 and maximum 100 give 63.27, shown as 63. Values below 10 keep up to two decimals.
    // In the other mode the line marks the maximum itself.
    if (mode == 0) {
        const double r = vb::Round(lineOffset * maximum / H, 2);
        const double whole = std::floor(r);
        out.scaleCaption = vb::NumText(whole > 9 ? whole : r, locale) + unit;
    } else {
        out.scaleCaption = vb::NumText(maximum, locale) + unit;
    }
    out.scaleShown = true;
    pt.pen(s.ScaleColor, style);
    pt.line(1, H - lineOffset, width, H - lineOffset);
    pt.solid(s.ScaleColor);
}

double scaleMaximum(const History &samples, int start, bool upload, const GraphSettings &s) {
    return ReturnMaxValue(samples, start, upload, false, s.scale);
}

// The maximum handed to the scale: rounded to a whole number, half to even.
double roundedMax(double max) { return std::isfinite(max) ? vb::Round(max) : 0; }

} // namespace

void GetColorShades(GraphColors &colors, const QString &choice, int set) {
    static const int table[4][4][3] = {
        {{29, 46, 75}, {51, 62, 105}, {49, 117, 184}, {0, 0, 255}},
        {{0, 87, 22}, {51, 147, 82}, {111, 207, 142}, {0, 255, 0}},
        {{87, 0, 0}, {147, 58, 51}, {207, 118, 111}, {255, 0, 0}},
        {{204, 183, 38}, {214, 225, 101}, {231, 235, 187}, {255, 255, 0}},
    };
    // Anything but a single digit 0 to 3, or a set outside 0 to 2, leaves the colours as they
    // were.
    if (set < 0 || set > 2 || choice.size() != 1 || choice[0] < QLatin1Char('0') || choice[0] > QLatin1Char('3'))
        return;
    const int c = choice[0].unicode() - '0';
    for (int k = 0; k < 4; ++k)
        colors[set][k] = static_cast<uint32_t>(vb::RGB(table[c][k][0], table[c][k][1], table[c][k][2]));
}

// Each unit of overHead reserves a tenth of the height: a height of 50 with "2" gives 10 pixels.
int OverheadPixels(int pictureHeight, const QString &overHead) {
    const double v = std::floor(pictureHeight / 100.0 * vb::Val(overHead) * 10);
    return static_cast<int>(std::clamp(v, -kReach, kReach));
}

QList<int> GridColumns(int width, int showGridEvery) {
    int step = 0;
    if (showGridEvery == 1)
        step = 10;
    else if (showGridEvery == 2)
        step = 20;
    else if (showGridEvery == 3)
        step = 30;
    else if (showGridEvery == 4)
        step = 60;
    QList<int> xs;
    if (step == 0 || width <= 0)
        return xs;
    // Lines are counted back from the right edge, which itself gets none: width 200 with step 60
    // gives 20, 80 and 140.
    for (int x = width - step * (width / step); x < width; x += step)
        xs.append(x);
    return xs;
}

QString GraphScaleUnit(bool kbps) {
    return kbps ? QStringLiteral(" Kbps") : QStringLiteral(" KB");
}

GraphPicture DrawGraph(int index, const core::TrafficState &traffic, const GraphSettings &s, const GraphColors &colors,
                       QSize size, const QLocale &locale) {
    GraphPicture out;
    // At least one pixel each way, because a painter cannot work on an empty image.
    out.image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    out.image.fill(s.BackgroundColor);
    const int w = size.width();
    const History &samples = index == 1 ? traffic.UploadHistory : traffic.DownloadHistory;
    Painter pt(out.image);

    if (s.GraphStyle == 0) {
        const double max = scaleMaximum(samples, 554, index == 1, s);
        pt.g = {49, 3, 0, 0};
        const int H = pt.g.GraphHeight;
        double scale = max / (H - 1);
        // All-zero samples make the scale 0, and dividing by it would fail, so 1 stands in.
        if (!(scale != 0) || !std::isfinite(scale))
            scale = 1;
        DrawScale(pt, out, s, w, roundedMax(max), 0, Qt::DotLine, 31, locale);
        pt.solid(colorOf(colors[index][kFront]));
        pt.line(pt.g.GraphShiftX + 3, H - 1, pt.g.GraphShiftX + 141, H - 1);
        for (int i = 1; i <= 46; ++i) {
            // Rounds a fractional height up, while yPrev rounds it down: for 10.5 rows the results
            // are 37 and 38.
            const int yCur = clampY(std::floor(H - std::clamp(sampleOf(samples[554 + i]) / scale, -kReach, kReach)) - 1);
            const int yPrev = clampY(H - rows(samples[553 + i], scale) - 1);
            Draw2D(pt, colors, index, i * pt.g.GraphColumnWidth, yPrev, yCur);
        }
        Draw2D(pt, colors, index, 60 * pt.g.GraphColumnWidth, clampY(H - rows(samples[600], scale) - 1), H);
    } else if (s.GraphStyle == 1) {
        const double max = scaleMaximum(samples, 541, index == 1, s);
        pt.g = {47, 2, 2, 15};
        const int H = pt.g.GraphHeight;
        double scale = max / 31;
        if (!(scale != 0) || !std::isfinite(scale))
            scale = 1;
        DrawScale(pt, out, s, w, roundedMax(max), 1, Qt::DotLine, 31, locale);
        for (int i = 1; i <= 59; ++i) {
            const int yCur = clampY(std::floor(H - std::clamp(sampleOf(samples[541 + i]) / scale, -kReach, kReach)) - 1);
            const int yPrev = clampY(H - rows(samples[540 + i], scale) - 1);
            Draw3D(pt, colors, index, i * pt.g.GraphColumnWidth, yPrev, yCur);
        }
        // The newest sample has no successor; 200 lies far below the base line, so its side face
        // is drawn.
        Draw3D(pt, colors, index, 60 * pt.g.GraphColumnWidth, clampY(H - rows(samples[600], scale) - 1), 200);
    } else if (s.GraphStyle == 2) {
        // The first two columns fall left of the picture (x is i - 3), so the first visible sample
        // is 603 - w: for width 200, i = 3 reads sample 403.
        const int start = 603 - w;
        const double max = std::max(scaleMaximum(traffic.DownloadHistory, start, false, s),
                                    scaleMaximum(traffic.UploadHistory, start, false, s));
        pt.g = {size.height(), 1, 0, 0};
        const int H = pt.g.GraphHeight;
        const int o = OverheadPixels(size.height(), s.OverHead);
        double scale = max / (H - o);
        if (!(scale != 0) || !std::isfinite(scale))
            scale = 1;
        const History &down = traffic.DownloadHistory;
        const History &up = traffic.UploadHistory;
        for (int i = 1; i <= w; ++i) {
            const int j = 600 - w + i;
            // Pictures wider than the history leave their left part empty.
            if (j < 0 || j > 600)
                continue;
            const int x = i - 3;
            const int yDown = clampY(H - rows(down[j], scale));
            const int yUp = clampY(H - rows(up[j], scale));
            // The larger value goes first and the smaller is painted over it in the colours of set
            // 2, which thus mark the shared part. The other order would hide the smaller bar.
            if (sampleOf(down[j]) > sampleOf(up[j])) {
                Draw2D_Real(pt, x, yDown, colors[0][kBar]);
                Draw2D_Real(pt, x, yUp, colors[2][kBar]);
            } else {
                Draw2D_Real(pt, x, yUp, colors[1][kBar]);
                Draw2D_Real(pt, x, yDown, colors[2][kBar]);
            }
        }
        // Grid and scale come after the bars here, so they stay visible on top of them.
        pt.pen(s.ScaleColor, Qt::DotLine);
        for (int x : GridColumns(w, s.ShowGridEvery))
            pt.line(pt.g.GraphShiftX + x, 2, pt.g.GraphShiftX + x, H);
        pt.solid(s.ScaleColor);
        DrawScale(pt, out, s, w, roundedMax(max), 1, Qt::SolidLine, H - o, locale);
    }
    out.geometry = pt.g;
    return out;
}

std::optional<QString> GraphStatsLine(const QString &downloadSpeed, const QString &uploadSpeed,
                                      bool kbps, const QLocale &locale) {
    auto shown = [&](const QString &text) -> std::optional<QString> {
        const auto v = vb::ToDouble(text, locale);
        if (!v)
            return std::nullopt;
        const double whole = std::floor(*v);
        return whole > 9 ? vb::NumText(whole, locale) : text;
    };
    const auto down = shown(downloadSpeed);
    const auto up = shown(uploadSpeed);
    if (!down || !up)
        return std::nullopt;
    const QString unit = kbps ? QStringLiteral(" Kbps") : QStringLiteral(" KB/s");
    return QStringLiteral("D ") + *down + unit + QStringLiteral(" - U ") + *up + unit;
}

} // namespace mainwindow
