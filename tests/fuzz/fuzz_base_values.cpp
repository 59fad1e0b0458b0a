// The leading-number reader and the locale conversions on arbitrary text:
// the whole input as the text, and, after a line break, the rest as a Format
// pattern for the number read.
#include "base/values.h"

#include <QLocale>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype nl = input.indexOf(QLatin1Char('\n'));
    const QString text = nl < 0 ? input : input.left(nl);
    const QString pattern = nl < 0 ? QString() : input.mid(nl + 1);
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::Dutch, QLocale::Belgium),
                                      QLocale(QLocale::French, QLocale::Belgium), QLocale(QLocale::German, QLocale::Germany)};
    const double v = vb::Val(text);
    (void)vb::InvariantText(v);
    (void)vb::Round(v, 2);
    (void)vb::ToLong(v);
    for (const QLocale &locale : locales) {
        (void)vb::ToDouble(text, locale);
        (void)vb::ToLong(text, locale);
        (void)vb::ToByte(text, locale);
        (void)vb::NumText(v, locale);
        if (!pattern.isEmpty() && pattern.size() < 64)
            (void)vb::FormatNumber(v, pattern, locale);
    }
    (void)vb::InStr(1, input, text, true);
    return 0;
}
