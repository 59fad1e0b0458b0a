// The Euphony page reading on arbitrary pages: the overview's usage and web
// space, and the history cleaned and read as log rows.
#include "providers/page_helpers.h"
#include "providers/pro_be_euphony.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString page = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)providers::EuphonyReadOverview(page);
    (void)providers::EuphonyReadWebspace(page);
    QString history = providers::StripTags(page, QStringLiteral("/tr"));
    (void)providers::EuphonyLogRows(providers::EuphonyCleanHtml(history));
    return 0;
}
