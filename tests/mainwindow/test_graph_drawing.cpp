// The traffic graph's pictures, checked pixel by pixel against references
// built here from the drawing rules with plain pixel primitives (vertical
// lines and 45-degree edges including both end points, filled rectangles
// including their corners); dotted lines may show the scale colour or what
// lies beneath on each of their pixels.
#include "mainwindow/graph_drawing.h"

#include "base/colors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace mainwindow;

namespace {
// The two locales differ in the decimal sign, point against comma, which the caption and
// statistics tests rely on.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kDutch(QLocale::Dutch, QLocale::Belgium);
const QColor kBack(0, 0, 0), kScale(255, 255, 255);

// Red sits in the lowest byte, so 255 unpacks to pure red and 0xFF0000 to pure blue, the reverse
// of the QRgb order.
QColor vbColor(uint32_t v) { return QColor(v & 255, (v >> 8) & 255, (v >> 16) & 255); }

// The index passed to GetColorShades is the set that the drawing reads: 0 for download, 1 for
// upload, 2 for the overlap of both. The table starts zeroed, so an unknown choice would leave its
// set black.
GraphColors shades(const char *down, const char *up, const char *mixed) {
    GraphColors c{};
    GetColorShades(c, down, 0);
    GetColorShades(c, up, 1);
    GetColorShades(c, mixed, 2);
    return c;
}

// Expected picture in two layers: img holds the solid colour of each pixel, and alt, indexed
// [y][x], holds a valid colour only where a dotted line may show instead. Calls must follow the
// painting order, because later solid pixels hide earlier dots.
struct Ref {
    QImage img;
    QList<QList<QColor>> alt; // a dotted line's colour where it may show
    explicit Ref(QSize size) : img(size, QImage::Format_RGB32) {
        // QImage allocates without clearing, so the fill is needed before pixels are compared.
        img.fill(kBack);
        alt.resize(size.height());
        for (auto &row : alt)
            row.resize(size.width());
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < img.width() && y < img.height(); }
    // Rows arrive as long long because samples far above the scale give rows beyond the int range.
    // The range check comes before the cast, and inside(x, 0) then tests the column alone.
    void set(int x, long long y, const QColor &c) {
        if (y < 0 || y >= img.height() || !inside(x, 0))
            return;
        img.setPixel(x, static_cast<int>(y), c.rgb());
        // A solid pixel drawn over a dotted line removes the permission to show the scale colour
        // there.
        alt[y][x] = QColor();
    }
    // Takes its ends in either order and clamps them to one row outside the picture, so an end
    // billions of rows away costs no extra loop steps; set drops the outside rows.
    void vline(int x, long long y1, long long y2, const QColor &c) {
        for (long long y = std::max(std::min(y1, y2), -1LL); y <= std::min<long long>(std::max(y1, y2), img.height()); ++y)
            set(x, y, c);
    }
    void hline(int x1, int x2, int y, const QColor &c) {
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
            set(x, y, c);
    }
    // Starting t at y - height skips the part below the picture, and the loop stops once the edge
    // has left the top. A far-off y therefore ends the loop at once instead of running through
    // huge values.
    void diag(int x, long long y, int len, const QColor &c) { // (x + t, y - t), t = 0..len
        for (long long t = std::max<long long>(0, y - img.height()); t <= len && y - t >= -1; ++t)
            set(x + static_cast<int>(t), y - t, c);
    }
    void rect(int x1, long long y1, int x2, long long y2, const QColor &c) {
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
            vline(x, y1, y2, c);
    }
    // Leaves img untouched, so compare still knows what lies beneath the gaps. An end at x = width
    // or y = height is simply cut off.
    void dotted(int x1, int y1, int x2, int y2) {
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
            for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
                if (inside(x, y))
                    alt[y][x] = kScale;
    }
    // Pixels that differ; dotted pixels that show the scale colour are counted in dots.
    int compare(const QImage &actual, int *dots = nullptr) const {
        // Alpha is forced to opaque on both sides, so only the colour channels count.
        int bad = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb a = actual.pixel(x, y) | 0xFF000000u;
                const QRgb r = img.pixel(x, y) | 0xFF000000u;
                // A dotted pixel passes with the scale colour; otherwise it falls through and must
                // equal what lies beneath. It counts as a dot only if the two differ, since over a
                // pixel of the same colour a dot proves nothing.
                if (alt[y][x].isValid() && a == alt[y][x].rgb()) {
                    if (dots && a != r)
                        ++*dots;
                    continue;
                }
                if (a != r) {
                    // Only the first five differences are printed, but the returned count covers
                    // the whole picture.
                    if (bad < 5)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << a << " not " << r;
                    ++bad;
                }
            }
        return bad;
    }
};

