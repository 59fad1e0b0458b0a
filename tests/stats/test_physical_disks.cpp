// Physical disks from /sys/block, and the readers' handling of escaped names.
#include "disk_fixture.h"

#include "core/debuglog.h"
#include "stats/disk_counters.h"
#include "stats/disk_sources.h"

#include <gtest/gtest.h>

using disktest::DiskMachine;

// Builds a made-up /sys/block and /dev/disk to check which block devices count as physical disks
// and how escaped names are decoded. A device is left out by its name, such as loop0 or dm-0, or
// because its link leads into devices/virtual, as for md0. The disks are numbered from 0 in name
// order, and the debug log shows that order between its START and END lines.
TEST(PhysicalDisks, CountsRealDisksButNotVirtualOrOpticalDevices) {
    DiskMachine m;
    for (const char *name : {"sda", "sdb", "nvme0n1", "mmcblk0", "loop0", "loop7", "ram0", "zram0", "dm-0", "dm-1",
                             "sr0", "fd0"})
        m.addDisk(name);
    m.link("sys/block/sdc", "../devices/pci0000:00/0000:00:1f.2/ata3/host2/target2:0:0/2:0:0:0/block/sdc");
    m.link("sys/block/md0", "../devices/virtual/block/md0");
    m.link("sys/block/nbd0", "../devices/virtual/block/nbd0");
    m.context().app.DebugMode = true;
    QDir().mkpath(QFileInfo(core::DebugLogPath()).absolutePath());

    EXPECT_EQ(stats::CountPhysicalDisks(), 5);   // mmcblk0, nvme0n1, sda, sdb, sdc

    QFile log(core::DebugLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(log.readAll()).split("\r\n");
    // ASSERT ends the test here, so the indexes up to 7 below stay in range: a rule, START, five
    // disks and END.
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], QString(53, '-'));
    EXPECT_TRUE(lines[1].startsWith("\"START Disk Detection Time: "));
    EXPECT_TRUE(lines[2].startsWith("\"...Disk 0 - mmcblk0 Time: "));
    EXPECT_TRUE(lines[6].startsWith("\"...Disk 4 - sdc Time: "));
    EXPECT_TRUE(lines[7].startsWith("\"END Disk Detection Time: "));
}

TEST(PhysicalDisks, NoBlockFolderGivesNone) {
    DiskMachine m;
    EXPECT_EQ(stats::CountPhysicalDisks(), 0);
    // Now the folder exists but holds only a device that does not count.
    m.addDisk("loop0");
    EXPECT_EQ(stats::CountPhysicalDisks(), 0);
}

// A backslash and three octal digits stand for one byte, and UTF-8 is decoded after that: \303\251
// is 0xC3 0xA9, one é.
TEST(DiskSources, MountTableEscapesAreUndone) {
    struct Case { const char *field; const char *text; };
    const Case cases[] = {
        {"/mnt/My\\040Files", "/mnt/My Files"},
        {"/a\\011b\\012c\\134d", "/a\tb\nc\\d"},
        {"/caf\\303\\251", "/caf\u00e9"},
        {"/odd\\04", "/odd\\04"},           // too short: kept as written
        {"/odd\\08x", "/odd\\08x"},         // not octal
        {"/end\\", "/end\\"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stats::sys::UnescapeMountField(c.field), QString::fromUtf8(c.text)) << c.field;
}

TEST(DiskSources, LabelsAreDecodedFromUdevNames) {
    DiskMachine m;
    m.label("My\\x20Disk", "sda1");
    m.label("Caf\\xc3\\xa9", "sdb1");
    m.label("A_second_label", "sda1");   // a device with two links keeps the first by name
    m.label("plain\\x2", "sdc1");        // cut-off escape kept as written
    const auto labels = stats::sys::ReadDiskLinks("/dev/disk/by-label");
    EXPECT_EQ(labels.value("sda1"), "A_second_label");
    EXPECT_EQ(labels.value("sdb1"), QString::fromUtf8("Caf\u00e9"));
    EXPECT_EQ(labels.value("sdc1"), "plain\\x2");
    // Checked directly, since the table above holds the other label for sda1.
    EXPECT_EQ(stats::sys::DecodeUdevName("My\\x20Disk"), "My Disk");
}
