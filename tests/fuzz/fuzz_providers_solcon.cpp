// The Solcon page reading: the connection choice of the sign-on's reply and
// the cleaning of the traffic table.
#include "providers/page_helpers.h"
#include "providers/pro_nl_solcon.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)providers::SolconPackName(input);
    QString page = providers::StripTags(input, QStringLiteral("/tr,/td"));
    providers::SolconCleanHtml(page);
    for (const QString &line : page.split(QStringLiteral("</tr>"), Qt::KeepEmptyParts, Qt::CaseInsensitive))
        (void)line.split(QStringLiteral("</td>"), Qt::KeepEmptyParts, Qt::CaseInsensitive);
    return 0;
}
