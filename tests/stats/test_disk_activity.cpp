// The activity sample between snapshots of /proc/diskstats: flags, speeds,
// totals in slot 0, the first sample and counters that go backwards.
#include "disk_fixture.h"

#include "stats/disk_counters.h"

#include <gtest/gtest.h>

using disktest::DiskMachine;
using disktest::MB;

namespace {

using Sectors = std::map<QString, std::pair<uint64_t, uint64_t>>;

// C: on sda1, D: on sdb1.
void BuildTwoDrives(DiskMachine &m) {
    m.addDisk("sda", {"sda1"});
    m.addDisk("sdb", {"sdb1"});
    m.setMounts(DiskMachine::mountLine(27, "8:1", "/", "ext4", "/dev/sda1") +
                DiskMachine::mountLine(28, "8:17", "/data", "ext4", "/dev/sdb1"));
    m.setSpace("/", MB(1000), MB(500));
    m.setSpace("/data", MB(1000), MB(500));
}

const Sectors kStart = {{"sda", {900000, 800000}}, {"sda1", {500000, 400000}}, {"sdb1", {70000, 60000}}};

Sectors Plus(Sectors base, const QString &device, uint64_t read, uint64_t written) {
    base[device].first += read;
    base[device].second += written;
    return base;
}

} // namespace

TEST(DiskActivity, FirstSampleOnlyRecordsTheCounters) {
    DiskMachine m;
    BuildTwoDrives(m);
    m.setCounters(kStart);
    stats::FillHardDiskActivityInfo();   // builds the drive list itself

    const auto &t = m.disks().DiskStat;
    EXPECT_EQ(m.disks().DriveNumberList, "3;4;");
    for (int n : {0, 3, 4}) {
        EXPECT_FALSE(t[n].ReadActive) << n;
        EXPECT_FALSE(t[n].WriteActive) << n;
        EXPECT_EQ(t[n].Speed, 0) << n;
    }
    EXPECT_EQ(t[3].PrevBytesRead, 500000LL * 512);
    EXPECT_EQ(t[3].PrevBytesWritten, 400000LL * 512);
    EXPECT_EQ(t[4].PrevBytesRead, 70000LL * 512);
}

TEST(DiskActivity, ChangeBetweenTwoSamplesSetsFlagsAndSpeed) {
    struct Case { uint64_t readSectors, writeSectors; bool read, write; int speed; };
    const Case cases[] = {
        {0, 0, false, false, 0},
        {2, 0, false, false, 0},           // 1024 bytes is not more than 1024
        {3, 0, true, false, 0},
        {0, 3, false, true, 0},
        {1, 1, false, false, 0},
        {51200, 51200, true, true, 100},   // 50 MB in half a second
        {512, 0, true, false, 0},          // 0.25 MB: 0.5 MB/s, half to even
        {1536, 0, true, false, 2},         // 0.75 MB: 1.5 MB/s
        {0, 2560, false, true, 2},         // 1.25 MB: 2.5 MB/s
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.readSectors << "/" << c.writeSectors);
        DiskMachine m;
        BuildTwoDrives(m);
        m.setCounters(kStart);
        stats::FillHardDiskActivityInfo();
        m.setCounters(Plus(kStart, "sda1", c.readSectors, c.writeSectors));
        stats::FillHardDiskActivityInfo();

        const auto &t = m.disks().DiskStat;
        EXPECT_EQ(t[3].ReadActive, c.read);
        EXPECT_EQ(t[3].WriteActive, c.write);
        EXPECT_EQ(t[3].Speed, c.speed);
        EXPECT_EQ(t[3].PrevBytesRead, static_cast<int64_t>((500000 + c.readSectors) * 512));
        EXPECT_EQ(t[0].ReadActive, c.read);
        EXPECT_EQ(t[0].WriteActive, c.write);
        EXPECT_EQ(t[0].Speed, c.speed);
        EXPECT_FALSE(t[4].ReadActive);
        EXPECT_EQ(t[4].Speed, 0);
    }
}

