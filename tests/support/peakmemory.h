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

#if defined(__SANITIZE_ADDRESS__)
#define VONDREL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VONDREL_TEST_ASAN 1
#endif
#endif

// Under the address sanitizer freed blocks wait in its quarantine (256 MB by
// default) before they are reused, and its shadow takes an eighth more, so
// the resident set of a process that frees all it took still grows by that
// much.
#ifdef VONDREL_TEST_ASAN
inline constexpr int64_t kSanitizerMemory = 256LL * 1024 * 1024;
#else
inline constexpr int64_t kSanitizerMemory = 0;
#endif

inline int64_t PeakMemory(qint64 pid = 0) { return ProcessStatusBytes("VmHWM", pid); }
inline int64_t ResidentMemory(qint64 pid = 0) { return ProcessStatusBytes("VmRSS", pid); }

} // namespace testsupport
