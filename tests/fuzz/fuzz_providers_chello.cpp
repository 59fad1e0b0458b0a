// The Chello page reading of both countries on arbitrary replies.
#include "providers/pro_be_chello.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString page = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)providers::ChelloReadPage(providers::kChelloBe, page, QStringLiteral("Classic"));
    (void)providers::ChelloReadPage(providers::kChelloNl, page, QStringLiteral("Starter"));
    return 0;
}
