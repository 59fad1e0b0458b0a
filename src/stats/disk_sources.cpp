/*
 * Reads mounts, block devices, labels, byte counters and free space from the system's files and
 * turns them into plain values. The Read functions fetch a file through SysPath and ReadSysFile
 * and pass the bytes to a Parse function, which works on text alone and skips lines it cannot use.
 * Device questions go through DiskOf, which looks a name up in /sys/block; BlockDeviceOf and
 * DriveTypeOf build on it. Nothing is cached, so each call sees the current state, and failures
 * come back as empty results or nullopt.
 */
#include "stats/disk_sources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

#include <limits>

namespace stats::sys {

namespace {

// A mount table or counter file of a sound system is far below this.
constexpr qint64 kMaxSysFile = 16 * 1024 * 1024;

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Accepts digits only. The check is done first because toULongLong by itself also tolerates
// surrounding blanks; a number too large for 64 bits gives nullopt.
std::optional<uint64_t> ParseUnsigned(const QByteArray &field) {
    if (field.isEmpty())
        return std::nullopt;
    for (char c : field)
        if (c < '0' || c > '9')
            return std::nullopt;
    bool ok = false;
    const qulonglong v = field.toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// The upper limit ensures that the cast to int keeps the value.
std::optional<int> ParseDeviceNumber(const QByteArray &field) {
    const auto v = ParseUnsigned(field);
    if (!v || *v > static_cast<uint64_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(*v);
}

// Fields of a line split at blanks and tabs, empty pieces dropped.
QList<QByteArray> Fields(const QByteArray &line) {
    QList<QByteArray> out;
    for (const QByteArray &piece : line.simplified().split(' '))
        if (!piece.isEmpty())
            out.append(piece);
    return out;
}

// Name of the file a symbolic link points to ("" when path is no link).
QString LinkTargetName(const QString &path) {
    const QFileInfo info(path);
    if (!info.isSymLink())
        return QString();
    return QFileInfo(info.symLinkTarget()).fileName();
}

// Rejects names that would lead to another folder when DiskOf joins them to a /sys/block path.
bool IsPlainName(const QString &name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

QStringList SysBlockEntries() {
    QDir dir(SysPath(QStringLiteral("/sys/block")));
    return dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

QString SysPath(const QString &path) {
    const QString root = qEnvironmentVariable("VONDREL_SYSROOT");
    if (root.isEmpty())
        return path;
    QString base = root;
    // Trailing slashes are cut to avoid doubling them: "/fix/" with "/proc/x" gives "/fix/proc/x".
    // A root of "/" itself is kept.
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return path.startsWith(QLatin1Char('/')) ? base + path : base + QLatin1Char('/') + path;
}

std::optional<QByteArray> ReadSysFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    QByteArray data;
    char buffer[16384];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        // An error part way discards what was read so far, so callers never take a broken read for
        // a whole file.
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        data.append(buffer, n);
        // A file above the limit is cut off, not refused; the result can exceed the limit by less
        // than one buffer.
        if (data.size() > kMaxSysFile)
            break;
    }
    return data;
}

QString UnescapeMountField(const QByteArray &field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash without three octal digits after it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) && IsOctal(field[i + 2]) &&
            IsOctal(field[i + 3])) {
            // For "\040" this is 0 * 64 + 4 * 8 + 0 = 32, the blank. Three digits can reach 511,
            // so values above one byte are left as text.
            const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            if (value <= 0xFF) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    // Decoded only once all bytes are joined, because one character may span several escaped
    // bytes.
    return QFile::decodeName(out);
}

std::vector<MountEntry> ParseMountInfo(const QByteArray &text) {
    std::vector<MountEntry> out;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> f = Fields(line);
        // id, parent, major:minor, root, mount point, options, [optional...], "-", type, source, super options
        if (f.size() < 9)
            continue;
        qsizetype dash = -1;
        // The number of optional fields varies, so the type and source can only be found from the
        // dash. The search starts behind the six fixed fields, where a "-" could be part of the
        // data.
        for (qsizetype i = 6; i < f.size(); ++i)
            if (f[i] == "-") {
                dash = i;
                break;
            }
        if (dash < 0 || dash + 2 >= f.size())
            continue;
        if (!ParseUnsigned(f[0]) || !ParseUnsigned(f[1]))
            continue;
        const QList<QByteArray> dev = f[2].split(':');
        if (dev.size() != 2)
            continue;
        const auto major = ParseDeviceNumber(dev[0]);
        const auto minor = ParseDeviceNumber(dev[1]);
        if (!major || !minor)
            continue;
        MountEntry entry;
        entry.major = *major;
        entry.minor = *minor;
        entry.mountPoint = UnescapeMountField(f[4]);
        if (!entry.mountPoint.startsWith(QLatin1Char('/')))
            continue;
        entry.fileSystem = UnescapeMountField(f[dash + 1]);
        entry.source = UnescapeMountField(f[dash + 2]);
        out.push_back(entry);
    }
    return out;
}

std::vector<MountEntry> ReadMountInfo() {
    const auto text = ReadSysFile(SysPath(QStringLiteral("/proc/self/mountinfo")));
    if (!text)
        return {};
    return ParseMountInfo(*text);
}

QHash<QString, DiskCounters> ParseDiskStats(const QByteArray &text) {
    QHash<QString, DiskCounters> out;
    // Largest sector count whose product with 512 still fits int64_t; lines above it are skipped.
    constexpr uint64_t kMaxSectors = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / 512;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> f = Fields(line);
        if (f.size() < 7 || !ParseUnsigned(f[0]) || !ParseUnsigned(f[1]))
            continue;
        std::vector<uint64_t> numbers;
        bool numeric = true;
        // Numbers start after major, minor and name. One field that is no number rejects the whole
        // line.
        for (qsizetype i = 3; i < f.size() && numeric; ++i) {
            const auto v = ParseUnsigned(f[i]);
            numeric = v.has_value();
            if (v)
                numbers.push_back(*v);
        }
        if (!numeric)
            continue;
        // The number of values tells the two layouts apart; other counts are skipped. A sector
        // value of 2048 becomes 2048 * 512 = 1048576 bytes.
        uint64_t sectorsRead = 0, sectorsWritten = 0;
        if (numbers.size() == 4) {          // partitions of old kernels: reads, sectors, writes, sectors
            sectorsRead = numbers[1];
            sectorsWritten = numbers[3];
        } else if (numbers.size() >= 11) {  // reads, merged, sectors, ms, writes, merged, sectors, ...
            sectorsRead = numbers[2];
            sectorsWritten = numbers[6];
        } else {
            continue;
        }
        if (sectorsRead > kMaxSectors || sectorsWritten > kMaxSectors)
            continue;
        const QString name = QString::fromUtf8(f[2]);
        // When a name appears twice, the first line counts.
        if (out.contains(name))
            continue;
        out.insert(name, DiskCounters{static_cast<int64_t>(sectorsRead * 512), static_cast<int64_t>(sectorsWritten * 512)});
    }
    return out;
}

QHash<QString, DiskCounters> ReadDiskStats() {
    const auto text = ReadSysFile(SysPath(QStringLiteral("/proc/diskstats")));
    if (!text)
        return {};
    return ParseDiskStats(*text);
}

QString DiskOf(const QString &device) {
    if (!IsPlainName(device))
        return QString();
    if (QFileInfo::exists(SysPath(QStringLiteral("/sys/block/") + device)))
        return device;
    // A partition is a subfolder of its disk, as in /sys/block/sda/sda1, so each disk is tried
    // until one contains the device.
    for (const QString &disk : SysBlockEntries())
        if (QFileInfo::exists(SysPath(QStringLiteral("/sys/block/%1/%2").arg(disk, device))))
            return disk;
    return QString();
}

// Tries the device number first, then the link behind the source path, then the source's own file
// name. Whatever is found must be known to DiskOf, otherwise the result is empty.
QString BlockDeviceOf(const MountEntry &mount) {
    if (!mount.source.startsWith(QLatin1String("/dev/")) || mount.source.contains(QLatin1String("/../")))
        return QString();
    QString name;
    // Major 0 belongs to filesystems without a block device number of their own, btrfs among them,
    // so for these only the source path can help.
    if (mount.major != 0)
        name = LinkTargetName(SysPath(QStringLiteral("/sys/dev/block/%1:%2").arg(mount.major).arg(mount.minor)));
    if (name.isEmpty()) {
        const QString source = SysPath(mount.source);
        // Resolves names such as /dev/mapper/x, which are usually links to a dm device. /dev/sda1
        // is no link and falls through to its file name.
        name = LinkTargetName(source);
        if (name.isEmpty())
            name = QFileInfo(mount.source).fileName();
    }
    return DiskOf(name).isEmpty() ? QString() : name;
}

// Works on bytes, since one UTF-8 character may be written as several escapes. "\x20" gives 2 * 16
// + 0 = 32, the blank; an incomplete escape is copied unchanged.
QString DecodeUdevName(const QString &name) {
    const QByteArray in = name.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x' && hex(in[i + 2]) >= 0 && hex(in[i + 3]) >= 0) {
            out.append(static_cast<char>(hex(in[i + 2]) * 16 + hex(in[i + 3])));
            i += 3;
            continue;
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out);
}

