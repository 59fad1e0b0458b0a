// The main window's scratch text box `txtLog`: a multi-line text whose lines
// are walked one by one. As in the edit control it stands in for, lines break
// at CR LF only; a lone CR or LF is an ordinary character of its line.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>

namespace providers {

class TextBox {
public:
    void setText(const QString &text);
    const QString &text() const { return text_; }

    // Number of lines: one more than the CR LF pairs (an empty text has one).
    int lineCount() const { return static_cast<int>(starts_.size()); }
    // Line index (0-based) without its CR LF; empty outside 0 .. lineCount - 1.
    QString line(int index) const;

private:
    QString text_;
    QList<qsizetype> starts_{0};
};

// The line of box at the 0-based line number (empty outside the box's lines).
QString GetTextBoxLine(const TextBox &box, int32_t lineNumber);
// The box's line count as text.
QString GetTextBoxLineCount(const TextBox &box);

} // namespace providers
