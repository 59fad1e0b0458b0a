/*
 * Turns a finished day's byte counts into one line of text and appends it to the log.
 * appendDayLine opens the folder, then the file within it, and has lastLine read the end of the
 * file through the same descriptor. It writes only when that last line does not already stand for
 * the day, so a repeat right after a success adds nothing. The size from fstat both locates the
 * tail and marks where to cut back a partial write, so it must be taken before writing.
 */
#include "trafficd/trafficlog.h"

#include "base/values.h"
#include "platform/errno_text.h"
#include "platform/ownfolder.h"
#include "platform/regularfile.h"
#include "trafficd/paths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trafficd {

namespace {

QString megabytes(double mb) { return vb::InvariantText(mb); }

// The last line of the file that holds anything, and whether the file ends
// with a line end.
bool lastLine(int fd, off_t size, QByteArray &line, bool &endsWithNewline) {
    line.clear();
    endsWithNewline = true;
    if (size == 0)
        return true;
    // Only the last 512 bytes are read, however long the log: a size of 2000 starts at 1488.
    const off_t start = size > 512 ? size - 512 : 0;
    QByteArray tail(static_cast<qsizetype>(size - start), '\0');
    qsizetype got = 0;
    while (got < tail.size()) {
        const ssize_t n = ::pread(fd, tail.data() + got, static_cast<size_t>(tail.size() - got), start + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += n;
    }
    endsWithNewline = tail.endsWith('\n');
    const QList<QByteArray> lines = tail.split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        // Splitting at LF leaves the CR on each piece; trimming drops it, so the result compares
        // equal to dayLine's text.
        const QByteArray trimmed = it->trimmed();
        if (!trimmed.isEmpty()) {
            line = trimmed;
            break;
        }
    }
    return true;
}

} // namespace

QString dayLine(const FinishedDay &day) {
    const double up = vb::Round(static_cast<double>(day.sent) / 1048576.0, 2);
    const double down = vb::Round(static_cast<double>(day.received) / 1048576.0, 2);
    // Adds the rounded figures so that the columns agree: 1.004 and 1.004 give 1 + 1 = 2, not
    // 2.01.
    const double total = vb::Round(up + down, 2);
    return day.day.toString(QStringLiteral("dd/MM/yyyy")) + u';' + megabytes(up) + u';' + megabytes(down) + u';' +
           megabytes(total);
}

DayLineWrite appendDayLine(const QString &folder, const FinishedDay &day, QString *error) {
    // Closes nothing: once fd is open, each exit closes it before calling this.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return DayLineWrite::Failed;
    };
    // The data folder is reached without following a link, and a link
    // planted at the log's path is replaced, never written through.
    QString why;
    const platform::OwnFolder dir = platform::OwnFolder::openPath(folder, &why);
    if (!dir.isOpen())
        return fail(why);
    const QString path = dir.filePath(kLogFileName);
    const int fd = dir.openFile(kLogFileName, O_RDWR | O_APPEND, 0600);
    if (fd < 0) {
        // Taken first, as the check below may change errno.
        const QString why = platform::errnoText(errno);
        if (platform::StandsNotRegular(dir.fd(), kLogFileName))
            return fail(QStringLiteral("%1 is not a regular file").arg(path));
        return fail(QStringLiteral("cannot open %1: %2").arg(path, why));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const QString why = platform::errnoText(errno);
        ::close(fd);
        return fail(QStringLiteral("cannot read %1: %2").arg(path, why));
    }
    QByteArray last;
    bool endsWithNewline = true;
    if (!lastLine(fd, st.st_size, last, endsWithNewline)) {
        const QString why = platform::errnoText(errno);
        ::close(fd);
        return fail(QStringLiteral("cannot read %1: %2").arg(path, why));
    }
    const QString text = dayLine(day);
    const QByteArray date = text.left(10).toLatin1();
    // A day the clock came back to may follow a line of its own date with
    // other figures: only the very same line is its own.
    const bool there = day.again ? last == text.toLatin1() : last.split(';').value(0) == date;
    if (there) {
        ::close(fd);
        if (error)
            *error = QString::fromLatin1(last);
        return DayLineWrite::AlreadyThere;
    }
    QByteArray bytes;
    // Without this the new day would be glued to an unfinished last line; an empty file counts as
    // ended, so no blank line leads it.
    if (!endsWithNewline)
        bytes += "\r\n";
    bytes += text.toLatin1() + "\r\n";
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        // st_size predates the first byte written, so cutting back to it also removes a line end
        // added above.
        if (n <= 0) {
            const QString why = n < 0 ? platform::errnoText(errno) : QStringLiteral("nothing written");
            // Leave no half line behind for the readers.
            [[maybe_unused]] const int undone = ::ftruncate(fd, st.st_size);
            ::close(fd);
            return fail(QStringLiteral("cannot write %1: %2").arg(path, why));
        }
        written += n;
    }
    ::fsync(fd);
    ::close(fd);
    return DayLineWrite::Written;
}

} // namespace trafficd
