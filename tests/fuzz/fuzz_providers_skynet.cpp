// The Skynet page cleaning and volume readings on arbitrary text: the whole
// input as a page, and each of its lines as a volume text and a history cell.
#include "providers/pro_be_skynet.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString page = input;
    providers::SkynetCleanHtml(page);
    for (const QString &line : input.split(QLatin1Char('\n'))) {
        (void)providers::SkynetParseVolume(line);
        (void)providers::SkynetSplitUnit(line);
        (void)providers::SkynetToMB(line);
    }
    return 0;
}
