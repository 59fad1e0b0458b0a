// The Scarlet page cleaning, limit and table readings on arbitrary text: the
// whole input as a page, each of its lines as a usage cell and a date cell.
#include "providers/pro_be_scarlet.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString page = input;
    providers::ScarletCleanHtml(page);
    (void)providers::ScarletLimit(page);
    (void)providers::ScarletLimit(input);
    for (const QString &line : input.split(QLatin1Char('\n'))) {
        (void)providers::ScarletToMB(line);
        QString date = line;
        providers::ScarletMonthToNumber(date);
    }
    return 0;
}
