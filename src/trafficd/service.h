// The traffic service: once a second it samples the kernel's counters,
// counts the day's traffic of the chosen adapter and publishes it in the
// store ("NetworkStats"), logs each finished day and keeps the adapter
// records up to date.
#pragma once

#include "trafficd/adapters.h"
#include "trafficd/clock.h"
#include "trafficd/counter.h"
#include "trafficd/folderlock.h"
#include "trafficd/identityfiles.h"
#include "trafficd/linkdump.h"
#include "trafficd/netdev.h"
#include "trafficd/statefile.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <bitset>
#include <map>
#include <memory>
#include <optional>

namespace platform {
class Registry;
}

namespace trafficd {

class Service {
public:
    // Seconds between two saves of the running state to the state file
    // beside the store: a power loss costs at most a minute of counting. A
    // save overwrites one page in place; the store itself (whose every
    // commit dirties four pages of its journal and index) receives the state
    // at the day's end and on exit, and the live store holds the figures of
    // every second.
    static constexpr quint64 kDurableSaveTicks = 60;

    // The store and the clock must outlive the service.
    Service(platform::Registry &store, const ServiceClock &clock);
    ~Service();
    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    // Takes over the running state kept in the store.
    void load();
    // load() and a first sample at once.
    void start();
    // One sample: count, roll the day when it ended, publish. Called once a
    // second, msUntilNextTick() after the last.
    void tick();
    // Milliseconds to the next sample: samples fall well inside the steady
    // clock's seconds (between a quarter and three quarters of a second in),
    // so each publishes a time stamp one above the last. Where in the
    // second follows from the store: the services of different stores (other
    // users', tests') do not all wake in the same instant and queue for the
    // same processors, and one store's service keeps its pace across
    // restarts.
    qint64 msUntilNextTick() const;
    // Saves the running state and publishes the last figures (the end);
    // false, said on standard error, when the running state could be saved
    // nowhere (the next start goes on from the one saved before).
    bool stop();

    // Locks the data folder, the traffic log's (see DataFolderLock); the
    // service takes it itself as soon as the folder can be used, and writes
    // no line without it. *why says why it is not held.
    DataFolderLock::State lockDataFolder(QString *why);

    // The settings are read again when the store has changed. Told of the
    // store's changes (storeChanged(), e.g. from the store's change watch),
    // the service looks at the store when told, and otherwise once a
    // minute; untold, every few seconds.
    void setToldOfStoreChanges(bool told);
    void storeChanged();

    // The time stamp the next sample publishes.
    qint64 timeStamp() const;

private:
    void readSettings(bool withReduction);
    void checkSample(const NetDevSample &sample);
    // The rest of checkSample, for a second with something to say.
    void reportBadLines(const NetDevSample &sample);
    void flushPending();
    // The wall clock went back before the day being counted.
    void followClockBack(const QDate &today);
    bool haveDataFolder();
    // Saves the running state to the state file when it changed (or when
    // forced) and, when intoStore or when the file cannot be written, to the
    // store; false when it went nowhere.
    bool saveState(bool force, bool intoStore);
    // The running state, the figures and the live values into the store in
    // one write (and the state into the file); true when the store has them.
    bool saveIntoStore();
    void writeStats();
    void saveLiveValues();
    // Read from /proc/net/dev: the first slots' adapters described again
    // (when the names changed, and once a minute).
    void publishAdapters(const QStringList &names);
    // Read from the kernel's link dump: the records follow it, and only a
    // link that is new, changed or touched by a notice is described again.
    void publishLinkAdapters();
    // The rest of publishLinkAdapters, for a second whose links changed.
    void describeLinkAdapters();
    // The records (one a slot, from the first; the slots after them empty)
    // into the slots, written where they changed.
    void writeAdapterRecords(const QStringList &wanted);
    // The readings the counting refused, on standard error, once a minute
    // at most.
    void reportRefusals(const std::vector<TrafficCounter::Refusal> &refused);
    static constexpr qint64 kRefusalQuietMs = 60000;
    qint64 refusalSaidMs_ = -1;
    size_t unsaidRefusals_ = 0;
    bool isLoopback(const QString &name);
    bool writeValue(const QString &key, const QString &name, const QString &value);
    // A value of the live store written by its slot found once (-1: none,
    // written as writeValue writes it).
    bool writeLiveValue(int slot, const QString &key, const QString &name, QByteArrayView utf8);
    // A store write's outcome said (once while it fails) or settled.
    bool stored(bool written, const QString &name);
    // A line on standard error once while the condition lasts.
    void report(const QString &key, const QString &text);
    void settle(const QString &key);

