// The Yabu usage document reading on arbitrary replies.
#include "providers/pro_be_yabu.h"

#include <QDateTime>
#include <QString>
#include <cstddef>
#include <cstdint>

// Passes one decoded text to the reply reader, the number reader and the reset-date reader in
// turn; the fixed date and time make a given input replay alike on each run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)providers::YabuReadReply(reply, QDateTime(QDate(2007, 5, 16), QTime(10, 0)));
    (void)providers::YabuToNumber(reply);
    (void)providers::YabuResetDate(reply);
    return 0;
}
