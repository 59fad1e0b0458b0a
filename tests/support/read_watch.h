// Tells when another process has read a file: the watch sets the file's
// access time far back, and the kernel moves an access time older than the
// file's last change on the next read (relatime and strictatime mounts; a
// noatime mount cannot tell, which supported() says).
#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace testsupport {

class ReadWatch {
public:
    explicit ReadWatch(const QString &path) : path_(QFile::encodeName(path)) {
        const struct timespec times[2] = {{1, 0}, {0, UTIME_OMIT}};
        armed_ = ::utimensat(AT_FDCWD, path_.constData(), times, 0) == 0;
    }
    bool supported() const {
        struct statvfs fs {};
        return armed_ && ::statvfs(path_.constData(), &fs) == 0 && !(fs.f_flag & ST_NOATIME);
    }
    // True once the file was read after the watch began.
    bool read() const {
        struct stat st {};
        return ::stat(path_.constData(), &st) == 0 && st.st_atim.tv_sec > 1;
    }

private:
    QByteArray path_;
    bool armed_ = false;
};

} // namespace testsupport
