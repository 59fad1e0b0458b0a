/*
 * Opens a path for reading only after checking its type twice, once by name and once through the
 * opened descriptor. Small lambdas pair each failure's result with its reason. A separate check
 * tells a writer whether something that is neither file nor link holds its name.
 */
#include "platform/regularfile.h"

#include "platform/errno_text.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

ReadableFile OpenRegularFile(QFile &file, const QString &path, QString *why) {
    const auto fail = [&](ReadableFile result, const QString &reason) {
        if (why)
            *why = reason;
        return result;
    };
    const auto failErrno = [&](int err) {
        // ENOTDIR counts as missing too: where a is a plain file, nothing can exist at a/b.
        return fail(err == ENOENT || err == ENOTDIR ? ReadableFile::Missing : ReadableFile::Failed, errnoText(err));
    };
    const auto notRegular = [&] { return fail(ReadableFile::NotRegular, QStringLiteral("it is not a regular file")); };
    if (file.isOpen())
        file.close();
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return failErrno(errno);
    if (!S_ISREG(st.st_mode))
        return notRegular();
    // Replaced by a FIFO in between, it still opens at once.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failErrno(errno);
    // The name may have been replaced since stat, so what the descriptor refers to decides.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegular();
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Once this succeeds, file owns fd and closes it; until then each failure must close it here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(ReadableFile::Failed, file.errorString());
    }
    return ReadableFile::Opened;
}

bool StandsNotRegular(int folderFd, const QString &name) {
    struct stat st {};
    return folderFd >= 0 && ::fstatat(folderFd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
}

} // namespace platform
