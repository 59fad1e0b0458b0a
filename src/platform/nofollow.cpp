/*
 * Opens, writes and replaces files without writing through a symbolic link at the final name. A
 * file is either opened in place, after a link there is removed, or written under a temporary name
 * beside the final one and renamed over it. StagedFile does the second in steps: Open or OpenIn,
 * then Write, then Commit, with the file's steps taken relative to one folder descriptor held
 * throughout. A failed create closes that descriptor, and Discard closes and removes whatever an
 * unfinished file has left.
 */
#include "platform/nofollow.h"
#include "platform/errno_text.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {


} // namespace

int OpenNoFollowAt(int dirFd, const QByteArray &name, int flags, mode_t mode) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        // O_NOFOLLOW makes a link at the name fail with ELOOP, which leads to its removal below.
        // O_NONBLOCK keeps the open from waiting on a FIFO that has no other end; it is taken off
        // again once the descriptor proves to be a regular file.
        const int fd = ::openat(dirFd, name.constData(), flags | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                ::close(fd);
                errno = EINVAL;
                return -1;
            }
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        struct stat st {};
        // Only a link that is still there is removed and the open tried again; any other failure
        // goes back with errno set.
        if (errno != ELOOP || ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
            return -1;
        if (::unlinkat(dirFd, name.constData(), 0) != 0)
            return -1;
    }
    errno = ELOOP;
    return -1;
}

int OpenNoFollow(const QString &path, int flags, mode_t mode) {
    return OpenNoFollowAt(AT_FDCWD, QFile::encodeName(path), flags, mode);
}

bool ReplaceFile(const QString &path, const QByteArray &bytes, mode_t mode) {
    QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // The umask can be read only by setting it, hence the two calls. fchmod does not apply it, so
    // it is taken off by hand: mode 0666 with a mask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd, mode & ~mask) == 0;
    qsizetype written = 0;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        written += ok ? n : 0;
    }
    // fsync and close stand before the && so that they run after a failed write too. The rename
    // waits for both, so the name does not pass to a file whose bytes failed to reach the disk.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temp.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

bool WriteAt(int fd, const QByteArray &bytes, off_t offset) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

bool MakePrivateFolders(const QString &dir, QString *why) {
    const QString clean = QDir::cleanPath(QDir::isAbsolutePath(dir) ? dir : QDir::current().absoluteFilePath(dir));
    QString prefix;
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        prefix += QLatin1Char('/') + part;
        const QByteArray p = QFile::encodeName(prefix);
        struct stat st;
        if (::stat(p.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                continue;
            *why = QStringLiteral("\"%1\" is not a folder").arg(prefix);
            return false;
        }
        if (errno != ENOENT) {
            *why = QStringLiteral("cannot reach folder \"%1\": %2").arg(prefix, errnoText(errno));
            return false;
        }
        // EEXIST means that the folder was made by someone else since the stat, which does as
        // well. The umask may have cut the mode given to mkdir, so chmod sets it again.
        if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) {
            *why = QStringLiteral("cannot create folder \"%1\": %2").arg(prefix, errnoText(errno));
            return false;
        }
        ::chmod(p.constData(), 0700);
    }
    return true;
}

} // namespace platform

namespace platform {

StagedFile::~StagedFile() { Discard(); }

bool StagedFile::failWith(int err) {
    error_ = QString::fromLocal8Bit(std::strerror(err));
    return false;
}

bool StagedFile::Open(const QString &path, mode_t mode) {
    Discard();
    error_.clear();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "a.txt" gives the folder ".", "/a.txt" gives "/", and "/x/a.txt" gives "/x".
    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : path.left(slash));
    const QByteArray name = QFile::encodeName(path.mid(slash + 1));
    if (name.isEmpty() || name == "." || name == "..")
        return failWith(EINVAL);
    dirFd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd_ < 0)
        return failWith(errno);
    // The folder must be the user's own.
    struct stat st {};
    const bool statted = ::fstat(dirFd_, &st) == 0;
    const int refused = !statted ? errno : (st.st_uid != ::geteuid() ? EPERM : 0);
    if (refused != 0) {
        ::close(dirFd_);
        dirFd_ = -1;
        return failWith(refused);
    }
    return create(name, mode);
}

bool StagedFile::OpenIn(int folderFd, const QString &name, mode_t mode) {
    Discard();
    error_.clear();
    const QByteArray native = QFile::encodeName(name);
    if (native.isEmpty() || native == "." || native == ".." || native.contains('/') || native.contains('\0'))
        return failWith(EINVAL);
    // A descriptor of its own lets Commit and Discard close it without touching the caller's, and
    // lets the caller close the folder first.
    dirFd_ = folderFd < 0 ? -1 : ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (dirFd_ < 0)
        return failWith(folderFd < 0 ? EBADF : errno);
    return create(native, mode);
}

bool StagedFile::create(const QByteArray &name, mode_t mode) {
    // A hidden name beside the final one, unique by a random part.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char random[7];
        for (char &c : random)
            c = "abcdefghijklmnopqrstuvwxyz0123456789"[QRandomGenerator::global()->bounded(36)];
        random[6] = '\0';
        // At most 200 bytes of the name are used, so the staged name has at most 1 + 200 + 1 + 6 =
        // 208 bytes, within the usual limit of 255.
        const QByteArray staged = '.' + name.left(200) + '.' + random;
        const int fd = ::openat(dirFd_, staged.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                mode);
        if (fd >= 0) {
            fd_ = fd;
            name_ = name;
            staged_ = staged;
            return true;
        }
        if (errno != EEXIST) {
            const int err = errno;
            ::close(dirFd_);
            dirFd_ = -1;
            return failWith(err);
        }
    }
    ::close(dirFd_);
    dirFd_ = -1;
    return failWith(EEXIST);
}

bool StagedFile::Write(const char *data, qint64 size) {
    if (fd_ < 0)
        return failWith(EBADF);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failWith(n == 0 ? ENOSPC : errno);
        done += n;
    }
    return true;
}

bool StagedFile::Commit(bool durable) {
    if (fd_ < 0)
        return failWith(EBADF);
    const bool synced = !durable || ::fsync(fd_) == 0;
    const int syncError = errno;
    const int closed = ::close(fd_);
    fd_ = -1;
    if (!synced)
        errno = syncError;
    // The tests run in order, so the rename comes only after a good sync and close. A failed sync
    // has its errno put back above, since close may have changed it.
    if (!synced || closed != 0 || ::renameat(dirFd_, staged_.constData(), dirFd_, name_.constData()) != 0) {
        failWith(errno);
        const QString why = error_;
        Discard();
        error_ = why;
        return false;
    }
    // With the staged name cleared, a later Discard finds nothing to unlink and the file stays in
    // place.
    staged_.clear();
    ::close(dirFd_);
    dirFd_ = -1;
    return true;
}

void StagedFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (dirFd_ >= 0) {
        if (!staged_.isEmpty())
            ::unlinkat(dirFd_, staged_.constData(), 0);
        ::close(dirFd_);
        dirFd_ = -1;
    }
    staged_.clear();
    name_.clear();
}

} // namespace platform
