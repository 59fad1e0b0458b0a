/*
 * Converts between text and bytes by code page, handing Windows-1252 to the vb helpers and UTF-8
 * to Qt. An unsupported code page and bytes that are no UTF-8 both yield an empty result, so a
 * caller cannot tell them from empty input by the result alone.
 */
#include "providers/in_code_page.h"

#include "base/codepage.h"

#include <QStringDecoder>

namespace providers {

namespace {

bool isAnsi(int32_t codePage) { return codePage == -1 || codePage == kCodePageAnsi; }

} // namespace

QString StringFromCodePage(const QByteArray &bytes, int32_t codePage, int32_t) {
    const qsizetype zero = bytes.indexOf('\0');
    const QByteArray read = zero < 0 ? bytes : bytes.left(zero);
    if (isAnsi(codePage))
        return vb::FromWindows1252(read);
    if (codePage != kCodePageUtf8)
        return QString();
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(read);
    if (decoder.hasError())
        return QString();
    return text;
}

QByteArray StringToCodePage(const QString &text, int32_t codePage, int32_t) {
    if (isAnsi(codePage))
        return vb::ToWindows1252(text);
    if (codePage != kCodePageUtf8)
        return QByteArray();
    // A surrogate without its partner is a character UTF-8 cannot carry.
    QString whole;
    whole.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            whole += c;
            whole += text[++i];
        } else if (c.isSurrogate()) {
            whole += QLatin1Char('?');
        } else {
            whole += c;
        }
    }
    return whole.toUtf8();
}

} // namespace providers
