// The readers of files other programs and the system write, on arbitrary
// input: /proc/uptime, os-release, NewsLeecher's Base64 lines, and
// FlashFXP's statistics file (the input written to a scratch file).
#include "base/codepage.h"
#include "stats/download_tools.h"
#include "stats/uptime.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)stats::ParseUptime(bytes);
    (void)stats::OsReleasePrettyName(bytes);
    const QString text = vb::FromWindows1252(bytes);
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        (void)stats::Base64Decode(line);
        (void)stats::FormatKBytes(line);
        (void)stats::DateSerialToText(line);
    }
    static QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("Stats.dat"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
        stats::FlashFxpRecord record;
        (void)stats::ReadFlashFXPStats(record, path);
    }
    return 0;
}
