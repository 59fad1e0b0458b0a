#include "platform/memory.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr size_t kSize = 16 * 4096;

// The kilobytes of the mapping at address that this process has mapped in;
// -1 when there is no such mapping.
long residentKb(const void *address) {
    std::FILE *maps = std::fopen("/proc/self/smaps", "re");
    if (!maps)
        return -1;
    char line[4096];
    bool inside = false;
    long kb = -1;
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long from = 0, to = 0;
        char dash = 0;
        if (std::sscanf(line, "%lx%c%lx ", &from, &dash, &to) == 3 && dash == '-') {
            inside = from == reinterpret_cast<unsigned long>(address);
            continue;
        }
        if (inside && std::sscanf(line, "Rss: %ld kB", &kb) == 1)
            break;
    }
    std::fclose(maps);
    return kb;
}

QByteArray pattern(char seed) {
    QByteArray bytes(kSize, Qt::Uninitialized);
    for (size_t i = 0; i < kSize; ++i)
        bytes[qsizetype(i)] = char(seed + i % 251);
    return bytes;
}

// A mapping of a new file holding bytes.
char *mapFile(const QString &path, const QByteArray &bytes, int protection) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return nullptr;
    f.close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    void *m = ::mmap(nullptr, kSize, protection, MAP_PRIVATE, fd, 0);
    ::close(fd);
    return m == MAP_FAILED ? nullptr : static_cast<char *>(m);
}

} // namespace

TEST(ShedStartupPages, FilePagesAreGivenBackAndReadAgainWhilePrivateCopiesStay) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Read-only content of a file, all of it mapped in.
    const QByteArray plain = pattern('a');
    char *readOnly = mapFile(dir.path() + "/plain", plain, PROT_READ);
    ASSERT_NE(readOnly, nullptr);
    ASSERT_EQ(std::memcmp(readOnly, plain.constData(), kSize), 0);
    // Changed in memory, then made read-only (as relocated data is): the
    // private copies are not the file's and must stay.
    const QByteArray original = pattern('k');
    char *changed = mapFile(dir.path() + "/changed", original, PROT_READ | PROT_WRITE);
    ASSERT_NE(changed, nullptr);
    const QByteArray mine = pattern('x');
    std::memcpy(changed, mine.constData(), kSize);
    ASSERT_EQ(::mprotect(changed, kSize, PROT_READ), 0);
    ASSERT_GT(residentKb(readOnly), 0);
    ASSERT_GT(residentKb(changed), 0);

    EXPECT_GT(platform::ShedStartupPages(), 0);

    EXPECT_EQ(residentKb(readOnly), 0);
    EXPECT_EQ(std::memcmp(readOnly, plain.constData(), kSize), 0);
    EXPECT_EQ(std::memcmp(changed, mine.constData(), kSize), 0);
    // The process goes on as before: code and read-only data come back.
    EXPECT_EQ(QString::number(12345).toStdString(), "12345");
    ::munmap(readOnly, kSize);
    ::munmap(changed, kSize);
}
