// The floating traffic graph's pictures, drawn from the speed histories: a
// flat area chart ("0"), a perspective bar chart ("1") and a histogram of
// both directions in one picture ("2"), with their scale label and line, the
// grid, and the statistics line under the pictures.
#pragma once

#include "core/traffic_state.h"
#include "mainwindow/speed_history.h"

#include <QColor>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QString>
#include <array>
#include <optional>

namespace mainwindow {

// Pixels of one picture: height H of the drawing area, width W of a sample
// column, x offset SX of every column and depth D of the perspective.
struct GraphGeometry {
    int GraphHeight = 0;
    int GraphColumnWidth = 0;
    int GraphShiftX = 0;
    int GraphShiftY = 0;
};

// The four colours of a set, in order: side, front, top, bar.
enum GraphShade { kSide = 0, kFront = 1, kTop = 2, kBar = 3 };
// Set 0 download, set 1 upload, set 2 where both directions overlap; each
// colour as the settings keep it (0x00BBGGRR).
using GraphColors = std::array<std::array<uint32_t, 4>, 3>;

// Fills set `set` (0..2) from a colour choice "0".."3" (blue, green, red,
// yellow); any other choice leaves the set as it was.
void GetColorShades(GraphColors &colors, const QString &choice, int set);

struct GraphSettings {
    // 0 flat area chart, 1 perspective bars, 2 histogram of both directions.
    int GraphStyle = 2;
    // On: no scale label or line.
    bool GraphScale = false;
    // The grid's choice: 0 none, 1..4 every 10, 20, 30 or 60 pixels.
    int ShowGridEvery = 3;
    QString OverHead = "0";
    QColor ScaleColor = Qt::black;
    QColor BackgroundColor = Qt::black;
    ScaleSettings scale;
};

// One drawn picture with its scale label (shown only when `scaleShown`).
struct GraphPicture {
    QImage image;
    QString scaleCaption;
    bool scaleShown = false;
    GraphGeometry geometry;
};

// Picture `index` (0 download, 1 upload; style 2 always shows both
// directions in picture 0) of `size` pixels. An unknown style gives the
// cleared picture only.
GraphPicture DrawGraph(int index, const core::TrafficState &traffic, const GraphSettings &s, const GraphColors &colors,
                       QSize size, const QLocale &locale = QLocale());

// Head room above the highest bar of the histogram in pixels.
int OverheadPixels(int pictureHeight, const QString &overHead);

// The grid's x positions for a picture `width` pixels wide; none for 0 or
// an unknown choice.
QList<int> GridColumns(int width, int showGridEvery);

// The statistics line from the shown speed texts; nullopt while either text
// is no number (the line then keeps what it showed).
std::optional<QString> GraphStatsLine(const QString &downloadSpeed, const QString &uploadSpeed,
                                      bool kbps, const QLocale &locale = QLocale());

// The unit of the scale label: " Kbps" when the samples are Kbps, else " KB".
QString GraphScaleUnit(bool kbps);

} // namespace mainwindow
