#include "platform/livefile.h"
#include "base/everysecond.h"
#include "platform/errno_text.h"

#include "platform/nofollow.h"
#include "platform/notify_events.h"
#include "platform/ownfolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <atomic>
#include <csignal>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kMagic[8] = {'V', 'O', 'N', 'D', 'L', 'I', 'V', 'E'};
constexpr quint32 kNoValue = 0xffffffffu;
// A write of a slot takes microseconds: a reader that keeps catching one
// for this many reads finds a slot that stays damaged.
constexpr int kReadAttempts = 64;

quint64 slotCheck(quint32 length, const char *data, qsizetype size) {
    quint64 h = 14695981039346656037ull;
    const auto mix = [&h](unsigned char c) {
        h ^= c;
        h *= 1099511628211ull;
    };
    for (int i = 0; i < 4; ++i)
        mix(static_cast<unsigned char>(length >> (8 * i)));
    for (qsizetype i = 0; i < size; ++i)
        mix(static_cast<unsigned char>(data[i]));
    return h;
}


// A write through the mapping of a live file under way on this thread: the
// mapping's bytes, and whether the file under them was cut short (someone
// truncated it), which the system tells with SIGBUS. The handler then puts
// memory of the process's own in the mapping's place, the store goes there
// and the copy ends as usual; the writer makes the file whole again.
struct MappedWrite {
    char *begin = nullptr;
    char *end = nullptr;
    volatile sig_atomic_t cutShort = 0;
};
thread_local MappedWrite *mappedWrite = nullptr;
struct sigaction previousBusAction;

void onBusError(int, siginfo_t *info, void *) {
    MappedWrite *write = mappedWrite;
    const char *at = static_cast<const char *>(info->si_addr);
    if (write && at >= write->begin && at < write->end) {
        const int saved = errno;
        void *own = ::mmap(write->begin, size_t(write->end - write->begin), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        errno = saved;
        if (own != MAP_FAILED) {
            write->cutShort = 1;
            return;
        }
    }
    // Nothing of a live value's: the fault comes again on return and goes
    // as it would have without this handler.
    ::sigaction(SIGBUS, &previousBusAction, nullptr);
}

// Whether a write through a mapping comes back from a file cut short.
bool busErrorsCaught() {
    static const bool caught = [] {
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &previousBusAction) == 0;
    }();
    return caught;
}

// Copies size bytes to the mapped at (inside [begin, end)); false when the
// file under the mapping no longer reached that far (the mapping is then
// memory of the process's own).
VONDREL_EVERY_SECOND bool copyToMapping(char *at, const char *bytes, size_t size, char *begin, char *end) {
    MappedWrite write;
    write.begin = begin;
    write.end = end;
    mappedWrite = &write;
    // Kept in this order for the handler: the copy touches nothing the
    // compiler knows the handler reads.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(at, bytes, size);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    mappedWrite = nullptr;
    return !write.cutShort;
}

