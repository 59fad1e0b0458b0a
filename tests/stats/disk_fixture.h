// A fixture machine for the disk monitor: a sysroot tree (mount table, disk
// counters, /sys/block, /dev/disk links) in a temporary folder, a store of its
// own and filesystem sizes handed to the drive table instead of statvfs.
#pragma once

#include "core/context.h"
#include "support/diskstats_text.h"
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <map>
#include <stdexcept>
#include <unistd.h>

namespace disktest {

constexpr double kMB = 1048576.0;

inline uint64_t MB(double megabytes) { return static_cast<uint64_t>(megabytes * kMB); }

class DiskMachine {
public:
    DiskMachine() : context_(env_.registryPath()) {
        QDir().mkpath(sysroot());
        env_.setEnv("VONDREL_SYSROOT", sysroot());
        context_->disks.spaceOf = [this](const QString &mountPoint) -> std::optional<core::FileSystemSpace> {
            ++spaceQueries;
            const auto it = spaces.find(mountPoint);
            if (it == spaces.end())
                return std::nullopt;
            return it->second;
        };
        context_->disks.monotonicMs = [this] {
            ++clockReadings;
            clockMs += sampleEveryMs;
            return clockMs;
        };
    }

    QString sysroot() const { return env_.root() + QStringLiteral("/sysroot"); }
    core::Context &context() { return *context_; }
    core::DiskTable &disks() { return context_->disks; }
    testsupport::TempEnv &env() { return env_; }

    void write(const QString &relative, const QByteArray &content) {
        const QString path = sysroot() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("fixture file");
        f.write(content);
    }
    void remove(const QString &relative) { QFile::remove(sysroot() + QLatin1Char('/') + relative); }

    // A whole disk in /sys/block with its partitions as sub-folders.
    void addDisk(const QString &disk, const QStringList &partitions = {}, bool removable = false) {
        write(QStringLiteral("sys/block/%1/removable").arg(disk), removable ? "1\n" : "0\n");
        for (const QString &p : partitions)
            write(QStringLiteral("sys/block/%1/%2/partition").arg(disk, p), "1\n");
    }
    // A symbolic link (relative target kept as given).
    void link(const QString &relative, const QString &target) {
        const QString path = sysroot() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        if (::symlink(target.toUtf8().constData(), path.toUtf8().constData()) != 0)
            throw std::runtime_error("fixture link");
    }
    void label(const QString &escapedName, const QString &device) {
        link(QStringLiteral("dev/disk/by-label/") + escapedName, QStringLiteral("../../") + device);
    }
    void uuid(const QString &uuid, const QString &device) {
        link(QStringLiteral("dev/disk/by-uuid/") + uuid, QStringLiteral("../../") + device);
    }

    // One mountinfo line; the mount point and source as the kernel writes
    // them (blanks as \040).
    static QByteArray mountLine(int id, const QString &device, const QString &mountPoint, const QString &type,
                                const QString &source) {
        return QStringLiteral("%1 1 %2 / %3 rw,relatime shared:%1 - %4 %5 rw\n")
            .arg(id)
            .arg(device, mountPoint, type, source)
            .toUtf8();
    }
    void setMounts(const QByteArray &table) { write(QStringLiteral("proc/self/mountinfo"), table); }

    // /proc/diskstats from sector counts: name -> {sectors read, sectors written}.
    void setCounters(const std::map<QString, std::pair<uint64_t, uint64_t>> &sectors, const QByteArray &extra = {}) {
        write(QStringLiteral("proc/diskstats"), testsupport::DiskStatsText(sectors) + extra);
    }

    void setSpace(const QString &mountPoint, uint64_t total, uint64_t free, uint32_t id = 0) {
        spaces[mountPoint] = core::FileSystemSpace{total, free, id};
    }

    std::map<QString, core::FileSystemSpace> spaces;
    int spaceQueries = 0;
    // The activity samples' clock: each reading comes sampleEveryMs after the
    // one before (half a second, as the disk timer samples); a test sets
    // another step for the samples that follow.
    int64_t clockMs = 0;
    int64_t sampleEveryMs = 500;
    int clockReadings = 0;

private:
    testsupport::TempEnv env_;
    core::ScopedContext context_;
};

} // namespace disktest
