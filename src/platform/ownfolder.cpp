/*
 * Opens folders that belong to the process's user and works on their entries through the folder's
 * descriptor, so that another folder put at the same path later does not redirect the work. open
 * and sub go down one name at a time through openChild, which refuses a link or, with FollowOwn,
 * passes it to followOwnLink and its walk from "/". The methods that act on an entry take plain
 * names only, as IsEntryName tells them. FileReplacement builds on an open folder: it writes a
 * staged file there and gives it the final name at commit.
 */
#include "platform/ownfolder.h"
#include "platform/errno_text.h"

#include "platform/nofollow.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {


constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Checks that fd is a folder of the process's user; closes it otherwise.
bool isOwnFolder(int fd, const QString &path, QString *why) {
    // The descriptor stays open whatever the result; the callers close it when this returns false.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        *why = QStringLiteral("\"%1\" is not a folder").arg(path);
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        *why = QStringLiteral("the folder \"%1\" belongs to another user").arg(path);
        return false;
    }
    return true;
}

// A folder on the way to a followed link's folder: its owner is the user or
// root, and no one else may write it (a sticky folder such as /tmp lets no
// one else replace what the user or root owns in it).
bool safeOnTheWay(const struct stat &st) {
    // 022 are the write bits of group and others. Root's /tmp with mode 1777 passes through its
    // sticky bit, a folder of mode 0755 passes without one, and 0775 fails.
    return S_ISDIR(st.st_mode) && (st.st_uid == ::geteuid() || st.st_uid == 0) &&
           ((st.st_mode & 022) == 0 || (st.st_mode & S_ISVTX) != 0);
}

// Walks the absolute, link-free path from "/" one folder at a time without
// following a link, each folder safe on the way; the last one must be the
// user's own and writable by no one else. Its descriptor, or -1 with the
// reason.
int walkSafely(const QByteArray &real, const QString &shown, QString *why) {
    int fd = ::open("/", kFolderFlags);
    if (fd < 0) {
        *why = QStringLiteral("cannot open the folder \"/\": %1").arg(errnoText(errno));
        return -1;
    }
    QByteArray walked;
    const QList<QByteArray> parts = real.split('/');
    // Each turn checks the folder that is open before opening the next one in it. "/home/u" splits
    // into "", "home" and "u": the turns check "/", then "/home", then "/home/u", where no part is
    // left and the last, stricter test decides. The empty parts are skipped, as openat cannot open
    // an empty name.
    for (qsizetype i = 0;; ++i) {
        while (i < parts.size() && parts.at(i).isEmpty())
            ++i;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !safeOnTheWay(st)) {
            *why = QStringLiteral("the folder \"%1\" on the way to \"%2\" is not the user's or root's alone")
                       .arg(walked.isEmpty() ? QStringLiteral("/") : QFile::decodeName(walked), shown);
            ::close(fd);
            return -1;
        }
        if (i >= parts.size()) {
            // The sticky bit does not help here: the folder at the end must be the user's, not
            // root's, with no write bit for group or others.
            if (st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
                *why = QStringLiteral("the folder \"%1\" that \"%2\" leads to is not the user's alone")
                           .arg(QFile::decodeName(walked), shown);
                ::close(fd);
                return -1;
            }
            return fd;
        }
        const int next = ::openat(fd, parts.at(i).constData(), kFolderFlags);
        ::close(fd);
        walked += '/' + parts.at(i);
        if (next < 0) {
            *why = QStringLiteral("cannot open the folder \"%1\": %2").arg(QFile::decodeName(walked), errnoText(errno));
            return -1;
        }
        fd = next;
    }
}

