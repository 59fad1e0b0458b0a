// The drive table on the machine the tests run on: "/" is C: with a plausible
// size, and a synced write shows as write activity in the next sample.
#include "core/context.h"
#include "stats/disk_counters.h"
#include "stats/disk_sources.h"
#include "support/tempenv.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// A writable folder on the root filesystem, "" when there is none.
QString FolderOnRootFilesystem() {
    struct stat root {};
    if (::stat("/", &root) != 0)
        return QString();
    const QStringList candidates = {qEnvironmentVariable("VONDREL_BUILD_DIR"), QDir::tempPath(),
                                    QStringLiteral("/var/tmp"), QDir::homePath()};
    for (const QString &dir : candidates) {
        struct stat s {};
        // The same st_dev as "/" means the same filesystem. A tmpfs on /tmp has another number and
        // is passed over, since writes there would not reach the root device's counters.
        if (!dir.isEmpty() && ::stat(QFile::encodeName(dir).constData(), &s) == 0 && s.st_dev == root.st_dev &&
            ::access(QFile::encodeName(dir).constData(), W_OK) == 0)
            return dir;
    }
    return QString();
}

} // namespace

TEST(DiskRealMachine, RootIsDriveCAndASyncedWriteShowsAsWriteActivity) {
    testsupport::TempEnv env;
    const QByteArray savedRoot = qgetenv("VONDREL_SYSROOT");
    // qgetenv returns an empty array for an unset variable as well as an empty one, so whether it
    // was set is kept separately.
    const bool hadRoot = qEnvironmentVariableIsSet("VONDREL_SYSROOT");
    qunsetenv("VONDREL_SYSROOT");
    // Runs on each way out, including the skips and failed assertions below. Declared before the
    // context, it puts the variable back only after the context is gone.
    struct Restore {
        QByteArray value; bool set;
        ~Restore() { if (set) qputenv("VONDREL_SYSROOT", value); }
    } restore{savedRoot, hadRoot};
    core::ScopedContext context(env.registryPath());

    stats::FillHardDiskVolumeInfo();
    const QString device = context->disks.device[3];
    if (device.isEmpty())
        GTEST_SKIP() << "the root filesystem is no local block device here (mount table: "
                     << qPrintable(QString::fromUtf8(stats::sys::ReadSysFile("/proc/self/mountinfo").value_or("?")))
                     << ")";

    // A reference, so the checks after the second sample read the updated slot.
    const auto &c = context->disks.DiskStat[3];
    EXPECT_TRUE(context->disks.DriveNumberList.startsWith("3;"));
    EXPECT_EQ(c.Status, 1);
    struct statvfs s {};
    ASSERT_EQ(::statvfs("/", &s), 0);
    // f_blocks counts units of f_frsize: 2621440 blocks of 4096 bytes give 10240 MB. The cast
    // comes first so that the product is computed in double.
    const double totalMB = static_cast<double>(s.f_blocks) * s.f_frsize / 1048576.0;
    EXPECT_GT(c.TotalMB, 10);
    EXPECT_NEAR(c.TotalMB, totalMB, 1);
    EXPECT_GE(c.UsedPercent, 0);
    EXPECT_LE(c.UsedPercent, 100);
    EXPECT_NEAR(c.UsedMB + c.FreeMB, c.TotalMB, 1);

    if (!stats::sys::ReadDiskStats().contains(device))
        GTEST_SKIP() << "/proc/diskstats has no entry for the root device " << qPrintable(device);
    const QString folder = FolderOnRootFilesystem();
    if (folder.isEmpty())
        GTEST_SKIP() << "no writable folder on the root filesystem";

    // Activity is the difference between two samples, so this one must come before the write.
    stats::FillHardDiskActivityInfo();   // primes the counters
    {
        QTemporaryFile file(folder + "/vondrel-disk-XXXXXX");
        ASSERT_TRUE(file.open());
        QByteArray block(1024 * 1024, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 131 + 7);
        for (int i = 0; i < 8; ++i) {
            // Gives each of the eight blocks a different first byte, so no two are identical.
            block[0] = static_cast<char>(i);
            ASSERT_EQ(file.write(block), block.size());
        }
        // flush hands Qt's buffer to the kernel and fsync forces it to the device. Without both,
        // the data could still sit in memory when the next sample reads the counters.
        ASSERT_TRUE(file.flush());
        ASSERT_EQ(::fsync(file.handle()), 0);
    }
    stats::FillHardDiskActivityInfo();
    EXPECT_TRUE(c.WriteActive);
    EXPECT_TRUE(context->disks.DiskStat[0].WriteActive);
}
