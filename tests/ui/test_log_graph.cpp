// The log bar graph drawn into a picture: bar heights, slot backgrounds, the
// second series, the dotted scale lines, scrolling, and the tables that give
// no scale. References are built here from the drawing rules.
#include "ui/log_graph.h"
#include "ui/log_table.h"
#include "base/values.h"
#include "support/tempenv.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace ui;

namespace {

const QColor kBack(10, 20, 30);
const QColor kText(250, 0, 250);
const QColor kSlot(255, 255, 223);
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

LogGraphLook look() {
    LogGraphLook l;
    l.background = kBack;
    l.text = kText;
    return l;
}

// Filled with a grey that none of the expected colours equals, so a pixel the drawing failed to
// clear is found. The picture is larger than the reference; the strip to the right of it takes the
// labels.
QImage blank() {
    QImage img(361, 145, QImage::Format_RGB32);
    img.fill(Qt::gray);
    return img;
}

// The column count is set before rows are added. Callers count columns and rows from 1, so the
// first numbers stand in column 2 of row 1.
LogTable table(const QList<QStringList> &rows, int columns) {
    LogTable t;
    t.Resize(columns);
    for (const QStringList &r : rows)
        t.AppendRow(r);
    return t;
}

// The picture the rules give for the bars (heights in pixels, -1 for no
// bar) and scale lines at the given rows, over x 0..301 and y 0..120.
QImage reference(const QList<int> &green, const QList<int> &red, const QList<int> &lineRows) {
    // A slot is 10 pixels wide: its first column stays background and the next nine are painted.
    // Thirty slots take 300 of the 302 columns.
    QImage img(302, 121, QImage::Format_RGB32);
    img.fill(kBack);
    for (int s = 0; s < green.size(); ++s) {
        for (int k = 1; k <= 9; ++k) {
            const int x = 10 * s + k;
            for (int y = 0; y < 120; ++y) {
                QColor c = kSlot;
                if (y >= 120 - green[s])
                    c = kGreen;
                // Checked after green, so red covers it. A bar of height h fills rows 120 - h to
                // 119, so a height of 0 fills none. Where the red list is shorter than the green
                // one, the slot has no second bar.
                if (s < red.size() && red[s] >= 0 && y >= 120 - red[s])
                    c = kRed;
                img.setPixelColor(x, y, c);
            }
        }
    }
    // The lines come last and run over bars, slots and gaps, on even columns only. Level 0 lies on
    // row 120, just under the bars.
    for (int y : lineRows)
        for (int x = 0; x < 302; x += 2)
            img.setPixelColor(x, y, kBlack);
    return img;
}

// Where two pictures differ over the reference's area; empty when they agree.
std::string firstDifference(const QImage &picture, const QImage &expected) {
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (picture.pixelColor(x, y) != expected.pixelColor(x, y))
                return QString("(%1,%2): %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(picture.pixelColor(x, y).name(), expected.pixelColor(x, y).name())
                    .toStdString();
    return {};
}

// The maximum is 115 pixels high, which leaves five rows free at the top, and fractions are cut:
// 617 of 1234 gives 57.5 and so 57. A value above the maximum is not limited here.
int height(double value, double maximum) { return int(std::floor(value * 115 / maximum)); }

// Any colour but the background counts, since smoothed letters need not hold the pure text colour.
// The row at bottom is not included.
bool hasTextPixels(const QImage &picture, int top, int bottom) {
    for (int y = qMax(top, 0); y < qMin(bottom, picture.height()); ++y)
        for (int x = 305; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) != kBack)
                return true;
    return false;
}

} // namespace

