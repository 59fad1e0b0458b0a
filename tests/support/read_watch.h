// Tells when another process has read a file: an inotify watch for the
// file's reads (any mount), else the file's access time, set far back so the
// kernel moves it on the next read (relatime and strictatime mounts; a
// noatime mount without inotify cannot tell, which supported() says).
#pragma once

#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {

class ReadWatch {
public:
    explicit ReadWatch(const QString &path) : path_(QFile::encodeName(path)) {
        // The access time first: a kernel may report setting it as an access.
        const struct timespec times[2] = {{1, 0}, {0, UTIME_OMIT}};
        armed_ = ::utimensat(AT_FDCWD, path_.constData(), times, 0) == 0;
        inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_ >= 0 && ::inotify_add_watch(inotify_, path_.constData(), IN_ACCESS) < 0) {
            ::close(inotify_);
            inotify_ = -1;
        }
    }
    ~ReadWatch() {
        if (inotify_ >= 0)
            ::close(inotify_);
    }
    ReadWatch(const ReadWatch &) = delete;
    ReadWatch &operator=(const ReadWatch &) = delete;

    bool supported() const {
        if (inotify_ >= 0)
            return true;
        struct statvfs fs {};
        return armed_ && ::statvfs(path_.constData(), &fs) == 0 && !(fs.f_flag & ST_NOATIME);
    }
    // True once the file was read after the watch began.
    bool read() {
        if (inotify_ >= 0) {
            alignas(struct inotify_event) char events[4096];
            ssize_t n;
            while ((n = ::read(inotify_, events, sizeof events)) > 0)
                seen_ = true;
            if (seen_)
                return true;
        }
        struct stat st {};
        return armed_ && ::stat(path_.constData(), &st) == 0 && st.st_atim.tv_sec > 1;
    }

private:
    QByteArray path_;
    int inotify_ = -1;
    bool armed_ = false;
    bool seen_ = false;
};

} // namespace testsupport
