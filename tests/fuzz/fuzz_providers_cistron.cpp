// The Cistron page cleaning, on the traffic table as the entry prepares it.
#include "providers/page_helpers.h"
#include "providers/pro_nl_cistron.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString page = providers::StripTags(input, QStringLiteral("/tr,/td"));
    providers::CistronCleanHtml(page);
    (void)page.split(QLatin1Char('|'));
    (void)providers::CistronPackLimit(input);
    return 0;
}
