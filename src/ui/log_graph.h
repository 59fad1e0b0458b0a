// The log bar graph: one bar per row of a log table, a window of
// visibleBars rows at a time, the second series drawn over the bars, and
// dotted scale lines labelled in " Mb" at the right. Drawn into a picture by
// a function, so that a test renders it without a window.
//
// Geometry in pixels: bar slot pitch 10 (the slot's pixels 1 to 9 painted,
// pixel 0 left clear), bottom line at y = 120, the tallest bar 115 pixels
// high; a bar of height h covers the rows 120 - h to 119. Scale lines run
// from x = 0 to 301 with every second pixel set, their labels start at x = 305.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <cstdint>

namespace ui {

class LogTable;

inline constexpr int kLogSlotPitch = 10;
inline constexpr int kLogBarWidth = 9;
inline constexpr int kLogGraphBottom = 120;
inline constexpr int kLogGraphTallest = 115;

// Slot background (red 255, green 255, blue 223), bars (green) and the second series (red).
QColor LogSlotColour();
QColor LogBarColour();
QColor LogSecondColour();

// The integer part of the largest value in rows 1 to the last of a column
// (values read with the locale's number rules), as text; "1" when a cell is
// no number, "0" when the column has no rows. The table keeps what its
// column gives, so asking again costs nothing until the table changes.
QString GetColumnMax(const LogTable &table, int column);

// The step between scale lines for a maximum; 0 for maxima up to 3 (the
// drawing then steps by 1).
int64_t RoundScaleMax(double maximum);

// Paints one bar slot: background, the slot's full height in the slot
// colour (colour unused); otherwise the bar from y down to the bottom line.
void DrawLogBars(QImage &picture, int slot, int y, const QColor &colour, bool background);

struct LogGraphLook {
    QColor background = Qt::white;   // the picture's own colours
    QColor text = Qt::black;
    QFont font;                      // face of the labels (drawn at size 7, bold)
};

// Clears picture and draws rows scrollPos to scrollPos + visibleBars - 1 (at
// most the rows there are) of barColumn and secondColumn (-1 for none). The
// scale comes from the bar column's maximum over all its rows (kept by the
// table); the bars read only their own cells. False when the
// drawing ended early (no scale: maximum 0, no rows, no such column; a cell
// that is no number), leaving what was drawn so far.
bool DrawLogGraph(QImage &picture, const LogTable &table, int barColumn, int secondColumn, int scrollPos,
                  int visibleBars, const LogGraphLook &look);

} // namespace ui
