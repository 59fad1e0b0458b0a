#include "ui/heading_fit.h"

#include "ui/fit_label.h"

#include <QApplication>
#include <QHeaderView>
#include <QModelIndex>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QWidget>

namespace ui {

namespace {

// A height no heading or cell text reaches: the room is then bounded by its
// width alone.
constexpr int kAnyHeight = 4096;

} // namespace

QFont HeadingFont(const QHeaderView *header, int section, const QString &text, const QFont &font) {
    QStyleOptionHeader opt;
    opt.initFrom(header);
    opt.rect = QRect(0, 0, header->sectionSize(section), kAnyHeight);
    opt.text = text;
    opt.section = section;
    const QRect room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, header);
    return FittingFont(font, text, QSize(room.width(), kAnyHeight), Qt::AlignCenter);
}

QFont CellFont(const QStyleOptionViewItem &option) {
    if (option.text.isEmpty())
        return option.font;
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // The text's rectangle as the style lays out a cell, taken as wide as
    // the cell lets it be (a style otherwise sizes it to the text itself)...
    QStyleOptionViewItem whole = option;
    whole.showDecorationSelected = true;
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &whole, widget);
    // ...less the margins the style keeps on either side of the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int room = text.width() - 2 * margin;
    return FittingFont(option.font, option.text, QSize(room < 0 ? 0 : room, kAnyHeight),
                       static_cast<int>(option.displayAlignment));
}

FittingCellDelegate::FittingCellDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void FittingCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QFont font = CellFont(*option);
    if (font != option->font) {
        option->font = font;
        option->fontMetrics = QFontMetrics(font);
    }
}

} // namespace ui
