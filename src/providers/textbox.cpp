/*
 * Splits a text at CR LF by keeping the start offset of each line, from which a line is cut on
 * demand.
 */
#include "providers/textbox.h"

namespace providers {

void TextBox::setText(const QString &text) {
    text_ = text;
    starts_.clear();
    starts_.append(0);
    const QLatin1String crlf("\r\n");
    for (qsizetype p = text_.indexOf(crlf); p >= 0; p = text_.indexOf(crlf, p + 2))
        starts_.append(p + 2);
}

QString TextBox::line(int index) const {
    if (index < 0 || index >= starts_.size())
        return QString();
    const qsizetype begin = starts_[index];
    const qsizetype end = index + 1 < starts_.size() ? starts_[index + 1] - 2 : text_.size();
    return text_.mid(begin, end - begin);
}

QString GetTextBoxLine(const TextBox &box, int32_t lineNumber) { return box.line(lineNumber); }

QString GetTextBoxLineCount(const TextBox &box) { return QString::number(box.lineCount()); }

} // namespace providers
