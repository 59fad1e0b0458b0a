/*
 * Paints one or two columns of a log table as bars into a QImage, with dotted scale lines and
 * labels. The bar column alone sets the scale, and the second column is measured against the same
 * maximum. DrawLogGraph clears the picture and then paints slots, bars, second bars, lines and
 * labels in that order, as later layers cover earlier ones. A cell without a usable number ends
 * the draw with false, leaving what was painted so far.
 */
#include "ui/log_graph.h"

#include "base/colors.h"
#include "base/values.h"
#include "core/debuglog.h"
#include "ui/log_table.h"
#include "ui/fonts.h"

#include <QList>
#include <algorithm>
#include <QPainter>
#include <cmath>
#include <limits>
#include <optional>

namespace ui {

namespace {

void trace(const QString &text, bool separatorBefore = false) { core::WriteDebugLog(text, false, separatorBefore); }

bool fail() {
    trace(QStringLiteral("ERROR Draw Log Graph"));
    return false;
}

// Bar top for a value on the scale: the bottom line minus the whole part of
// the height (multiplied first, so a value equal to the maximum reaches 115
// exactly).
std::optional<int> barTop(double value, double maximum) {
    // Half the maximum gives 57.5, so 57 rows. The 1e-9 makes up for a quotient that rounding left
    // just under a whole number.
    const double height = std::floor(value * kLogGraphTallest / maximum + 1e-9);
    const double y = kLogGraphBottom - height;
    // Casting a double outside int's range is undefined, so NaN, infinity and extreme heights are
    // refused first.
    if (!std::isfinite(y) || y < std::numeric_limits<int>::min() / 2 || y > std::numeric_limits<int>::max() / 2)
        return std::nullopt;
    return static_cast<int>(y);
}

void setPixel(QImage &picture, int x, int y, QRgb rgb) {
    if (x >= 0 && y >= 0 && x < picture.width() && y < picture.height())
        picture.setPixel(x, y, rgb);
}

} // namespace

QColor LogSlotColour() { return vb::ColorFromLong(0xDFFFFF); }
QColor LogBarColour() { return vb::ColorFromLong(0x00FF00); }
QColor LogSecondColour() { return vb::ColorFromLong(0x0000FF); }

QString GetColumnMax(const LogTable &table, int column) {
    // An empty column gives "0", which DrawLogGraph refuses as a scale. Otherwise the fraction is
    // cut: 12.7 gives "12".
    if (!table.UpperBound(column))
        return QStringLiteral("0");
    const LogColumnNumbers &numbers = table.Numbers(column);
    if (!numbers.allNumbers)
        return QStringLiteral("1");
    return QString::number(static_cast<qint64>(std::floor(numbers.maximum)));
}

int64_t RoundScaleMax(double maximum) {
    // maximum must be above 0. For 350, e is 3 and p 1000; 700 < 1000 lowers p to 100, which fits
    // only 3 times, so the step is 50. For 450 it fits 4 times and stays 100.
    const int e = static_cast<int>(std::floor(std::log10(maximum) + 0.5));
    double p = std::pow(10.0, e);
    if (2 * maximum < p && e != 0)
        p = std::pow(10.0, e - 1);
    if (std::floor(maximum / p) < 4)
        return static_cast<int64_t>(vb::Round(p / 2));
    return static_cast<int64_t>(p);
}

void DrawLogBars(QImage &picture, int slot, int y, const QColor &colour, bool background) {
    const QRgb rgb = (background ? LogSlotColour() : colour).rgb();
    // The slot's columns 1 to 9 and the rows painted, inside the picture.
    int top = 0, bottom = kLogGraphBottom - 1;
    if (!background) {
        // A bar ends on the row above the bottom line. For value 0, y is the line itself: top
        // lands below bottom and nothing is painted.
        if (y < kLogGraphBottom) {
            top = qMax(y, 0);
        } else {
            // A negative value hangs below the bottom line.
            top = kLogGraphBottom + 1;
            bottom = qMin(y, picture.height());
        }
    }
    const int left = qMax(kLogSlotPitch * slot + 1, 0);
    const int right = qMin(kLogSlotPitch * slot + kLogBarWidth, picture.width() - 1);
    top = qMax(top, 0);
    bottom = qMin(bottom, picture.height() - 1);
    if (left > right || top > bottom)
        return;
    // Both formats hold one QRgb per pixel, so a row can be filled directly in memory.
    const bool direct = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32;
    for (int row = top; row <= bottom; ++row) {
        if (direct) {
            QRgb *line = reinterpret_cast<QRgb *>(picture.scanLine(row));
            std::fill(line + left, line + right + 1, rgb);
        } else {
            for (int x = left; x <= right; ++x)
                setPixel(picture, x, row, rgb);
        }
    }
}

bool DrawLogGraph(QImage &picture, const LogTable &table, int barColumn, int secondColumn, int scrollPos,
                  int visibleBars, const LogGraphLook &look) {
    trace(QStringLiteral("START Draw Log Graph"), true);
    trace(QStringLiteral("--- Settings..."));
    picture.fill(look.background);
    QFont font = look.font;
    font.setPixelSize(DesignPixelSize(7));
    font.setBold(true);

    // The scale: the bar column's maximum is 115 pixels.
    if (!table.UpperBound(barColumn))
        return fail();
    const double maximum = vb::Val(GetColumnMax(table, barColumn));
    if (maximum <= 0)
        return fail();
    trace(QStringLiteral("--- mMax: ") + vb::NumText(maximum));
    const int rows = *table.UpperBound(barColumn);
    // The smaller of the two: with 10 visible bars, 9 rows give 9 and 12 rows give 10.
    const int bars = rows <= visibleBars - 1 ? rows : visibleBars;
    trace(QStringLiteral("--- mEnd: ") + QString::number(bars));

    // The scale came from the column's numbers, read once per table and
    // locale; the bars read only their own cells.
    const QLocale locale;
    // Bar 1 reads row scrollPos, bar 2 the row after it.
    auto top = [&](int column, int x) -> std::optional<int> {
        const std::optional<double> value = table.CellNumber(column, x + scrollPos - 1, locale);
        return value ? barTop(*value, maximum) : std::nullopt;
    };

    trace(QStringLiteral("--- Filling Form..."));
    // The slot ignores y and the colour passed, but working y out makes an unusable cell fail
    // before a bar is drawn.
    for (int x = 1; x <= bars; ++x) {
        const std::optional<int> y = top(barColumn, x);
        if (!y)
            return fail();
        DrawLogBars(picture, x - 1, *y, LogSecondColour(), true);
    }
    trace(QStringLiteral("--- Filling Download..."));
    for (int x = 1; x <= bars; ++x) {
        const std::optional<int> y = top(barColumn, x);
        if (!y)
            return fail();
        DrawLogBars(picture, x - 1, *y, LogBarColour(), false);
    }
    trace(QStringLiteral("--- Filling Upload..."));
    if (secondColumn != -1) {
        // These bars use the same pixel columns as the first ones, so a taller second bar hides
        // the first.
        for (int x = 1; x <= bars; ++x) {
            const std::optional<int> y = top(secondColumn, x);
            if (!y)
                return fail();
            DrawLogBars(picture, x - 1, *y, LogSecondColour(), false);
        }
    }

    // Dotted scale lines with their levels, from 0 up to the maximum.
    int64_t step = RoundScaleMax(maximum);
    trace(QStringLiteral("--- Lines and Numbers..."));
    const double scale = kLogGraphTallest / maximum;
    const int lineEnd = visibleBars * kLogSlotPitch + 2;
    const QRgb black = QColor(Qt::black).rgb();
    QList<int64_t> levels;
    int64_t n = 0;
    // Level 0 is listed in any case. A step of 0 then becomes 1, without which the loop would not
    // end; a maximum of 3 gives 0, 1, 2, 3.
    do {
        levels.append(step * n);
        ++n;
        if (step == 0)
            step = 1;
    } while (static_cast<double>(step * n) <= maximum);
    for (const int64_t level : levels) {
        const int y = static_cast<int>(vb::Round(kLogGraphBottom - static_cast<double>(level) * scale));
        for (int x = 0; x < lineEnd; x += 2)
            setPixel(picture, x, y, black);
    }
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(look.text);
    for (const int64_t level : levels) {
        // Level 0 has its label at row 115, the maximum at row 0.
        const int textTop = static_cast<int>(vb::Round(kLogGraphTallest - static_cast<double>(level) * scale));
        painter.drawText(QRect(visibleBars * kLogSlotPitch + 5, textTop, picture.width(), picture.height()),
                         Qt::AlignLeft | Qt::AlignTop, QString::number(level) + QStringLiteral(" Mb"));
    }
    painter.end();
    trace(QStringLiteral("END Draw Log Graph"));
    return true;
}

} // namespace ui
