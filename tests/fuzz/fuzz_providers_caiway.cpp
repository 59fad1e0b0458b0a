// The Caiway data-usage page reading on arbitrary pages.
#include "providers/pro_nl_caiway.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)providers::CaiwayReadUsage(input);
    return 0;
}
