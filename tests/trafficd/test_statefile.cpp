#include "netfixture.h"
#include "trafficd/statefile.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <sys/stat.h>

using trafficd::StateFile;
using trafficdtest::NetFixture;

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
    EXPECT_EQ(trafficd::readStateSlot(bytes.mid(StateFile::kSlotSize))->text, "second");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A new run goes on from the latest and writes over the older slot.
    StateFile again(path);
    EXPECT_EQ(again.load(), "third");
    ASSERT_TRUE(again.save("fourth", &why));
    EXPECT_EQ(trafficd::readStateSlot(fileBytes(path).mid(StateFile::kSlotSize))->text, "fourth");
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
    ASSERT_TRUE(whole.mid(StateFile::kSlotSize).startsWith(newer));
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
        {"no line end", newer.left(40)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        NetFixture::put(path, whole.left(StateFile::kSlotSize) + c.slot);
        EXPECT_EQ(StateFile(path).load(), "older");
    }
    // Both slots unreadable: nothing saved.
    NetFixture::put(path, QByteArray("garbage\n") + QByteArray(100, 'z'));
    EXPECT_TRUE(StateFile(path).load().isEmpty());
}

TEST(StateFile, WhatCannotBeSavedIsSaidAndNothingIsWritten) {
    QTemporaryDir dir;
    QString why;
    StateFile tooLarge(dir.path() + "/state");
    EXPECT_FALSE(tooLarge.save(QByteArray(StateFile::kSlotSize, 'x'), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.path() + "/state"));

    ASSERT_TRUE(QDir().mkpath(dir.path() + "/folder"));
    StateFile notAFile(dir.path() + "/folder");
    why.clear();
    EXPECT_FALSE(notAFile.save("state", &why));
    EXPECT_FALSE(why.isEmpty());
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
        {"room reserved, nothing saved", QByteArray(2 * StateFile::kSlotSize, '\0'), false},
        {"one whole slot, the other cut", whole + QByteArray(StateFile::kSlotSize - whole.size(), '\0') +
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
    EXPECT_GE(qint64(st.st_blocks) * 512, 2 * StateFile::kSlotSize);
    EXPECT_EQ(StateFile(path).load(), "first");
}
