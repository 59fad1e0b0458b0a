// The volume pass over fixture machines: which filesystems take which drive
// letters, their names and figures, the totals, the shown drives and the
// letter memory.
#include "disk_fixture.h"

#include "core/debuglog.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "stats/cls_disk_space.h"
#include "stats/disk_counters.h"
#include "stats/disk_sources.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>

using disktest::DiskMachine;
using disktest::MB;

namespace {

// A desktop: system disk sda with the root filesystem (also bound on /home),
// a data disk sdb with three filesystems (one behind a blank in its folder
// name, one of 0 bytes), a USB stick, a snap image, a CD, tmpfs and NFS.
void BuildDesktop(DiskMachine &m) {
    m.addDisk("sda", {"sda1"});
    m.addDisk("sdb", {"sdb1", "sdb2", "sdb3"});
    m.addDisk("sdc", {"sdc1"}, /*removable=*/true);
    m.addDisk("loop0");
    m.addDisk("sr0");
    m.label("Data\\x20Store", "sdb1");
    m.label("Backup", "sdb2");
    m.label("STICK", "sdc1");
    m.uuid("1111-aaaa", "sda1");
    m.uuid("2222-bbbb", "sdb1");
    m.setMounts(DiskMachine::mountLine(21, "0:20", "/proc", "proc", "proc") +
                DiskMachine::mountLine(27, "8:1", "/", "ext4", "/dev/sda1") +
                DiskMachine::mountLine(28, "8:17", "/data", "xfs", "/dev/sdb1") +
                DiskMachine::mountLine(29, "0:30", "/tmp", "tmpfs", "tmpfs") +
                DiskMachine::mountLine(30, "8:1", "/home", "ext4", "/dev/sda1") +
                DiskMachine::mountLine(31, "8:33", "/media/usb", "vfat", "/dev/sdc1") +
                DiskMachine::mountLine(32, "7:0", "/snap/core/1", "squashfs", "/dev/loop0") +
                DiskMachine::mountLine(33, "8:18", "/mnt/My\\040Files", "ext4", "/dev/sdb2") +
                DiskMachine::mountLine(34, "0:40", "/net", "nfs", "server:/export") +
                DiskMachine::mountLine(35, "11:0", "/media/cdrom", "iso9660", "/dev/sr0") +
                DiskMachine::mountLine(36, "8:19", "/empty", "ext4", "/dev/sdb3"));
    m.setSpace("/", MB(1000), MB(375), 0xDEADBEEF);   // 625 of 1000 used: 62.5 %
    m.setSpace("/data", MB(2000), MB(730));            // 1270 of 2000: 63.5 %
    m.setSpace("/mnt/My Files", MB(500), MB(500));
    m.setSpace("/empty", 0, 0);
    m.setSpace("/media/usb", MB(64), MB(10));
    m.setSpace("/home", MB(1), MB(1));                  // never asked: / stands for sda1
}

QString StoredMap() { return core::GetRegSetting("DriveMap", "Disk"); }

} // namespace

TEST(DriveTable, VolumePassFillsSlotsNamesFiguresAndTotals) {
    DiskMachine m;
    BuildDesktop(m);
    auto &t = m.disks().DiskStat;
    t[6].UsedPercent = 7;   // the 0-byte filesystem keeps what it had

    stats::FillHardDiskVolumeInfo();

    EXPECT_EQ(m.disks().DriveNumberList, "3;4;5;6;");
    struct Row { int slot; const char *name; double used, free, total; int percent; };
    const Row rows[] = {
        {3, "Local Disk", 625, 375, 1000, 62},
        {4, "Data Store", 1270, 730, 2000, 64},
        {5, "Backup", 0, 500, 500, 0},
        {6, "Local Disk", 0, 0, 0, 7},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.slot);
        EXPECT_EQ(t[r.slot].Status, 1);
        EXPECT_EQ(t[r.slot].Name, r.name);
        EXPECT_EQ(t[r.slot].UsedMB, r.used);
        EXPECT_EQ(t[r.slot].FreeMB, r.free);
        EXPECT_EQ(t[r.slot].TotalMB, r.total);
        EXPECT_EQ(t[r.slot].UsedPercent, r.percent);
    }
    for (int n = 1; n <= 26; ++n) {
        if (n < 3 || n > 6) {
            EXPECT_EQ(t[n].Status, 0) << n;
        }
    }

    // Slot 0: sums, free derived from them, 1895 of 3500 used.
    EXPECT_EQ(t[0].TotalMB, 3500);
    EXPECT_EQ(t[0].UsedMB, 1895);
    EXPECT_EQ(t[0].FreeMB, 1605);
    EXPECT_EQ(t[0].UsedPercent, 54);
    EXPECT_EQ(t[0].Name, "");
    EXPECT_EQ(m.spaceQueries, 4);   // one query per drive: /home is the root device again
}