QHash<QString, QString> ReadDiskLinks(const QString &folder) {
    QHash<QString, QString> out;
    const QString path = SysPath(folder);
    QDir dir(path);
    for (const QString &entry : dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString device = LinkTargetName(path + QLatin1Char('/') + entry);
        // The entries come sorted by name, so this check keeps the first link of a device.
        if (!device.isEmpty() && !out.contains(device))
            out.insert(device, DecodeUdevName(entry));
    }
    return out;
}

// The order of the tests decides: an iso9660 image on a loop device is "Unknown", not "CD-Rom",
// because the loop test comes first.
QString DriveTypeOf(const QString &device, const QString &fileSystem) {
    const QString disk = DiskOf(device);
    if (disk.isEmpty())
        return QStringLiteral("Unknown");
    if (disk.startsWith(QLatin1String("loop")))
        return QStringLiteral("Unknown");
    if (disk.startsWith(QLatin1String("ram")) || disk.startsWith(QLatin1String("zram")))
        return QStringLiteral("RAM Disk");
    if (disk.startsWith(QLatin1String("sr")) || fileSystem == QLatin1String("iso9660") ||
        fileSystem == QLatin1String("udf"))
        return QStringLiteral("CD-Rom");
    // The flag is read from the whole disk, so a partition takes its disk's answer. If the file
    // cannot be read the device counts as "Fixed".
    const auto removable = ReadSysFile(SysPath(QStringLiteral("/sys/block/%1/removable").arg(disk)));
    if (removable && removable->trimmed() == "1")
        return QStringLiteral("Removable");
    return QStringLiteral("Fixed");
}

