// The Tele2 page cleaning and figure readings on arbitrary text: the whole
// input as a page, each of its lines as a volume figure and a subscription.
#include "providers/pro_be_versatel.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString page = input;
    providers::VersatelCleanHtml(page);
    for (const QString &line : input.split(QLatin1Char('\n'))) {
        (void)providers::VersatelVolume(line);
        (void)providers::VersatelLimit(line);
    }
    return 0;
}
