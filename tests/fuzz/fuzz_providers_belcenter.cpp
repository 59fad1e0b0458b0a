// The BelCenter quota document reading on arbitrary replies.
#include "providers/pro_be_belcenter.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)providers::BelcenterReadDocument(reply);
    return 0;
}