// Largest sample from start up to and including the newest at index 600. Starting from 0 makes an
// empty or negative history yield 0, which the reference builders turn into a scale of 1.
double dynamicMax(const History &h, int start) {
    double m = 0;
    for (int i = start; i <= 600; ++i)
        if (h[i] > m)
            m = h[i];
    return m;
}

using Fill = std::function<void(History &)>;
struct HistoryCase {
    const char *name;
    Fill fill;
};

// The histogram and bad-sample tests pick entries by position, so a new history belongs at the end
// of the list.
const HistoryCase kHistories[] = {
    {"empty", [](History &) {}},
    {"rising", [](History &h) { for (int i = 1; i <= 600; ++i) h[i] = i * 0.5; }},
    {"falling", [](History &h) { for (int i = 1; i <= 600; ++i) h[i] = 601 - i; }},
    {"spike", [](History &h) { h[580] = 40; h[581] = 1; }},
    {"equal", [](History &h) { for (int i = 1; i <= 600; ++i) h[i] = 7.25; }},
    {"zigzag", [](History &h) { for (int i = 1; i <= 600; ++i) h[i] = (i % 3) * 12.5; }},
};

// Only the style and the two colours are set; everything else keeps the GraphSettings defaults
// until a test changes it.
GraphSettings settings(int style) {
    GraphSettings s;
    s.GraphStyle = style;
    s.ScaleColor = kScale;
    s.BackgroundColor = kBack;
    return s;
}

// The 2D reference: base line, quarter-step columns, scale line at 31 pixels.
Ref reference2D(const History &h, double max, const GraphColors &c, int index, QSize size, bool scaleLine) {
    Ref r(size);
    const int H = 49;
    // Here scale is KB/s per pixel row. With max = 48 it is 1, so a sample of 48 reaches row 49 -
    // 48 - 1 = 0, the top of the picture.
    double scale = max / 48;
    if (scale == 0)
        scale = 1;
    if (scaleLine)
        r.dotted(1, H - 31, size.width(), H - 31);
    const QColor front = vbColor(c[index][kFront]);
    r.hline(3, 141, H - 1, front);
    // Sample pairs run from h[553 + 1] to h[554 + 46], the newest, with three pixel columns per
    // pair, from x = 3 to x = 140.
    for (int i = 1; i <= 46; ++i) {
        // The two ends round differently and must stay so: a height of 2.5 gives yCur =
        // floor(46.5) - 1 = 45, but yPrev = 49 - 2 - 1 = 46.
        const long long yCur = static_cast<long long>(std::floor(H - h[554 + i] / scale)) - 1;
        const long long yPrev = H - static_cast<long long>(std::floor(h[553 + i] / scale)) - 1;
        // The quarter step is floored towards minus infinity, which integer division would not do
        // for falling samples. From yPrev 40 to yCur 46 it is floor(-1.5) = -2, so the columns
        // start at rows 42, 44 and 46; from 40 to 30 it is 2, giving 38, 36 and 34.
        const long long d = static_cast<long long>(std::floor((yPrev - yCur) / 4.0));
        for (int k = 0; k <= 2; ++k)
            r.vline(3 * i + k, yPrev - (k + 1) * d, H, front);
    }
    return r;
}

// Paints one column back to front: the edges, the side face, then the front and top faces over
// them. The front face spans x + 2 to x + 4 and the depth runs 15 pixels up and to the right from
// its right edge.
void draw3DColumn(Ref &r, const GraphColors &c, int index, int x, long long yPrev, long long yCur) {
    const int H = 47, D = 15, X = x + 4;
    const QColor side = vbColor(c[index][kSide]);
    r.diag(X, H, D, side);
    r.diag(X, yPrev, D, side);
    // Rows grow downwards, so yCur > yPrev means the next sample is lower and leaves the side face
    // visible.
    if (yCur > yPrev)
        for (int k = 0; k < D; ++k)
            r.vline(X + k, yPrev - k, H - k, side);
    r.rect(x + 2, yPrev, X, H, vbColor(c[index][kFront]));
    for (int col = x + 2; col <= X; ++col)
        r.diag(col, yPrev, D, vbColor(c[index][kTop]));
}