TEST(LogGraph, ScaleStepsFollowTheMaximum) {
    // In these cases the leading digit decides. 1 to 3 gives half the power of ten (1234 gives
    // 500; 3 gives 0, the whole part of 0.5), 4 gives the power itself (40000 gives 10000), and 5
    // and 7 give five times it (7 gives 5).
    const struct {
        double maximum;
        int64_t step;
    } cases[] = {{1, 0}, {3, 0}, {4, 1}, {7, 5}, {31, 5}, {350, 50}, {1234, 500}, {5000, 5000}, {40000, 10000}};
    for (const auto &tc : cases)
        EXPECT_EQ(RoundScaleMax(tc.maximum), tc.step) << tc.maximum;
}

TEST(LogGraph, ColumnMaximumIsTheWholePartOfTheLargestValue) {
    EXPECT_EQ(GetColumnMax(table({{"a", "12.7"}, {"b", "1234.9"}, {"c", "3"}}, 2), 2), QString("1234"));
    // One cell that is empty or no number makes the whole result 1, even with 3000 beside it; a
    // table without rows gives 0.
    EXPECT_EQ(GetColumnMax(table({{"a", "12"}, {"b", "x"}, {"c", "3000"}}, 2), 2), QString("1"));
    EXPECT_EQ(GetColumnMax(table({{"a", "12"}, {"b", ""}}, 2), 2), QString("1"));
    EXPECT_EQ(GetColumnMax(table({}, 2), 2), QString("0"));
    testsupport::ScopedLocale dutch(QLocale(QLocale::Dutch, QLocale::Belgium));
    // 99 rather than 995: under this locale too, the point in 99.5 is read as a decimal mark.
    EXPECT_EQ(GetColumnMax(table({{"a", "12,5"}, {"b", "99.5"}}, 2), 2), QString("99"));
}

TEST(LogGraph, TwelveRowsDrawSlotsBarsSecondSeriesAndThreeScaleLines) {
    QList<QStringList> rows;
    QList<int> green, red;
    const double values[] = {100, 1234, 0, 617, 50.5, 999, 1, 10, 300, 1200, 700, 2};
    for (int i = 0; i < 12; ++i) {
        const double up = values[i] / 4;
        // The second series, in column 2, is a quarter of the main values in column 4. It is
        // measured on the same maximum of 1234, not on its own 308.5.
        rows << QStringList{QString("%1/05/2007").arg(i + 1), QString::number(up), "0", QString::number(values[i])};
        green << height(values[i], 1234);
        red << height(up, 1234);
    }
    QImage picture = blank();
    ASSERT_TRUE(DrawLogGraph(picture, table(rows, 4), 4, 2, 1, 30, look()));
    // Levels 0, 500 and 1000 at 120 - level * 115 / 1234.
    const QList<int> lines = {120, int(std::nearbyint(120 - 500 * 115.0 / 1234)),
                              int(std::nearbyint(120 - 1000 * 115.0 / 1234))};
    EXPECT_EQ(firstDifference(picture, reference(green, red, lines)), "");
    // Slots after the last bar keep the picture's background; labels at the right.
    EXPECT_EQ(picture.pixelColor(125, 60), kBack);
    for (int level : {0, 500, 1000}) {
        // A label starts five rows above its line: for 1000 the line is on row 27, and the text is
        // looked for in rows 22 to 33.
        const int top = int(std::nearbyint(115 - level * 115.0 / 1234));
        EXPECT_TRUE(hasTextPixels(picture, top, top + 12)) << level;
    }
    EXPECT_FALSE(hasTextPixels(picture, 0, int(std::nearbyint(115 - 1000 * 115.0 / 1234)) - 2));
}

TEST(LogGraph, ThirtyBarsFromTheScrollPosition) {
    QList<QStringList> rows;
    for (int r = 1; r <= 40; ++r)
        rows << QStringList{"d", QString::number(r * 10)};
    QImage picture = blank();
    // The window starts at row 11, whose value of 110 gives 31 pixels, and ends at row 40 with the
    // full 115.
    ASSERT_TRUE(DrawLogGraph(picture, table(rows, 2), 2, -1, 11, 30, look()));
    QList<int> green;
    for (int r = 11; r <= 40; ++r)
        green << height(r * 10, 400);
    // 400: four hundreds, so the step is 100; levels 0 to 400.
    QList<int> lines;
    // Level 200 falls on 62.5, which nearbyint in its default mode rounds to the even 62;
    // std::round would give 63.
    for (int level = 0; level <= 400; level += 100)
        lines << int(std::nearbyint(120 - level * 115.0 / 400));
    EXPECT_EQ(firstDifference(picture, reference(green, {}, lines)), "");
}

