// Folders of the user's own, held open by descriptor, and the files the
// programs create, replace or append to in them. Nothing here follows a
// symbolic link planted where a folder or file of the programs belongs: a
// folder is opened with O_DIRECTORY | O_NOFOLLOW and must belong to the
// process's user, and every file is reached relative to its folder's
// descriptor.
#pragma once

#include "platform/nofollow.h"

#include <QByteArray>
#include <QString>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

class OwnFolder {
public:
    OwnFolder() = default;
    ~OwnFolder();
    OwnFolder(OwnFolder &&other) noexcept;
    OwnFolder &operator=(OwnFolder &&other) noexcept;
    OwnFolder(const OwnFolder &) = delete;
    OwnFolder &operator=(const OwnFolder &) = delete;

    // What a folder of relative that is a symbolic link gets.
    enum class Links {
        // Followed when it is the user's own choice (a folder kept in a
        // dotfiles repository): the link belongs to the user, and so does
        // the folder it leads to; every folder on the way to the link and to
        // that folder belongs to the user or root, and no one else may write
        // any of them (a sticky folder aside). Refused, with the reason,
        // when another user could have made or could change it.
        FollowOwn,
        Refuse,
    };

    // Opens base/relative. base is the user's own setting (an XDG folder):
    // it is reached as named, links and all, and its missing folders are made
    // with mode 0700. Each folder of relative ("Vondrel/Update") is opened
    // without following a link (but see Links) and, when create is true and
    // it is missing, made with mode 0700. The folder opened last, and every
    // folder of relative, must belong to the process's user. An unopened
    // folder, with the reason in *why, when any of it fails. Files inside are
    // never reached through a link, whatever links says.
    static OwnFolder open(const QString &base, const QString &relative, QString *why, bool create = true,
                          Links links = Links::FollowOwn);
    // open() of the folder dir: its parent reached as named, its last part
    // as a folder of relative.
    static OwnFolder openPath(const QString &dir, QString *why, bool create = true, Links links = Links::FollowOwn);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const QString &path() const { return path_; }
    QString filePath(const QString &name) const { return path_ + QLatin1Char('/') + name; }

    // The sub-folder name, as open() opens a part of relative.
    OwnFolder sub(const QString &name, QString *why, bool create = true, Links links = Links::FollowOwn) const;

    // Opens the file name in this folder with flags (O_CREAT, O_NOFOLLOW and
    // O_CLOEXEC are added) and mode for a new file. A symbolic link at its
    // place is removed first and a fresh file made there; anything else that
    // is no regular file is refused. The descriptor, or -1 with errno set.
    int openFile(const QString &name, int flags, mode_t mode) const;
    // Writes bytes to a new file in this folder and renames it over name, so
    // a reader sees the old or the new file whole and a link at name is
    // replaced, never written through. The file gets mode less the umask.
    bool replaceFile(const QString &name, const QByteArray &bytes, mode_t mode) const;
    // Removes name (a link there is removed, not its target); true when it
    // is gone, also when it was not there.
    bool remove(const QString &name) const;
    // Renames from to to within this folder.
    bool rename(const QString &from, const QString &to) const;
    // What is at name, not following a link: true and *st filled when
    // something is there.
    bool statAt(const QString &name, struct stat *st) const;

private:
    int fd_ = -1;
    QString path_;
};

// A new content for a file of an OwnFolder, written aside in the folder and
// put in place whole by commit(), its bytes on the disk first (a StagedFile
// in the folder). Without a commit the file is left as it was.
class FileReplacement {
public:
    FileReplacement(const OwnFolder &folder, const QString &name, mode_t mode);
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // False when the new file could not be started or a write failed.
    bool ok() const { return !failed_; }
    bool write(const QByteArray &bytes);
    // Puts the new file in place; false, the old file kept, when anything
    // failed.
    bool commit();
    // Drops the new file.
    void cancel();

private:
    StagedFile file_;
    bool failed_ = false;
    bool done_ = false;
};

// True when name is one plain name of a folder's entry (no "/", not "." or
// "..", not empty, no NUL).
bool IsEntryName(const QString &name);

} // namespace platform
