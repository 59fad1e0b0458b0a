// The graph window's layout in twips and its menu's setting changes.
#include "mainwindow/graph_layout.h"

#include <gtest/gtest.h>

using namespace mainwindow;

TEST(GraphLayout, StacksPicturesAndStatisticsByBorderStyle) {
    struct Case {
        int style, show;
        bool stats;
        int border, showLast;
        bool down, up, statsShown;
        int downTop, upTop, statsTop, width, height, pictureWidth, pictureHeight;
    } cases[] = {
        // Small title bar, both pictures and the statistics line.
        {0, 3, false, 1, 2, true, true, true, 40, 860, 1680, 2345, 2325, 2170, 780},
        // No title bar, download only, no statistics line.
        {0, 1, true, 0, 2, true, false, false, 0, 0, 0, 2170, 790, 2170, 780},
        // Histogram of five minutes: the upper picture is hidden whatever GraphShow says.
        {2, 2, true, 0, 4, true, false, false, 0, 0, 0, 4503, 1570 - 20 + 30, 4503, 1570},
        // Nothing shown: only the statistics line, or only the margins.
        {0, 0, false, 1, 0, false, false, true, 0, 0, 40, 2345, 40 + 40 + 255 + 350, 2170, 780},
        {1, 0, true, 0, 0, false, false, false, 0, 0, 0, 2170, 30, 2170, 780},
        // A ShowLast out of range reads as the first choice.
        {2, 3, true, 1, 10, true, false, false, 40, 0, 0, 903 + 175, 40 + 1570 + 40 + 360, 903, 1570},
    };
    for (const auto &c : cases) {
        GraphLayoutInput in;
        in.GraphStyle = c.style;
        in.GraphShow = c.show;
        in.GraphStats = c.stats;
        in.GraphBorderStyle = c.border;
        in.ShowLast = c.showLast;
        const GraphLayout l = LayoutGraphWindow(in);
        SCOPED_TRACE(testing::Message() << c.style << c.show << c.stats << c.border << c.showLast);
        EXPECT_EQ(l.showDownload, c.down);
        EXPECT_EQ(l.showUpload, c.up);
        EXPECT_EQ(l.showStats, c.statsShown);
        if (c.down) {
            EXPECT_EQ(l.downloadTop, c.downTop);
        }
        if (c.up) {
            EXPECT_EQ(l.uploadTop, c.upTop);
        }
        if (c.statsShown) {
            EXPECT_EQ(l.statsTop, c.statsTop);
        }
        EXPECT_EQ(l.width.value_or(-1), c.width);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.pictureWidth, c.pictureWidth);
        EXPECT_EQ(l.pictureHeight, c.pictureHeight);
    }
    GraphLayoutInput in;
    in.GraphStyle = 2;
    in.ShowLast = 4;
    EXPECT_EQ(GraphPixels(LayoutGraphWindow(in).pictureWidth), 300);
    EXPECT_EQ(GraphPixels(LayoutGraphWindow(in).pictureHeight), 104);
    in.GraphBorderStyle = 1;
    EXPECT_EQ(LayoutGraphWindow(in).border, 4);
    EXPECT_EQ(LayoutGraphWindow(in).background, 16777215);
    in.GraphBorderStyle = 0;
    EXPECT_EQ(LayoutGraphWindow(in).border, 0);
    EXPECT_EQ(LayoutGraphWindow(in).background, 0);
    in.GraphBorderStyle = 5;
    EXPECT_FALSE(LayoutGraphWindow(in).border);
    EXPECT_FALSE(LayoutGraphWindow(in).width);
}

TEST(GraphLayout, MenuItemsStoreTheirNextValue) {
    struct Case { const char *from, *down, *up; } cases[] = {
        {"0", "1", "2"}, {"1", "0", "3"}, {"2", "3", "0"}, {"3", "2", "1"}, {"7", "7", "7"}, {"", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ToggleGraphShow(c.from, false), QString(c.down)) << c.from;
        EXPECT_EQ(ToggleGraphShow(c.from, true), QString(c.up)) << c.from;
    }
}
