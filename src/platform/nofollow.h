// Files the programs create or rewrite at paths in their own folders, without
// following a symbolic link planted there: a link at the path is replaced by
// the file, never written through.
#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace platform {

// Opens path with flags (O_CREAT is added, and O_NOFOLLOW) and mode for a new
// file. A symbolic link at the path is removed first and a fresh file made
// in its place; anything else that is no regular file is refused. Returns
// the descriptor, or -1 with errno set.
int OpenNoFollow(const QString &path, int flags, mode_t mode);
// OpenNoFollow of name relative to the folder dirFd (AT_FDCWD: the working folder).
int OpenNoFollowAt(int dirFd, const QByteArray &name, int flags, mode_t mode);

// Writes bytes to a new file beside path and renames it over path, so that a
// reader sees the old or the new file whole, and a link at the path is
// replaced. The file gets mode (less the process's umask).
bool ReplaceFile(const QString &path, const QByteArray &bytes, mode_t mode);

// Writes all of bytes at offset of the open file fd (retrying short and
// interrupted writes); false with errno set when it cannot.
bool WriteAt(int fd, const QByteArray &bytes, off_t offset);

// Creates the missing folders of dir, each with mode 0700; false, with the
// reason, when a part of it is no folder or cannot be made.
bool MakePrivateFolders(const QString &dir, QString *why);

} // namespace platform

namespace platform {

// A file written under a fresh name inside a folder of the user's own and
// put in place whole. The folder is opened without following a link at its
// place (O_DIRECTORY | O_NOFOLLOW) and must belong to the user; the file is
// created relative to that folder's descriptor (O_EXCL | O_NOFOLLOW), so no
// link planted in the folder is ever written through. Commit renames it over
// the final name (a link there is replaced, not followed); a file that is
// not committed is removed, whatever ends the writing.
class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // Starts the file that will become path (a folder and a plain name),
    // with mode (less the umask). False, with ErrorString set, when the
    // folder cannot be used or the file cannot be made.
    bool Open(const QString &path, mode_t mode);
    // As Open, for the plain name in a folder already opened and checked
    // (folderFd; the file keeps a copy of the descriptor).
    bool OpenIn(int folderFd, const QString &name, mode_t mode);
    bool IsOpen() const { return fd_ >= 0; }
    // Appends size bytes; false, with ErrorString set, when they cannot all
    // be written.
    bool Write(const char *data, qint64 size);
    // Puts the file in place under its final name; with durable, its bytes
    // reach the disk before it takes the name.
    bool Commit(bool durable = false);
    // Removes the file written so far (nothing when none).
    void Discard();
    QString ErrorString() const { return error_; }

private:
    bool failWith(int err);
    // Makes the hidden file beside name in the folder dirFd_ (taken over).
    bool create(const QByteArray &name, mode_t mode);
    int dirFd_ = -1;
    int fd_ = -1;
    QByteArray name_;
    QByteArray staged_;
    QString error_;
};

} // namespace platform
