// The live file: values rewritten in place, one slot each, read whole by
// other objects and processes, made again when deleted or replaced.
#include "platform/livefile.h"
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <csignal>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using platform::LiveFile;
using platform::LiveSlot;

namespace {

ino_t inodeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Whether fd becomes readable within ms milliseconds.
bool readableWithin(int fd, int ms) {
    struct pollfd p {fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1 && (p.revents & POLLIN);
}

int modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void overwrite(const QString &path, qint64 offset, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

bool moveFile(const QString &from, const QString &to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Another file holding value renamed over the one at path.
bool replaceWithAnother(const QString &path, const QByteArray &value) {
    QFile f(path + ".new");
    if (!f.open(QIODevice::WriteOnly) || f.write(platform::liveSlotBytes(value)) <= 0)
        return false;
    f.close();
    return moveFile(path + ".new", path);
}

class LiveFileTest : public ::testing::Test {
protected:
    testsupport::TempEnv env;
    QString path() const { return env.root() + "/run/vondrel/live.values"; }
};

TEST_F(LiveFileTest, ValuesGoToTheirSlotsAndEveryReaderSeesThem) {
    LiveFile writer(path(), 2), reader(path(), 2);
    EXPECT_EQ(reader.read(0), std::nullopt) << "no file yet";
    ASSERT_TRUE(writer.write(1, QByteArray("20241231;1;2;3")));
    EXPECT_EQ(modeOf(path()), 0600);
    EXPECT_EQ(modeOf(env.root() + "/run/vondrel"), 0700);
    EXPECT_EQ(readFile(path()).size(), 2 * LiveFile::kSlotSize) << "every page is there from the start";
    EXPECT_EQ(reader.read(0), std::nullopt);
    EXPECT_EQ(reader.read(1), QByteArray("20241231;1;2;3"));

    // Shorter, empty, longest, too long, none.
    ASSERT_TRUE(writer.write(1, QByteArray("x")));
    EXPECT_EQ(reader.read(1), QByteArray("x"));
    ASSERT_TRUE(writer.write(0, QByteArray("")));
    EXPECT_EQ(reader.read(0), QByteArray("")) << "an empty text is a value";
    const QByteArray longest(LiveFile::kCapacity, 'L');
    ASSERT_TRUE(writer.write(0, longest));
    EXPECT_EQ(reader.read(0), longest);
    QString why;
    EXPECT_FALSE(writer.write(0, QByteArray(LiveFile::kCapacity + 1, 'L'), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(reader.read(0), longest) << "a refused value changes nothing";
    ASSERT_TRUE(writer.write(0, std::nullopt));
    EXPECT_EQ(reader.read(0), std::nullopt);
    EXPECT_EQ(reader.read(1), QByteArray("x"));
    EXPECT_FALSE(writer.write(2, QByteArray("x"))) << "no such slot";
    EXPECT_EQ(reader.read(-1), std::nullopt);
}

TEST_F(LiveFileTest, DamagedOrForeignSlotsHoldNoValue) {
    const QByteArray good = platform::liveSlotBytes(QByteArray("20241231;1;2;3"));
    const auto at = [&](qsizetype i, char c) {
        QByteArray b = good;
        b[i] = c;
        return b;
    };
    QByteArray longer = good;
    longer[8] = char(0x7f);
    const struct {
        const char *what;
        QByteArray bytes;
        LiveSlot expected;
    } cases[] = {
        {"whole", good, LiveSlot::Value},
        {"a new file's zeros", QByteArray(LiveFile::kSlotSize, '\0'), LiveSlot::Empty},
        {"another file's bytes", QByteArray("SQLite format 3").leftJustified(4096, '\0'), LiveSlot::Empty},
        {"no value", platform::liveSlotBytes(std::nullopt), LiveSlot::Empty},
        {"shorter than a header", good.left(LiveFile::kHeaderSize - 1), LiveSlot::Empty},
        {"a byte of the value changed", at(LiveFile::kHeaderSize + 3, '9'), LiveSlot::Damaged},
        {"the check changed", at(20, char(good[20] ^ 1)), LiveSlot::Damaged},
        {"the unused field set", at(12, '\1'), LiveSlot::Damaged},
        {"a length beyond the bytes", longer, LiveSlot::Damaged},
        {"the value cut", good.left(good.size() - 1), LiveSlot::Damaged},
        {"no value, check changed", [] {
             QByteArray b = platform::liveSlotBytes(std::nullopt);
             b[16] = char(b[16] ^ 1);
             return b;
         }(),
         LiveSlot::Damaged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray value;
        EXPECT_EQ(platform::readLiveSlot(c.bytes, &value), c.expected);
        if (c.expected == LiveSlot::Value) {
            EXPECT_EQ(value, QByteArray("20241231;1;2;3"));
        }
    }

    // On the file: a damaged slot reads as no value once the reads give up;
    // the writer's next write makes it whole.
    LiveFile writer(path(), 1), reader(path(), 1);
    ASSERT_TRUE(writer.write(0, QByteArray("20241231;1;2;3")));
    overwrite(path(), LiveFile::kHeaderSize + 2, "#");
    EXPECT_EQ(reader.read(0), std::nullopt);
    ASSERT_TRUE(writer.write(0, QByteArray("20241231;1;2;4")));
    EXPECT_EQ(reader.read(0), QByteArray("20241231;1;2;4"));
}

// A writer with a change watch stores into the mapped file; one without
// writes with a system call. Either way a reader sees one value or the other.
TEST_F(LiveFileTest, AReaderNeverSeesAWriteHalfDone) {
    for (const bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "a watched writer" : "a writer without a watch");
        QFile::remove(path());
        LiveFile writer(path(), 1), reader(path(), 1);
        if (watched) {
            ASSERT_GE(writer.changeWatch(), 0);
        }
        // Values of different lengths and bytes: a mix of two shows.
        const QByteArray a(3000, 'a'), b(40, 'b');
        ASSERT_TRUE(writer.write(0, a));
        std::atomic<bool> done{false};
        std::atomic<int> failed{0};
        std::thread writing([&] {
            for (int i = 0; i < 20000 && !failed; ++i)
                if (!writer.write(0, i % 2 ? a : b))
                    ++failed;
            done = true;
        });
        int reads = 0, bad = 0;
        while (!done) {
            const auto value = reader.read(0);
            ++reads;
            if (value != a && value != b)
                ++bad;
        }
        writing.join();
        EXPECT_EQ(failed, 0);
        EXPECT_GT(reads, 100);
        EXPECT_EQ(bad, 0);
        EXPECT_EQ(reader.read(0), a) << "the last value stays";
    }
}

// Cut short under a writer that stores into its mapping (no watch tells of a
// truncation): the write comes back, the file is whole again and the value
// in it, and the writer goes on. A bus error of anything else still ends the
// process as it would have.
TEST_F(LiveFileTest, AFileCutShortUnderTheWriterIsWrittenWholeAgain) {
    for (const qint64 length : {qint64(0), qint64(LiveFile::kSlotSize + 10)}) {
        SCOPED_TRACE(length);
        QFile::remove(path());
        LiveFile writer(path(), 3), reader(path(), 3);
        ASSERT_GE(writer.changeWatch(), 0);
        ASSERT_TRUE(writer.write(0, QByteArray("zero")));
        ASSERT_TRUE(writer.write(2, QByteArray("two")));
        ASSERT_EQ(::truncate(QFile::encodeName(path()).constData(), length), 0);
        ASSERT_TRUE(writer.write(2, QByteArray("two again")));
        EXPECT_EQ(QFileInfo(path()).size(), 3 * LiveFile::kSlotSize);
        EXPECT_EQ(reader.read(2), QByteArray("two again"));
        ASSERT_TRUE(writer.write(1, QByteArray("one")));
        EXPECT_EQ(reader.read(1), QByteArray("one"));
        EXPECT_EQ(reader.read(0), length > 0 ? std::optional<QByteArray>("zero") : std::nullopt)
            << "what the truncation left";
    }
    // The handler is in place now: a fault of another mapping is no write
    // of a live value, and goes on to the disposition the process had (the
    // default, or a sanitizer's report).
    const QString other = env.root() + "/other";
    const auto faultElsewhere = [&] {
        const int fd = ::open(QFile::encodeName(other).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        void *map = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        static_cast<volatile char *>(map)[0] = 1;
        std::_Exit(0);
    };
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_DEATH(faultElsewhere(), "AddressSanitizer: BUS");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    EXPECT_DEATH(faultElsewhere(), "AddressSanitizer: BUS");
#else
    EXPECT_EXIT(faultElsewhere(), ::testing::KilledBySignal(SIGBUS), "");
#endif
#else
    EXPECT_EXIT(faultElsewhere(), ::testing::KilledBySignal(SIGBUS), "");
#endif
}

TEST_F(LiveFileTest, DeletedOrReplacedTheFileIsMadeAgainWithItsValues) {
    const struct {
        const char *what;
        bool replace; // another file renamed over it, else deleted
    } cases[] = {{"deleted", false}, {"replaced", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path());
        LiveFile writer(path(), 2), reader(path(), 2);
        ASSERT_TRUE(writer.write(0, QByteArray("kept")));
        ASSERT_TRUE(writer.write(1, QByteArray("first")));
        if (c.replace) {
            const QString other = path() + ".other";
            QFile f(other);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(platform::liveSlotBytes(QByteArray("theirs")));
            f.close();
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path()).constData()), 0);
        } else {
            ASSERT_TRUE(QFile::remove(path()));
        }
        ASSERT_TRUE(writer.write(1, QByteArray("second")));
        EXPECT_EQ(modeOf(path()), 0600);
        EXPECT_EQ(reader.read(1), QByteArray("second"));
        // What the old file held fills what the new one lacks; what the new
        // one has stays.
        EXPECT_EQ(reader.read(0), QByteArray(c.replace ? "theirs" : "kept"));
    }
}

// A writer that waits on the change watch looks at the file no more before
// each write: the watch alone tells it that the file went.
TEST_F(LiveFileTest, WatchedTheFileGoneOrReplacedIsToldAndMadeAgainWithItsValues) {
    const QString folder = env.root() + "/run/vondrel";
    const struct {
        const char *what;
        std::function<bool(const QString &)> change;
        const char *left; // what slot 0 holds afterwards
    } cases[] = {
        {"deleted", [](const QString &p) { return QFile::remove(p); }, "kept"},
        {"renamed away", [&](const QString &p) { return moveFile(p, p + ".old"); }, "kept"},
        {"replaced", [](const QString &p) { return replaceWithAnother(p, "theirs"); }, "theirs"},
        {"its folder removed", [&](const QString &) { return QDir(folder).removeRecursively(); }, "kept"},
        {"its folder renamed", [&](const QString &) { return moveFile(folder, folder + ".old"); }, "kept"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        QDir(folder + ".old").removeRecursively();
        LiveFile writer(path(), 2), reader(path(), 2);
        // Asked for once the file is open, as the service does after its
        // first second.
        ASSERT_TRUE(writer.write(0, QByteArray("kept")));
        const int watch = writer.changeWatch();
        ASSERT_GE(watch, 0);
        ASSERT_TRUE(writer.write(1, QByteArray("first")));
        ASSERT_TRUE(writer.write(1, QByteArray("again")));
        const ino_t inode = inodeOf(path());
        // Its own writes and its own making of the file wake nobody.
        EXPECT_FALSE(readableWithin(watch, 0));

        ASSERT_TRUE(c.change(path()));
        ASSERT_TRUE(readableWithin(watch, 30000));
        writer.noticeChanges();
        EXPECT_FALSE(readableWithin(watch, 0)) << "everything taken";
        ASSERT_TRUE(writer.write(1, QByteArray("second")));
        EXPECT_EQ(modeOf(path()), 0600);
        EXPECT_EQ(reader.read(1), QByteArray("second"));
        EXPECT_EQ(reader.read(0), QByteArray(c.left));
        EXPECT_NE(inodeOf(path()), inode);

        // Watched again: a second change is told as well.
        ASSERT_TRUE(QFile::remove(path()));
        ASSERT_TRUE(readableWithin(watch, 30000));
        writer.noticeChanges();
        ASSERT_TRUE(writer.write(1, QByteArray("third")));
        EXPECT_EQ(reader.read(1), QByteArray("third"));
        EXPECT_EQ(reader.read(0), QByteArray(c.left));
    }
}

TEST_F(LiveFileTest, WatchedAnotherFileOfTheFolderLeavesTheFileAsItIs) {
    LiveFile writer(path(), 1), reader(path(), 1);
    const int watch = writer.changeWatch();
    ASSERT_GE(watch, 0);
    ASSERT_TRUE(writer.write(0, QByteArray("one")));
    const ino_t inode = inodeOf(path());
    // Another store's live file comes and goes beside it.
    const QString other = env.root() + "/run/vondrel/live-0123456789abcdef.values";
    LiveFile neighbour(other, 1);
    ASSERT_TRUE(neighbour.write(0, QByteArray("x")));
    ASSERT_TRUE(QFile::remove(other));
    ASSERT_TRUE(readableWithin(watch, 30000));
    writer.noticeChanges();
    ASSERT_TRUE(writer.write(0, QByteArray("two")));
    EXPECT_EQ(inodeOf(path()), inode) << "the same file, written in place";
    EXPECT_EQ(reader.read(0), QByteArray("two"));
}

// A reader keeps the file open between reads (one read a second opens
// nothing) and still follows whatever happens at the path in between.
TEST_F(LiveFileTest, AReaderFollowsTheFileAtThePathBetweenItsReads) {
    const QString folder = env.root() + "/run/vondrel";
    const auto setMode = [](const QString &p, mode_t mode) {
        return ::chmod(QFile::encodeName(p).constData(), mode) == 0;
    };
    const struct {
        const char *what;
        std::function<bool(const QString &)> change;
        bool madeAgain;                 // a new writer makes the file afresh
        std::optional<QByteArray> seen; // what the reader reads afterwards
    } cases[] = {
        {"deleted", [](const QString &p) { return QFile::remove(p); }, false, std::nullopt},
        {"deleted and made again", [](const QString &p) { return QFile::remove(p); }, true, "two"},
        {"renamed away", [&](const QString &p) { return moveFile(p, p + ".old"); }, false, std::nullopt},
        {"renamed away and made again", [&](const QString &p) { return moveFile(p, p + ".old"); }, true, "two"},
        {"replaced", [&](const QString &p) { return replaceWithAnother(p, "theirs") && setMode(p, 0600); }, false,
         "theirs"},
        {"its folder removed", [&](const QString &) { return QDir(folder).removeRecursively(); }, false, std::nullopt},
        {"its folder removed and made again", [&](const QString &) { return QDir(folder).removeRecursively(); }, true,
         "two"},
        {"its folder renamed and made again", [&](const QString &) { return moveFile(folder, folder + ".old"); }, true,
         "two"},
        {"others may write it", [&](const QString &p) { return setMode(p, 0620); }, false, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        QDir(folder + ".old").removeRecursively();
        LiveFile reader(path(), 1);
        EXPECT_EQ(reader.read(0), std::nullopt) << "no folder yet";
        {
            LiveFile writer(path(), 1);
            ASSERT_TRUE(writer.write(0, QByteArray("one")));
            EXPECT_EQ(reader.read(0), QByteArray("one")) << "the file made after the first read";
            ASSERT_TRUE(writer.write(0, QByteArray("once more")));
            EXPECT_EQ(reader.read(0), QByteArray("once more"));
        }
        ASSERT_TRUE(c.change(path()));
        if (c.madeAgain) {
            LiveFile writer(path(), 1);
            ASSERT_TRUE(writer.write(0, QByteArray("two")));
        }
        EXPECT_EQ(reader.read(0), c.seen);
        EXPECT_EQ(reader.read(0), c.seen) << "read again";
        if (std::string(c.what) == "others may write it") {
            ASSERT_TRUE(setMode(path(), 0600));
            EXPECT_EQ(reader.read(0), QByteArray("once more")) << "private again";
        }
    }
}

TEST_F(LiveFileTest, ALinkAFolderOrAPipeAtThePath) {
    QDir().mkpath(env.root() + "/run/vondrel");
    {
        SCOPED_TRACE("a link is replaced by the file, its target left alone");
        testsupport::PlantedLink link(path(), env.root() + "/victim");
        ASSERT_TRUE(link.planted());
        LiveFile writer(path(), 1);
        ASSERT_TRUE(writer.write(0, QByteArray("v")));
        EXPECT_FALSE(QFileInfo(path()).isSymLink());
        EXPECT_EQ(readFile(env.root() + "/victim"), QByteArray("keep"));
        QFile::remove(path());
    }
    {
        SCOPED_TRACE("a folder can neither be written nor read");
        ASSERT_TRUE(QDir().mkpath(path()));
        LiveFile writer(path(), 1);
        QString why;
        EXPECT_FALSE(writer.write(0, QByteArray("v"), &why));
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(writer.read(0), std::nullopt);
        QDir(path()).removeRecursively();
    }
    {
        SCOPED_TRACE("a pipe does not hold the reader up");
        ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        EXPECT_EQ(LiveFile(path(), 1).read(0), std::nullopt);
        QFile::remove(path());
    }
    {
        SCOPED_TRACE("a file where the folder should be");
        const QString blocked = env.root() + "/blocked";
        QFile f(blocked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        LiveFile writer(blocked + "/vondrel/live.values", 1);
        QString why;
        EXPECT_FALSE(writer.write(0, QByteArray("v"), &why));
        EXPECT_TRUE(why.contains("not a folder")) << why.toStdString();
    }
}

} // namespace
