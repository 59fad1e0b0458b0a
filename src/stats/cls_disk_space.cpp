/*
 * Lists the drives once at construction and reports size, label and type for one of them at a
 * time. GetAllDriveInfo turns a root path into a drive number, looks it up and refreshes the
 * members that the accessors read. An unknown path leaves zero sizes and fallback texts.
 */
#include "stats/cls_disk_space.h"

#include "core/context.h"
#include "stats/disk_sources.h"

#include <QStringList>

namespace stats {

namespace {

std::optional<core::FileSystemSpace> SpaceOf(const QString &mountPoint) {
    const auto &probe = core::ctx().disks.spaceOf;
    // A probe set in the context takes the place of the real file system query.
    return probe ? probe(mountPoint) : sys::StatFileSystem(mountPoint);
}

} // namespace

clsDiskSpace::clsDiskSpace() : drives_(EnumerateDrives()) {
    QStringList numbers;
    for (const auto &[number, entry] : drives_)
        if (entry.driveType == QLatin1String("Fixed"))
            numbers.append(QString::number(number));
    sAllDrives_ = numbers.join(QLatin1Char(';'));

    auto &devices = core::ctx().disks.device;
    // The slot index is the drive number; slots without a drive are cleared.
    for (int n = 0; n < static_cast<int>(devices.size()); ++n) {
        const auto it = drives_.find(n);
        devices[n] = it == drives_.end() ? QString() : it->second.device;
    }
}

void clsDiskSpace::GetAllDriveInfo(const QString &rootPath) {
    QString root = rootPath;
    if (!root.endsWith(QLatin1Char('\\')))
        root += QLatin1Char('\\');

    const DriveEntry *drive = nullptr;
    if (root.size() == 3 && root[0].isLetter() && root[0].unicode() < 128 && root[1] == QLatin1Char(':')) {
        // "c:" has become "c:\" by now; C is code 67, so the number is 3.
        const int number = root[0].toUpper().unicode() - 64;
        const auto it = drives_.find(number);
        if (it != drives_.end())
            drive = &it->second;
    }
    // Must run before GetVolumeInfo, which takes the serial from the lastFileSystemId_ set here.
    GetDiskSpace(drive);
    GetVolumeInfo(drive);
    GetDriveTypeName(drive);
}

void clsDiskSpace::GetDiskSpace(const DriveEntry *drive) {
    cDiskSize_ = cDiskFree_ = cDiskUsed_ = 0;
    fFreePercent_ = 0;
    lastFileSystemId_ = 0;
    const auto space = drive ? SpaceOf(drive->mountPoint) : std::nullopt;
    if (!space)
        return;
    cDiskSize_ = static_cast<double>(space->totalBytes);
    cDiskFree_ = static_cast<double>(space->freeBytes);
    cDiskUsed_ = cDiskSize_ - cDiskFree_;
    // A size of zero would otherwise divide by zero.
    fFreePercent_ = cDiskSize_ != 0 ? static_cast<float>(cDiskFree_ / cDiskSize_ * 100) : 0.0f;
    lastFileSystemId_ = space->id;
}

void clsDiskSpace::GetVolumeInfo(const DriveEntry *drive) {
    if (!drive) {
        sVolume_ = sFileSystem_ = QStringLiteral("Unable To retrieve information");
        lSerial_ = 0;
        return;
    }
    sVolume_ = drive->label;
    sFileSystem_ = drive->fileSystem;
    lSerial_ = static_cast<int32_t>(lastFileSystemId_);
}

void clsDiskSpace::GetDriveTypeName(const DriveEntry *drive) {
    sDriveType_ = drive ? drive->driveType : QStringLiteral("Unknown");
}

QString clsDiskSpace::sSerial() const {
    // The unsigned cast avoids a minus sign: -1 gives "FFFFFFFF".
    return QString::number(static_cast<uint32_t>(lSerial_), 16).toUpper();
}

QString clsDiskSpace::sVolume() {
    if (sDriveType_ == QLatin1String("Fixed") && sVolume_.isEmpty())
        sVolume_ = QStringLiteral("Local Disk");
    return sVolume_;
}

} // namespace stats