// Bytes read at offset: short at the end of the file; -1 on an error.
qsizetype readAt(int fd, char *data, qsizetype size, off_t offset) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, static_cast<size_t>(size - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// buffer: room for a whole slot.
LiveSlot slotAt(int fd, int slot, char *buffer, QByteArray *value) {
    const qsizetype n = readAt(fd, buffer, LiveFile::kSlotSize, off_t(slot) * LiveFile::kSlotSize);
    if (n <= 0)
        return LiveSlot::Empty;
    return readLiveSlot(QByteArray::fromRawData(buffer, n), value);
}

// Owned by the process's user and writable by no one else.
bool isPrivate(const struct stat &st) { return st.st_uid == ::geteuid() && (st.st_mode & 022) == 0; }

QString notPrivate(const QString &what, const QString &path) {
    return QStringLiteral("the %1 \"%2\" is not the user's own or others may write it").arg(what, path);
}

// The live file's folder opened for writing: the runtime folder and its
// "vondrel" folder private, the latter not reached through a link. A writer
// (create) replaces a link at the folder's place in the private runtime
// folder by a folder of its own: the values stay on the memory file system.
OwnFolder openLiveFolder(const QString &livePath, bool create, QString *why) {
    const QFileInfo file(livePath);
    const QFileInfo folder(file.absolutePath());
    const OwnFolder runtime = OwnFolder::open(folder.absolutePath(), QString(), why, create);
    struct stat st {};
    if (!runtime.isOpen())
        return OwnFolder();
    struct stat own {};
    if (create && runtime.statAt(folder.fileName(), &st) && S_ISLNK(st.st_mode) && ::fstat(runtime.fd(), &own) == 0 &&
        isPrivate(own))
        runtime.remove(folder.fileName());
    OwnFolder out = runtime.sub(folder.fileName(), why, create, OwnFolder::Links::Refuse);
    if (out.isOpen() && (::fstat(out.fd(), &st) != 0 || !isPrivate(st))) {
        *why = notPrivate(QStringLiteral("folder"), out.path());
        return OwnFolder();
    }
    return out;
}

// What a folder watch is told of: the file going or being replaced (and the
// folder itself going); the reader also wants its owner or mode changed.
constexpr uint32_t kWriterWatch =
    IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
constexpr uint32_t kReaderWatch = kWriterWatch | IN_ATTRIB;

// Watches the live file's folder by its path in notify, in place of *watch
// (a watch of another folder tells nothing now); *watch -1 when it cannot
// be. The caller opens the folder after this: should another folder take the
// path in between, the watched one tells that it went.
void watchLiveFolder(int notify, int *watch, const QString &livePath, uint32_t mask) {
    const QByteArray folder = QFile::encodeName(QFileInfo(livePath).absolutePath());
    const int added = ::inotify_add_watch(notify, folder.constData(), mask);
    if (*watch >= 0 && *watch != added)
        ::inotify_rm_watch(notify, *watch);
    *watch = added;
}

// Takes every event notify holds; whether one tells that the file name in
// the folder of *watch went or changed, or the folder did (then *watch -1
// once the watch is gone), or that events were lost.
bool watchToldChange(int notify, int *watch, const QByteArray &name) {
    bool changed = false;
    takeNotifyEvents(notify, [&](const struct inotify_event &event) {
        // Events lost: anything may have happened.
        if (event.mask & IN_Q_OVERFLOW) {
            changed = true;
            return;
        }
        if (event.wd != *watch)
            return;
        // The folder itself went (deleted, renamed, unmounted): the file
        // with it, and the watch is gone.
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
            changed = true;
            if (event.mask & IN_IGNORED)
                *watch = -1;
            return;
        }
        if (event.len > 0 && name == event.name)
            changed = true;
    });
    return changed;
}

} // namespace

bool IsPrivateLivePath(const QString &livePath, QString *why) {
    const QFileInfo file(livePath);
    const QString folder = file.absolutePath();
    const QString runtime = QFileInfo(folder).absolutePath();
    struct stat st {};
    if (::stat(QFile::encodeName(runtime).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *why = QStringLiteral("the runtime folder \"%1\" cannot be reached").arg(runtime);
        return false;
    }
    if (!isPrivate(st)) {
        *why = notPrivate(QStringLiteral("runtime folder"), runtime);
        return false;
    }
    // A link at the folder's or the file's place in the private runtime
    // folder is the user's own: the writer replaces it.
    if (::lstat(QFile::encodeName(folder).constData(), &st) == 0 && !S_ISLNK(st.st_mode) &&
        (!S_ISDIR(st.st_mode) || !isPrivate(st))) {
        *why = notPrivate(QStringLiteral("folder"), folder);
        return false;
    }
    if (S_ISLNK(st.st_mode))
        return true;
    if (::lstat(QFile::encodeName(livePath).constData(), &st) == 0 && !S_ISLNK(st.st_mode) &&
        (!S_ISREG(st.st_mode) || !isPrivate(st))) {
        *why = notPrivate(QStringLiteral("live file"), livePath);
        return false;
    }
    return true;
}

namespace {

// Writes the slot holding value (null data: no value; at most kCapacity
// bytes) to out, which has room for a whole slot; its length in bytes.
qsizetype fillSlot(char *out, const char *data, qsizetype size) {
    const quint32 length = data ? quint32(size) : kNoValue;
    if (!data)
        size = 0;
    const quint64 check = slotCheck(length, data, size);
    const quint32 zero = 0;
    std::memcpy(out, kMagic, sizeof kMagic);
    std::memcpy(out + 8, &length, sizeof length);
    std::memcpy(out + 12, &zero, sizeof zero);
    std::memcpy(out + 16, &check, sizeof check);
    if (size > 0)
        std::memcpy(out + LiveFile::kHeaderSize, data, size_t(size));
    return LiveFile::kHeaderSize + size;
}

} // namespace

QByteArray liveSlotBytes(const std::optional<QByteArray> &value) {
    if (value && value->size() > LiveFile::kCapacity)
        return {};
    QByteArray bytes(LiveFile::kSlotSize, Qt::Uninitialized);
    bytes.resize(fillSlot(bytes.data(), value ? value->constData() : nullptr, value ? value->size() : 0));
    return bytes;
}

LiveSlot readLiveSlot(const QByteArray &bytes, QByteArray *value) {
    if (bytes.size() < LiveFile::kHeaderSize || std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0)
        return LiveSlot::Empty;
    quint32 length = 0, zero = 0;
    quint64 check = 0;
    std::memcpy(&length, bytes.constData() + 8, sizeof length);
    std::memcpy(&zero, bytes.constData() + 12, sizeof zero);
    std::memcpy(&check, bytes.constData() + 16, sizeof check);
    if (zero != 0)
        return LiveSlot::Damaged;
    if (length == kNoValue)
        return check == slotCheck(length, nullptr, 0) ? LiveSlot::Empty : LiveSlot::Damaged;
    if (length > quint32(LiveFile::kCapacity) || LiveFile::kHeaderSize + qsizetype(length) > bytes.size())
        return LiveSlot::Damaged;
    const char *data = bytes.constData() + LiveFile::kHeaderSize;
    if (check != slotCheck(length, data, length))
        return LiveSlot::Damaged;
    if (value)
        *value = QByteArray(data, length);
    return LiveSlot::Value;
}

LiveFile::LiveFile(QString path, int slotCount)
    : path_(std::move(path)), native_(QFile::encodeName(path_)), name_(QFile::encodeName(QFileInfo(path_).fileName())),
      slots_(slotCount) {}

LiveFile::~LiveFile() {
    closeFile();
    closeReadFile();
    if (notify_ >= 0)
        ::close(notify_);
    if (readNotify_ >= 0)
        ::close(readNotify_);
}

void LiveFile::closeFile() {
    unmap();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void LiveFile::unmap() {
    if (map_)
        ::munmap(map_, size_t(slots_) * kSlotSize);
    map_ = nullptr;
}

std::optional<QByteArray> LiveFile::read(int slot) const {
    if (slot < 0 || slot >= slots_)
        return std::nullopt;
    std::lock_guard lock(readMutex_);
    bool keep = false;
    const int fd = fileToRead(&keep);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> result;
    // On the stack: a read a second allocates only its value.
    char buffer[kSlotSize];
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        QByteArray value;
        const LiveSlot found = slotAt(fd, slot, buffer, &value);
        if (found == LiveSlot::Value)
            result = std::move(value);
        if (found != LiveSlot::Damaged)
            break;
        ::sched_yield();
    }
    if (!keep)
        ::close(fd);
    return result;
}

namespace {

// Opens the live file in folder for reading: not through a link, not waiting
// on anything but a file, and only a file of the user's own that no one else
// may write; -1 otherwise.
int openToRead(int folder, const QByteArray &name) {
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && isPrivate(st))
        return fd;
    ::close(fd);
    return -1;
}

} // namespace

