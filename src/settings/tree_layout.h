// The width of the settings dialog's page tree, from the captions its nodes
// take in every language.
#pragma once

#include <QString>
#include <vector>

class QFontMetrics;

namespace settings {

// One caption a node may show, and the node's depth (0 for a top-level node).
struct TreeNodeText {
    QString caption;
    int depth = 0;
};

// What a tree adds around its captions, in pixels.
struct TreeChrome {
    int indentation = 0;   // per level; top-level nodes are indented once for their branch marks
    int itemMargins = 0;   // both sides of a caption together
    int frame = 0;         // both sides of the tree's frame together
    int scrollBar = 0;     // kept free for a vertical scroll bar
};

// The narrowest width at which every caption shows whole, with its
// indentation, inside the frame and beside a scroll bar; never less than
// designed.
int TreeWidthFor(const std::vector<TreeNodeText> &nodes, const QFontMetrics &metrics, const TreeChrome &chrome,
                 int designed);

} // namespace settings