TEST(LogGraph, FewRowsDrawOnlyTheirSlotsAndNoSecondSeriesWhenNoneIsChosen) {
    QImage picture = blank();
    ASSERT_TRUE(DrawLogGraph(picture, table({{"a", "3", "1"}, {"b", "2", "1"}}, 3), 2, -1, 1, 30, look()));
    // Maximum 3: step 0, used as 1; four levels.
    const QList<int> lines = {120, int(std::nearbyint(120 - 115.0 / 3)), int(std::nearbyint(120 - 230.0 / 3)), 5};
    EXPECT_EQ(firstDifference(picture, reference({115, height(2, 3)}, {}, lines)), "");
}

TEST(LogGraph, ASecondValueAboveTheMaximumReachesTheTop) {
    QImage picture = blank();
    // The scale comes from column 3 alone, so the maximum is 10 and the 5000 would be 57500 pixels
    // high; it is cut at row 0. In the second row, 5 gives 57 pixels of red over a full green bar.
    ASSERT_TRUE(DrawLogGraph(picture, table({{"a", "5000", "10"}, {"b", "5", "10"}}, 3), 3, 2, 1, 30, look()));
    EXPECT_EQ(picture.pixelColor(5, 0), kRed);
    EXPECT_EQ(picture.pixelColor(15, 119), kRed);
}

TEST(LogGraph, TablesWithoutAScaleLeaveThePictureCleared) {
    // The first case has numbers, but the whole part of 0.5 is 0, which leaves no maximum to scale
    // by.
    const struct {
        const char *what;
        LogTable table;
        int bar;
    } cases[] = {
        {"values below one", table({{"a", "0.5"}, {"b", "0"}}, 2), 2},
        {"no rows", table({}, 2), 2},
        {"no bar column", table({{"a", "5"}}, 2), -1},
        {"column beyond the table", table({{"a", "5"}}, 2), 3},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.what);
        QImage picture = blank();
        EXPECT_FALSE(DrawLogGraph(picture, tc.table, tc.bar, -1, 1, 30, look()));
        QImage cleared(picture.size(), QImage::Format_RGB32);
        cleared.fill(kBack);
        EXPECT_EQ(picture, cleared);
    }
}

TEST(LogGraph, ANonNumericCellSetsTheMaximumToOneAndStopsTheDrawingAtItsBar) {
    // In the window: slots before it get their background, then the drawing ends.
    QImage picture = blank();
    EXPECT_FALSE(DrawLogGraph(picture, table({{"a", "5"}, {"b", "6"}, {"c", "n/a"}, {"d", "1"}}, 2), 2, -1, 1, 30,
                              look()));
    QImage expected(302, 121, QImage::Format_RGB32);
    expected.fill(kBack);
    // Columns 1 to 9 and 11 to 19 are the first two slots. No bar, no scale line and no third slot
    // is expected.
    for (int x : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19})
        for (int y = 0; y < 120; ++y)
            expected.setPixelColor(x, y, kSlot);
    EXPECT_EQ(firstDifference(picture, expected), "");

    // Outside the window: every bar is drawn on a maximum of 1 and reaches the top.
    QList<QStringList> rows;
    // The bad cell is in row 35, after the 30 rows drawn, and still counts, because the maximum is
    // taken over the whole column.
    for (int r = 1; r <= 35; ++r)
        rows << QStringList{"d", r == 35 ? "x" : "0.5"};
    // Indexes count from 0 here, so this is row 4, column 2. Its bar would be 230 pixels high and
    // is cut at the top.
    rows[3][1] = "2";
    picture = blank();
    ASSERT_TRUE(DrawLogGraph(picture, table(rows, 2), 2, -1, 1, 30, look()));
    EXPECT_EQ(picture.pixelColor(35, 0), kGreen);                  // row 4: 2 MB on a 1 MB scale
    EXPECT_EQ(picture.pixelColor(5, 120 - height(0.5, 1)), kGreen);  // 0.5 MB: 57 pixels
    EXPECT_EQ(picture.pixelColor(5, 120 - height(0.5, 1) - 1), kSlot);
}

