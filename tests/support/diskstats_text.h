// /proc/diskstats as the kernel writes it, for fixture trees.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <utility>

namespace testsupport {

// One line per device (major 8, minors counted up in name order) from its
// sector counts: name -> {sectors read, sectors written}.
inline QByteArray DiskStatsText(const std::map<QString, std::pair<uint64_t, uint64_t>> &sectors) {
    QByteArray text;
    int minor = 0;
    for (const auto &[name, rw] : sectors)
        text += QStringLiteral("   8 %1 %2 10 0 %3 5 20 0 %4 7 0 9 12 0 0 0 0 0 0\n")
                    .arg(minor++)
                    .arg(name)
                    .arg(rw.first)
                    .arg(rw.second)
                    .toUtf8();
    return text;
}

} // namespace testsupport
