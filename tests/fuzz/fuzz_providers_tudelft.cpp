// The TU Delft page reading: the cleaning of the records page and the unit,
// month and duration conversions of its cells.
#include "providers/pro_nl_tudelft.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString page = providers::TudelftCleanHtml(input);
    for (const QString &line : page.split(QStringLiteral("<tr>"), Qt::KeepEmptyParts, Qt::CaseInsensitive)) {
        for (const QString &cell : line.split(QLatin1Char('|'))) {
            (void)providers::TudelftToMB(cell);
            (void)providers::TudelftMonthToNumber(cell);
            (void)providers::TudelftTimeUnits(cell);
        }
    }
    return 0;
}
