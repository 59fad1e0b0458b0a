/*
 * Turns outside text into a single file or key name in one pass, handing each reserved character
 * to appendEscaped.
 */
#include "core/names.h"

namespace core {

namespace {

void appendEscaped(QString &out, const QString &ch) {
    static const char hex[] = "0123456789ABCDEF";
    for (const char byte : ch.toUtf8()) {
        // Where char is signed, a byte from 0x80 up would be negative and index outside hex.
        const auto b = static_cast<unsigned char>(byte);
        out += QLatin1Char('%');
        out += QLatin1Char(hex[b >> 4]);
        out += QLatin1Char(hex[b & 0x0F]);
    }
}

} // namespace

QString EncodeName(const QString &name) {
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // Keep surrogate pairs together.
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            out += c;
            out += name.at(++i);
            continue;
        }
        // Escaping "%" itself keeps results distinct: "/" gives "%2F", a typed "%2F" gives
        // "%252F". ".." becomes "%2E.".
        const bool special = c == QLatin1Char('%') || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
                             c.category() == QChar::Other_Control || (i == 0 && c == QLatin1Char('.'));
        if (special)
            appendEscaped(out, QString(c));
        else
            out += c;
    }
    return out;
}

} // namespace core
