// The SurfADSL statistics page reading on arbitrary pages.
#include "providers/pro_be_surfadsl.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString page = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)providers::SurfadslReadStats(page, QStringLiteral("Basic Pack"));
    return 0;
}
