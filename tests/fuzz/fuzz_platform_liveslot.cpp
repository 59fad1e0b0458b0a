// The live file's slot reader on arbitrary bytes: a value it accepts fits a
// slot and reads back the same when written again.
#include "platform/livefile.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QByteArray value;
    if (platform::readLiveSlot(bytes, &value) != platform::LiveSlot::Value)
        return 0;
    if (value.size() > platform::LiveFile::kCapacity)
        std::abort();
    QByteArray again;
    if (platform::readLiveSlot(platform::liveSlotBytes(value), &again) != platform::LiveSlot::Value || again != value)
        std::abort();
    return 0;
}
