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

// A mapping of a new file holding bytes, at address when one is given.
char *mapFile(const QString &path, const QByteArray &bytes, int protection, void *at = nullptr) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return nullptr;
    f.close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    void *m = ::mmap(at, kSize, protection, MAP_PRIVATE | (at ? MAP_FIXED : 0), fd, 0);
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

// Mappings side by side, as the segments of a library lie: two of plain
// files, one holding private copies, one more of a plain file. The plain ones
// go, whichever neighbours they have; the private copies stay.
TEST(ShedStartupPages, NeighbouringMappingsGoTogetherButNeverWithAPrivateCopy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    char *area = static_cast<char *>(::mmap(nullptr, 4 * kSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    const QByteArray first = pattern('a'), second = pattern('b'), original = pattern('k'), last = pattern('c');
    char *a = mapFile(dir.path() + "/a", first, PROT_READ, area);
    char *b = mapFile(dir.path() + "/b", second, PROT_READ, area + kSize);
    char *changed = mapFile(dir.path() + "/changed", original, PROT_READ | PROT_WRITE, area + 2 * kSize);
    char *c = mapFile(dir.path() + "/c", last, PROT_READ, area + 3 * kSize);
    ASSERT_TRUE(a && b && changed && c);
    const QByteArray mine = pattern('x');
    std::memcpy(changed, mine.constData(), kSize);
    ASSERT_EQ(::mprotect(changed, kSize, PROT_READ), 0);
    for (const char *m : {a, b, c})
        ASSERT_EQ(std::memcmp(m, m == a ? first.constData() : m == b ? second.constData() : last.constData(), kSize), 0);
    for (const char *m : {a, b, changed, c})
        ASSERT_GT(residentKb(m), 0);

    EXPECT_GT(platform::ShedStartupPages(), 0);

    EXPECT_EQ(residentKb(a), 0);
    EXPECT_EQ(residentKb(b), 0);
    EXPECT_EQ(residentKb(c), 0);
    EXPECT_GT(residentKb(changed), 0);
    EXPECT_EQ(std::memcmp(changed, mine.constData(), kSize), 0);
    EXPECT_EQ(std::memcmp(a, first.constData(), kSize), 0);
    EXPECT_EQ(std::memcmp(b, second.constData(), kSize), 0);
    EXPECT_EQ(std::memcmp(c, last.constData(), kSize), 0);
    ::munmap(area, 4 * kSize);
}
