// The process's peak resident memory, and a way to start counting it afresh,
// so that a test can tell what one transfer took at its worst.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>

namespace testsupport {

// The /proc folder of a process: this one's for pid 0.
inline QString ProcFolder(qint64 pid) {
    return pid > 0 ? QStringLiteral("/proc/%1").arg(pid) : QStringLiteral("/proc/self");
}

// A field of /proc/<pid>/status in bytes ("VmHWM", "VmRSS"), this process's
// for pid 0; -1 when absent.
inline int64_t ProcessStatusBytes(const char *field, qint64 pid = 0) {
    QFile f(ProcFolder(pid) + QStringLiteral("/status"));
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
inline bool ResetPeakMemory(qint64 pid = 0) {
    QFile f(ProcFolder(pid) + QStringLiteral("/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

inline int64_t PeakMemory(qint64 pid = 0) { return ProcessStatusBytes("VmHWM", pid); }
inline int64_t ResidentMemory(qint64 pid = 0) { return ProcessStatusBytes("VmRSS", pid); }

} // namespace testsupport
