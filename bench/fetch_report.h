#pragma once
// The one line a fetching process of bench_nettools_download prints (the
// download control's process and the bare peer, download_floor), which the
// benchmark reads back. Header only: the bare peer links nothing of the
// program's.

#include <cstdint>
#include <cstdio>
#include <sys/resource.h>

namespace fetchreport {

inline double cpuSeconds(const rusage &u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// bytes received (-1 on a failure), the transfer's seconds, then CPU seconds:
// the download alone (before to after), to main (loading the libraries) and
// the toolkit's start (main to started).
inline void print(int64_t bytes, double transferSeconds, const rusage &atMain, const rusage &started,
                  const rusage &before, const rusage &after) {
    std::printf("%lld %.6f %.6f %.6f %.6f\n", static_cast<long long>(bytes), transferSeconds,
                cpuSeconds(after) - cpuSeconds(before), cpuSeconds(atMain), cpuSeconds(started) - cpuSeconds(atMain));
}

} // namespace fetchreport
