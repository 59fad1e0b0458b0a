// The HetNet page cleaning, month names and ADSL details reading on
// arbitrary pages.
#include "providers/page_helpers.h"
#include "providers/pro_nl_hetnet.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString page = providers::StripTags(input, QStringLiteral("/tr,/td"));
    providers::HetnetCleanHtml(page);
    (void)providers::HetnetReadDetails(page, QStringLiteral("Unknown"));
    (void)providers::HetnetReadDetails(input, QString());
    QString date = input;
    providers::HetnetMonthToNumber(date);
    return 0;
}
