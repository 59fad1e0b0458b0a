// The page helpers and the Telenet and EDPnet page cleaning on arbitrary
// pages. The first line of the input is used as the start marker, the second
// as the end marker, the rest as the page.
#include "providers/page_helpers.h"
#include "providers/pro_be_edpnet.h"
#include "providers/pro_be_telenet.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype first = input.indexOf(QLatin1Char('\n'));
    const qsizetype second = first < 0 ? -1 : input.indexOf(QLatin1Char('\n'), first + 1);
    const QString start = first < 0 ? input : input.left(first);
    const QString end = second < 0 ? QString() : input.mid(first + 1, second - first - 1);
    const QString page = second < 0 ? input : input.mid(second + 1);

    (void)providers::GetBetween(page, start, end);
    (void)providers::StripTags(page);
    (void)providers::StripTags(page, start);
    QString telenet = page;
    providers::TelenetCleanHtml(telenet);
    QString edpnet = page;
    providers::EdpnetCleanHtml(edpnet);
    (void)providers::FormEncode(page);
    return 0;
}
