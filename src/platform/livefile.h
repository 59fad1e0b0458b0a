// The values rewritten every second (the traffic service's figures), shared
// between processes through one small file on a memory file system.
//
// Each value has a slot of its own, one page long at a fixed place:
//   8 bytes  "VONDLIVE"
//   4 bytes  length of the value in bytes, 0xffffffff for no value
//   4 bytes  zero
//   8 bytes  FNV-1a check of the length and the value
//   the value's bytes, the rest of the page unused
// A write rewrites one slot in place, with one system call or, for a writer
// with a change watch, a store into the mapped file; a reader that catches a
// write half done sees the check fail and reads again. A slot of
// other bytes (a new file is all zero) holds no value.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <mutex>
#include <optional>

namespace platform {

// The bytes of a slot holding value (nullopt: no value); empty when the
// value does not fit.
QByteArray liveSlotBytes(const std::optional<QByteArray> &value);

enum class LiveSlot { Empty, Value, Damaged };
// What the slot at the start of bytes holds (its value in *value).
LiveSlot readLiveSlot(const QByteArray &bytes, QByteArray *value);

// Whether the live file at livePath may be used: its runtime folder (the
// folder above its own) and its own folder belong to the process's user and
// no one else may write them, and so does the file when it is there. False,
// with the reason, otherwise (a shared or another user's runtime folder).
bool IsPrivateLivePath(const QString &livePath, QString *why);

class LiveFile {
public:
    static constexpr qsizetype kSlotSize = 4096;
    static constexpr qsizetype kHeaderSize = 24;
    // The longest value a slot holds.
    static constexpr qsizetype kCapacity = kSlotSize - kHeaderSize;

    LiveFile(QString path, int slotCount);
    ~LiveFile();
    LiveFile(const LiveFile &) = delete;
    LiveFile &operator=(const LiveFile &) = delete;

    const QString &path() const { return path_; }

    // The value in slot; nullopt when there is none: no file, an empty slot,
    // or one whose check still fails after a number of reads. The file read
    // stays open for the next read while a watch of its folder says that it
    // is still the one at the path (a reader once a second opens nothing).
    std::optional<QByteArray> read(int slot) const;
    // Stores value in slot (nullopt empties it). The file (mode 0600, in a
    // folder of mode 0700) is made when missing, and made again when it was
    // deleted or replaced, keeping what the old one held. false, with the
    // reason, when it cannot be made or written, or the value does not fit.
    bool write(int slot, const std::optional<QByteArray> &value, QString *why = nullptr);
    // The same for a value (never none) that the caller holds as bytes.
    bool writeBytes(int slot, QByteArrayView value, QString *why = nullptr);
    // Removes the file at the path, so that no value outlives a failed write.
    void discard();

    // For a writer that waits on descriptors (once a second, say): a
    // descriptor that becomes readable when the file is deleted, renamed or
    // replaced, or its folder is; -1 when the system gives none. From the
    // first call on, a write no longer looks at the file before writing: the
    // caller calls noticeChanges() whenever the descriptor is readable, and
    // the next write makes the file again when it went. Such a writer maps
    // the file and writes with a store to memory; a file cut short under the
    // mapping (SIGBUS, caught while the store runs) is made whole again and
    // written with a system call from then on. Without a call, each
    // write looks at the open file itself (one more system call).
    int changeWatch();
    // Takes what the descriptor of changeWatch() holds.
    void noticeChanges();
    // Ends the watch (a caller that cannot wait on it): each write looks at
    // the file again.
    void stopChangeWatch();

private:
    // data null: no value.
    bool writeSlot(int slot, const char *data, qsizetype size, QString *why);
    bool openForWriting(QString *why);
    void closeFile();
    void unmap();
    // For read (with readMutex_ held): the file at the path, the one kept
    // open when nothing changed since it was opened; -1 when there is none.
    // *keep false: a file opened for this read alone (no watch to be had).
    int fileToRead(bool *keep) const;
    void closeReadFile() const;

    QString path_;
    QByteArray native_;
    // The file's name in its folder.
    QByteArray name_;
    int slots_;
    mutable std::mutex mutex_;
    int fd_ = -1;
    // The file mapped for a writer with a change watch (null: written with
    // pwrite), and whether a mapping failed once (cut short under it).
    void *map_ = nullptr;
    bool mapBroken_ = false;
    // The change watch (inotify) and its watch of the file's folder.
    int notify_ = -1;
    int watch_ = -1;
    // The file went (or may have): the next write opens the path again.
    bool stale_ = false;
    // The reader's side: the file kept open between reads, the watch of its
    // folder (-2: not asked for yet) and the watch's number there.
    mutable std::mutex readMutex_;
    mutable int readFd_ = -1;
    mutable int readNotify_ = -2;
    mutable int readWatch_ = -1;
};

} // namespace platform