TEST(DiskActivity, SlotZeroSumsWholeSpeedsAndJoinsFlags) {
    DiskMachine m;
    BuildTwoDrives(m);
    m.setCounters(kStart);
    stats::FillHardDiskActivityInfo();
    // 0.3 MB on each drive: each shows 1 MB/s, slot 0 their sum 2 (not 1).
    m.setCounters(Plus(Plus(kStart, "sda1", 614, 0), "sdb1", 0, 614));
    stats::FillHardDiskActivityInfo();
    const auto &t = m.disks().DiskStat;
    EXPECT_EQ(t[3].Speed, 1);
    EXPECT_EQ(t[4].Speed, 1);
    EXPECT_EQ(t[0].Speed, 2);
    EXPECT_TRUE(t[0].ReadActive);    // from C:
    EXPECT_TRUE(t[0].WriteActive);   // from D:
    EXPECT_FALSE(t[3].WriteActive);
    EXPECT_FALSE(t[4].ReadActive);

    // A quiet sample clears slot 0 again.
    m.setCounters(Plus(Plus(kStart, "sda1", 614, 0), "sdb1", 0, 614));
    stats::FillHardDiskActivityInfo();
    EXPECT_FALSE(t[0].ReadActive);
    EXPECT_FALSE(t[0].WriteActive);
    EXPECT_EQ(t[0].Speed, 0);
}

TEST(DiskActivity, CountersGoingBackwardsStartOverInsteadOfShowingNonsense) {
    DiskMachine m;
    BuildTwoDrives(m);
    m.setCounters(kStart);
    stats::FillHardDiskActivityInfo();
    // The device's counters start again from almost nothing (reset, re-attached).
    m.setCounters({{"sda1", {10, 4}}, {"sdb1", {70000, 60000}}});
    stats::FillHardDiskActivityInfo();
    const auto &t = m.disks().DiskStat;
    EXPECT_FALSE(t[3].ReadActive);
    EXPECT_FALSE(t[3].WriteActive);
    EXPECT_EQ(t[3].Speed, 0);
    EXPECT_EQ(t[0].Speed, 0);
    EXPECT_EQ(t[3].PrevBytesRead, 10 * 512);

    m.setCounters({{"sda1", {10 + 51200, 4}}, {"sdb1", {70000, 60000}}});
    stats::FillHardDiskActivityInfo();
    EXPECT_TRUE(t[3].ReadActive);
    EXPECT_EQ(t[3].Speed, 50);
}

TEST(DiskActivity, DriveWithoutCountersShowsIdleAndPrimesWhenTheyReturn) {
    DiskMachine m;
    BuildTwoDrives(m);
    m.setCounters(kStart);
    stats::FillHardDiskActivityInfo();
    m.setCounters({{"sda1", {500000, 400000}}});   // sdb1 missing
    stats::FillHardDiskActivityInfo();
    const auto &t = m.disks().DiskStat;
    EXPECT_FALSE(t[4].ReadActive);
    EXPECT_EQ(t[4].Speed, 0);
    EXPECT_EQ(t[4].PrevBytesRead, 0);
    EXPECT_EQ(t[4].PrevBytesWritten, 0);

    m.setCounters(kStart);   // back: compared with nothing, so idle
    stats::FillHardDiskActivityInfo();
    EXPECT_FALSE(t[4].ReadActive);
    EXPECT_FALSE(t[4].WriteActive);
    EXPECT_EQ(t[4].Speed, 0);

    m.setCounters(Plus(kStart, "sdb1", 5, 0));
    stats::FillHardDiskActivityInfo();
    EXPECT_TRUE(t[4].ReadActive);
}