QStringList PhysicalDiskNames() {
    // Matched as prefixes, so "sr" covers sr0 and sr1, and "dm-" covers dm-0.
    static const char *const kNotDisks[] = {"loop", "ram", "zram", "dm-", "sr", "fd"};
    QStringList out;
    for (const QString &name : SysBlockEntries()) {
        bool skip = false;
        for (const char *prefix : kNotDisks)
            skip = skip || name.startsWith(QLatin1String(prefix));
        if (skip)
            continue;
        const QFileInfo info(SysPath(QStringLiteral("/sys/block/") + name));
        // Catches virtual devices that no prefix names, by where their /sys/block link leads. An
        // entry that is no link passes this test.
        if (info.isSymLink() && info.symLinkTarget().contains(QLatin1String("/devices/virtual/")))
            continue;
        out.append(name);
    }
    return out;
}

std::optional<core::FileSystemSpace> SpaceFromTable(const QByteArray &table, const QString &mountPoint) {
    for (const QByteArray &line : table.split('\n')) {
        // Split at tabs only, unlike Fields, so a mount point containing blanks stays whole.
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 3 || QString::fromUtf8(fields[0]) != mountPoint)
            continue;
        const auto total = ParseUnsigned(fields[1].trimmed());
        const auto free = ParseUnsigned(fields[2].trimmed());
        // An invalid line does not end the search; a later line for the same mount point can still
        // answer.
        if (!total || !free || *free > *total)
            continue;
        core::FileSystemSpace space;
        space.totalBytes = *total;
        space.freeBytes = *free;
        if (fields.size() > 3)
            if (const auto id = ParseUnsigned(fields[3].trimmed()); id && *id <= 0xFFFFFFFFu)
                space.id = static_cast<uint32_t>(*id);
        return space;
    }
    return std::nullopt;
}

std::optional<core::FileSystemSpace> StatFileSystem(const QString &mountPoint) {
    const QString table = qEnvironmentVariable("VONDREL_DISK_SPACE");
    // Once a table is named it alone decides; an unreadable table gives nullopt and does not fall
    // back to statvfs.
    if (!table.isEmpty()) {
        const auto text = ReadSysFile(table);
        return text ? SpaceFromTable(*text, mountPoint) : std::nullopt;
    }
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(mountPoint).constData(), &s) != 0)
        return std::nullopt;
    core::FileSystemSpace space;
    // Block counts are in units of f_frsize: 1000 blocks of 4096 bytes give 4096000. The cast
    // comes before the multiplication so that it is done in 64 bits.
    space.totalBytes = static_cast<uint64_t>(s.f_blocks) * s.f_frsize;
    // f_bfree includes the blocks reserved for the superuser, so this can be more than an ordinary
    // user may fill.
    space.freeBytes = static_cast<uint64_t>(s.f_bfree) * s.f_frsize;
    // Keeps only the low 32 bits of the filesystem id.
    space.id = static_cast<uint32_t>(s.f_fsid);
    return space;
}

} // namespace stats::sys
