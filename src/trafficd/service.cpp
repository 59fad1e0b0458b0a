#include "trafficd/service.h"
#include "base/everysecond.h"

#include "base/values.h"
#include "platform/registry.h"
#include "trafficd/adapters.h"
#include "trafficd/linkdump.h"
#include "trafficd/paths.h"
#include "trafficd/statetext.h"
#include "trafficd/trafficlog.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <limits>
#include <charconv>
#include <cstring>

namespace trafficd {

namespace {

constexpr long kMachine = platform::HKEY_LOCAL_MACHINE;
constexpr int kPendingRetryTicks = 10;
constexpr int kAdapterRefreshTicks = 60;
constexpr int kSettingsTicks = 5;
// With the store's changes told: a look now and then all the same.
constexpr int kToldSettingsTicks = 60;
// A wall clock this far behind the start of the day being counted (set
// right by the time service) keeps counting into that day.
constexpr qint64 kClockBackSeconds = 5 * 60;

QString dateText(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// Milliseconds into the steady clock's second at which the service of the
// store at path samples: from a quarter to three quarters of a second,
// spread by the path (FNV-1a).
qint64 tickPhaseOf(const QString &path) {
    quint32 h = 2166136261u;
    for (const char c : path.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return 250 + qint64(h % 500);
}

} // namespace

// What the counting asks of the system: a link's speed as its driver tells
// it (every link that tells one, virtual links included), the loopback test
// through the service's cache of link types.
//
// The counting asks for a link's speed every second its counters move. A
// driver that reports the rate it carries at the moment (wireless, mobile
// broadband) is asked each time; any other link's speed changes only with
// the link: its answer is kept, followed by the link notices, and where
// samples come without them (/proc/net/dev, a fixture tree) for a minute.
class Service::Facts : public InterfaceFacts {
public:
    explicit Facts(Service &service) : service_(service) {}
    VONDREL_EVERY_SECOND quint64 linkBits(const QString &name, int index) override {
        const qint64 nowMs = service_.clock_.monotonicMs();
        const auto known = speeds_.find(index);
        const bool kept = known != speeds_.end() && known->second.name == name &&
                          (fromLinks_ || (nowMs >= known->second.askedMs &&
                                          nowMs - known->second.askedMs < kSpeedKeptWithoutNoticesMs));
        if (kept && !known->second.current)
            return known->second.bits;
        Speed speed = kept ? known->second : Speed{name, 0, reportsCurrentRate(name, index), nowMs};
        const quint64 bits = ask(name, index);
        speed.bits = bits;
        if (index >= 0)
            speeds_.insert_or_assign(index, std::move(speed));
        return bits;
    }
    bool isLoopback(const QString &name) override { return service_.isLoopback(name); }
    // The sample came from the link dump, whose notices tell the changes.
    void readFromLinks(bool fromLinks) {
        if (fromLinks != fromLinks_)
            speeds_.clear();
        fromLinks_ = fromLinks;
    }
    void forget(const std::vector<int> &touched, bool all) {
        if (all)
            speeds_.clear();
        for (const int index : touched)
            speeds_.erase(index);
    }

private:
    static constexpr qint64 kSpeedKeptWithoutNoticesMs = 60 * 1000;
    struct Speed {
        QString name;
        quint64 bits = 0;
        bool current = false; // the driver reports its current rate
        qint64 askedMs = 0;   // when current was told
    };
    quint64 ask(const QString &name, int index) const {
        // Under a fixture tree, /sys tells (what it says of another network
        // namespace's interface is no fact here).
        return service_.links_ ? driverLinkBits(name) : sysLinkBitsOf(name, index);
    }

    Service &service_;
    bool fromLinks_ = false;
    std::map<int, Speed> speeds_;
};

Service::Service(platform::Registry &store, const ServiceClock &clock)
    : store_(store), clock_(clock),
      reader_(std::make_unique<NetDevReader>(systemPath(QStringLiteral("/proc/net/dev")))),
      links_(sysRoot().isEmpty() ? std::make_unique<LinkDumpReader>() : nullptr),
      dataFolder_(dataFolder()), stateFile_(runningStateFile(store.path())), folderLock_(dataFolder_),
      statsSlot_(platform::Registry::liveValueSlot(kMachine, kServiceKey, kNetworkStats)),
      tickPhaseMs_(tickPhaseOf(store.path())), facts_(std::make_unique<Facts>(*this)) {
    // The environment that names it does not change while the service runs.
    liveStoreNamed_ = !store.livePath().isEmpty();
}

Service::~Service() = default;

VONDREL_EVERY_SECOND qint64 Service::timeStamp() const { return stampOffset_ + clock_.monotonicMs() / 1000; }

void Service::load() {
    const QDate today = clock_.today();
    TrafficState state;
    // The running state is in the store (saved at the day's end and on exit)
    // and in the state file (saved every minute in between): the later of
    // the two holds.
    const QString inStore = store_.getString(kMachine, kServiceKey, kStateValue).value_or(QString());
    const QByteArray inFile = stateFile_.load();
    std::optional<TrafficState> parsed = stateFromText(inStore.toUtf8());
    std::optional<TrafficState> fromFile = stateFromText(inFile);
    if (stateFile_.damaged() || (!inFile.isEmpty() && !fromFile))
        report(QStringLiteral("state file damaged"),
               QStringLiteral("the running state in %1 is damaged and is not used").arg(stateFile_.path()));
    if (!inStore.trimmed().isEmpty() && !parsed)
        report(QStringLiteral("state damaged"),
               QStringLiteral("the running state in the store %1 is damaged and is not used").arg(store_.path()));
    // Of two saved in the same second, the one further on: a later day, or
    // of one day the one with fewer days still to be logged (they leave the
    // list one by one, each line followed by a save).
    const auto isLater = [](const TrafficState &a, const TrafficState &b) {
        if (a.stamp != b.stamp)
            return a.stamp > b.stamp;
        if (a.day != b.day)
            return a.day > b.day;
        return a.pending.size() < b.pending.size();
    };
    if (fromFile && (!parsed || isLater(*fromFile, *parsed)))
        parsed = fromFile;
    const QString stats = store_.getString(kMachine, kServiceKey, kNetworkStats).value_or(QString());
    const QStringList fields = stats.split(u';');

    // The figures last published: without a running state, today's are
    // still today's. With one, the state alone holds: what was published
    // after it was saved came from readings its windows had not judged.
    std::optional<FinishedDay> published;
    if (fields.size() > 3) {
        bool okSent = false, okReceived = false;
        FinishedDay p;
        p.day = QDate::fromString(fields[0], QStringLiteral("yyyyMMdd"));
        p.sent = fields[1].toULongLong(&okSent);
        p.received = fields[2].toULongLong(&okReceived);
        // Figures beyond any day's traffic are no figures.
        if (p.day.isValid() && okSent && okReceived && p.sent <= kMostBytesInADay && p.received <= kMostBytesInADay)
            published = p;
    }

    if (parsed) {
        state = std::move(*parsed);
    } else {
        if (!inStore.trimmed().isEmpty() || !inFile.isEmpty() || stateFile_.damaged())
            report(QStringLiteral("state"), QStringLiteral("the saved running state cannot be read; counting "
                                                           "starts again from the published day"));
        if (published && published->day == today) {
            state.day = today;
            state.sent = qint64(published->sent);
            state.received = qint64(published->received);
        }
    }
    // Saved at the first sample whatever it reads: a start reserves the
    // state file's room while the disk has some.
    savedState_.clear();
    savedPlain_ = -1;
    const qint64 lastStamp = state.stamp;
    counter_.begin(std::move(state), bootIdentity(), today);
    saveSoon_ = true;

    // The time stamp goes on from the last one published, whatever happened
    // to the monotonic clock (reboot) in between.
    stampOffset_ = 0;
    double last = double(lastStamp);
    if (fields.size() > 3)
        last = std::max(last, vb::Val(fields[3]));
    const qint64 now = clock_.monotonicMs() / 1000;
    if (last >= double(now))
        stampOffset_ = qint64(last) + 1 - now;
    settingsVersion_ = store_.changeCount();
    readSettings(true);
    loaded_ = true;

    const TrafficState &s = counter_.state();
    qInfo().noquote() << QStringLiteral("counting %1; %2 so far: %3 bytes sent, %4 received")
                             .arg(selection_.isEmpty() ? QStringLiteral("every adapter but loopback")
                                                       : QStringLiteral("adapter \"%1\"").arg(selection_),
                                  dateText(s.day))
                             .arg(s.sent)
                             .arg(s.received);
}

void Service::start() {
    if (!loaded_)
        load();
    tick();
}

bool Service::stop() {
    if (!loaded_)
        return true;
    if (!counter_.state().pending.empty())
        flushPending();
    // The windows are saved as they are: the next start judges their
    // readings with the ones it takes. Once the store holds the last state,
    // the file would only repeat it.
    if (saveIntoStore()) {
        stateFile_.remove();
        return true;
    }
    if (stateInFile_ || store_.isReadOnly())
        return true;
    qCritical().noquote() << QStringLiteral("the running state cannot be saved, neither in %1 nor in the store %2: "
                                            "the next start goes on from the state saved before")
                                 .arg(stateFile_.path(), store_.path());
    return false;
}

DataFolderLock::State Service::lockDataFolder(QString *why) { return folderLock_.take(why); }

bool Service::haveDataFolder() {
    if (folderLock_.held())
        return true;
    QString why;
    switch (folderLock_.take(&why)) {
    case DataFolderLock::State::Held:
        settle(QStringLiteral("data folder"));
        settle(QStringLiteral("data folder lock"));
        lockedOut_.clear();
        return true;
    case DataFolderLock::State::HeldByAnother:
        // Its own notice: the folder may have been unusable before.
        settle(QStringLiteral("data folder"));
        lockedOut_ = why;
        report(QStringLiteral("data folder lock"), QStringLiteral("%1: this service writes no line there").arg(why));
        return false;
    case DataFolderLock::State::Unavailable:
        break;
    }
    settle(QStringLiteral("data folder lock"));
    lockedOut_.clear();
    report(QStringLiteral("data folder"), QStringLiteral("%1: the traffic log cannot be written until it can").arg(why));
    return false;
}

void Service::followClockBack(const QDate &today) {
    const QDate counted = counter_.state().day;
    // A clock a moment behind at midnight (set right since the day began)
    // goes on counting into the day.
    if (clock_.now().secsTo(QDateTime(counted, QTime(0, 0))) <= kClockBackSeconds)
        return;
    counter_.comeBackTo(today);
    saveSoon_ = true;
    qWarning().noquote() << QStringLiteral("the clock went back to %1, before the day being counted (%2): that day "
                                           "has not come, and its figures go to %1")
                                .arg(dateText(today), dateText(counted));
}

bool Service::saveIntoStore() {
    storeSoon_ = true;
    const bool committed = store_.inOneWrite([this] {
        saveState(true, true);
        writeStats();
        saveLiveValues();
    });
    fileMayHold_.set();
    if (!committed)
        storeSoon_ = true;
    return !storeSoon_;
}

void Service::setToldOfStoreChanges(bool told) {
    toldOfStoreChanges_ = told;
    // What changed before the watch began was told to no one: one look.
    storeChanged_ = true;
}

void Service::storeChanged() { storeChanged_ = true; }

VONDREL_EVERY_SECOND qint64 Service::msUntilNextTick() const {
    const qint64 mono = clock_.monotonicMs();
    qint64 next = (mono / 1000) * 1000 + tickPhaseMs_;
    while (next < mono + 500)
        next += 1000;
    return next - mono;
}

void Service::readSettings(bool withReduction) {
    const QString selection =
        store_.getString(kMachine, kSettingsKey, QStringLiteral("MonitorAdapter")).value_or(QString());
    // The store keeps an empty text as one blank.
    const QString chosen = selection.trimmed().isEmpty() ? QString() : selection;
    if (chosen != selection_) {
        if (loaded_)
            qInfo().noquote() << (chosen.isEmpty() ? QStringLiteral("now counting every adapter but loopback")
                                                   : QStringLiteral("now counting adapter \"%1\"").arg(chosen));
        selection_ = chosen;
        settle(QStringLiteral("adapter"));
    }
    if (!withReduction)
        return;
    // Bandwidth reduction is the program's setting for the service; shaping
    // the machine's traffic needs administrator rights, so it is read and
    // reported, never applied or rewritten.
    auto value = [&](const char *name) {
        return store_.getString(kMachine, kSettingsKey, QLatin1String(name)).value_or(QString());
    };
    if (vb::Val(value("ReduceNetwork")) == 1) {
        report(QStringLiteral("reduce"),
               QStringLiteral("bandwidth reduction to %1 % from %2 h to %3 h is asked for but not applied: "
                              "limiting the machine's bandwidth needs administrator rights")
                   .arg(value("ReduceNetworkValue").trimmed(), value("ReduceNetworkStart").trimmed(),
                        value("ReduceNetworkStop").trimmed()));
    } else {
        settle(QStringLiteral("reduce"));
    }
}

bool Service::isLoopback(const QString &name) {
    AdapterInfo info;
    info.name = name;
    // Read from the kernel's links: the type it told with them.
    if (fromLinks_) {
        for (const LinkDumpReader::Link &link : links_->links()) {
            if (link.name == name) {
                info.linkType = link.linkType;
                return info.isLoopback();
            }
        }
    }
    auto it = linkTypes_.constFind(name);
    if (it == linkTypes_.constEnd())
        it = linkTypes_.insert(name, linkTypeOf(name));
    info.linkType = it.value();
    return info.isLoopback();
}

VONDREL_EVERY_SECOND void Service::checkSample(const NetDevSample &sample) {
    // The usual second: every line read, nothing reported.
    if (sample.badLines.isEmpty() && notices_.isEmpty())
        return;
    reportBadLines(sample);
}

void Service::reportBadLines(const NetDevSample &sample) {
    QSet<QString> bad;
    for (qsizetype i = 0; i < sample.badLines.size(); ++i) {
        const QString &line = sample.badLines[i];
        const QString name = line.section(u':', 0, 0).trimmed();
        const QString key = QStringLiteral("line:") + (sample.badNames.contains(name) ? name : QString());
        bad.insert(key);
        report(key, QStringLiteral("ignoring a line of %1 that cannot be read: \"%2\"").arg(reader_->path(), line));
    }
    const QStringList keys = notices_.keys();
    for (const QString &key : keys)
        if (key.startsWith(QLatin1String("line:")) && !bad.contains(key))
            settle(key);
}

VONDREL_EVERY_SECOND void Service::tick() {
    if (!loaded_)
        load();
    ++ticks_;
    const QDate today = clock_.today();
    // The program changes these seldom: they are read again only when the
    // store has changed since they were last read.
    const bool lookAtStore = toldOfStoreChanges_ ? storeChanged_ || ticks_ % kToldSettingsTicks == 0
                                                 : ticks_ % kSettingsTicks == 0;
    if (lookAtStore) {
        storeChanged_ = false;
        const std::optional<quint64> version = store_.changeCount();
        if (!version || version != settingsVersion_) {
            settingsVersion_ = version;
            readSettings(true);
        }
    }

    // The sample of the last second, filled again in place.
    // The kernel's link dump gives each interface's counters with its
    // identity; a fixture tree (or a kernel that cannot be asked) has
    // /proc/net/dev, and the identities are read beside it.
    NetDevSample *sample = nullptr;
    const bool fromLinks = links_ && links_->read(sample_);
    facts_->readFromLinks(fromLinks);
    fromLinks_ = fromLinks;
    if (links_ && fromLinks != !fallingBack_) {
        fallingBack_ = !fromLinks;
        if (fallingBack_) {
            // The types the kernel told of its links stand for the names
            // read meanwhile.
            for (const LinkDumpReader::Link &link : links_->links())
                linkTypes_.insert(link.name, link.linkType);
            qWarning().noquote() << QStringLiteral("cannot ask the kernel for its interfaces over rtnetlink (%1); "
                                                   "reading %2 until it answers again")
                                        .arg(links_->errorText(), reader_->path());
        } else {
            qInfo().noquote() << QStringLiteral("the kernel answers over rtnetlink again; no longer reading %1")
                                     .arg(reader_->path());
        }
    }
    if (fromLinks) {
        if (identityFiles_.keptCount())
            identityFiles_.clear();
        settle(QStringLiteral("read"));
        sample = &sample_;
        // What the notices named: the counting asks their drivers' speeds
        // again, and their records are described again (with those speeds).
        touched_ = links_->takeTouched(touchedAll_, addressesTouched_);
        facts_->forget(touched_, touchedAll_);
        checkSample(*sample);
    } else if (const auto text = reader_->read()) {
        settle(QStringLiteral("read"));
        parseNetDevInto(*text, sample_);
        // Nothing of the kernel's notices: what is missing stays a while.
        sample_.complete = false;
        sample_.deleted.clear();
        sample_.noticesLost = false;
        sample_.identities.resize(sample_.interfaces.size());
        for (size_t i = 0; i < sample_.interfaces.size(); ++i)
            sample_.identities[i] = identityFiles_.identityOf(sample_.interfaces[i].first);
        identityFiles_.sampleRead();
        sample = &sample_;
        checkSample(*sample);
    } else {
        report(QStringLiteral("read"), QStringLiteral("cannot read %1 (%2); nothing is counted until it can be read")
                                           .arg(reader_->path(), reader_->errorText()));
    }

    const auto result = counter_.tick(sample, selection_, today, clock_.monotonicMs(), *facts_);
    if (!result.refused.empty())
        reportRefusals(result.refused);
    if (today.isValid() && today < counter_.state().day)
        followClockBack(today);
    // The traffic log's folder is locked as soon as it can be used.
    if (!folderLock_.held())
        haveDataFolder();
    // Nothing the readings do needs a save of its own: a start from the
    // state saved before judges the same readings the same way. The disk
    // gets the minute's save alone, and the day's end.
    if (result.dayEnded) {
        saveSoon_ = true;
        storeSoon_ = true;
    }
    if (sample) {
        if (result.selectionFound)
            settle(QStringLiteral("adapter"));
        else
            report(QStringLiteral("adapter"),
                   QStringLiteral("the adapter \"%1\" does not exist; nothing is counted until it appears")
                       .arg(selection_));
    }
    if (result.dayEnded) {
        qInfo().noquote() << QStringLiteral("new day %1").arg(dateText(counter_.state().day));
        // The finished day is saved, as a day still to be logged, before its
        // line goes to the log: a crash in between leaves a state that knows
        // the day has ended, and its line is written once. Saved after the
        // line, a crash in between would go on from a state in which the day
        // still runs; a clock a moment behind would then count more into a
        // day whose line is already in the log, and those bytes were lost.
        // Not saved, no line goes out until it is (a store that cannot be
        // written keeps the day in memory: said at the start).
        if (!saveState(true, false) && !store_.isReadOnly())
            unsavedLogLine_ = true;
        flushPending();
    } else if (!counter_.state().pending.empty() && ticks_ % kPendingRetryTicks == 0) {
        flushPending();
    }
    // The running state is a consistent picture of the day's figures and the
    // counters they were taken at, so going on from an older one counts the
    // bytes since then once; it is saved every minute and at once after a
    // refused sample or a day's end.
    // The figures published every second live in memory (the live store);
    // the store file gets them with the running state at the day's end, in
    // one write, and the state file every minute in between.
    const bool due = saveSoon_ || ticks_ - savedTick_ >= kDurableSaveTicks;
    if (due && storeSoon_) {
        saveIntoStore();
    } else {
        if (due)
            saveState(false, false);
        writeStats();
    }

    if (fromLinks) {
        publishLinkAdapters();
    } else if (sample) {
        bool sameNames = qsizetype(sample->interfaces.size()) == adapterNames_.size();
        for (qsizetype i = 0; sameNames && i < adapterNames_.size(); ++i)
            sameNames = sample->interfaces[size_t(i)].first == adapterNames_[i];
        if (!sameNames || adaptersTick_ == 0 || ticks_ - adaptersTick_ >= kAdapterRefreshTicks)
            publishAdapters(sample->names());
    }
}

void Service::flushPending() {
    auto &pending = counter_.state().pending;
    if (!pending.empty() && !haveDataFolder()) {
        // Each day given up to the service that holds the folder is said.
        if (!lockedOut_.isEmpty()) {
            for (const FinishedDay &d : pending) {
                if (lockToldDay_.isValid() && d.day <= lockToldDay_)
                    continue;
                qWarning().noquote() << QStringLiteral("%1: this service writes no line there; its day of %2 is not "
                                                       "logged")
                                            .arg(lockedOut_, dateText(d.day));
                lockToldDay_ = d.day;
            }
        }
        return;
    }
    while (!pending.empty()) {
        // The log tells only whether its last line holds a day, so a line
        // goes out only while every saved state lists no day before it: a
        // kill after this line would otherwise leave a state whose first
        // day, no longer the log's last, was written again.
        if (unsavedLogLine_ && !saveState(true, false)) {
            report(QStringLiteral("log"), QStringLiteral("the running state cannot be saved; the day of %1 is kept "
                                                         "and written later")
                                              .arg(dateText(pending.front().day)));
            return;
        }
        QString why;
        const DayLineWrite written = appendDayLine(dataFolder_, pending.front(), &why);
        if (written == DayLineWrite::Failed) {
            report(QStringLiteral("log"), QStringLiteral("%1; the day of %2 is kept and written later")
                                              .arg(why, dateText(pending.front().day)));
            return;
        }
        if (written == DayLineWrite::Written)
            qInfo().noquote() << QStringLiteral("traffic log: %1").arg(dayLine(pending.front()));
        else
            qInfo().noquote() << QStringLiteral("traffic log: %1 was already written (%2); not written again")
                                     .arg(dateText(pending.front().day), why);
        pending.erase(pending.begin());
        saveSoon_ = true;
        unsavedLogLine_ = true;
    }
    settle(QStringLiteral("log"));
}

bool Service::writeValue(const QString &key, const QString &name, const QString &value) {
    return stored(store_.setString(kMachine, key, name, value), name);
}

VONDREL_EVERY_SECOND bool Service::writeLiveValue(int slot, const QString &key, const QString &name, QByteArrayView utf8) {
    if (slot < 0)
        return writeValue(key, name, QString::fromUtf8(utf8));
    return stored(store_.setLiveValue(slot, utf8), name);
}

VONDREL_EVERY_SECOND bool Service::stored(bool written, const QString &name) {
    if (written) {
        if (!notices_.isEmpty())
            settle(QStringLiteral("store:") + name);
        return true;
    }
    report(QStringLiteral("store:") + name,
           QStringLiteral("cannot write %1 to the store %2; trying again").arg(name, store_.path()));
    return false;
}

bool Service::saveState(bool force, bool intoStore) {
    // Every window as it is, written from the running state itself (a copy
    // of its windows would cost the memory of all of them at every save),
    // once, into the room of the text before: told from the state saved
    // last by the text without the stamp.
    QByteArray &text = stateText_;
    writeStateText(counter_.state(), text);
    const qsizetype plain = text.size();
    const bool changed =
        force || savedPlain_ < 0 || QByteArrayView(text) != QByteArrayView(savedState_).first(savedPlain_);
    bool saved = !changed && !intoStore;
    if (!saved) {
        stampStateText(text, timeStamp());
        bool inFile = false;
        if (changed) {
            QString why;
            inFile = stateFile_.save(text, &why);
            stateInFile_ = inFile;
            if (inFile)
                settle(QStringLiteral("state file"));
            else
                report(QStringLiteral("state file"),
                       QStringLiteral("cannot write the running state to %1 (%2); it is saved in the store instead")
                           .arg(stateFile_.path(), why));
        }
        // Without the file, the store takes every save; a day's end and the
        // exit go to both.
        const bool inStore = (intoStore || !inFile) && writeValue(kServiceKey, kStateValue, QString::fromUtf8(text));
        if (inStore)
            storeSoon_ = false;
        saved = inFile || inStore;
    }
    if (!saved)
        return false;
    if (changed || intoStore) {
        savedState_.swap(text);
        savedPlain_ = plain;
    }
    savedTick_ = ticks_;
    saveSoon_ = false;
    unsavedLogLine_ = false;
    return true;
}

void Service::saveLiveValues() {
    if (store_.saveLiveValues())
        settle(QStringLiteral("store:live"));
    else
        report(QStringLiteral("store:live"),
               QStringLiteral("cannot write the live values to the store %1; trying again").arg(store_.path()));
}

VONDREL_EVERY_SECOND void Service::writeStats() {
    // The day's best count now: it falls when readings counted turn out to
    // be misreadings (never below zero).
    const TrafficState &state = counter_.state();
    const FinishedDay s{state.day, state.shownSent(), state.shownReceived()};
    if (s.day != markerDay_) {
        markerDay_ = s.day;
        marker_ = s.day.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    }
    // "marker;sent;received;seconds", made in place: the text of every
    // second costs no allocation.
    char buffer[128];
    char *const end = buffer + sizeof buffer;
    const qsizetype markerSize = std::min<qsizetype>(marker_.size(), 32);
    std::memcpy(buffer, marker_.constData(), size_t(markerSize));
    char *p = buffer + markerSize;
    const auto append = [&](auto number) {
        if (p == end)
            return; // cannot happen: the buffer holds the longest text
        *p++ = ';';
        p = std::to_chars(p, end, number).ptr;
    };
    append(s.sent);
    append(s.received);
    append(timeStamp());
    const QByteArrayView text(buffer, p - buffer);
    if (text == QByteArrayView(savedStats_))
        return;
    if (writeLiveValue(statsSlot_, kServiceKey, kNetworkStats, text)) {
        // In place: the room of the last text is kept.
        savedStats_.resize(text.size());
        std::memcpy(savedStats_.data(), text.data(), size_t(text.size()));
    }
}

void Service::publishAdapters(const QStringList &names) {
    adapterNames_ = names;
    adaptersTick_ = ticks_;
    // What the link dump described last is read again when it answers again.
    described_.clear();
    adapterLinks_ = 0;
    // Only the adapters that take a slot are read in full.
    const std::vector<AdapterInfo> adapters = describeAdapters(names, kAdapterSlots);
    QStringList records;
    records.reserve(qsizetype(adapters.size()));
    for (const AdapterInfo &a : adapters) {
        linkTypes_.insert(a.name, a.linkType);
        records << a.record();
    }
    writeAdapterRecords(records);
}

VONDREL_EVERY_SECOND void Service::publishLinkAdapters() {
    // The usual second: no link changed, no notice.
    if (!touchedAll_ && touched_.empty() && links_->linksVersion() == adapterLinks_)
        return;
    describeLinkAdapters();
}

void Service::describeLinkAdapters() {
    adapterLinks_ = links_->linksVersion();
    adapterNames_.clear();
    adaptersTick_ = ticks_;
    if (touchedAll_)
        described_.clear();
    // The slots go to the first links by index.
    const auto &links = links_->links();
    std::vector<const LinkDumpReader::Link *> order;
    order.reserve(links.size());
    for (const LinkDumpReader::Link &link : links)
        order.push_back(&link);
    std::stable_sort(order.begin(), order.end(), [](const auto *a, const auto *b) {
        return comesFirstByIndex(a->identity.index, b->identity.index);
    });
    if (order.size() > size_t(kAdapterSlots))
        order.resize(size_t(kAdapterSlots));
    QStringList wanted;
    wanted.reserve(qsizetype(order.size()));
    std::vector<std::pair<int, QString>> addresses;
    bool addressesAsked = false;
    std::map<int, Described> described;
    for (const LinkDumpReader::Link *link : order) {
        const int index = link->identity.index;
        auto known = described_.find(index);
        // Known from before when no notice named it and the links known tell
        // the same of it.
        if (index < 0 || known == described_.end() ||
            std::find(touched_.begin(), touched_.end(), index) != touched_.end() ||
            known->second.info.name != link->name || known->second.info.linkType != link->linkType ||
            known->second.identity != link->identity) {
            // A link's IPv4 addresses change with a notice of their own: the
            // address dump is asked only after one.
            QString ipv4;
            if (addressesTouched_) {
                if (!addressesAsked) {
                    addressesAsked = true;
                    links_->ipv4Addresses(addresses);
                }
                for (const auto &[at, text] : addresses)
                    if (at == index)
                        ipv4 = text;
            } else if (known != described_.end()) {
                ipv4 = known->second.info.ipv4;
            }
            // The driver's speed as the counting asked it (once for a link
            // that came or that a notice named).
            std::optional<quint64> speed;
            if (namedByLinkType(link->linkType))
                speed = facts_->linkBits(link->name, index);
            Described d;
            d.info = describeLink(link->name, link->identity, link->linkType, ipv4, speed);
            d.identity = link->identity;
            d.record = d.info.record();
            wanted << d.record;
            if (index >= 0)
                described.insert_or_assign(index, std::move(d));
        } else {
            wanted << known->second.record;
            described.insert(described_.extract(known));
        }
    }
    described_.swap(described);
    writeAdapterRecords(wanted);
}

namespace {

// The names of the adapter slots, and their slots in the live store (-1
// where there is none), made once.
const QString &adapterSlotName(int slot) {
    static const std::array<QString, kAdapterSlots> names = [] {
        std::array<QString, kAdapterSlots> made;
        for (int i = 0; i < kAdapterSlots; ++i)
            made[size_t(i)] = QStringLiteral("Adapter%1").arg(i);
        return made;
    }();
    return names[size_t(slot)];
}

int adapterLiveSlot(int slot) {
    static const std::array<int, kAdapterSlots> liveSlots = [] {
        std::array<int, kAdapterSlots> made;
        for (int i = 0; i < kAdapterSlots; ++i)
            made[size_t(i)] = platform::Registry::liveValueSlot(kMachine, kAdaptersKey, adapterSlotName(i));
        return made;
    }();
    return liveSlots[size_t(slot)];
}

} // namespace

void Service::writeAdapterRecords(const QStringList &records) {
    // What the slots hold: read once, then known from what was written.
    if (records_.isEmpty()) {
        for (int slot = 0; slot < kAdapterSlots; ++slot)
            records_ << store_.getString(kMachine, kAdaptersKey, adapterSlotName(slot)).value_or(QString());
    }
    const auto wanted = [&records](int slot) -> const QString & {
        static const QString none;
        return slot < records.size() ? records[slot] : none;
    };
    bool same = true;
    for (int slot = 0; same && slot < kAdapterSlots; ++slot)
        same = wanted(slot) == records_[slot];
    if (same)
        return;
    // An adapter that comes or goes moves the slots after it: the slots that
    // changed are written together. They are live values (the runtime
    // folder's memory file system); where they reach the store file (no
    // runtime folder, or a record the store held deleted), one commit
    // reaches the disk, not one a slot.
    // A slot emptied that the store file does not hold is deleted from the
    // live store alone.
    bool emptied = false;
    for (int slot = 0; slot < kAdapterSlots; ++slot) {
        if (!wanted(slot).isEmpty() || records_[slot].isEmpty())
            continue;
        const int live = adapterLiveSlot(slot);
        if (!fileMayHold_[size_t(slot)] && live >= 0 && store_.deleteLiveValue(live))
            records_[slot].clear();
        else
            emptied = true;
    }
    const QStringList before = records_;
    std::bitset<kAdapterSlots> deleted;
    const auto write = [&] {
        for (int slot = 0; slot < kAdapterSlots; ++slot) {
            const QString &record = wanted(slot);
            if (record == records_[slot])
                continue;
            if (record.isEmpty()) {
                store_.deleteValue(kMachine, kAdaptersKey, adapterSlotName(slot));
                records_[slot] = record;
                deleted.set(size_t(slot));
            } else if (writeLiveValue(adapterLiveSlot(slot), kAdaptersKey, adapterSlotName(slot), record.toUtf8())) {
                records_[slot] = record;
            }
        }
    };
    // Records written into the live store alone (a link that came) need no
    // commit; a slot emptied is deleted from the store file too.
    if (!emptied && liveStoreNamed_) {
        write();
        return;
    }
    if (store_.inOneWrite(write))
        fileMayHold_ &= ~deleted;
    else
        records_ = before; // not in the store after all: written again at the next refresh
}

void Service::reportRefusals(const std::vector<TrafficCounter::Refusal> &refused) {
    // Said once a minute at most: a link that misreads every second writes
    // no line a second.
    const qint64 nowMs = clock_.monotonicMs();
    if (refusalSaidMs_ >= 0 && nowMs >= refusalSaidMs_ && nowMs - refusalSaidMs_ < kRefusalQuietMs) {
        unsaidRefusals_ += refused.size();
        return;
    }
    const TrafficCounter::Refusal &r = refused.front();
    const QString which = r.received ? QStringLiteral("received") : QStringLiteral("sent");
    QString text;
    switch (r.kind) {
    case TrafficCounter::Refusal::Kind::TakenBack:
        text = QStringLiteral("the counter of bytes %1 on \"%2\" was read back on its track: the readings before "
                              "were misreadings, refused, and the %3 bytes counted from them are taken back")
                   .arg(which, r.name)
                   .arg(r.bytes);
        break;
    case TrafficCounter::Refusal::Kind::Misread:
        text = QStringLiteral("%1 readings of the counter of bytes %2 on \"%3\" were misreadings: refused, never "
                              "counted")
                   .arg(r.readings)
                   .arg(which, r.name);
        break;
    case TrafficCounter::Refusal::Kind::Jumped:
        text = QStringLiteral("the counter of bytes %1 on \"%2\" went from %3 to %4 in %5 s and never came back, "
                              "a step its link (%6 Mbit/s, the margin included) carries only at a price the "
                              "readings after it did not outweigh, or not at all: that step is refused and "
                              "counting goes on from %4")
                   .arg(which, r.name)
                   .arg(r.from.value)
                   .arg(r.to.value)
                   .arg(double(std::max<qint64>(r.to.ms - r.from.ms, 0)) / 1000, 0, 'f', 1)
                   .arg(r.linkBits / 1000000);
        break;
    }
    const size_t more = unsaidRefusals_ + refused.size() - 1;
    if (more)
        text += QStringLiteral(" (%1 more refused since the last such line)").arg(more);
    qWarning().noquote() << text;
    refusalSaidMs_ = nowMs;
    unsaidRefusals_ = 0;
}

void Service::report(const QString &key, const QString &text) {
    if (notices_.contains(key))
        return;
    notices_.insert(key, text);
    qWarning().noquote() << text;
}

VONDREL_EVERY_SECOND void Service::settle(const QString &key) {
    if (!notices_.isEmpty())
        notices_.remove(key);
}

} // namespace trafficd
