// The speed tray pictures, checked pixel by pixel against the drawing rules:
// frame, dividers, bar rows and meter segments.
#include "mainwindow/speed_icons.h"

#include <gtest/gtest.h>

using namespace mainwindow;

namespace {
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QColor kBack(255, 255, 255), kFrame(0, 0, 0), kDown(0, 0, 255), kUp(255, 0, 0);
const QColor kMask(240, 240, 240);

SpeedIconSettings settings(int hist) {
    SpeedIconSettings s;
    s.TrayBackColor = "16777215";
    s.TrayFrameColor = "0";
    s.TrayDownstreamColor = QString::number(0xFF0000);  // blue, red in the lowest byte
    s.TrayUpstreamColor = QString::number(0x0000FF);    // red
    s.TrayHist = hist;
    return s;
}

QColor at(const QImage &img, int x, int y) { return QColor::fromRgba(img.pixel(x, y)); }

// Rows painted in colour c in column x.
QList<int> rowsOf(const QImage &img, int x, const QColor &c) {
    QList<int> rows;
    for (int y = 0; y < 16; ++y)
        if (at(img, x, y) == c)
            rows.append(y);
    return rows;
}

QList<int> range(int from, int to) {
    QList<int> r;
    for (int i = from; i <= to; ++i)
        r.append(i);
    return r;
}
} // namespace

TEST(HistogramIcon, BothDirectionsInHalvesWithADivider) {
    core::TrafficState t;
    for (int i = 586; i <= 599; ++i) {
        t.DownloadHistory[i] = 10;   // the maximum: a full bar
        t.UploadHistory[i] = 5;      // half the maximum of 10 below
    }
    t.UploadHistory[600] = 10;       // the newest sample sets the scale but has no column
    auto img = DrawHistogramIcon(t, settings(2), kMask, kEnglish);
    ASSERT_TRUE(img.has_value());
    for (int i = 0; i < 16; ++i) {
        for (auto p : {QPoint(i, 0), QPoint(i, 15), QPoint(0, i), QPoint(15, i), QPoint(i, 7), QPoint(i, 8)})
            EXPECT_EQ(at(*img, p.x(), p.y()), kFrame) << p.x() << "," << p.y();
    }
    for (int x = 1; x <= 14; ++x) {
        EXPECT_EQ(rowsOf(*img, x, kDown), range(2, 6)) << x;
        // 5 rows * 5/10 = 2 rows: 13 and 14.
        EXPECT_EQ(rowsOf(*img, x, kUp), range(13, 14)) << x;
        EXPECT_EQ(at(*img, x, 1), kBack);
    }
}

TEST(HistogramIcon, SingleDirectionUsesTheWholeHeight) {
    core::TrafficState t;
    for (int i = 586; i <= 599; ++i)
        t.DownloadHistory[i] = i == 590 ? 4 : 8;
    auto img = DrawHistogramIcon(t, settings(0), kMask, kEnglish);
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(rowsOf(*img, 1, kDown), range(2, 14));        // a full bar: 13 rows
    EXPECT_EQ(rowsOf(*img, 590 - 585, kDown), range(9, 14)); // Int(13 / 8 * 4) = 6 rows
    EXPECT_EQ(at(*img, 5, 7), kBack);                        // no divider
}

TEST(HistogramIcon, AFixedScaleBarStopsAtTheTopRow) {
    core::TrafficState t;
    t.DownloadHistory[599] = 1000;
    SpeedIconSettings s = settings(2);
    s.scale.GraphScaleDownload = "80";   // 10 KB/s
    s.scale.GraphScaleUpload = "80";
    t.UploadHistory[599] = 1000;
    auto img = DrawHistogramIcon(t, s, kMask, kEnglish);
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(rowsOf(*img, 14, kDown), range(1, 6));
    EXPECT_EQ(rowsOf(*img, 14, kUp), range(9, 14));
}

TEST(HistogramIcon, FallingCountersDrawNoBarHoweverLargeTheDrop) {
    // A negative speed (counters that fell) leaves its column empty; the
    // other columns keep their bars.
    for (int hist : {0, 1, 2}) {
        for (double drop : {-1.0, -1e6, -1e12, -1e300}) {
            core::TrafficState t;
            for (int i = 586; i <= 599; ++i)
                t.DownloadHistory[i] = t.UploadHistory[i] = 0.01;
            t.DownloadHistory[592] = t.UploadHistory[592] = drop;
            auto img = DrawHistogramIcon(t, settings(hist), kMask, kEnglish);
            ASSERT_TRUE(img.has_value()) << hist << " " << drop;
            const QList<int> down = hist == 1 ? QList<int>{} : hist == 2 ? range(2, 6) : range(2, 14);
            const QList<int> up = hist == 0 ? QList<int>{} : hist == 2 ? range(10, 14) : range(2, 14);
            for (int x = 1; x <= 14; ++x) {
                const bool dropped = x == 592 - 585;
                EXPECT_EQ(rowsOf(*img, x, kDown), dropped ? QList<int>{} : down) << hist << " " << drop << " x " << x;
                EXPECT_EQ(rowsOf(*img, x, kUp), dropped ? QList<int>{} : up) << hist << " " << drop << " x " << x;
            }
        }
    }
}

