// The file digest against md5sum over real files of several sizes.
#include "nettools/md5.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nettools;

namespace {

// Runs the system's md5sum and keeps the text before the first space of its output line, which is
// the hex digest; the file name follows it.
QString md5sum(const QString &path) {
    QProcess p;
    p.start("md5sum", {path});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    return QString::fromLatin1(p.readAllStandardOutput()).section(' ', 0, 0);
}

// The QFile goes out of scope on return, which closes it and flushes the bytes before the caller
// reads the path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// The fixed seed gives the same bytes on every run, so a failing size can be repeated. The loop
// fills all of the uninitialized array.
QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = static_cast<char>(gen.generate() & 0xFF);
    return b;
}

} // namespace

TEST(FileMD5, EqualsMd5sumForEverySize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Sizes one below, at and one above 64 KiB, then 1048577 bytes, which is sixteen times 65536
    // plus one.
    for (const qsizetype size : {qsizetype(1), qsizetype(65535), qsizetype(65536), qsizetype(65537),
                                 qsizetype(1024 * 1024 + 1)}) {
        const QString path = writeFile(dir, QString("f%1").arg(size), randomBytes(size, static_cast<quint32>(size)));
        const QString digest = FileMD5(path);
        EXPECT_EQ(digest, md5sum(path)) << size;
        EXPECT_EQ(digest.size(), 32) << size;
        EXPECT_EQ(digest, digest.toLower()) << size;
    }
}

TEST(FileMD5, ADigestStartingWithZeroKeepsItsLeadingDigits) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Find a small content whose digest begins with "00".
    QString path;
    for (int i = 0; i < 100000; ++i) {
        const QByteArray content = QByteArray::number(i);
        // The hash is 16 raw bytes, so a first byte of 0 is "00" in hex; about one content in 256
        // has it.
        if (QCryptographicHash::hash(content, QCryptographicHash::Md5).at(0) == 0) {
            path = writeFile(dir, "zero", content);
            break;
        }
    }
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(FileMD5(path).startsWith("00"));
    EXPECT_EQ(FileMD5(path), md5sum(path));
}

TEST(FileMD5, EmptyMissingOrUnreadableFilesHaveNoDigest) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(FileMD5(writeFile(dir, "empty", QByteArray())), "");
    EXPECT_EQ(FileMD5(dir.filePath("missing")), "");
    EXPECT_EQ(FileMD5(""), "");
    // A directory's path exists but has no file content to digest.
    EXPECT_EQ(FileMD5(dir.path()), "");
}
