// The FreedomNet reply reading on arbitrary replies.
#include "providers/pro_be_freedomnet.h"

#include <QString>
#include <cstddef>
#include <cstdint>

// Decodes the bytes as UTF-8 and drops the reader's result, so only a crash or sanitizer report
// counts as failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)providers::FreedomnetReadReply(reply);
    return 0;
}
