#include "trafficd/identityfiles.h"

#include "trafficd/adapters.h"
#include "trafficd/paths.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trafficd {

namespace {

constexpr const char *kLeafNames[] = {"ifindex", "address"};

bool sameTime(const timespec &a, const timespec &b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool before(const timespec &a, const timespec &b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

qint64 nsBetween(const timespec &from, const timespec &to) {
    return (qint64(to.tv_sec) - qint64(from.tv_sec)) * 1'000'000'000 + (qint64(to.tv_nsec) - qint64(from.tv_nsec));
}

// An identity file, opened for reading again and again; -1 where it cannot
// be opened or is no regular file (sysfs' files are).
int openLeaf(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

IdentityFiles::IdentityFiles() {
    // Two files an interface, within what the process may open, and room
    // left for everything else the service opens.
    constexpr qsizetype kMost = 4096;
    constexpr rlim_t kRoom = 256;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        most_ = 0;
    else if (limit.rlim_cur == RLIM_INFINITY)
        most_ = kMost;
    else
        most_ = limit.rlim_cur > kRoom ? qsizetype(std::min<rlim_t>((limit.rlim_cur - kRoom) / kLeaves, kMost)) : 0;
}

IdentityFiles::~IdentityFiles() { clear(); }

void IdentityFiles::close(Kept &kept) {
    for (int &fd : kept.fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    kept.index.reset();
    kept.settled = false;
}

IdentityFiles::Kept *IdentityFiles::keptFor(const QString &name) {
    auto it = kept_.find(name);
    if (it == kept_.end()) {
        if (kept_.size() >= most_)
            return nullptr;
        it = kept_.insert(name, Kept{});
    }
    Kept &kept = *it;
    if (kept.looked == sample_)
        return &kept;
    kept.looked = sample_;
    const QByteArray folder = QFile::encodeName(netPath(name, "."));
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        close(kept);
        return &kept;
    }
    // Files kept from a folder as it is still: they are its files. A file
    // written anew in place is read anew; one replaced, a folder renamed,
    // removed or made again changes the folder's identity or times.
    if (kept.settled && st.st_dev == kept.device && st.st_ino == kept.inode &&
        sameTime(st.st_mtim, kept.modified) && sameTime(st.st_ctim, kept.changed))
        return &kept;
    close(kept);
    kept.device = st.st_dev;
    kept.inode = st.st_ino;
    kept.modified = st.st_mtim;
    kept.changed = st.st_ctim;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec &last = before(st.st_mtim, st.st_ctim) ? st.st_ctim : st.st_mtim;
    kept.settled = nsBetween(last, now) >= kSettledNs;
    // Opened after the look: the folder's files now, whatever changed since.
    for (int leaf = 0; leaf < kLeaves; ++leaf)
        kept.fds[leaf] = openLeaf(netPath(name, kLeafNames[leaf]));
    return &kept;
}

std::optional<QByteArray> IdentityFiles::read(const QString &name, Kept *kept, Leaf leaf) {
    if (kept && kept->fds[leaf] >= 0) {
        if (leaf == kIndexLeaf && kept->index)
            return kept->index;
        char buf[256];
        ssize_t n;
        do
            n = ::pread(kept->fds[leaf], buf, sizeof buf, 0);
        while (n < 0 && errno == EINTR);
        if (n >= 0 && size_t(n) < sizeof buf) {
            QByteArray text(buf, n);
            if (leaf == kIndexLeaf)
                kept->index = text;
            return text;
        }
        // Gone under its reader (sysfs: the interface deleted) or longer than
        // an identity's: read by its name.
        close(*kept);
    }
    return readSmallFile(netPath(name, kLeafNames[leaf]));
}

LinkIdentity IdentityFiles::identityOf(const QString &name) {
    Kept *kept = keptFor(name);
    return linkIdentityOf(name, [&](const char *leaf) -> std::optional<QByteArray> {
        for (int known = 0; known < kLeaves; ++known)
            if (std::strcmp(leaf, kLeafNames[known]) == 0)
                return read(name, kept, Leaf(known));
        return readSmallFile(netPath(name, leaf));
    });
}

void IdentityFiles::sampleRead() {
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (it->looked != sample_) {
            close(*it);
            it = kept_.erase(it);
        } else {
            ++it;
        }
    }
    ++sample_;
}

void IdentityFiles::clear() {
    for (Kept &kept : kept_)
        close(kept);
    kept_.clear();
}

} // namespace trafficd