Ref reference3D(const History &h, double max, const GraphColors &c, int index, QSize size, bool scaleLine) {
    Ref r(size);
    const int H = 47;
    // A peak stands 31 rows high, which leaves room for the depth: its front face starts at row 47
    // - 31 - 1 = 15 and its top edge runs back to row 0.
    double scale = max / 31;
    if (scale == 0)
        scale = 1;
    if (scaleLine)
        r.dotted(1, H - 31, size.width(), H - 31);
    // Columns go from oldest to newest, two pixels apart though their front faces are three wide,
    // so the later column has to paint over the earlier one.
    for (int i = 1; i <= 59; ++i) {
        const long long yCur = static_cast<long long>(std::floor(H - h[541 + i] / scale)) - 1;
        const long long yPrev = H - static_cast<long long>(std::floor(h[540 + i] / scale)) - 1;
        draw3DColumn(r, c, index, 2 * i, yPrev, yCur);
    }
    // The newest sample has no successor; 200 as its next row lies below the picture and so makes
    // its side face appear.
    draw3DColumn(r, c, index, 120, H - static_cast<long long>(std::floor(h[600] / scale)) - 1, 200);
    return r;
}

Ref referenceHistogram(const History &down, const History &up, double max, const GraphColors &c, QSize size,
                       int overhead, const QList<int> &grid, bool scaleLine) {
    Ref r(size);
    const int w = size.width(), H = size.height();
    // The tallest bar gets height - overhead rows, so its top lands on the row of the scale line.
    double scale = max / (H - overhead);
    if (scale == 0)
        scale = 1;
    auto bar = [&](int x, double v, uint32_t colour) {
        // A zero value gives the ends H and H - 1, which vline swaps, so even an empty bar paints
        // the bottom row.
        r.vline(x, H - static_cast<long long>(std::floor(v / scale)), H - 1, vbColor(colour));
    };
    for (int i = 1; i <= w; ++i) {
        // The newest sample (i = w) stands at x = w - 3, and the first two fall off the left edge.
        // The oldest visible sample is therefore 603 - w.
        const int j = 600 - w + i, x = i - 3;
        // The taller bar goes first and the shorter one covers its lower part in the overlap
        // colour. Equal values take the else branch, where the second bar hides the first
        // completely.
        if (down[j] > up[j]) {
            bar(x, down[j], c[0][kBar]);
            bar(x, up[j], c[2][kBar]);
        } else {
            bar(x, up[j], c[1][kBar]);
            bar(x, down[j], c[2][kBar]);
        }
    }
    // Grid dots lie over the bars, so they come after them; the solid scale line comes last and
    // covers both.
    for (int x : grid)
        r.dotted(x, 2, x, H);
    if (scaleLine)
        r.hline(1, w, overhead, kScale);
    return r;
}

} // namespace

TEST(GraphDrawing, ColorShadesFillASetAndIgnoreUnknownChoices) {
    GraphColors c{};
    GetColorShades(c, "0", 0);
    EXPECT_EQ(c[0][kSide], static_cast<uint32_t>(vb::RGB(29, 46, 75)));
    EXPECT_EQ(c[0][kBar], static_cast<uint32_t>(vb::RGB(0, 0, 255)));
    GetColorShades(c, "3", 2);
    EXPECT_EQ(c[2][kTop], static_cast<uint32_t>(vb::RGB(231, 235, 187)));
    GetColorShades(c, "1", 1);
    EXPECT_EQ(c[1][kFront], static_cast<uint32_t>(vb::RGB(51, 147, 82)));
    GetColorShades(c, "2", 1);
    EXPECT_EQ(c[1][kBar], static_cast<uint32_t>(vb::RGB(255, 0, 0)));
    const GraphColors before = c;
    // "00" would read as 0 if the choice were parsed as a number, so this checks that the text
    // itself has to match.
    for (const char *bad : {"7", "", "abc", "-1", "00"})
        for (int set = 0; set < 3; ++set) {
            GetColorShades(c, bad, set);
            EXPECT_EQ(c, before) << bad;
        }
}