int LiveFile::fileToRead(bool *keep) const {
    if (readNotify_ == -2)
        readNotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (readNotify_ < 0) {
        // No watch to be had: the path opened afresh for each read.
        *keep = false;
        return openToRead(AT_FDCWD, native_);
    }
    if (readFd_ >= 0 && watchToldChange(readNotify_, &readWatch_, name_))
        closeReadFile();
    if (readFd_ >= 0) {
        *keep = true;
        return readFd_;
    }
    // What the watch held until now was about files left behind. Watched
    // before the folder and the file are opened: what happens to them from
    // now on is told (writes to the file are not).
    watchToldChange(readNotify_, &readWatch_, name_);
    watchLiveFolder(readNotify_, &readWatch_, path_, kReaderWatch);
    QString why;
    const OwnFolder folder = openLiveFolder(path_, false, &why);
    if (!folder.isOpen())
        return -1;
    const int fd = openToRead(folder.fd(), name_);
    *keep = readWatch_ >= 0;
    if (*keep)
        readFd_ = fd;
    return fd;
}

void LiveFile::closeReadFile() const {
    if (readFd_ >= 0)
        ::close(readFd_);
    readFd_ = -1;
}

bool LiveFile::write(int slot, const std::optional<QByteArray> &value, QString *why) {
    return value ? writeBytes(slot, QByteArrayView(*value), why) : writeSlot(slot, nullptr, 0, why);
}

VONDREL_EVERY_SECOND bool LiveFile::writeBytes(int slot, QByteArrayView value, QString *why) {
    // Never a null pointer for a value, even an empty one.
    return writeSlot(slot, value.isNull() ? "" : value.data(), value.size(), why);
}

