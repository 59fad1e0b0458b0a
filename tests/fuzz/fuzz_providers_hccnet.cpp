// The HCCnet page cleaning and overview reading on arbitrary pages.
#include "providers/page_helpers.h"
#include "providers/pro_nl_hccnet.h"

#include <QString>
#include <cstddef>
#include <cstdint>

// Runs the overview reader twice: on the page after tag stripping and cleaning in place, then on
// the raw text, so it also meets input that skipped both steps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString page = providers::StripTags(input, QStringLiteral("/tr,/td"));
    providers::HccnetCleanHtml(page);
    (void)providers::HccnetReadOverview(page);
    (void)providers::HccnetReadOverview(input);
    return 0;
}
