#include "platform/nofollow.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

} // namespace

int OpenNoFollow(const QString &path, int flags, mode_t mode) {
    const QByteArray native = QFile::encodeName(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(native.constData(), flags | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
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
        if (errno != ELOOP || ::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return -1;
        if (::unlink(native.constData()) != 0)
            return -1;
    }
    errno = ELOOP;
    return -1;
}

bool ReplaceFile(const QString &path, const QByteArray &bytes, mode_t mode) {
    QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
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
        if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) {
            *why = QStringLiteral("cannot create folder \"%1\": %2").arg(prefix, errnoText(errno));
            return false;
        }
        ::chmod(p.constData(), 0700);
    }
    return true;
}

} // namespace platform
