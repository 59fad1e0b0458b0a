/*
 * Builds the result in one pass, with a single flag that remembers whether the next character
 * opens a word.
 */
#include "base/propercase.h"

namespace vb {

namespace {

bool separatesWords(QChar c) {
    switch (c.unicode()) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
        return true;
    default:
        return false;
    }
}

} // namespace

QString ProperCase(const QString &text) {
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    for (const QChar c : text) {
        if (separatesWords(c)) {
            out += c;
            wordStart = true;
            continue;
        }
        out += wordStart ? c.toUpper() : c.toLower();
        // Cleared by non-letters too: in "3RD" the digit opens the word, giving "3rd".
        wordStart = false;
    }
    return out;
}

} // namespace vb