TEST(GraphDrawing, FlatChartMatchesItsQuarterStepsAndBaseLine) {
    const GraphColors c = shades("0", "1", "2");
    for (const auto &hc : kHistories)
        for (int index : {0, 1}) {
            core::TrafficState t;
            hc.fill(index == 0 ? t.DownloadHistory : t.UploadHistory);
            const History &h = index == 0 ? t.DownloadHistory : t.UploadHistory;
            const GraphPicture p = DrawGraph(index, t, settings(0), c, QSize(144, 52), kEnglish);
            // 554 is the oldest sample the flat chart reads. The falling history makes this
            // matter: its peak of 600 at h[1] must not count, and the scale follows h[554] = 47.
            const Ref ref = reference2D(h, dynamicMax(h, 554), c, index, QSize(144, 52), true);
            int dots = 0;
            EXPECT_EQ(ref.compare(p.image, &dots), 0) << hc.name << " " << index;
            EXPECT_TRUE(p.scaleShown);
            EXPECT_EQ(p.geometry.GraphHeight, 49);
        }
}

TEST(GraphDrawing, PerspectiveChartMatchesFacesEdgesAndSideFaces) {
    const GraphColors c = shades("2", "3", "0");
    for (const auto &hc : kHistories)
        for (int index : {0, 1}) {
            core::TrafficState t;
            hc.fill(index == 0 ? t.DownloadHistory : t.UploadHistory);
            const History &h = index == 0 ? t.DownloadHistory : t.UploadHistory;
            const GraphPicture p = DrawGraph(index, t, settings(1), c, QSize(144, 52), kEnglish);
            const Ref ref = reference3D(h, dynamicMax(h, 541), c, index, QSize(144, 52), true);
            EXPECT_EQ(ref.compare(p.image), 0) << hc.name << " " << index;
            EXPECT_EQ(p.geometry.GraphShiftY, 15);
        }
    // A falling step shows its side face: with samples 31 then 0 (scale 1)
    // the column at x = 2 shows its side face right of its front face.
    core::TrafficState t;
    // The peak of 31 makes the scale 1, so the first column has yPrev = 15 and yCur = 46. Its
    // front face covers x = 4 to 6 and its side face at x = 7 covers rows 14 to 46. The next
    // column starts at row 46 and leaves row 30 of that face visible.
    t.DownloadHistory[541] = 31;
    const GraphPicture p = DrawGraph(0, t, settings(1), c, QSize(144, 52), kEnglish);
    EXPECT_EQ(p.image.pixel(7, 30), vbColor(c[0][kSide]).rgb());
    EXPECT_EQ(p.image.pixel(5, 20), vbColor(c[0][kFront]).rgb()); // from yPrev = 47 - 31 - 1 down
}

TEST(GraphDrawing, HistogramShowsTheTallerDirectionAndTheOverlap) {
    const GraphColors c = shades("0", "1", "3");
    struct Case {
        const char *name;
        Fill down, up;
        const char *overhead;
        int grid;
        int width;
    } cases[] = {
        {"empty", kHistories[0].fill, kHistories[0].fill, "0", 3, 180},
        {"rising vs falling", kHistories[1].fill, kHistories[2].fill, "1", 1, 180},
        {"crossing", [](History &h) { for (int i = 1; i <= 600; ++i) h[i] = i % 7; },
         [](History &h) { for (int i = 1; i <= 600; ++i) h[i] = i % 5; }, "2", 2, 120},
        {"equal", kHistories[4].fill, kHistories[4].fill, "3", 4, 60},
        {"spike", kHistories[3].fill, kHistories[5].fill, "0", 0, 600},
    };
    for (const auto &cs : cases) {
        core::TrafficState t;
        cs.down(t.DownloadHistory);
        cs.up(t.UploadHistory);
        GraphSettings s = settings(2);
        s.OverHead = cs.overhead;
        s.ShowGridEvery = cs.grid;
        const QSize size(cs.width, 104);
        const GraphPicture p = DrawGraph(0, t, s, c, size, kEnglish);
        const int start = 603 - cs.width;
        // Both directions share one maximum, so their bars can be compared by height.
        const double max = std::max(dynamicMax(t.DownloadHistory, start), dynamicMax(t.UploadHistory, start));
        const int o = OverheadPixels(104, cs.overhead);
        // The head room and grid columns come from the functions under test, so this comparison
        // cannot catch an error in them; their fixed values are checked in
        // GridAndHeadRoomFollowTheirChoices.
        const Ref ref = referenceHistogram(t.DownloadHistory, t.UploadHistory, max, c, size, o,
                                           GridColumns(cs.width, cs.grid), true);
        int dots = 0;
        EXPECT_EQ(ref.compare(p.image, &dots), 0) << cs.name;
        // The reference also accepts a dotted line that is missing altogether, so the count has to
        // prove that some grid dots were drawn.
        if (cs.grid != 0) {
            EXPECT_GT(dots, 0) << cs.name;
        }
        // The last two columns stay empty apart from the scale and grid lines.
        for (int y = o + 1; y < 104; ++y)
            EXPECT_TRUE(ref.alt[y][cs.width - 1].isValid() || p.image.pixel(cs.width - 1, y) == kBack.rgb()) << cs.name;
    }
    // The newest sample stands at width - 3 in the download colour.
    core::TrafficState t;
    t.DownloadHistory[600] = 10;
    GraphSettings s = settings(2);
    s.ShowGridEvery = 0;
    const GraphPicture p = DrawGraph(0, t, s, c, QSize(60, 104), kEnglish);
    EXPECT_EQ(p.image.pixel(57, 50), vbColor(c[0][kBar]).rgb());
    // Column 56 holds sample 599, which is 0 and paints just the bottom row.
    EXPECT_EQ(p.image.pixel(56, 50), kBack.rgb());
    EXPECT_EQ(p.image.pixel(57, 0), kScale.rgb());  // the solid scale line over the full bar
}

