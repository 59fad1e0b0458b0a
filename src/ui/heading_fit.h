// The fonts a table's headings and cells are drawn in. Every grid asks here,
// so a text too wide for its column is squeezed by one rule wherever it
// stands, before anything of it is cut.
#pragma once

#include <QFont>
#include <QString>
#include <QStyledItemDelegate>

class QHeaderView;

namespace ui {

// The font that holds text in section of header at the section's present
// size: font itself when the text's width fits the room the style leaves
// for a heading's label, else the narrow face of FittingFont. Only the width
// is bounded: a header row grows to the height of the fonts its headings are
// drawn in, so the room's height never narrows a heading.
QFont HeadingFont(const QHeaderView *header, int section, const QString &text, const QFont &font);

// The same rule for a cell: the font that holds option's text in the room
// the style leaves for a cell's text at option's rectangle (its margins
// taken off, a check box or picture beside the text too), only the width
// bounded. option's own font when the text fits or is empty.
QFont CellFont(const QStyleOptionViewItem &option);

// A table's cells drawn in CellFont: a text wider than its column takes the
// narrow face before the view elides what still does not fit.
class FittingCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FittingCellDelegate(QObject *parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace ui