TEST(DiskActivity, NewDeviceBehindALetterIsPrimedFirst) {
    DiskMachine m;
    BuildTwoDrives(m);
    m.addDisk("sdc", {"sdc1"});
    m.setCounters(Plus(kStart, "sdc1", 0, 0));
    stats::FillHardDiskActivityInfo();
    // Root moves to sdc1, whose counters are far above sda1's.
    m.setMounts(DiskMachine::mountLine(27, "8:33", "/", "ext4", "/dev/sdc1") +
                DiskMachine::mountLine(28, "8:17", "/data", "ext4", "/dev/sdb1"));
    Sectors later = kStart;
    later["sdc1"] = {9000000, 9000000};
    m.setCounters(later);
    stats::FillHardDiskVolumeInfo();
    stats::FillHardDiskActivityInfo();
    const auto &t = m.disks().DiskStat;
    EXPECT_EQ(m.disks().device[3], "sdc1");
    EXPECT_FALSE(t[3].ReadActive);
    EXPECT_EQ(t[3].Speed, 0);
    EXPECT_EQ(t[3].PrevBytesRead, 9000000LL * 512);
}

TEST(DiskActivity, SpeedBeyondItsRangeKeepsThePreviousValue) {
    DiskMachine m;
    BuildTwoDrives(m);
    m.setCounters(kStart);
    stats::FillHardDiskActivityInfo();
    Sectors s = Plus(kStart, "sda1", 51200, 51200);
    m.setCounters(s);
    stats::FillHardDiskActivityInfo();
    ASSERT_EQ(m.disks().DiskStat[3].Speed, 100);
    // 20000 MB in one sample: 40000 MB/s does not fit.
    s = Plus(s, "sda1", 20000ULL * 2048, 0);
    m.setCounters(s);
    stats::FillHardDiskActivityInfo();
    EXPECT_EQ(m.disks().DiskStat[3].Speed, 100);
    EXPECT_TRUE(m.disks().DiskStat[3].ReadActive);
    EXPECT_EQ(m.disks().DiskStat[0].Speed, 100);
}

TEST(DiskActivity, MalformedCounterLinesAreSkipped) {
    DiskMachine m;
    BuildTwoDrives(m);
    // Broken lines for sda1 come first; only the sound line counts.
    const QByteArray broken = "   8 1 sda1 5\n"
                              "   8 1 sda1 1 2 x 4 5 6 7 8 9 10 11\n"
                              "   8 1 sda1 1 2 -3 4 5 6 7 8 9 10 11\n"
                              "   8 1 sda1 1 2 99999999999999999999 4 5 6 7 8 9 10 11\n"
                              "   8 1 sda1 1 2 18014398509481984 4 5 6 7 8 9 10 11\n"   // bytes beyond 64 bits
                              "garbage\n\n"
                              "   8 17 sdb1 100 2000 300\n";
    auto write = [&](uint64_t read) {
        m.write("proc/diskstats", broken + QStringLiteral("   8 1 sda1 10 0 %1 5 20 0 40 7 0 9 12\n"
                                                          "   8 17 sdb1 100 2000 300 4000\n")
                                               .arg(read)
                                               .toUtf8());
    };
    write(1000);
    stats::FillHardDiskActivityInfo();
    const auto &t = m.disks().DiskStat;
    EXPECT_EQ(t[3].PrevBytesRead, 1000 * 512);
    EXPECT_EQ(t[3].PrevBytesWritten, 40 * 512);
    // The short form of old kernels' partition lines: reads, sectors, writes, sectors.
    EXPECT_EQ(t[4].PrevBytesRead, 2000 * 512);
    EXPECT_EQ(t[4].PrevBytesWritten, 4000 * 512);

    write(1003);
    stats::FillHardDiskActivityInfo();
    EXPECT_TRUE(t[3].ReadActive);
    EXPECT_EQ(stats::GetDiskPerformance("C").BytesRead, 1003 * 512);
    EXPECT_EQ(stats::GetDiskPerformance("d").BytesWritten, 4000 * 512);
    EXPECT_EQ(stats::GetDiskPerformance("Q").BytesRead, 0);
}