VONDREL_EVERY_SECOND bool LiveFile::writeSlot(int slot, const char *data, qsizetype size, QString *why) {
    QString ignored;
    if (!why)
        why = &ignored;
    if (slot < 0 || slot >= slots_) {
        *why = QStringLiteral("no such live value");
        return false;
    }
    if (size > kCapacity) {
        *why = QStringLiteral("the value is longer than %1 bytes").arg(kCapacity);
        return false;
    }
    // On the stack: a write a second allocates nothing.
    char slotBytes[kSlotSize];
    const QByteArray bytes = QByteArray::fromRawData(slotBytes, fillSlot(slotBytes, data, size));
    std::lock_guard lock(mutex_);
    // Deleted or replaced: make it again. With the folder watched, the
    // watch has said so; otherwise the open file has no name left.
    bool reopen = fd_ < 0 || stale_;
    if (!reopen && watch_ < 0) {
        struct stat st {};
        reopen = ::fstat(fd_, &st) != 0 || st.st_nlink == 0;
    }
    if (reopen && !openForWriting(why))
        return false;
    if (map_) {
        char *const begin = static_cast<char *>(map_);
        if (copyToMapping(begin + qsizetype(slot) * kSlotSize, bytes.constData(), size_t(bytes.size()), begin,
                          begin + qsizetype(slots_) * kSlotSize))
            return true;
        // Cut short under the mapping: written and kept whole again from
        // now on, without one.
        mapBroken_ = true;
        if (!openForWriting(why))
            return false;
    }
    if (!WriteAt(fd_, bytes, off_t(slot) * kSlotSize)) {
        *why = errnoText(errno);
        return false;
    }
    return true;
}

bool LiveFile::openForWriting(QString *why) {
    // Called with mutex_ held; the file open until now, if any, was deleted.
    unmap();
    const int old = fd_;
    fd_ = -1;
    const auto fail = [old] {
        if (old >= 0)
            ::close(old);
        return false;
    };
    // Watched before the folder and the file are opened: whatever happens
    // to them from now on is told.
    if (notify_ >= 0)
        watchLiveFolder(notify_, &watch_, path_, kWriterWatch);
    OwnFolder folder = openLiveFolder(path_, true, why);
    if (!folder.isOpen())
        return fail();
    // A folder made just now is watched now and opened again, so that the
    // one watched is the one the file is in or tells that it went.
    if (notify_ >= 0 && watch_ < 0) {
        watchLiveFolder(notify_, &watch_, path_, kWriterWatch);
        if (watch_ >= 0) {
            folder = openLiveFolder(path_, true, why);
            if (!folder.isOpen())
                return fail();
        }
    }
    const int fd = folder.openFile(QFileInfo(path_).fileName(), O_RDWR, 0600);
    if (fd < 0) {
        *why = errnoText(errno);
        return fail();
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        *why = notPrivate(QStringLiteral("live file"), path_);
        ::close(fd);
        return fail();
    }
    if ((st.st_mode & 07777) != 0600)
        ::fchmod(fd, 0600);
    // Every page written now, so that rewriting a slot in place never needs
    // room the memory file system may not have.
    const qsizetype size = qsizetype(slots_) * kSlotSize;
    if (st.st_size < size) {
        if (!WriteAt(fd, QByteArray(size - st.st_size, '\0'), st.st_size)) {
            *why = errnoText(errno);
            ::close(fd);
            return fail();
        }
    }
    // What the old file held fills the slots the new one lacks.
    if (old >= 0) {
        char buffer[kSlotSize];
        for (int slot = 0; slot < slots_; ++slot) {
            QByteArray kept, present;
            if (slotAt(old, slot, buffer, &kept) != LiveSlot::Value || slotAt(fd, slot, buffer, &present) != LiveSlot::Empty)
                continue;
            WriteAt(fd, liveSlotBytes(kept), off_t(slot) * kSlotSize);
        }
        ::close(old);
    }
    fd_ = fd;
    stale_ = false;
    // A writer told of changes by its watch writes each value with a store
    // to memory, no system call: the file is mapped (every page of it has
    // its room, written above). A reader that catches a store half done sees
    // the check fail, as with a write.
    if (notify_ >= 0 && !mapBroken_ && busErrorsCaught()) {
        void *map = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED)
            map_ = map;
    }
    return true;
}

int LiveFile::changeWatch() {
    std::lock_guard lock(mutex_);
    if (notify_ < 0) {
        notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The file open now was opened unwatched: opened again by the next
        // write, under the watch.
        if (notify_ >= 0)
            stale_ = true;
    }
    return notify_;
}

void LiveFile::stopChangeWatch() {
    std::lock_guard lock(mutex_);
    if (notify_ >= 0)
        ::close(notify_);
    notify_ = -1;
    watch_ = -1;
}

void LiveFile::noticeChanges() {
    std::lock_guard lock(mutex_);
    if (notify_ >= 0 && watchToldChange(notify_, &watch_, name_))
        stale_ = true;
}

void LiveFile::discard() {
    std::lock_guard lock(mutex_);
    closeFile();
    // Only from a folder of the user's own: another user's file stays.
    QString why;
    const OwnFolder folder = openLiveFolder(path_, false, &why);
    struct stat st {};
    const QString name = QFileInfo(path_).fileName();
    if (folder.statAt(name, &st) && (!S_ISREG(st.st_mode) || st.st_uid == ::geteuid()))
        folder.remove(name);
}

} // namespace platform
