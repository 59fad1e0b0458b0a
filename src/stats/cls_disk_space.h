// Queries one drive at a time: space, label, filesystem and type. Creating
// the object lists the fixed drives (sAllDrives) and records which device
// stands behind each drive slot for the activity sample.
#pragma once

#include "stats/disk_drives.h"

#include <QString>
#include <cstdint>
#include <map>

namespace stats {

class clsDiskSpace {
public:
    clsDiskSpace();

    // rootPath is a drive root such as "C:\" (the "\" is added when missing).
    void GetAllDriveInfo(const QString &rootPath);

    double cDiskSize() const { return cDiskSize_; }
    double cDiskUsed() const { return cDiskUsed_; }
    double cDiskFree() const { return cDiskFree_; }
    float fFreePercent() const { return fFreePercent_; }
    int32_t lSerial() const { return lSerial_; }
    QString sAllDrives() const { return sAllDrives_; }
    QString sDriveType() const { return sDriveType_; }
    // lSerial as upper-case hexadecimal without leading zeros.
    QString sSerial() const;
    // The label; a fixed drive without one is called "Local Disk".
    QString sVolume();
    QString sFileSystem() const { return sFileSystem_; }

    // The drives found when the object was created, by drive number.
    const std::map<int, DriveEntry> &drives() const { return drives_; }

private:
    void GetDiskSpace(const DriveEntry *drive);
    void GetDriveTypeName(const DriveEntry *drive);
    void GetVolumeInfo(const DriveEntry *drive);

    double cDiskSize_ = 0;
    double cDiskUsed_ = 0;
    double cDiskFree_ = 0;
    float fFreePercent_ = 0;
    int32_t lSerial_ = 0;
    QString sVolume_;
    QString sFileSystem_;
    QString sAllDrives_;
    QString sDriveType_;

    uint32_t lastFileSystemId_ = 0;
    std::map<int, DriveEntry> drives_;
};

} // namespace stats
