// The page text cleaning, the reference decoding and the code-page
// conversions on arbitrary input: the input's bytes are read as Windows-1252
// text and as UTF-8.
#include "providers/html_entities.h"
#include "providers/in_code_page.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString ansi = providers::StringFromCodePage(bytes, providers::kCodePageAnsi);
    const QString utf8 = QString::fromUtf8(bytes);
    for (const QString &text : {ansi, utf8}) {
        (void)providers::CleanHTML(text);
        (void)providers::DecodeUTF8(text);
        (void)providers::StringToCodePage(text, providers::kCodePageUtf8);
    }
    (void)providers::StringFromCodePage(bytes, providers::kCodePageUtf8);
    return 0;
}
