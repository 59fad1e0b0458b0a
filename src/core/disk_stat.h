// The disk monitor's drive table: one record per drive letter, slot 0 the
// totals over all drives (its Visible stands for the "all drives" item).
// Written only by the disk counters in stats; read by the disk window, the
// per-drive tray icons and the disk summary.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace core {

struct DiskStatRecord {
    QString Name;                // volume label; empty in slot 0
    int32_t Status = 0;          // 1: measured in the last volume pass
    double UsedMB = 0;           // whole megabytes
    int16_t UsedPercent = 0;
    double FreeMB = 0;
    double TotalMB = 0;
    bool ReadActive = false;     // more than 1024 bytes read since the previous sample
    bool WriteActive = false;    // more than 1024 bytes written since the previous sample
    int64_t PrevBytesRead = 0;   // cumulative counters at the previous sample
    int64_t PrevBytesWritten = 0;
    int16_t Speed = 0;           // read plus write, whole MB per second
    bool Visible = false;        // chosen by the user (DriveList)
};

// Size of a mounted filesystem as statvfs reports it.
struct FileSystemSpace {
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;      // total free space, not the caller's quota
    uint32_t id = 0;             // filesystem id, shown as the volume serial
};

struct DiskTable {
    std::array<DiskStatRecord, 27> DiskStat{};
    // Drive numbers that have data, each followed by ";" ("3;4;").
    QString DriveNumberList;

    // Kernel block device behind each drive slot, from the last drive
    // enumeration ("" for a slot without a drive).
    std::array<QString, 27> device{};
    // Device whose counters PrevBytesRead/PrevBytesWritten hold; empty until
    // an activity sample has primed the slot.
    std::array<QString, 27> countersOf{};
    // When those counters were read, on the monotonic clock below.
    std::array<int64_t, 27> countersAtMs{};

    // A monotonic clock in milliseconds for the activity samples; the
    // system's steady clock when unset. Tests install their own.
    std::function<int64_t()> monotonicMs;

    // Space of the filesystem mounted at a folder; statvfs when unset. Tests
    // install their own.
    std::function<std::optional<FileSystemSpace>(const QString &mountPoint)> spaceOf;
};

} // namespace core
