// The process's peak resident memory, and a way to start counting it afresh,
// so that a test can tell what one transfer took at its worst.
#pragma once

#include <QByteArray>
#include <QFile>
#include <cstdint>

namespace testsupport {

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS"); -1 when absent.
inline int64_t ProcessStatusBytes(const char *field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Sets the peak to the present resident size (Linux 4.0 and later); false
// when the kernel does not allow it.
inline bool ResetPeakMemory() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

inline int64_t PeakMemory() { return ProcessStatusBytes("VmHWM"); }
inline int64_t ResidentMemory() { return ProcessStatusBytes("VmRSS"); }

} // namespace testsupport
