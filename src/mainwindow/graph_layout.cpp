/*
 * Works out where the traffic graph window's pictures and statistics line go, in twips, and which
 * setting value a menu toggle yields. LayoutGraphWindow sizes the picture, lets the border style
 * choose spacing, then stacks the visible parts downwards through a running top.
 */
#include "mainwindow/graph_layout.h"

namespace mainwindow {

// Whole pixels only, the remainder is dropped: 2170 twips give 144.
int GraphPixels(int twips) { return twips / 15; }

GraphLayout LayoutGraphWindow(const GraphLayoutInput &in) {
    GraphLayout out;
    if (in.GraphStyle == 2) {
        // (n + 1) x 60 pixels plus 3 twips; a choice out of range counts as the first.
        int n = in.ShowLast;
        if (!(n >= 0 && n <= 9))
            n = 0;
        out.pictureWidth = (n + 1) * 60 * 15 + 3;
        out.pictureHeight = 1570;
    }
    int top = 0, gap = 0, margin = 0;
    if (in.GraphBorderStyle == 0) {
        out.border = 0;
        out.left = 0;
        out.background = 0;
        out.width = out.pictureWidth;
        // The negative gap makes stacked parts overlap by 20 twips: with both pictures 780 high,
        // the upload one starts at 760.
        top = 0, gap = -20, margin = 20;
    } else if (in.GraphBorderStyle == 1) {
        out.border = 4;
        out.left = 40;
        out.background = 16777215;
        out.width = out.pictureWidth + 175;
        top = 40, gap = 40, margin = 350;
    }
    // Tests whether a width was set, not its value; other border styles leave both widths unset.
    if (out.width)
        out.statsWidth = out.pictureWidth;
    if (in.GraphStyle != 2) {
        if (in.GraphShow == 1 || in.GraphShow == 3) {
            out.showDownload = true;
            out.downloadTop = top;
            top += gap + out.pictureHeight;
        }
        if (in.GraphShow == 2 || in.GraphShow == 3) {
            out.showUpload = true;
            out.uploadTop = top;
            top += gap + out.pictureHeight;
        }
    } else {
        out.showDownload = true;
        out.downloadTop = top;
        top += gap + out.pictureHeight;
    }
    int bottom = top;
    if (!in.GraphStats) {
        out.showStats = true;
        out.statsTop = top;
        bottom = top + gap + in.statsHeight;
    } else {
        margin += 10;
    }
    out.height = bottom + margin;
    return out;
}

QString ToggleGraphShow(const QString &current, bool upload) {
    // Download flips bit 0 and upload bit 1, so from "1" upload gives "3" and download "0".
    static const char *down[] = {"1", "0", "3", "2"};
    static const char *up[] = {"2", "3", "0", "1"};
    if (current.size() != 1 || current[0] < QLatin1Char('0') || current[0] > QLatin1Char('3'))
        return current;
    const int i = current[0].unicode() - '0';
    return QString::fromLatin1(upload ? up[i] : down[i]);
}

} // namespace mainwindow