// The table keeps a column's numbers once per load; the cells read alike
// whether they come from a file's bytes or were set as text, and exactly as
// the locale-aware conversion reads them, under every locale.
TEST(LogTableNumbers, CellsReadAsTheLocaleAwareConversionReadsThem) {
    const QStringList cells = {"12", "12.5", "12,5", "1.234", "1,234", "0012", "1.234.567", " 5", "-3", "5.",
                               ".5", "1e3", "abc", "", "99999999999999999999", "3,14159", "0.1", "7 ",
                               "123456789012345678901234567890.5", "1.5e2", "&H10"};
    QByteArray bytes;
    std::vector<qsizetype> starts;
    for (const QString &c : cells) {
        starts.push_back(bytes.size());
        // The separators alternate, so cells ending at a semicolon and cells ending at a line
        // break are both read. Only the start offsets are recorded; the table has to find the
        // ends.
        bytes += c.toLatin1() + (starts.size() % 2 ? ";" : "\r\n");
    }
    LogTable fromFile;
    fromFile.Resize(1);
    fromFile.UseBytes(bytes);
    LogTable asText;
    asText.Resize(1);
    for (size_t i = 0; i < starts.size(); ++i) {
        fromFile.AppendFields(&starts[i], 1);
        asText.AppendRow({cells[static_cast<qsizetype>(i)]});
    }
    ASSERT_EQ(fromFile, asText);
    const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::Dutch, QLocale::Belgium), QLocale(QLocale::French, QLocale::Belgium),
                               QLocale(QLocale::German, QLocale::Germany)};
    // The same two tables are asked under one locale after another, so numbers kept from an
    // earlier locale must not be handed out again.
    for (const QLocale &locale : locales) {
        SCOPED_TRACE(locale.name().toStdString());
        for (int r = 1; r <= cells.size(); ++r) {
            SCOPED_TRACE(cells[r - 1].toStdString());
            const std::optional<double> expected = vb::ToDouble(cells[r - 1], locale);
            EXPECT_EQ(fromFile.CellNumber(1, r, locale), expected);
            EXPECT_EQ(asText.CellNumber(1, r, locale), expected);
        }
    }
}

TEST(LogTableNumbers, TheColumnMaximumFollowsTheTableAndTheLocale) {
    LogTable t = table({{"a", "12,5"}, {"b", "99.5"}}, 2);
    // What the conversion makes of the two cells under the current locale.
    const auto expected = [] {
        const std::optional<double> a = vb::ToDouble("12,5"), b = vb::ToDouble("99.5");
        return a && b ? QString::number(qint64(std::floor(std::max({0.0, *a, *b})))) : QString("1");
    };
    // The first locale comes back at the end, so the maximum has to follow a switch back as well.
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::Dutch, QLocale::Belgium), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        testsupport::ScopedLocale scoped(locale);
        EXPECT_EQ(GetColumnMax(t, 2), expected());
    }
    // A changed cell is read again.
    t.SetCell(2, 1, "4000");
    EXPECT_EQ(GetColumnMax(t, 2), QString("4000"));
    // Copied after the maximum was worked out: the later change to the table must reach neither
    // the copy's cells nor its maximum.
    const LogTable copy = t;
    t.SetCell(2, 2, "x");
    EXPECT_EQ(GetColumnMax(t, 2), QString("1"));
    EXPECT_EQ(GetColumnMax(copy, 2), QString("4000"));
}
