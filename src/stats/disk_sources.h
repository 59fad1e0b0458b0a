// Readers of what Linux tells about disks: the mount table, the block
// devices, their labels and their byte counters. Every read of /proc, /sys and
// /dev goes under VONDREL_SYSROOT when it is set, so fixture trees can stand in
// for the machine.
#pragma once

#include "core/disk_stat.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace stats::sys {

// path (absolute) under $VONDREL_SYSROOT when set, else path itself.
QString SysPath(const QString &path);

// Whole content of a small system file (read to its end, /proc files report
// no size); nullopt when it cannot be opened.
std::optional<QByteArray> ReadSysFile(const QString &path);

// One line of /proc/self/mountinfo.
struct MountEntry {
    int major = 0;
    int minor = 0;
    QString mountPoint;   // unescaped
    QString fileSystem;   // "ext4", "btrfs", ...
    QString source;       // unescaped ("/dev/sda1")
};

// Octal escapes of the mount table (\040 blank, \011 tab, \012 line feed,
// \134 backslash) back to their characters.
QString UnescapeMountField(const QByteArray &field);
// Lines that do not have the table's shape are skipped.
std::vector<MountEntry> ParseMountInfo(const QByteArray &text);
std::vector<MountEntry> ReadMountInfo();

// Cumulative byte counters of one block device (sectors x 512).
struct DiskCounters {
    int64_t bytesRead = 0;
    int64_t bytesWritten = 0;
};
// Device name -> counters; malformed lines are skipped.
QHash<QString, DiskCounters> ParseDiskStats(const QByteArray &text);
QHash<QString, DiskCounters> ReadDiskStats();

// The kernel name of the block device a mount comes from ("sda1", "dm-0"),
// "" when it is no block device known to /sys/block.
QString BlockDeviceOf(const MountEntry &mount);
// The whole disk that holds a block device: the device itself for a disk,
// its parent for a partition; "" when /sys/block knows neither.
QString DiskOf(const QString &device);

// udev's escapes in /dev/disk names (\x20 for a blank) back to text.
QString DecodeUdevName(const QString &name);
// Links of a /dev/disk/by-* folder: device name -> decoded link name (the
// first link in name order when a device has several).
QHash<QString, QString> ReadDiskLinks(const QString &folder);

// Type name of a block device in the words of the drive table: "Fixed",
// "Removable", "CD-Rom", "RAM Disk" or "Unknown" (loop images).
QString DriveTypeOf(const QString &device, const QString &fileSystem);

// Names in /sys/block that are physical disks (not loop, ram, zram,
// device-mapper, optical or floppy drives, nor other virtual devices).
QStringList PhysicalDiskNames();

// statvfs of a mounted folder (the real one, never under the sysroot). When
// VONDREL_DISK_SPACE names a file, its lines "mount point<TAB>total
// bytes<TAB>free bytes[<TAB>id]" answer instead (a mount point it does not
// list has no space), so a fixture tree's drives get sizes of their own.
std::optional<core::FileSystemSpace> StatFileSystem(const QString &mountPoint);
// The size table's lines: the entry of mountPoint, nullopt when none is valid.
std::optional<core::FileSystemSpace> SpaceFromTable(const QByteArray &table, const QString &mountPoint);

} // namespace stats::sys