// The folder that the link name under parent leads to, when following it is
// the user's own choice: the link belongs to the user, and its target and
// every folder on the way to the link and to the target belong to the user
// (or root) and can be written by no one else. -1 with the reason otherwise.
int followOwnLink(int parent, const QString &path, const QByteArray &native, const struct stat &link, QString *why) {
    const auto refuse = [&](const QString &reason) {
        *why = QStringLiteral("the folder \"%1\" is a link that is not followed: %2").arg(path, reason);
        return -1;
    };
    if (link.st_uid != ::geteuid())
        return refuse(QStringLiteral("the link belongs to another user"));
    // The link's own folder, as it really is.
    char held[PATH_MAX];
    // The link in /proc gives the real path of the folder that the descriptor holds, whatever
    // links led to it when it was opened.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(parent);
    const ssize_t n = ::readlink(self.constData(), held, sizeof held - 1);
    if (n <= 0 || held[0] != '/')
        return refuse(QStringLiteral("its folder cannot be told"));
    const QByteArray folder(held, n);
    QString reason;
    // This walk only checks the folder that holds the link. As its end must be the user's alone, a
    // link that the user made directly in /tmp is refused.
    const int check = walkSafely(folder, path, &reason);
    if (check < 0)
        return refuse(reason);
    ::close(check);
    char target[PATH_MAX];
    const QByteArray full = folder + '/' + native;
    // realpath resolves every link on the way, which the walk after it needs: it opens each part
    // with O_NOFOLLOW and would stop at a link.
    if (!::realpath(full.constData(), target))
        return refuse(QStringLiteral("its target cannot be reached: %1").arg(errnoText(errno)));
    const int fd = walkSafely(QByteArray(target), path, &reason);
    if (fd < 0)
        return refuse(reason);
    return fd;
}