TEST(GraphDrawing, GridAndHeadRoomFollowTheirChoices) {
    // The lines are 30 apart for choice 3 and 60 apart for choice 4, with none at the right edge
    // itself. At width 144 the first line is at 4, so the grid is not anchored to the left edge.
    EXPECT_EQ(GridColumns(60, 3), (QList<int>{0, 30}));
    EXPECT_EQ(GridColumns(180, 4), (QList<int>{0, 60, 120}));
    EXPECT_EQ(GridColumns(144, 1).first(), 4);
    EXPECT_TRUE(GridColumns(60, 0).isEmpty());
    EXPECT_TRUE(GridColumns(60, 9).isEmpty());
    EXPECT_EQ(OverheadPixels(104, "0"), 0);
    // The results match a tenth and three tenths of the height, cut to whole pixels: 10.4 gives 10
    // and 31.2 gives 31.
    EXPECT_EQ(OverheadPixels(104, "1"), 10);
    EXPECT_EQ(OverheadPixels(104, "3"), 31);
    EXPECT_EQ(OverheadPixels(104, "x"), 0);
}

TEST(GraphDrawing, SamplesFarAboveAFixedScaleDrawTheirFullColumn) {
    const GraphColors c = shades("0", "1", "2");
    for (int style : {0, 1, 2}) {
        core::TrafficState t;
        // At a maximum of 1 the flat chart puts such a sample 1e9 * 48 = 4.8e10 rows high, far
        // beyond a 32-bit int. The jump from sample 589 to 590 also makes the quarter steps huge.
        for (int i = 590; i <= 600; ++i)
            t.DownloadHistory[i] = 1e9;
        GraphSettings s = settings(style);
        s.scale.GraphScaleDownload = "8";  // 1 KB/s
        // With GraphScale set the picture carries no scale, so the references below are built
        // without the scale line.
        s.GraphScale = true;
        s.ShowGridEvery = 0;
        const QSize size = style == 2 ? QSize(60, 104) : QSize(144, 52);
        const GraphPicture p = DrawGraph(0, t, s, c, size, kEnglish);
        Ref ref(size);
        if (style == 0)
            ref = reference2D(t.DownloadHistory, 1, c, 0, size, false);
        else if (style == 1)
            ref = reference3D(t.DownloadHistory, 1, c, 0, size, false);
        else
            ref = referenceHistogram(t.DownloadHistory, t.UploadHistory, 1, c, size, 0, {}, false);
        EXPECT_EQ(ref.compare(p.image), 0) << style;
        EXPECT_FALSE(p.scaleShown);
    }
    // The histogram's newest column fills the picture from top to bottom.
    core::TrafficState t;
    t.DownloadHistory[600] = 1e9;
    GraphSettings s = settings(2);
    s.scale.GraphScaleDownload = "8";
    s.GraphScale = true;
    const GraphPicture p = DrawGraph(0, t, s, c, QSize(60, 104), kEnglish);
    for (int y = 0; y < 103; ++y)
        ASSERT_EQ(p.image.pixel(57, y), vbColor(c[0][kBar]).rgb()) << y;
    EXPECT_EQ(p.image.pixel(57, 103), vbColor(c[2][kBar]).rgb()); // the empty upload bar's one row
}

