// The floating traffic graph window's layout (in twips) from its settings,
// and the new setting value each of its menu items stores.
#pragma once

#include <QString>
#include <optional>

namespace mainwindow {

struct GraphLayoutInput {
    int GraphStyle = 0;        // 2: the histogram, one picture
    int GraphShow = 0;         // 1 download, 2 upload, 3 both
    bool GraphStats = false;   // on: no statistics line
    int GraphBorderStyle = -1; // 0 no title bar, 1 a small one, else as it was
    int ShowLast = 0;          // the histogram's minutes less one (0..9)
    int statsHeight = 255;     // lblStats
    int upperHeight = 780;     // picDUMeter(1) keeps its size
    int upperWidth = 2170;
};

struct GraphLayout {
    int pictureWidth = 2170, pictureHeight = 780;   // picDUMeter(0)
    bool showDownload = false, showUpload = false, showStats = false;
    int downloadTop = 0, uploadTop = 0, statsTop = 0;
    // Left of pictures and statistics line, the window's client size and
    // background; unset where the border style leaves them as they were.
    std::optional<int> left, width, statsWidth;
    std::optional<long> background;   // 0x00BBGGRR
    std::optional<int> border;        // the SetBorder style: 0 none, 4 tool window
    int height = 0;
};

GraphLayout LayoutGraphWindow(const GraphLayoutInput &in);

// Pixels of a picture side given in twips.
int GraphPixels(int twips);

// The graph menu's setting changes.
// `GraphShow` after "Show Downstream" (upload false) or "Show Upstream"
// (upload true); a value outside "0".."3" stays.
QString ToggleGraphShow(const QString &current, bool upload);

} // namespace mainwindow