// Opens (making it when create) the folder name under parent without
// following a link, unless links says to follow the user's own (see
// followOwnLink); -1 with the reason otherwise.
int openChild(int parent, const QString &parentPath, const QString &name, bool create, QString *why,
              OwnFolder::Links links) {
    const QString path = parentPath + QLatin1Char('/') + name;
    if (!IsEntryName(name)) {
        *why = QStringLiteral("\"%1\" is no folder name").arg(name);
        return -1;
    }
    const QByteArray native = QFile::encodeName(name);
    int fd = ::openat(parent, native.constData(), kFolderFlags);
    // Creation is tried only when nothing has the name. If another process makes it first, EEXIST
    // is accepted, and the second open and the checks below judge what is there.
    if (fd < 0 && errno == ENOENT && create) {
        if (::mkdirat(parent, native.constData(), 0700) != 0 && errno != EEXIST) {
            *why = QStringLiteral("cannot create the folder \"%1\": %2").arg(path, errnoText(errno));
            return -1;
        }
        fd = ::openat(parent, native.constData(), kFolderFlags);
    }
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        // Opening a link with these flags may fail with either code, and a plain file gives
        // ENOTDIR too, so fstatat tells them apart. A followed link returns directly, since
        // walkSafely has already checked the owner of the folder it leads to.
        if ((err == ELOOP || err == ENOTDIR) && ::fstatat(parent, native.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode)) {
            if (links == OwnFolder::Links::FollowOwn)
                return followOwnLink(parent, path, native, st, why);
            *why = QStringLiteral("\"%1\" is a link, not a folder").arg(path);
        } else
            *why = QStringLiteral("cannot open the folder \"%1\": %2").arg(path, errnoText(err));
        return -1;
    }
    if (!isOwnFolder(fd, path, why)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool IsEntryName(const QString &name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

OwnFolder::~OwnFolder() {
    if (fd_ >= 0)
        ::close(fd_);
}

OwnFolder::OwnFolder(OwnFolder &&other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

OwnFolder &OwnFolder::operator=(OwnFolder &&other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

OwnFolder OwnFolder::open(const QString &base, const QString &relative, QString *why, bool create, Links links) {
    QString ignored;
    if (!why)
        why = &ignored;
    OwnFolder out;
    if (base.isEmpty()) {
        *why = QStringLiteral("no folder is named");
        return out;
    }
    const QString root = QDir::cleanPath(QDir::isAbsolutePath(base) ? base : QDir::current().absoluteFilePath(base));
    if (create && !MakePrivateFolders(root, why))
        return out;
    // The base is opened with links followed, and its owner is checked only when relative is empty
    // and the base itself is the result. Otherwise the checks fall on each part below it: with
    // "/home" and "u/x", on "u" and then "x".
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *why = QStringLiteral("cannot open the folder \"%1\": %2").arg(root, errnoText(errno));
        return out;
    }
    QString path = root == QLatin1String("/") ? QString() : root;
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() && !isOwnFolder(fd, root, why)) {
        ::close(fd);
        return out;
    }
    for (const QString &part : parts) {
        const int next = openChild(fd, path, part, create, why, links);
        ::close(fd);
        if (next < 0)
            return out;
        fd = next;
        path += QLatin1Char('/') + part;
    }
    out.fd_ = fd;
    out.path_ = path.isEmpty() ? QStringLiteral("/") : path;
    return out;
}

OwnFolder OwnFolder::openPath(const QString &dir, QString *why, bool create, Links links) {
    const QString clean = QDir::cleanPath(QDir::isAbsolutePath(dir) ? dir : QDir::current().absoluteFilePath(dir));
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    // "/home/u/x" becomes the base "/home/u" and the part "x". For "/" and "/x" nothing stands
    // before the last slash, so the whole path is the base.
    if (slash <= 0)
        return open(clean, QString(), why, create, links);
    return open(clean.left(slash), clean.mid(slash + 1), why, create, links);
}

OwnFolder OwnFolder::sub(const QString &name, QString *why, bool create, Links links) const {
    QString ignored;
    if (!why)
        why = &ignored;
    OwnFolder out;
    if (fd_ < 0) {
        *why = QStringLiteral("the folder is not open");
        return out;
    }
    const int fd = openChild(fd_, path_ == QLatin1String("/") ? QString() : path_, name, create, why, links);
    if (fd >= 0) {
        out.fd_ = fd;
        out.path_ = filePath(name);
    }
    return out;
}

int OwnFolder::openFile(const QString &name, int flags, mode_t mode) const {
    if (fd_ < 0 || !IsEntryName(name)) {
        errno = EINVAL;
        return -1;
    }
    // O_CREAT is added there, so a missing file is made even when flags ask only for reading.
    return OpenNoFollowAt(fd_, QFile::encodeName(name), flags, mode);
}

bool OwnFolder::replaceFile(const QString &name, const QByteArray &bytes, mode_t mode) const {
    FileReplacement file(*this, name, mode);
    // The result can be ignored: a failed write is remembered, and commit then returns false and
    // leaves the old file as it was.
    file.write(bytes);
    return file.commit();
}

bool OwnFolder::remove(const QString &name) const {
    if (fd_ < 0 || !IsEntryName(name))
        return false;
    // A file that is already gone counts as removed. A link is removed itself, not its target, and
    // a folder is refused.
    return ::unlinkat(fd_, QFile::encodeName(name).constData(), 0) == 0 || errno == ENOENT;
}

bool OwnFolder::rename(const QString &from, const QString &to) const {
    if (fd_ < 0 || !IsEntryName(from) || !IsEntryName(to))
        return false;
    return ::renameat(fd_, QFile::encodeName(from).constData(), fd_, QFile::encodeName(to).constData()) == 0;
}

bool OwnFolder::statAt(const QString &name, struct stat *st) const {
    if (fd_ < 0 || !IsEntryName(name))
        return false;
    return ::fstatat(fd_, QFile::encodeName(name).constData(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

FileReplacement::FileReplacement(const OwnFolder &folder, const QString &name, mode_t mode) {
    // The tests run in order, so OpenIn sees only an open folder and a plain name. A constructor
    // returns nothing, so a failure shows in the first write or commit.
    failed_ = !folder.isOpen() || !IsEntryName(name) || !file_.OpenIn(folder.fd(), name, mode);
}

FileReplacement::~FileReplacement() {
    if (!done_)
        cancel();
}

bool FileReplacement::write(const QByteArray &bytes) {
    if (failed_ || done_ || !file_.IsOpen())
        return false;
    // One failed write bars all later ones, as the file would have a gap where its bytes are
    // missing.
    if (!file_.Write(bytes.constData(), bytes.size()))
        failed_ = true;
    return !failed_;
}

bool FileReplacement::commit() {
    // A repeated call gives the first outcome again: true once the file is in place, false after a
    // cancel.
    if (done_)
        return !failed_;
    if (failed_ || !file_.IsOpen()) {
        cancel();
        return false;
    }
    if (!file_.Commit(true)) {
        cancel();
        return false;
    }
    done_ = true;
    return true;
}

void FileReplacement::cancel() {
    // After a successful commit Discard finds nothing to remove, so the file in place stays.
    file_.Discard();
    done_ = true;
    failed_ = true;
}

} // namespace platform
