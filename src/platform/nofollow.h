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