TEST(HistogramIcon, NoTrafficOnADynamicScaleKeepsTheOldPicture) {
    core::TrafficState t;
    t.UploadHistory[599] = 5;   // upload only, but only download is drawn
    EXPECT_FALSE(DrawHistogramIcon(t, settings(0), kMask, kEnglish).has_value());
    EXPECT_TRUE(DrawHistogramIcon(t, settings(1), kMask, kEnglish).has_value());
    SpeedIconSettings bad = settings(1);
    bad.TrayFrameColor = "black";
    EXPECT_FALSE(DrawHistogramIcon(t, bad, kMask, kEnglish).has_value());
}

TEST(VUMeterIcon, SegmentsOfTwoRowsUnderAGap) {
    core::TrafficState t;
    t.DownloadHistory[600] = 10;   // the six-sample maximum: five segments
    t.UploadHistory[597] = 10;
    t.UploadHistory[600] = 5;      // half: Int(2.5) = two segments
    auto img = DrawVUMeter(t, settings(2), kMask, kEnglish);
    ASSERT_TRUE(img.has_value());
    const QList<int> five = {1, 2, 4, 5, 7, 8, 10, 11, 13, 14};
    const QList<int> two = {10, 11, 13, 14};
    for (int x = 1; x <= 6; ++x)
        EXPECT_EQ(rowsOf(*img, x, kDown), five) << x;
    for (int x = 9; x <= 14; ++x)
        EXPECT_EQ(rowsOf(*img, x, kUp), two) << x;
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(at(*img, 7, y), kFrame);
        EXPECT_EQ(at(*img, 8, y), kFrame);
    }
}

TEST(VUMeterIcon, AFixedUploadScaleNeverBreaksTheFrame) {
    // Far above the fixed scale of 10 KB/s the meter is full and the frame stays whole.
    const QList<int> five = {1, 2, 4, 5, 7, 8, 10, 11, 13, 14};
    for (double sample : {1000.0, 1e12, 1e18, 1e300}) {
        core::TrafficState t;
        t.DownloadHistory[600] = 1;
        t.UploadHistory[600] = sample;
        SpeedIconSettings s = settings(2);
        s.scale.GraphScaleUpload = "80";
        auto img = DrawVUMeter(t, s, kMask, kEnglish);
        ASSERT_TRUE(img.has_value()) << sample;
        for (int x = 9; x <= 14; ++x) {
            EXPECT_EQ(at(*img, x, 0), kFrame) << sample;
            EXPECT_EQ(at(*img, x, 15), kFrame) << sample;
            EXPECT_EQ(rowsOf(*img, x, kUp), five) << sample;
        }
    }
    // The download maximum of 0 stops the picture, download first.
    core::TrafficState none;
    none.UploadHistory[600] = 3;
    EXPECT_FALSE(DrawVUMeter(none, settings(2), kMask, kEnglish).has_value());
}

TEST(SpeedIcons, TheButtonFaceColourBecomesTransparent) {
    core::TrafficState t;
    t.DownloadHistory[599] = 1;
    SpeedIconSettings s = settings(0);
    s.TrayBackColor = QString::number(240 | (240 << 8) | (240 << 16));
    auto img = DrawHistogramIcon(t, s, kMask, kEnglish);
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(qAlpha(img->pixel(5, 5)), 0);
    EXPECT_EQ(qAlpha(img->pixel(0, 0)), 255);
}

TEST(SpeedIcons, ColoursFollowTheirSettingsAndTheMaskColour) {
    // The colours are read once and again only when a setting or the mask
    // colour changed; the pictures come out as from the settings' texts.
    core::TrafficState t;
    t.DownloadHistory[599] = t.UploadHistory[599] = 1;
    t.DownloadHistory[600] = t.UploadHistory[600] = 1;
    SpeedIconColourCache cache;
    SpeedIconSettings s = settings(2);
    EXPECT_EQ(cache.colours(s, kMask, kEnglish).down, qRgb(0, 0, 255));
    s.TrayDownstreamColor = QString::number(0x00FF00);
    EXPECT_EQ(cache.colours(s, kMask, kEnglish).down, qRgb(0, 255, 0));
    s.TrayBackColor = QString::number(240 | (240 << 8) | (240 << 16));
    EXPECT_EQ(cache.colours(s, kMask, kEnglish).back, qRgba(0, 0, 0, 0));
    EXPECT_EQ(cache.colours(s, QColor(1, 2, 3), kEnglish).back, qRgb(240, 240, 240));
    s.TrayUpstreamColor = "red";
    EXPECT_FALSE(cache.colours(s, kMask, kEnglish).up.has_value());
    s.TrayUpstreamColor = "255";
    for (const SpeedIconSettings &each : {s, settings(0), settings(1)}) {
        EXPECT_EQ(DrawHistogramIcon(t, each, cache.colours(each, kMask, kEnglish)),
                  DrawHistogramIcon(t, each, kMask, kEnglish));
        EXPECT_EQ(DrawVUMeter(t, each, cache.colours(each, kMask, kEnglish)), DrawVUMeter(t, each, kMask, kEnglish));
    }
}