TEST(GraphDrawing, BadSamplesAndStylesDrawNothingWrong) {
    const GraphColors c = shades("0", "1", "2");
    core::TrafficState t;
    t.DownloadHistory[598] = std::numeric_limits<double>::quiet_NaN();
    t.DownloadHistory[599] = -50;
    t.DownloadHistory[600] = std::numeric_limits<double>::infinity();
    // No reference is built here, because NaN and infinity have no long long value to floor to;
    // the check is that drawing completes and returns an image.
    for (int style : {0, 1, 2})
        EXPECT_FALSE(DrawGraph(0, t, settings(style), c, QSize(144, 52), kEnglish).image.isNull()) << style;
    // An unknown style gives the cleared picture and no scale.
    core::TrafficState busy;
    kHistories[1].fill(busy.DownloadHistory);
    const GraphPicture p = DrawGraph(0, busy, settings(7), c, QSize(144, 52), kEnglish);
    // A fresh Ref is plain background without dots, so every pixel must be the background colour.
    EXPECT_EQ(Ref(QSize(144, 52)).compare(p.image), 0);
    EXPECT_FALSE(p.scaleShown);
}

TEST(GraphDrawing, ScaleLabelsUnderEachLocale) {
    const GraphColors c = shades("0", "1", "2");
    // The flat captions match the value 31 of 49 rows up: 100 * 31 / 49 = 63.27 shows as 63 and 10
    // gives 6.33. The other styles label the maximum itself in whole numbers. A fixed choice is in
    // kilobits, so 1024 becomes 1024 / 8 = 128 KB unless networkSpeed keeps it in Kbps, and text
    // that is no number counts as 0.
    struct Case {
        int style;
        double max;
        const char *scaleChoice;
        bool networkSpeed;
        QLocale locale;
        const char *caption;
    } cases[] = {
        {0, 100, "0", false, kEnglish, "63 KB"},
        {0, 10, "0", false, kEnglish, "6.33 KB"},
        {0, 10, "0", false, kDutch, "6,33 KB"},
        {1, 123.45, "0", false, kEnglish, "123 KB"},
        {1, 0, "0", false, kDutch, "0 KB"},
        {1, 5, "1024", false, kEnglish, "128 KB"},
        {1, 5, "1024", true, kEnglish, "1024 Kbps"},
        {2, 2.5, "0", false, kEnglish, "2 KB"},   // half to even
        {2, 5, "abc", false, kEnglish, "0 KB"},
        {2, 5, "14,4", false, kDutch, "2 KB"},    // 1,8 rounded
    };
    for (const auto &cs : cases) {
        core::TrafficState t;
        // The newest sample is read by all three styles, so it sets the maximum when the choice is
        // "0".
        t.DownloadHistory[600] = cs.max;
        GraphSettings s = settings(cs.style);
        s.scale.GraphScaleDownload = cs.scaleChoice;
        s.scale.NetworkSpeed = cs.networkSpeed;
        const QSize size = cs.style == 2 ? QSize(60, 104) : QSize(144, 52);
        const GraphPicture p = DrawGraph(0, t, s, c, size, cs.locale);
        EXPECT_TRUE(p.scaleShown);
        EXPECT_EQ(p.scaleCaption, QString(cs.caption)) << cs.style << " " << cs.max;
    }
}

TEST(GraphDrawing, StatisticsLine) {
    // Input and output both follow the locale's decimal sign. 9.99 keeps its two decimals, while
    // 10.5 is shown as 10, not 11.
    struct Case {
        const char *down, *up;
        bool kbps;
        QLocale locale;
        const char *line;
    } cases[] = {
        {"9.99", "10.5", false, kEnglish, "D 9.99 KB/s - U 10 KB/s"},
        {"9,99", "10,5", false, kDutch, "D 9,99 KB/s - U 10 KB/s"},
        {"512", "64", true, kEnglish, "D 512 Kbps - U 64 Kbps"},
        {"0", "0", true, kEnglish, "D 0 Kbps - U 0 Kbps"},
    };
    for (const auto &cs : cases)
        EXPECT_EQ(GraphStatsLine(cs.down, cs.up, cs.kbps, cs.locale), std::optional<QString>(cs.line)) << cs.line;
    // One unreadable value on either side is enough to give no line at all.
    EXPECT_FALSE(GraphStatsLine("", "1", false, kEnglish));
    EXPECT_FALSE(GraphStatsLine("1", "x", false, kEnglish));
}
