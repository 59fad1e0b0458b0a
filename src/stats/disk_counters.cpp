/*
 * Keeps the drive table in core::ctx().disks up to date for the disk monitor. The volume pass
 * writes the space fields and DriveNumberList, and the activity sample walks that list, running
 * the volume pass itself when the list is empty. Between samples the table holds each slot's last
 * byte counters, the device they came from (countersOf) and their time (countersAtMs), so a speed
 * is the difference of two samples. The device names in disks.device are only read here. Slot 0
 * collects the totals of the listed drives.
 */
#include "stats/disk_counters.h"

#include "base/values.h"
#include "core/context.h"
#include "core/debuglog.h"
#include "core/settings_values.h"
#include "stats/cls_disk_space.h"
#include "stats/disk_sources.h"

#include <QStringList>
#include <chrono>
#include <limits>

namespace stats {

namespace {

// Slot 0 holds the totals and slots 1 to 26 stand for A: to Z:, so valid drive numbers are below
// 27.
constexpr int kSlots = 27;
// A drive counts as active only above this many bytes between two samples; exactly 1024 still
// shows idle.
constexpr int64_t kActiveBytes = 1024;

// A drive number from the table's lists; 0 when the piece is none.
int SlotOf(const QString &piece) {
    bool ok = false;
    const int n = piece.toInt(&ok);
    // The empty piece after the last ";" fails toInt and so gives 0 as well, which callers use to
    // skip it.
    return ok && n >= 1 && n < kSlots ? n : 0;
}

// Used share of a total as a whole percentage; the field keeps its value
// when there is no total.
void SetUsedPercent(core::DiskStatRecord &record) {
    if (record.TotalMB == 0)
        return;
    // With 50 MB used of 200 MB this stores 25. When ToInt yields no value the old percentage
    // stays.
    if (const auto p = vb::ToInt(record.UsedMB / record.TotalMB * 100))
        record.UsedPercent = *p;
}

// A clock set in the table takes precedence. Otherwise the steady clock is used, so changes to the
// wall clock cannot distort the elapsed time between samples.
int64_t NowMs(const core::DiskTable &disks) {
    if (disks.monotonicMs)
        return disks.monotonicMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool EnableDiskCounters() {
    core::WriteDebugLog(QStringLiteral("EnableCounterForIoctl... True"), false, false);
    return true;
}

QString DriveLetterOf(int16_t driveNumber) {
    return QString(QChar(static_cast<char16_t>(driveNumber + 64)));
}

double BytesToMB(double bytes) {
    return vb::Round(bytes / 1048576.0);
}

void SetDriveShowProperties() {
    auto &table = core::ctx().disks.DiskStat;
    // All slots are hidden first, so a drive taken out of DriveList does not stay visible.
    for (auto &record : table)
        record.Visible = false;
    const QStringList pieces = core::ctx().settings.DriveList.split(QLatin1Char(';'));
    // The last piece is the empty one after the final ";".
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        const auto n = vb::ToInt(pieces[i]);
        if (n && *n >= 0 && *n < kSlots)
            table[*n].Visible = true;
    }
}

void FillHardDiskVolumeInfo() {
    core::DiskTable &disks = core::ctx().disks;
    auto &table = disks.DiskStat;
    core::DiskStatRecord &all = table[0];

    // The list and totals are built up by appending and adding, so they must start empty. Of the
    // drive slots only Status is reset; a drive that is gone keeps its last sizes but has Status
    // 0.
    disks.DriveNumberList.clear();
    all.TotalMB = all.UsedMB = all.FreeMB = 0;
    for (int n = 1; n < kSlots; ++n)
        table[n].Status = 0;

    clsDiskSpace space;
    for (const QString &piece : space.sAllDrives().split(QLatin1Char(';'))) {
        const int n = SlotOf(piece);
        // Drops pieces that are no number (0) as well as slots 1 and 2, the letters A and B.
        if (n < 3)
            continue;
        core::WriteDebugLog(QStringLiteral("------------ Drive ") + QString::number(n), false, false);
        space.GetAllDriveInfo(DriveLetterOf(static_cast<int16_t>(n)) + QStringLiteral(":\\"));
        core::DiskStatRecord &record = table[n];
        const QString type = space.sDriveType();
        if (type != QLatin1String("Fixed") && type != QLatin1String("Remote")) {
            record.Status = 0;
            continue;
        }
        record.FreeMB = BytesToMB(space.cDiskFree());
        record.UsedMB = BytesToMB(space.cDiskUsed());
        record.TotalMB = BytesToMB(space.cDiskSize());
        SetUsedPercent(record);
        record.Status = 1;
        record.Name = space.sVolume();

        // Only drives that got this far are listed, so the activity sample ignores the ones
        // skipped above.
        disks.DriveNumberList += QString::number(n) + QLatin1Char(';');
        all.TotalMB += record.TotalMB;
        all.UsedMB += record.UsedMB;
    }

    // Taken from the two sums instead of adding the separately rounded FreeMB values, so used plus
    // free equals the total in slot 0.
    all.FreeMB = all.TotalMB - all.UsedMB;
    SetUsedPercent(all);
}

void FillHardDiskActivityInfo() {
    core::DiskTable &disks = core::ctx().disks;
    auto &table = disks.DiskStat;
    core::DiskStatRecord &all = table[0];

    all.ReadActive = false;
    all.WriteActive = false;
    all.Speed = 0;

    // If the volume pass finds no drive the list stays empty, and the next sample runs the pass
    // again.
    if (disks.DriveNumberList.isEmpty())
        FillHardDiskVolumeInfo();

    const QHash<QString, sys::DiskCounters> counters = sys::ReadDiskStats();
    const int64_t now = NowMs(disks);
    for (const QString &piece : disks.DriveNumberList.split(QLatin1Char(';'))) {
        const int n = SlotOf(piece);
        if (!n)
            continue;
        core::DiskStatRecord &record = table[n];
        const QString &device = disks.device[n];
        // A slot without a device is treated like a device missing from the counters.
        const auto found = device.isEmpty() ? counters.constEnd() : counters.constFind(device);

        if (found == counters.constEnd()) {
            // No counters: the drive shows idle and starts over when they return.
            record.ReadActive = record.WriteActive = false;
            record.Speed = 0;
            record.PrevBytesRead = record.PrevBytesWritten = 0;
            // An empty name differs from the device's name, so when the counters return they take
            // the first-sample branch below.
            disks.countersOf[n].clear();
        } else if (disks.countersOf[n] != device || found->bytesRead < record.PrevBytesRead ||
                   found->bytesWritten < record.PrevBytesWritten) {
            // First sample of this device, or its counters started again:
            // nothing to compare with yet.
            record.ReadActive = record.WriteActive = false;
            record.Speed = 0;
            record.PrevBytesRead = found->bytesRead;
            record.PrevBytesWritten = found->bytesWritten;
            disks.countersOf[n] = device;
            disks.countersAtMs[n] = now;
        } else if (const int64_t elapsedMs = now - disks.countersAtMs[n]; elapsedMs > 0) {
            const int64_t dR = found->bytesRead - record.PrevBytesRead;
            const int64_t dW = found->bytesWritten - record.PrevBytesWritten;
            record.ReadActive = dR > kActiveBytes;
            record.WriteActive = dW > kActiveBytes;
            // Megabytes per second over the time since the previous sample
            // (half a second when the timer keeps time).
            const double megabytes = (static_cast<double>(dR) + static_cast<double>(dW)) / 1048576.0;
            // For example 1 MiB read and 1 MiB written in 500 ms give 2 * 1000 / 500 = 4.
            if (const auto speed = vb::ToInt(megabytes * 1000.0 / static_cast<double>(elapsedMs)))
                record.Speed = *speed;
            record.PrevBytesRead = found->bytesRead;
            record.PrevBytesWritten = found->bytesWritten;
            disks.countersAtMs[n] = now;
        }

        // Added as double so that the sum itself cannot overflow; if ToInt yields no value, the
        // sum so far stays.
        if (const auto sum = vb::ToInt(static_cast<double>(all.Speed) + record.Speed))
            all.Speed = *sum;
        if (record.ReadActive)
            all.ReadActive = true;
        if (record.WriteActive)
            all.WriteActive = true;
    }
}

void RestartDiskActivity() {
    core::DiskTable &disks = core::ctx().disks;
    for (size_t n = 0; n < disks.DiskStat.size(); ++n) {
        core::DiskStatRecord &record = disks.DiskStat[n];
        record.ReadActive = record.WriteActive = false;
        record.Speed = 0;
        // Clearing the device name is enough to forget the old counters: the next sample
        // overwrites the previous byte counts before comparing with them.
        disks.countersOf[n].clear();
    }
}

DiskPerformance GetDiskPerformance(const QString &driveLetter) {
    DiskPerformance record;
    if (driveLetter.isEmpty())
        return record;
    // Only the first character counts, in either case: "c:" gives 67 - 64 = 3.
    const int n = driveLetter[0].toUpper().unicode() - 64;
    if (n < 1 || n >= kSlots)
        return record;
    const QString device = core::ctx().disks.device[n];
    if (device.isEmpty())
        return record;
    const auto counters = sys::ReadDiskStats();
    const auto found = counters.constFind(device);
    if (found != counters.constEnd()) {
        record.BytesRead = found->bytesRead;
        record.BytesWritten = found->bytesWritten;
    }
    return record;
}

int16_t CountPhysicalDisks() {
    core::WriteDebugLog(QStringLiteral("START Disk Detection"), false, true);
    const QStringList names = sys::PhysicalDiskNames();
    for (qsizetype i = 0; i < names.size(); ++i)
        core::WriteDebugLog(QStringLiteral("...Disk %1 - %2").arg(i).arg(names[i]), false, false);
    core::WriteDebugLog(QStringLiteral("END Disk Detection"), false, false);
    // Limited before the cast, so a count too large for int16_t gives 32767 and does not wrap.
    return static_cast<int16_t>(std::min<qsizetype>(names.size(), std::numeric_limits<int16_t>::max()));
}

} // namespace stats
