// Drive letters for Linux filesystems.
//
// The fixed local block devices mounted in /proc/self/mountinfo take the
// drive slots: the device mounted at "/" is C:, the others get D: to Z: in
// mount order, each device once however often it is mounted (its first
// visible mount point stands for it). The letters are kept in the setting
// "DriveMap" of section "Disk" ("3=UUID=...;4=/dev/sdb1;"), so a drive keeps
// its letter over runs and while it is away; a letter kept for an absent drive
// is handed out again only when no other letter is free.
#pragma once

#include <QString>
#include <map>

namespace stats {

inline constexpr const char *kDriveMapSetting = "DriveMap";
inline constexpr const char *kDiskSection = "Disk";

struct DriveEntry {
    int number = 0;        // 3 = C: ... 26 = Z:
    QString mountPoint;
    QString device;        // kernel name ("sda1")
    QString fileSystem;    // from the mount table
    QString driveType;     // "Fixed"
    QString label;         // from /dev/disk/by-label, "" when none
    QString key;           // "UUID=<uuid>" or "/dev/<device>": what the letter map remembers
};

// Reads the mount table and the device folders, assigns the letters and
// saves the letter map when it changed. Keyed by drive number.
std::map<int, DriveEntry> EnumerateDrives();

// The letter map's text form: drive number -> device key.
std::map<int, QString> ParseDriveMap(const QString &text);
QString FormatDriveMap(const std::map<int, QString> &map);

} // namespace stats
