// The registry stand-in: one SQLite file holding both hives.
//
//   CREATE TABLE registry(hive TEXT NOT NULL,
//                         key  TEXT NOT NULL COLLATE NOCASE,
//                         name TEXT NOT NULL COLLATE NOCASE,
//                         data TEXT NOT NULL,
//                         PRIMARY KEY(hive, key, name))
//
// hive is 'HKCU' or 'HKLM'; key is the key path with "\" between parts and
// none at either end; data is the text value (NUL allowed). The file lives at
// $VONDREL_REGISTRY, else $XDG_CONFIG_HOME/vondrel/registry.sqlite (default
// ~/.config/vondrel/registry.sqlite), folder mode 0700, file mode 0600, WAL
// journal. The program and pellor-trafficd share it.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

class LiveFile;

// Root handles as the callers pass them.
inline constexpr long HKEY_CURRENT_USER = static_cast<long>(0x80000001L);
inline constexpr long HKEY_LOCAL_MACHINE = static_cast<long>(0x80000002L);

class Registry {
public:
    // Opens (creating when missing) the store at path; an empty path uses
    // DefaultPath(). A file that cannot be opened or is corrupt is reported on
    // standard error, moved aside and replaced by a fresh store; when no store
    // can be had at all, reads answer nothing and writes fail.
    explicit Registry(const QString &path = QString());
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    static QString DefaultPath();

    QString path() const;
    bool isOpen() const;
    // An existing store that cannot be written (read-only file or folder) is
    // opened for reading: reads answer what it holds, writes fail; reported
    // on standard error.
    bool isReadOnly() const;

    // Key paths are normalised: "/" is not a separator, leading and trailing
    // "\" are dropped, doubled "\" collapse. Key paths and value names that
    // hold NUL are refused (writes fail, reads answer nothing). Reads of HKCU
    // Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders,
    // value AppData, answer $XDG_DATA_HOME (default ~/.local/share).
    // deleteValue is true when a value was removed.
    bool setString(long root, const QString &keyPath, const QString &name, const QString &value);
    std::optional<QString> getString(long root, const QString &keyPath, const QString &name) const;
    bool deleteValue(long root, const QString &keyPath, const QString &name);
    // Deletes a live value from the live store alone, for a writer that
    // knows the store file does not hold it (deleted there since the live
    // values were last saved into it): true when the live store is in use
    // and no longer holds it; false when the value is no live value or the
    // live store was given up (deleteValue is then the way).
    bool deleteLiveValue(long root, const QString &keyPath, const QString &name);
    // The same for a writer that knows the value by its slot (liveValueSlot)
    // and knows it wrote a value there: the slot is emptied without a look
    // at what it holds.
    bool deleteLiveValue(int slot);
    // A number that changes when a change was committed to the store (by
    // this object, another one or another process; live values aside) since
    // it was last asked, or when the store was opened afresh; the same number
    // while nothing changed. nullopt when it cannot be read. Lets a reader
    // skip reading values again.
    std::optional<quint64> changeCount() const;
    // For a reader of changeCount() that waits on descriptors: one that
    // becomes readable when the store's files may have changed (written,
    // made, removed, renamed, in this process or another one); -1 when the
    // system gives none. noticeStoreChanges() takes what it holds and is
    // true when the store's files (not merely others beside them) were
    // touched, or when the watch may have missed something (it is gone, or
    // events were lost): changeCount() is then worth asking. A change to
    // the store's files always shows, so a reader that is told need not ask
    // in between.
    int storeChangeWatch();
    bool noticeStoreChanges();
    // Value names directly under a key.
    QStringList valueNames(long root, const QString &keyPath) const;

    // The store file deleted or replaced while open: at most once per check
    // period (60 s, or VONDREL_STORE_CHECK_MS), before a read or write, the
    // open file is compared with the one at the path (device and inode).
    // When they differ the change is reported on standard error and to the
    // notice handler, a fresh store is opened at the path and every value the
    // old file holds is written into it: values this instance wrote replace
    // what is there, others fill only what is missing (another program on the
    // same store may have written back first). Nothing written in between
    // is lost.
    void setCheckPeriod(int milliseconds);
    // Receives the texts reported on standard error, after the fact (outside
    // any store call), e.g. for a debug log.
    void setNoticeHandler(std::function<void(const QString &)> handler);
    // Gives back the memory the store's connection keeps for pages it is not
    // using now (its page cache); what is read next is read from the file.
    void releaseMemory();

    // Live values: values rewritten every second or with every interface
    // that comes or goes (the traffic service's NetworkStats and adapter
    // records Adapter0 to Adapter9) are kept in the runtime folder, a memory
    // file system, so the disk idles between the durable saves (the writer
    // puts them in this store with saveLiveValues()): in a small file of one slot
    // per value, rewritten in place (see livefile.h;
    // $XDG_RUNTIME_DIR/vondrel/live.values for the default store,
    // live-<digest of the store's path>.values for another). Reads answer
    // the live value, else the durable one; writes go to the live file, or
    // to this store when no live file can be had (no runtime folder,
    // read-only, full: said once on standard error). A live file deleted
    // while running is made again with its values.
    static bool isLiveValue(long root, const QString &keyPath, const QString &name);
    // For a writer of one live value every second: the value's slot, found
    // once (-1 when the value is no live value), and the value written to
    // it as UTF-8 bytes, as setString would write its text.
    static int liveValueSlot(long root, const QString &keyPath, const QString &name);
    bool setLiveValue(int slot, QByteArrayView utf8);
    // For a reader of one live value every second: the value in that slot,
    // as getString answers it for the value's key and name.
    std::optional<QString> getLiveValue(int slot) const;
    // The live store's path for this store; empty without a runtime folder.
    QString livePath() const;
    // For the writer of the live values that waits on descriptors: one that
    // becomes readable when the live file or its folder is deleted, renamed
    // or replaced (-1 without a live store or a watch). From then on the
    // writer calls noticeLiveChanges() when it is readable, and a write
    // costs the write alone (see LiveFile::changeWatch).
    int liveChangeWatch();
    void noticeLiveChanges();
    // Ends that watch: each write looks at the file again.
    void stopLiveChangeWatch();
    // Writes the live values into this (durable) store; true when all were
    // written. The writer calls it with each durable save.
    bool saveLiveValues();
    // Runs writes (calls of this store from this thread) as one transaction,
    // so they reach the disk in one write; false when it was not committed.
    bool inOneWrite(const std::function<void()> &writes);

private:
    LiveFile *liveStore(bool forWriting) const;
    // The value into the live store; false when it has none or gave up.
    bool writeLive(int slot, QByteArrayView utf8);
    void giveUpLiveStore(const QString &why) const;
    bool setStringHere(const char *hive, const QString &keyPath, const QString &name, const QString &value);
    // The value in this store (not the live file) at a normalised key.
    std::optional<QString> getStringHere(const char *hive, const QByteArray &key, const QByteArray &name) const;
    void open();
    void checkFile() const;
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
