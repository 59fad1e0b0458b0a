// The disk monitor's procedures over the drive table core::ctx().disks:
// the volume pass (every 30 s), the activity sample (every 500 ms), the
// shown drives and the physical-disk count.
#pragma once

#include <QString>
#include <cstdint>

namespace stats {

// Linux delivers disk counters without a switch: writes the trace line
// "EnableCounterForIoctl... True" and answers true.
bool EnableDiskCounters();

// Visible of every slot from the setting DriveList ("0;3;": the all-drives
// item and C:). Pieces that are no drive number are passed over.
void SetDriveShowProperties();

// Rebuilds DriveNumberList and the space fields of every slot; slot 0 the
// totals.
void FillHardDiskVolumeInfo();

// Reads the byte counters of every drive in DriveNumberList and sets the
// activity flags and speeds (slot 0: any drive active, the summed speed).
// A speed is the bytes read and written since the slot's previous sample
// over the time that really passed since it. A slot's first sample, and one
// whose counters went backwards or whose device changed, only records the
// counters: it shows idle with speed 0. A sample taken no time after the
// previous one changes nothing.
void FillHardDiskActivityInfo();

// Sampling starts again after a pause (the disk window or a drive icon
// switched on while the samples had stopped): the counters kept from before
// are forgotten, so the next sample only records them, and every slot shows
// idle with speed 0 until the sample after it.
void RestartDiskActivity();

// The character with code driveNumber + 64 (3 gives "C").
QString DriveLetterOf(int16_t driveNumber);

// bytes / 1048576 as a whole number, halves to even.
double BytesToMB(double bytes);

// Cumulative bytes read and written of a drive's device; zeros when the
// drive or its counters cannot be found.
struct DiskPerformance {
    int64_t BytesRead = 0;
    int64_t BytesWritten = 0;
};
DiskPerformance GetDiskPerformance(const QString &driveLetter);

// Physical disks of /sys/block, each traced to the debug log.
int16_t CountPhysicalDisks();

} // namespace stats
