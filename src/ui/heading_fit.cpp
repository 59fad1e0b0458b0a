#include "ui/heading_fit.h"

#include "ui/fit_label.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>

namespace ui {

QFont HeadingFont(const QHeaderView *header, int section, const QString &text, const QFont &font) {
    // A height no heading reaches: the label's room is then bounded by the
    // section's width alone.
    constexpr int kAnyHeight = 4096;
    QStyleOptionHeader opt;
    opt.initFrom(header);
    opt.rect = QRect(0, 0, header->sectionSize(section), kAnyHeight);
    opt.text = text;
    opt.section = section;
    const QRect room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, header);
    return FittingFont(font, text, QSize(room.width(), kAnyHeight), Qt::AlignCenter);
}

} // namespace ui
