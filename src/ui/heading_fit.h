// The font a table's column heading is drawn in. Every grid asks here, so a
// heading is squeezed by one rule wherever it stands.
#pragma once

#include <QFont>
#include <QString>

class QHeaderView;

namespace ui {

// The font that holds text in section of header at the section's present
// size: font itself when the text's width fits the room the style leaves
// for a heading's label, else the narrow face of FittingFont. Only the width
// is bounded: a header row grows to the height of the fonts its headings are
// drawn in, so the room's height never narrows a heading.
QFont HeadingFont(const QHeaderView *header, int section, const QString &text, const QFont &font);

} // namespace ui