    platform::Registry &store_;
    const ServiceClock &clock_;
    TrafficCounter counter_;
    std::unique_ptr<NetDevReader> reader_;
    IdentityFiles identityFiles_; // the identities of what reader_ reads
    std::unique_ptr<LinkDumpReader> links_; // none on a fixture tree
    NetDevSample sample_; // the last one read, filled again in place
    QString selection_;
    QString dataFolder_;
    StateFile stateFile_;
    DataFolderLock folderLock_;
    int statsSlot_; // NetworkStats in the live store
    qint64 tickPhaseMs_; // where in the steady clock's second samples fall
    class Facts;
    std::unique_ptr<Facts> facts_;
    qint64 stampOffset_ = 0;
    quint64 ticks_ = 0;
    // The store's change count when the settings were last read.
    std::optional<quint64> settingsVersion_;
    bool toldOfStoreChanges_ = false;
    bool storeChanged_ = false;
    quint64 adaptersTick_ = 0;
    quint64 savedTick_ = 0;
    bool saveSoon_ = false;
    // The running state is to be saved before the next line goes to the log:
    // a day's line is in the log while the saved running state still lists
    // the day as to be logged, or the day ended and the state that says so
    // could not be saved.
    bool unsavedLogLine_ = false;
    // The state file holds the running state as it is now.
    bool stateInFile_ = false;
    bool storeSoon_ = false; // the store is to receive the running state
    QStringList adapterNames_;
    QStringList records_; // the adapter slots as last written
    // The slots the store file may hold (written there with the live values,
    // or not yet deleted there since): an emptied slot it does not hold is
    // deleted from the live store alone.
    std::bitset<kAdapterSlots> fileMayHold_ = std::bitset<kAdapterSlots>().set();
    // Link types read from /sys or told by /proc/net/dev's records (read
    // from the kernel's links, their types come with them).
    QHash<QString, int> linkTypes_;
    // The last sample came from the kernel's links.
    bool fromLinks_ = false;
    // What the link notices of the last sample named (see
    // LinkDumpReader::takeTouched), taken with the sample.
    std::vector<int> touched_;
    bool touchedAll_ = false;
    bool addressesTouched_ = false;
    // Link records as last described, with their text, by index; the
    // version of the links they were described from.
    struct Described {
        AdapterInfo info;
        LinkIdentity identity; // as the links told it
        QString record;
    };
    std::map<int, Described> described_;
    quint64 adapterLinks_ = 0;
    // The store has a live store's path (a runtime folder): records go
    // there without a commit.
    bool liveStoreNamed_ = false;
    // Reading /proc/net/dev while the kernel cannot be asked (said once when
    // it starts, once when it ends).
    bool fallingBack_ = false;
    // The text of the state saved last, and the size of that text without
    // its stamp (-1: none saved); the text of the next save, made in the
    // room of the one before.
    QByteArray savedState_;
    qsizetype savedPlain_ = -1;
    QByteArray stateText_;
    QByteArray savedStats_;
    QDate markerDay_;
    QByteArray marker_;
    QHash<QString, QString> notices_;
    // Why another service holds the data folder (empty when none does), and
    // the last day given up to it that was said.
    QString lockedOut_;
    QDate lockToldDay_;
    bool loaded_ = false;
};

} // namespace trafficd
