// The Zeelandnet page reading: the cleaning of the overview, the unit and
// month-name conversions of its cells and dates.
#include "providers/page_helpers.h"
#include "providers/pro_nl_zeelandnet.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString page = providers::StripTags(input, QStringLiteral("a,/td"));
    providers::ZeelandnetCleanHtml(page);
    for (const QString &line : page.split(QStringLiteral("</td>"), Qt::KeepEmptyParts, Qt::CaseInsensitive))
        (void)line.split(QLatin1Char('|'));
    (void)providers::ZeelandnetToMB(input);
    QString date = input;
    providers::ZeelandnetMonthToNumber(date);
    return 0;
}
