// The disk monitor's readers of /proc/self/mountinfo and /proc/diskstats on
// arbitrary text.
#include "stats/disk_sources.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)stats::sys::ParseMountInfo(text);
    (void)stats::sys::ParseDiskStats(text);
    (void)stats::sys::UnescapeMountField(text);
    return 0;
}
