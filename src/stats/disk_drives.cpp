/*
 * Turns the mounted block devices into lettered drives and remembers the letters in a setting.
 * EnumerateDrives reduces the mount table to one entry per device, keeps the fixed ones, and
 * matches their keys against the stored map. Letters are given in three steps whose order matters:
 * the root device takes C:, drives with a remembered letter get it back, and the rest take what is
 * left. ParseDriveMap and FormatDriveMap are the two directions of the stored text and must agree
 * on its escapes.
 */
#include "stats/disk_drives.h"

#include "core/regkeys.h"
#include "stats/disk_sources.h"

#include <QHash>
#include <QSet>
#include <vector>

namespace stats {

namespace {

constexpr int kRootDrive = 3;    // C:
constexpr int kFirstOther = 4;   // D:
constexpr int kLastDrive = 26;   // Z:

// Escapes just the two characters that would break the text form: "a;b" becomes "a%3Bb". A "=" may
// stay, because the parser splits at the first one only.
QString EscapeKey(const QString &key) {
    QString out;
    for (const QChar c : key) {
        if (c == QLatin1Char('%') || c == QLatin1Char(';'))
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString UnescapeKey(const QString &text) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

} // namespace

// Each number and each key appears at most once in the result; on a repeat the earlier piece wins.
// Pieces with a number outside 3 to 26 or an empty key are dropped.
std::map<int, QString> ParseDriveMap(const QString &text) {
    std::map<int, QString> map;
    QSet<QString> keys;
    for (const QString &piece : text.split(QLatin1Char(';'))) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        // Also skips the empty piece after the final ";" and pieces with nothing before the "=".
        if (eq <= 0)
            continue;
        bool ok = false;
        const int number = piece.left(eq).toInt(&ok);
        if (!ok || number < kRootDrive || number > kLastDrive || map.count(number))
            continue;
        const QString key = UnescapeKey(piece.mid(eq + 1));
        if (key.isEmpty() || keys.contains(key))
            continue;
        keys.insert(key);
        map[number] = key;
    }
    return map;
}

QString FormatDriveMap(const std::map<int, QString> &map) {
    QString text;
    for (const auto &[number, key] : map)
        text += QString::number(number) + QLatin1Char('=') + EscapeKey(key) + QLatin1Char(';');
    return text;
}

std::map<int, DriveEntry> EnumerateDrives() {
    const std::vector<sys::MountEntry> mounts = sys::ReadMountInfo();

    // A later mount on the same folder hides the earlier one.
    QHash<QString, size_t> lastAt;
    // insert replaces an existing value, so the highest index for a folder remains.
    for (size_t i = 0; i < mounts.size(); ++i)
        lastAt.insert(mounts[i].mountPoint, i);

    const QHash<QString, QString> labels = sys::ReadDiskLinks(QStringLiteral("/dev/disk/by-label"));
    const QHash<QString, QString> uuids = sys::ReadDiskLinks(QStringLiteral("/dev/disk/by-uuid"));

    // One entry per device, in mount order.
    std::vector<DriveEntry> devices;
    QHash<QString, size_t> deviceIndex;
    for (size_t i = 0; i < mounts.size(); ++i) {
        const sys::MountEntry &m = mounts[i];
        if (lastAt.value(m.mountPoint) != i)
            continue;
        const QString device = sys::BlockDeviceOf(m);
        if (device.isEmpty())
            continue;
        const bool isRoot = m.mountPoint == QLatin1String("/");
        if (deviceIndex.contains(device)) {
            // The root mount replaces an earlier mount point of the same device, since the device
            // is recognised as the root by "/" further down.
            if (isRoot)
                devices[deviceIndex.value(device)].mountPoint = m.mountPoint;
            continue;
        }
        DriveEntry entry;
        entry.mountPoint = m.mountPoint;
        entry.device = device;
        entry.fileSystem = m.fileSystem;
        entry.driveType = sys::DriveTypeOf(device, m.fileSystem);
        entry.label = labels.value(device);
        const QString uuid = uuids.value(device);
        // The UUID is preferred because kernel names such as sda1 can change between starts.
        entry.key = uuid.isEmpty() ? QStringLiteral("/dev/") + device : QStringLiteral("UUID=") + uuid;
        deviceIndex.insert(device, devices.size());
        devices.push_back(entry);
    }

    // The root device first, then the others in mount order while letters last.
    const DriveEntry *root = nullptr;
    // These pointers refer to elements of devices, which must not grow or be reordered from here
    // on.
    std::vector<const DriveEntry *> others;
    for (const DriveEntry &d : devices) {
        if (d.driveType != QLatin1String("Fixed"))
            continue;
        if (d.mountPoint == QLatin1String("/"))
            root = &d;
        else if (others.size() < static_cast<size_t>(kLastDrive - kFirstOther + 1))
            others.push_back(&d);
    }

    const QString storedText = core::GetRegSetting(QLatin1String(kDriveMapSetting), QLatin1String(kDiskSection));
    std::map<int, QString> map = ParseDriveMap(storedText);
    std::map<int, DriveEntry> drives;

    // erase returns the next valid iterator, so the loop must not advance again after removing an
    // entry.
    auto forget = [&map](const QString &key) {
        for (auto it = map.begin(); it != map.end();)
            it = it->second == key ? map.erase(it) : std::next(it);
    };

    if (root) {
        // The root may have been remembered under another letter; removing that first keeps its
        // key in the map only once.
        forget(root->key);
        drives[kRootDrive] = *root;
        map[kRootDrive] = root->key;
    }

    auto numberInMap = [&map](const QString &key) {
        for (const auto &[number, k] : map)
            if (k == key)
                return number;
        return 0;
    };

    std::vector<const DriveEntry *> waiting;
    for (const DriveEntry *d : others) {
        const int number = numberInMap(d->key);
        // A drive remembered as C: that is no longer the root fails the first test and waits for a
        // new letter.
        if (number >= kFirstOther && !drives.count(number))
            drives[number] = *d;
        else
            waiting.push_back(d);
    }
    for (const DriveEntry *d : waiting) {
        int number = 0;
        // Letters remembered for absent drives are spared at first. If D: belongs to an absent
        // drive and E: is free, a new drive gets E:; only the second loop would hand out D:.
        for (int n = kFirstOther; n <= kLastDrive && !number; ++n)
            if (!drives.count(n) && !map.count(n))
                number = n;
        for (int n = kFirstOther; n <= kLastDrive && !number; ++n)
            if (!drives.count(n))
                number = n;
        if (!number)
            break;
        // A key remembered under another letter (C: of an earlier root) moves.
        forget(d->key);
        map[number] = d->key;
        drives[number] = *d;
    }
    for (auto &[number, entry] : drives)
        entry.number = number;

    // The map still holds the absent drives whose letters were not reused, so they are saved too.
    // Comparing the texts avoids a write when nothing changed.
    const QString newText = FormatDriveMap(map);
    if (newText != storedText)
        core::SaveRegSetting(QLatin1String(kDriveMapSetting), newText, QLatin1String(kDiskSection));
    return drives;
}

} // namespace stats
