// The XS4ALL form values, page cleaning and overview reading on arbitrary
// pages.
#include "providers/page_helpers.h"
#include "providers/pro_nl_xs4all.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)providers::Xs4allFormValues(input);
    QString page = providers::StripTags(input, QStringLiteral("/tr,/td"));
    providers::Xs4allCleanHtml(page);
    (void)providers::Xs4allReadOverview(page);
    (void)providers::Xs4allReadOverview(input);
    return 0;
}
