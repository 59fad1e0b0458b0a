// The speed test's readers of what the server sends (the set-up document,
// the subscription answer and list) and of the log file, on arbitrary bytes.
#include "nettools/speedtest_data.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryFile>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);
    (void)nettools::ReadSpeedTestSetup(text);
    (void)nettools::ParseSubscriptionList(text);
    (void)nettools::FormatSpeed(text, 1);
    (void)nettools::FormatSpeed(text, 3);
    QTemporaryFile log;
    if (log.open()) {
        log.write(bytes);
        log.flush();
        (void)nettools::ReadSpeedTestLogFile(log.fileName());
    }
    return 0;
}
