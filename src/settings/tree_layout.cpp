/*
 * Sizes the page tree for its widest indented caption plus margins, frame and scroll bar.
 */
#include "settings/tree_layout.h"

#include <QFontMetrics>

#include <algorithm>

namespace settings {

int TreeWidthFor(const std::vector<TreeNodeText> &nodes, const QFontMetrics &metrics, const TreeChrome &chrome,
                 int designed) {
    int widest = 0;
    // With indentation 20, a 100-pixel caption at depth 1 needs 2 * 20 + 100 = 140.
    for (const TreeNodeText &node : nodes)
        widest = std::max(widest, (node.depth + 1) * chrome.indentation + metrics.horizontalAdvance(node.caption));
    return std::max(designed, widest + chrome.itemMargins + chrome.frame + chrome.scrollBar);
}

} // namespace settings