TEST(DriveTable, SizeTableFileStandsInForStatvfsWhenNamed) {
    DiskMachine m;
    BuildDesktop(m);
    m.disks().spaceOf = nullptr;   // the program's own path: statvfs or the table
    const QString table = m.env().root() + QStringLiteral("/space.txt");
    auto writeTable = [&](const QByteArray &text) {
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    m.env().setEnv("VONDREL_DISK_SPACE", table);
    // Tab-separated; a line with free above total, a number that is none, too
    // few fields or another folder's name does not count.
    writeTable("/\t1048576000\t393216000\t3735928559\n"
               "/data\t2097152000\t3000000000\n"
               "/data\t2097152000\t765460480\n"
               "/mnt/My Files\tmany\t1\n"
               "/mnt/My Files\t524288000\n"
               "/mnt/My\t524288000\t0\n");
    stats::FillHardDiskVolumeInfo();
    const auto &t = m.disks().DiskStat;
    EXPECT_EQ(t[3].TotalMB, 1000);
    EXPECT_EQ(t[3].FreeMB, 375);
    EXPECT_EQ(t[4].TotalMB, 2000);
    EXPECT_EQ(t[4].FreeMB, 730);
    EXPECT_EQ(t[5].TotalMB, 0);   // no valid line of its own
    EXPECT_EQ(stats::sys::StatFileSystem("/")->id, 0xDEADBEEFu);

    // Read at every pass: a changed table shows at the next one.
    writeTable("/\t1048576000\t104857600\n/mnt/My Files\t524288000\t524288000\n");
    stats::FillHardDiskVolumeInfo();
    EXPECT_EQ(t[3].FreeMB, 100);
    EXPECT_EQ(t[4].TotalMB, 0);
    EXPECT_EQ(t[5].TotalMB, 500);

    // A named table that cannot be read: no drive has a size.
    QFile::remove(table);
    EXPECT_FALSE(stats::sys::StatFileSystem("/").has_value());
}

TEST(DriveTable, RunningThePassAgainDoesNotAddUpTotalsTwice) {
    DiskMachine m;
    BuildDesktop(m);
    stats::FillHardDiskVolumeInfo();
    stats::FillHardDiskVolumeInfo();
    EXPECT_EQ(m.disks().DiskStat[0].TotalMB, 3500);
    EXPECT_EQ(m.disks().DriveNumberList, "3;4;5;6;");
}

TEST(DriveTable, DiskSpaceObjectAnswersLikeTheDriveQuery) {
    DiskMachine m;
    BuildDesktop(m);
    stats::clsDiskSpace space;
    EXPECT_EQ(space.sAllDrives(), "3;4;5;6");

    space.GetAllDriveInfo("C:");   // the "\" is added
    EXPECT_EQ(space.sDriveType(), "Fixed");
    EXPECT_EQ(space.cDiskSize(), 1000 * disktest::kMB);
    EXPECT_EQ(space.cDiskFree(), 375 * disktest::kMB);
    EXPECT_EQ(space.cDiskUsed(), 625 * disktest::kMB);
    EXPECT_FLOAT_EQ(space.fFreePercent(), 37.5f);
    EXPECT_EQ(space.sFileSystem(), "ext4");
    EXPECT_EQ(space.sSerial(), "DEADBEEF");   // a negative serial in its two's-complement form
    EXPECT_LT(space.lSerial(), 0);
    EXPECT_EQ(space.sVolume(), "Local Disk");

    space.GetAllDriveInfo("f:\\");
    EXPECT_EQ(space.cDiskSize(), 0);
    EXPECT_EQ(space.fFreePercent(), 0.0f);   // no division by zero
    EXPECT_EQ(space.sFileSystem(), "ext4");

    // A letter without a drive: nothing measured, the failure texts.
    space.GetAllDriveInfo("Q:\\");
    EXPECT_EQ(space.sDriveType(), "Unknown");
    EXPECT_EQ(space.cDiskSize(), 0);
    EXPECT_EQ(space.sVolume(), "Unable To retrieve information");
    EXPECT_EQ(space.sFileSystem(), "Unable To retrieve information");
    EXPECT_EQ(space.lSerial(), 0);
}

TEST(DriveTable, DriveThatDisappearsKeepsFiguresButLeavesTheList) {
    DiskMachine m;
    BuildDesktop(m);
    stats::FillHardDiskVolumeInfo();
    // sdb1 unmounted.
    m.setMounts(DiskMachine::mountLine(27, "8:1", "/", "ext4", "/dev/sda1") +
                DiskMachine::mountLine(33, "8:18", "/mnt/My\\040Files", "ext4", "/dev/sdb2"));
    stats::FillHardDiskVolumeInfo();
    const auto &t = m.disks().DiskStat;
    EXPECT_EQ(m.disks().DriveNumberList, "3;5;");
    EXPECT_EQ(t[4].Status, 0);
    EXPECT_EQ(t[4].TotalMB, 2000);
    EXPECT_EQ(t[4].Name, "Data Store");
    EXPECT_EQ(t[0].TotalMB, 1500);
}

TEST(DriveTable, LettersAreRememberedInTheStore) {
    DiskMachine m;
    BuildDesktop(m);
    stats::FillHardDiskVolumeInfo();
    EXPECT_EQ(StoredMap(), "3=UUID=1111-aaaa;4=UUID=2222-bbbb;5=/dev/sdb2;6=/dev/sdb3;");

    // Next boot: sdb1 is away, a new disk sdd comes, and sdb3 mounts first.
    m.addDisk("sdd", {"sdd1"});
    m.setMounts(DiskMachine::mountLine(36, "8:19", "/empty", "ext4", "/dev/sdb3") +
                DiskMachine::mountLine(27, "8:1", "/", "ext4", "/dev/sda1") +
                DiskMachine::mountLine(33, "8:18", "/mnt/My\\040Files", "ext4", "/dev/sdb2") +
                DiskMachine::mountLine(40, "8:49", "/new", "ext4", "/dev/sdd1"));
    m.setSpace("/new", MB(10), MB(5));
    stats::FillHardDiskVolumeInfo();
    EXPECT_EQ(m.disks().DriveNumberList, "3;5;6;7;");   // D: stays kept for sdb1
    EXPECT_EQ(m.disks().device[6], "sdb3");
    EXPECT_EQ(m.disks().device[7], "sdd1");

    // sdb1 is back: D: again.
    m.setMounts(DiskMachine::mountLine(27, "8:1", "/", "ext4", "/dev/sda1") +
                DiskMachine::mountLine(28, "8:17", "/data", "xfs", "/dev/sdb1"));
    stats::FillHardDiskVolumeInfo();
    EXPECT_EQ(m.disks().DriveNumberList, "3;4;");
    EXPECT_EQ(m.disks().device[4], "sdb1");
    EXPECT_EQ(StoredMap(), "3=UUID=1111-aaaa;4=UUID=2222-bbbb;5=/dev/sdb2;6=/dev/sdb3;7=/dev/sdd1;");
}

TEST(DriveTable, NewRootTakesCAndTheOldRootMovesOn) {
    DiskMachine m;
    BuildDesktop(m);
    stats::FillHardDiskVolumeInfo();
    m.setMounts(DiskMachine::mountLine(28, "8:17", "/", "xfs", "/dev/sdb1") +
                DiskMachine::mountLine(27, "8:1", "/old", "ext4", "/dev/sda1"));
    m.setSpace("/old", MB(1000), MB(375));
    m.setSpace("/", MB(2000), MB(730));
    stats::FillHardDiskVolumeInfo();
    EXPECT_EQ(m.disks().device[3], "sdb1");
    // D: (kept for sdb1 before) is free again, so sda1 may take it.
    EXPECT_EQ(m.disks().device[4], "sda1");
    EXPECT_EQ(m.disks().DiskStat[3].Name, "Data Store");
}

TEST(DriveTable, KeptLettersAreReusedOnlyWhenNoneIsFree) {
    DiskMachine m;
    // Every letter D: to Z: is kept for drives that are away.
    QString map = "3=/dev/vda;";
    for (int n = 4; n <= 26; ++n)
        map += QStringLiteral("%1=/dev/gone%1;").arg(n);
    core::SaveRegSetting("DriveMap", map, "Disk");
    m.addDisk("vda");
    m.addDisk("vdb");
    m.setMounts(DiskMachine::mountLine(1, "252:0", "/", "ext4", "/dev/vda") +
                DiskMachine::mountLine(2, "252:16", "/srv", "ext4", "/dev/vdb"));
    m.setSpace("/", MB(10), MB(5));
    m.setSpace("/srv", MB(10), MB(5));
    stats::FillHardDiskVolumeInfo();
    EXPECT_EQ(m.disks().DriveNumberList, "3;4;");
    EXPECT_TRUE(StoredMap().contains("4=/dev/vdb;"));
    EXPECT_TRUE(StoredMap().contains("5=/dev/gone5;"));
}

TEST(DriveTable, GarbledLetterMapIsReadForWhatItHolds) {
    DiskMachine m;
    core::SaveRegSetting("DriveMap", "x=1;;7=/dev/vdb;99=/dev/vdc;=;4=;8=/dev/vdb;5=%2Fdev%2Fvdc;junk", "Disk");
    m.addDisk("vda");
    m.addDisk("vdb");
    m.addDisk("vdc");
    m.setMounts(DiskMachine::mountLine(1, "252:0", "/", "ext4", "/dev/vda") +
                DiskMachine::mountLine(2, "252:16", "/b", "ext4", "/dev/vdb") +
                DiskMachine::mountLine(3, "252:32", "/c", "ext4", "/dev/vdc"));
    for (const char *p : {"/", "/b", "/c"})
        m.setSpace(p, MB(10), MB(5));
    stats::FillHardDiskVolumeInfo();
    EXPECT_EQ(m.disks().device[7], "vdb");
    EXPECT_EQ(m.disks().device[5], "vdc");
    EXPECT_EQ(m.disks().DriveNumberList, "3;5;7;");
}

TEST(DriveTable, MoreFilesystemsThanLettersFillTheSlotsInMountOrder) {
    DiskMachine m;
    QByteArray table;
    for (int i = 0; i < 30; ++i) {
        const QString disk = QStringLiteral("vd%1").arg(i);
        m.addDisk(disk);
        const QString folder = i == 4 ? QStringLiteral("/") : QStringLiteral("/m%1").arg(i);
        table += DiskMachine::mountLine(100 + i, QStringLiteral("252:%1").arg(i * 16), folder, "ext4", "/dev/" + disk);
        m.setSpace(folder, MB(100), MB(40));
    }
    m.setMounts(table);
    stats::FillHardDiskVolumeInfo();

    QString expected;
    for (int n = 3; n <= 26; ++n)
        expected += QString::number(n) + ";";
    EXPECT_EQ(m.disks().DriveNumberList, expected);
    EXPECT_EQ(m.disks().device[3], "vd4");    // "/" is C: wherever it stands
    EXPECT_EQ(m.disks().device[4], "vd0");
    EXPECT_EQ(m.disks().device[7], "vd3");
    EXPECT_EQ(m.disks().device[8], "vd5");
    EXPECT_EQ(m.disks().device[26], "vd23");  // vd24 to vd29 find no letter
    EXPECT_EQ(m.disks().DiskStat[0].TotalMB, 2400);
    EXPECT_EQ(m.disks().DiskStat[0].UsedPercent, 60);
}

TEST(DriveTable, UnreadableMountTableGivesAnEmptyTable) {
    DiskMachine m;
    m.addDisk("sda", {"sda1"});
    // A folder where the mount table should be: it cannot be read as a file.
    QDir().mkpath(m.sysroot() + "/proc/self/mountinfo");
    m.write("proc/diskstats", "   8 1 sda1 1 2 3 4 5 6 7 8 9 10 11\n");
    stats::FillHardDiskVolumeInfo();
    stats::FillHardDiskActivityInfo();
    const auto &t = m.disks().DiskStat;
    EXPECT_EQ(m.disks().DriveNumberList, "");
    EXPECT_EQ(t[0].TotalMB, 0);
    EXPECT_EQ(t[0].FreeMB, 0);
    EXPECT_EQ(t[0].UsedPercent, 0);
    EXPECT_EQ(t[0].Speed, 0);
    for (int n = 1; n <= 26; ++n)
        EXPECT_EQ(t[n].Status, 0);

    // No sysroot contents at all.
    DiskMachine empty;
    stats::FillHardDiskActivityInfo();
    EXPECT_EQ(empty.disks().DriveNumberList, "");
    EXPECT_EQ(empty.spaceQueries, 0);
}

TEST(DriveTable, GarbledMountTableLinesAreSkipped) {
    DiskMachine m;
    m.addDisk("sda", {"sda1", "sda2"});
    m.setMounts("garbage line without shape\n"
                "27 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                "28 27 8:2 / /a rw,relatime shared:1 ext4 /dev/sda2 rw\n"      // no "-"
                "29 27 x:y / /b rw,relatime - ext4 /dev/sda2 rw\n"             // device number
                "30 27 8:2 / relative rw,relatime - ext4 /dev/sda2 rw\n"       // not a folder
                "31 27 8:2 / /c rw,relatime -\n"                                // truncated
                "\n\n"
                "32 27 8:2 / /d rw,relatime - ext4 /dev/sd");                  // cut off at the end
    m.setSpace("/", MB(10), MB(5));
    stats::FillHardDiskVolumeInfo();
    EXPECT_EQ(m.disks().DriveNumberList, "3;");
    EXPECT_EQ(m.disks().device[3], "sda1");
}

TEST(DriveTable, DeviceFoundThroughSysDevBlockAndMapperLinks) {
    DiskMachine m;
    m.addDisk("nvme0n1", {"nvme0n1p2"});
    m.addDisk("dm-0");
    // "/dev/root" resolves by its device number; LVM by its /dev/mapper link.
    m.link("sys/dev/block/259:2", "../../block/nvme0n1/nvme0n1p2");
    m.link("dev/mapper/vg-home", "../dm-0");
    // btrfs shows an anonymous device number; its source names the device.
    m.addDisk("sdb", {"sdb1"});
    m.setMounts(DiskMachine::mountLine(1, "259:2", "/", "ext4", "/dev/root") +
                DiskMachine::mountLine(2, "253:0", "/home", "ext4", "/dev/mapper/vg-home") +
                DiskMachine::mountLine(3, "0:45", "/pool", "btrfs", "/dev/sdb1") +
                DiskMachine::mountLine(4, "0:46", "/pool/snap", "btrfs", "/dev/sdb1"));
    for (const char *p : {"/", "/home", "/pool"})
        m.setSpace(p, MB(10), MB(5));
    stats::FillHardDiskVolumeInfo();
    EXPECT_EQ(m.disks().DriveNumberList, "3;4;5;");
    EXPECT_EQ(m.disks().device[3], "nvme0n1p2");
    EXPECT_EQ(m.disks().device[4], "dm-0");
    EXPECT_EQ(m.disks().device[5], "sdb1");
}

TEST(DriveTable, VisibleFollowsDriveList) {
    struct Case { const char *list; std::vector<int> shown; };
    const Case cases[] = {
        {"0;3;", {0, 3}},
        {"", {}},
        {"abc;", {}},
        {"99;", {}},
        {"-1;", {}},
        {"3", {}},               // only pieces followed by ";" count
        {"3;abc;4;", {3, 4}},
        {"3;;5;", {3, 5}},
        {" 4 ;26;27;", {4, 26}},
    };
    for (const Case &c : cases) {
        for (const char *locale : {"en_US", "nl_BE"}) {
            SCOPED_TRACE(testing::Message() << c.list << " " << locale);
            testsupport::ScopedLocale scopedLocale{QLocale(QString::fromLatin1(locale))};
            DiskMachine m;
            m.disks().DiskStat[7].Visible = true;   // cleared by every run
            m.context().settings.DriveList = c.list;
            stats::SetDriveShowProperties();
            for (int n = 0; n <= 26; ++n) {
                const bool expected = std::find(c.shown.begin(), c.shown.end(), n) != c.shown.end();
                EXPECT_EQ(m.disks().DiskStat[n].Visible, expected) << n;
            }
        }
    }
}

TEST(DriveTable, DriveLetterAndMegabyteRules) {
    EXPECT_EQ(stats::DriveLetterOf(1), "A");
    EXPECT_EQ(stats::DriveLetterOf(3), "C");
    EXPECT_EQ(stats::DriveLetterOf(26), "Z");
    struct Case { double bytes; double mb; };
    const Case cases[] = {
        {0, 0}, {0.5 * disktest::kMB, 0}, {1.5 * disktest::kMB, 2}, {2.5 * disktest::kMB, 2},
        {3.5 * disktest::kMB, 4}, {1048575, 1}, {1e15, 953674316},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stats::BytesToMB(c.bytes), c.mb) << c.bytes;
}

TEST(DriveTable, EnableDiskCountersTracesAndAnswersTrue) {
    DiskMachine m;
    m.context().app.DebugMode = true;
    QDir().mkpath(QFileInfo(core::DebugLogPath()).absolutePath());
    EXPECT_TRUE(stats::EnableDiskCounters());
    QFile log(core::DebugLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("\"EnableCounterForIoctl... True Time: "));
}