// A speed is the megabytes of a sample over the time that really passed
// since the one before, however late or early the sample came.
TEST(DiskActivity, SpeedsComeFromTheTimeThatReallyPassed) {
    struct Case { uint64_t megabytes; int64_t afterMs; int speed; };
    const Case cases[] = {
        {50, 500, 100},     // on time
        {50, 1000, 50},     // a timer tick late
        {50, 2000, 25},
        {10, 250, 40},      // early
        {3, 2000, 2},       // 1.5 MB/s, half to even
        {5, 2000, 2},       // 2.5 MB/s
        {1, 4000, 0},
        {600, 60000, 10},   // a minute's writing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.megabytes << " MB after " << c.afterMs << " ms");
        DiskMachine m;
        BuildTwoDrives(m);
        m.setCounters(kStart);
        stats::FillHardDiskActivityInfo();
        m.sampleEveryMs = c.afterMs;
        m.setCounters(Plus(kStart, "sda1", 0, c.megabytes * 2048));
        stats::FillHardDiskActivityInfo();
        const auto &t = m.disks().DiskStat;
        EXPECT_EQ(t[3].Speed, c.speed);
        EXPECT_EQ(t[0].Speed, c.speed);
        EXPECT_TRUE(t[3].WriteActive);
    }
}

// A sample in the same millisecond as the one before measures nothing: the
// figures stay, and the next sample counts from the older one.
TEST(DiskActivity, ASampleWithNoTimePassedChangesNothing) {
    DiskMachine m;
    BuildTwoDrives(m);
    m.setCounters(kStart);
    stats::FillHardDiskActivityInfo();
    Sectors s = Plus(kStart, "sda1", 51200, 51200);   // 50 MB
    m.setCounters(s);
    stats::FillHardDiskActivityInfo();
    const auto &t = m.disks().DiskStat;
    ASSERT_EQ(t[3].Speed, 100);
    m.sampleEveryMs = 0;
    m.setCounters(Plus(s, "sda1", 2048, 0));
    stats::FillHardDiskActivityInfo();
    EXPECT_EQ(t[3].Speed, 100);
    EXPECT_TRUE(t[3].ReadActive);
    EXPECT_EQ(t[3].PrevBytesRead, static_cast<int64_t>((500000 + 51200) * 512));
    m.sampleEveryMs = 500;
    stats::FillHardDiskActivityInfo();
    EXPECT_EQ(t[3].Speed, 2);   // 1 MB in half a second
}

// Samples that stopped (no disk window, no drive icon) and start again: what
// was written meanwhile is no rate. The first sample after the start shows
// idle with speed 0, the second the rate since the first.
TEST(DiskActivity, TheFirstSampleAfterSamplingStartsAgainShowsNoRate) {
    DiskMachine m;
    BuildTwoDrives(m);
    m.setCounters(kStart);
    stats::FillHardDiskActivityInfo();   // the sample of the settings load
    // Minutes later, 4000 MB written meanwhile on C:, the disk window opens.
    m.sampleEveryMs = 5 * 60 * 1000;
    Sectors s = Plus(kStart, "sda1", 0, 4000ULL * 2048);
    m.setCounters(s);
    const auto &t = m.disks().DiskStat;
    stats::RestartDiskActivity();
    EXPECT_EQ(t[0].Speed, 0);
    m.sampleEveryMs = 500;
    stats::FillHardDiskActivityInfo();
    for (int n : {0, 3, 4}) {
        EXPECT_EQ(t[n].Speed, 0) << n;
        EXPECT_FALSE(t[n].WriteActive) << n;
        EXPECT_FALSE(t[n].ReadActive) << n;
    }
    m.setCounters(Plus(s, "sda1", 0, 100 * 2048));
    stats::FillHardDiskActivityInfo();
    EXPECT_EQ(t[3].Speed, 200);
    EXPECT_TRUE(t[3].WriteActive);
    EXPECT_EQ(t[0].Speed, 200);
}
