/*
 * Cuts numbers out of a fetched page between text markers, splits a page into lines through a text
 * box, and turns a figure into whole-number text. A figure that cannot be had comes back as
 * nullopt, so callers can tell it from a real 0.
 */
#include "providers/page_reading.h"

#include "base/values.h"
#include "core/context.h"
#include "providers/frame.h"
#include "providers/textbox.h"

#include <cmath>

namespace providers {

namespace {
constexpr qsizetype kAcceptedLength = 100;
} // namespace

bool PageArrived() { return core::ctx().PageBuffer.size() > kAcceptedLength; }

std::optional<double> NumberBetween(const QString &text, const QString &startMark, const QString &endMark,
                                    const QString &anchor) {
    qsizetype from = 0;
    if (!anchor.isEmpty()) {
        const qsizetype at = text.indexOf(anchor, 0, Qt::CaseInsensitive);
        if (at < 0)
            return std::nullopt;
        from = at + anchor.size();
    }
    const qsizetype start = text.indexOf(startMark, from, Qt::CaseInsensitive);
    if (start < 0)
        return std::nullopt;
    // In "Used: 12 MB" with marks "used:" and "MB", start is 0, pieceStart 5 and end 9, so " 12 "
    // is read.
    const qsizetype pieceStart = start + startMark.size();
    const qsizetype end = text.indexOf(endMark, pieceStart, Qt::CaseInsensitive);
    if (end < 0)
        return std::nullopt;
    const double value = vb::Val(text.mid(pieceStart, end - pieceStart));
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

QStringList RowLines(const QString &text) {
    TextBox box;
    box.setText(text);
    QStringList lines;
    // Text that fills a single line gives an empty list.
    for (int i = 1; i < box.lineCount(); ++i)
        lines << GetTextBoxLine(box, i);
    return lines;
}

void FillScratchBox(const QString &text) {
    if (TextBox *box = Frame().txtLog)
        box->setText(text);
}

std::optional<QString> WholeText(double value) {
    const std::optional<int32_t> whole = vb::ToLong(value);
    if (!whole)
        return std::nullopt;
    return QString::number(*whole);
}

} // namespace providers
