#include "netfixture.h"
#include "trafficd/statefile.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>

using trafficd::StateFile;
using trafficdtest::NetFixture;
using trafficdtest::earlierStateFile;
using trafficdtest::earlierStateSlot;

namespace {
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(StateFile, SavesAlternateBetweenTwoSlotsAndTheLatestIsRead) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/state";
    StateFile file(path);
    EXPECT_TRUE(file.load().isEmpty());
    QString why;
    for (const char *text : {"first", "second", "third"})
        ASSERT_TRUE(file.save(text, &why)) << why.toStdString();
    // The first slot holds the third save, the second the second.
    const QByteArray bytes = fileBytes(path);
    EXPECT_EQ(trafficd::readStateSlot(bytes)->text, "third");
    EXPECT_EQ(trafficd::readStateSlot(bytes.mid(StateFile::kSlotAlign))->text, "second");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A new run goes on from the latest and writes over the older slot.
    StateFile again(path);
    EXPECT_EQ(again.load(), "third");
    ASSERT_TRUE(again.save("fourth", &why));
    EXPECT_EQ(trafficd::readStateSlot(fileBytes(path).mid(StateFile::kSlotAlign))->text, "fourth");
    EXPECT_EQ(StateFile(path).load(), "fourth");

    again.remove();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(StateFile, ASaveCutShortLeavesTheStateSavedBefore) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/state";
    StateFile file(path);
    QString why;
    ASSERT_TRUE(file.save("older", &why));
    ASSERT_TRUE(file.save("newer", &why));
    const QByteArray whole = fileBytes(path);
    // The second slot as written (the room reserved after it aside).
    const QByteArray newer = trafficd::stateSlotBytes(2, "newer");
    ASSERT_TRUE(whole.mid(StateFile::kSlotAlign).startsWith(newer));
    const QByteArray longer = trafficd::stateSlotBytes(3, "a state longer than the one before");
    struct Case {
        const char *what;
        QByteArray slot; // what the second slot holds after the cut
    } cases[] = {
        {"nothing written", QByteArray(newer.size(), '\0')},
        {"header only", newer.left(newer.indexOf('\n') + 1)},
        {"text cut", newer.left(newer.size() - 2)},
        {"old bytes under a new header", longer.left(longer.indexOf('\n') + 1) + "older" + QByteArray(40, 'x')},
        {"one byte changed", QByteArray(newer).replace("newer", "never")},
        {"length beyond the file", QByteArray(newer).replace(" 5 ", " 900 ")},
        {"other magic", QByteArray(newer).replace("VONDREL-STATE", "VONDREL-STATX")},
        {"no line end", newer.left(newer.indexOf('\n'))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        NetFixture::put(path, whole.left(StateFile::kSlotAlign) + c.slot);
        EXPECT_EQ(StateFile(path).load(), "older");
    }
    // Both slots unreadable: nothing saved.
    NetFixture::put(path, QByteArray("garbage\n") + QByteArray(100, 'z'));
    EXPECT_TRUE(StateFile(path).load().isEmpty());
}

TEST(StateFile, WhatCannotBeSavedIsSaidAndNothingIsWritten) {
    QTemporaryDir dir;
    QString why;
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/folder"));
    StateFile notAFile(dir.path() + "/folder");
    EXPECT_FALSE(notAFile.save("state", &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(QFileInfo(dir.path() + "/folder").isDir());
}

TEST(StateFile, AFileWithoutAWholeSlotIsDamagedUnlessItIsEmpty) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/state";
    const QByteArray whole = trafficd::stateSlotBytes(4, "a state");
    struct Case {
        const char *what;
        std::optional<QByteArray> bytes; // nullopt: no file
        bool damaged;
    } cases[] = {
        {"no file", std::nullopt, false},
        {"empty file", QByteArray(), false},
        {"room reserved, nothing saved", QByteArray(2 * StateFile::kSlotAlign, '\0'), false},
        {"one whole slot, the other cut", whole + QByteArray(StateFile::kSlotAlign - whole.size(), '\0') +
                                              whole.left(20), false},
        {"garbage", QByteArray("garbage\n") + QByteArray(100, 'z'), true},
        {"the only slot cut", whole.left(whole.size() - 1), true},
        {"a check that fails", QByteArray(whole).replace("a state", "a stave"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        if (c.bytes)
            NetFixture::put(path, *c.bytes);
        StateFile file(path);
        file.load();
        EXPECT_EQ(file.damaged(), c.damaged);
    }
}

// The first save reserves both slots: the saves after it need no room of
// a disk that has filled since.
TEST(StateFile, TheFirstSaveReservesTheRoomOfBothSlots) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/state";
    StateFile file(path);
    QString why;
    ASSERT_TRUE(file.save("first", &why)) << why.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_GE(qint64(st.st_blocks) * 512, 2 * StateFile::kSlotAlign);
    EXPECT_EQ(StateFile(path).load(), "first");
}

namespace {
// size bytes of text that no other save of the test repeats.
QByteArray textOf(qsizetype size, int seed) {
    QByteArray text(size, '\0');
    quint32 x = 2654435761u * quint32(seed + 1);
    for (qsizetype i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        text[i] = char('a' + (x >> 24) % 26);
    }
    return text;
}
} // namespace

// States growing past the first slot's room and shrinking again, saved in
// one run and in runs that each start from the file: every save leaves the
// state saved before readable until it is whole itself, however it is cut
// short (a power loss part way, or the disk writing its pages out of
// order), and the file keeps within a few times the largest state.
TEST(StateFile, AStateOfAnySizeIsSavedWholeAndASaveCutShortLeavesTheOneBefore) {
    const QByteArray earlierOlder = earlierStateSlot(6, "the earlier layout's older state");
    const QByteArray earlierLatest = earlierStateSlot(7, "the earlier layout's latest state");
    struct Start {
        const char *what;
        std::optional<QByteArray> file;
        QByteArray latest;
    } starts[] = {
        {"no file", std::nullopt, QByteArray()},
        {"the earlier layout, its latest in the second slot", earlierStateFile(earlierOlder, earlierLatest),
         "the earlier layout's latest state"},
        {"the earlier layout, its latest in the first slot", earlierStateFile(earlierLatest, earlierOlder),
         "the earlier layout's latest state"},
    };
    const qsizetype sizes[] = {100, 40000, 70000, 70000, 300000, 700000, 700001, 200000, 10, 1000000, 65000};
    constexpr qsizetype kPage = 4096;
    for (const Start &start : starts) {
        SCOPED_TRACE(start.what);
        QTemporaryDir dir;
        const QString path = dir.path() + "/state";
        if (start.file)
            NetFixture::put(path, *start.file);
        auto file = std::make_unique<StateFile>(path);
        ASSERT_EQ(file->load(), start.latest);
        QByteArray before = start.latest;
        // The texts are long: told apart by their size and first bytes.
        const auto same = [](const QByteArray &a, const QByteArray &b) {
            return a == b ? ::testing::AssertionSuccess()
                          : ::testing::AssertionFailure() << a.size() << " bytes (" << a.left(40).toStdString()
                                                          << ") where " << b.size() << " (" << b.left(40).toStdString()
                                                          << ") were saved";
        };
        qsizetype largest = 0;
        for (size_t k = 0; k < std::size(sizes); ++k) {
            SCOPED_TRACE(sizes[k]);
            // Every other save by a run that starts from the file.
            if (k % 2) {
                file = std::make_unique<StateFile>(path);
                ASSERT_TRUE(same(file->load(), before));
            }
            const QByteArray text = textOf(sizes[k], int(k));
            const QByteArray old = fileBytes(path);
            QString why;
            ASSERT_TRUE(file->save(text, &why)) << why.toStdString();
            const QByteArray now = fileBytes(path);
            ASSERT_TRUE(same(StateFile(path).load(), text));
            largest = std::max(largest, sizes[k]);
            EXPECT_LE(now.size(), 4 * largest + 2 * StateFile::kSlotAlign);

            // The slot written: where it begins and ends.
            qsizetype at = 0;
            while (at < now.size() && trafficd::readStateSlot(QByteArrayView(now).sliced(at)).value_or(
                                          trafficd::StateSlot{}).text != text)
                at += StateFile::kSlotAlign;
            ASSERT_LT(at, now.size());
            const qsizetype end = at + trafficd::readStateSlot(QByteArrayView(now).sliced(at))->size;
            const qsizetype header = now.indexOf('\n', at) + 1;
            // Cut short: of the slot's bytes, those at the offsets reached
            // are on the disk, over what the file held (room reserved reads
            // as zeros).
            struct Cut {
                const char *what;
                std::function<bool(qsizetype)> reached;
            } cuts[] = {
                {"nothing", [](qsizetype) { return false; }},
                {"the header alone", [&](qsizetype i) { return i < header; }},
                {"half", [&](qsizetype i) { return i < at + (end - at) / 2; }},
                {"all but the last byte", [&](qsizetype i) { return i < end - 1; }},
                {"the last page alone", [&](qsizetype i) { return i / kPage == (end - 1) / kPage; }},
                {"every page but the first", [&](qsizetype i) { return i / kPage != at / kPage; }},
            };
            for (const Cut &cut : cuts) {
                SCOPED_TRACE(cut.what);
                QByteArray bytes = old.leftJustified(now.size(), '\0');
                for (qsizetype i = at; i < end; ++i)
                    if (cut.reached(i))
                        bytes[i] = now[i];
                if (bytes == now)
                    continue; // the slot reached the disk whole after all
                NetFixture::put(path, bytes);
                StateFile after(path);
                EXPECT_TRUE(same(after.load(), before));
                // A first save cut short leaves no whole slot: damage.
                if (!before.isEmpty()) {
                    EXPECT_FALSE(after.damaged());
                }
            }
            NetFixture::put(path, now);
            before = text;
        }
    }
}
