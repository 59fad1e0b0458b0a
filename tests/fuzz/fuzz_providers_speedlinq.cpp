// The Speedlinq page reading: the cleaning of the month table and the
// authorization of arbitrary accounts.
#include "providers/page_helpers.h"
#include "providers/pro_nl_speedlinq.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString page = providers::StripTags(input, QStringLiteral("/tr,/td"));
    providers::SpeedlinqCleanHtml(page);
    for (const QString &line : page.split(QStringLiteral("</tr>"), Qt::KeepEmptyParts, Qt::CaseInsensitive))
        (void)line.split(QStringLiteral("</td>"), Qt::KeepEmptyParts, Qt::CaseInsensitive);
    (void)providers::SpeedlinqAuthorization(input, input);
    return 0;
}
