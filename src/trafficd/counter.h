// Counting the day's traffic from successive samples of the kernel's
// counters, and the running state that carries it across restarts. Each
// counter is counted by its window (window.h); the day holds what the
// windows of the adapters counted gave it since the day began.
#pragma once

#include "trafficd/netdev.h"
#include "trafficd/window.h"

#include <QDate>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace trafficd {

// A finished day whose log line is still to be written.
struct FinishedDay {
    QDate day;
    quint64 sent = 0;
    quint64 received = 0;
    // A day the clock came back to after its line went out: its line
    // follows one of the same date (see TrafficState::again).
    bool again = false;
    bool operator==(const FinishedDay &) const = default;
};

// More than any machine carries in a day (some 660 links of 100 Gbit/s for
// 24 hours): a saved figure beyond it is damage, not traffic.
inline constexpr quint64 kMostBytesInADay = quint64(1) << 56;

// What names one interface across samples: its name, the kernel's interface
// index and its hardware address together, as read with its counters. Any of
// them changed is another interface (made again, swapped in under the name,
// renamed), counted from its first reading. What a reading cannot tell is
// unknown (an index where /sys could not be read, an address in a state
// saved before addresses were kept).
struct InterfaceKey {
    QString name;
    LinkIdentity identity;
    bool operator==(const InterfaceKey &) const = default;
    bool operator<(const InterfaceKey &other) const {
        if (const int byName = name.compare(other.name))
            return byName < 0;
        return identity < other.identity;
    }
};

// One interface: the windows of its two counters.
struct InterfaceCounters {
    QString name; // the interface's name when last read
    CounterWindow rx, tx;
    // Not kept across restarts:
    quint64 rxTotal = 0, txTotal = 0; // the windows' totals the day has seen
    quint64 seenTick = 0;  // the sample that last read it
    bool loaded = false;   // taken over from a saved state
    bool counted = false;  // its bytes go to the day (the last sample's choice)
    // The readings last taken.
    IfCounters counters() const { return {rx.lastReading().value, tx.lastReading().value}; }
    // When it was last read (the steady clock's milliseconds).
    qint64 readMs() const { return rx.lastReading().ms; }
};

// What survives a restart of the service (kept in the store as one value).
struct TrafficState {
    QDate day; // the day being counted
    // What the day holds: what the windows' counts gave it since it began.
    // Below zero when a count taken back reached before the day began (into
    // a day already logged): the new day gives it back first.
    qint64 sent = 0;
    qint64 received = 0;
    // The clock came back to this day from a later one: the log may hold a
    // line of its date already (written when the clock first left it), and
    // the day's line goes out after it all the same.
    bool again = false;
    QString boot; // identity of the boot the counters below belong to
    bool haveBaseline = false;
    // Every interface with its windows.
    std::map<InterfaceKey, InterfaceCounters> last;
    // The steady clock's milliseconds (that boot's CLOCK_MONOTONIC) of the
    // last sample; -1 when unknown.
    qint64 sampleMs = -1;
    std::vector<FinishedDay> pending; // finished days not yet in the log
    // The time stamp published when this state was saved (it only grows, so
    // of two saved states the one with the larger stamp is the later); -1
    // when unknown (kept out of the text).
    qint64 stamp = -1;

    // The day's figures as published: never below zero.
    quint64 shownSent() const { return sent > 0 ? quint64(sent) : 0; }
    quint64 shownReceived() const { return received > 0 ? quint64(received) : 0; }

    // Its text and back (statetext.h).
    QString toText() const { return toText(stamp); }
    // With another time stamp (-1: none).
    QString toText(qint64 withStamp) const;
    static std::optional<TrafficState> fromText(const QString &text);
};

// An interface missing from samples read from /proc/net/dev (which cannot
// tell an interface gone from one not listed) is kept this long, and no
// more than kMostMissing of them, the longest missing leaving first.
inline constexpr qint64 kMissingMs = 60 * 60 * 1000;
inline constexpr size_t kMostMissing = 64;

// What the counting asks of the system about an interface (read from /sys by
// the service, given by a test).
class InterfaceFacts {
public:
    virtual ~InterfaceFacts() = default;
    // The link speed in bit/s of the interface of that name and index where
    // the kernel knows it, else 0. Asked again every second the interface's
    // counters move.
    virtual quint64 linkBits(const QString &name, int index) = 0;
    virtual bool isLoopback(const QString &name) = 0;
};

class TrafficCounter {
public:
    // Takes over a loaded state (or a fresh one). A boot identity different
    // from the state's means the kernel's counters started again from zero:
    // the interfaces are then counted from zero. True in that case.
    bool begin(TrafficState state, const QString &bootId, const QDate &today);

    // The clock came back to today, before the day being counted: that
    // day's figures, and those of the finished days not yet logged from
    // today on (days that have not come), go to today, and no line is
    // written for those days.
    void comeBackTo(const QDate &today);

    // What the windows told of readings.
    struct Refusal {
        enum class Kind {
            TakenBack, // readings counted turned out misreadings: their count was taken back
            Misread,   // readings left the window as misreadings, never counted
            Jumped,    // the counter went on from a reading no admissible step reached
        } kind = Kind::Misread;
        QString name;
        bool received = true;  // which counter
        quint64 bytes = 0;     // TakenBack: how much
        quint64 readings = 0;  // Misread: how many
        Reading from, to;      // Jumped: the step not counted
        quint64 linkBits = 0;  // Jumped: the speed weighed against (margin included)
    };

    struct Result {
        bool dayEnded = false;      // the previous day went to pending
        bool selectionFound = true; // the chosen adapter is in the sample
        std::vector<Refusal> refused;
    };
    // One sample (null when the counters could not be read), read at the
    // steady clock's nowMs. selection is the adapter to count; empty counts
    // every adapter but loopback.
    Result tick(const NetDevSample *sample, const QString &selection, const QDate &today, qint64 nowMs,
                InterfaceFacts &facts);

    TrafficState &state() { return state_; }
    const TrafficState &state() const { return state_; }

private:
    using Entry = std::map<InterfaceKey, InterfaceCounters>::iterator;
    void rollDay(const QDate &today, Result &result);

    // Where each interface of the last sample, in its order, has its entry
    // in state_.last and what it is: the next sample, which normally lists
    // the same interfaces, finds them without a look-up.
    struct Place {
        Entry entry;
        QString name;
        LinkIdentity identity;
        bool loopback = false;
        quint64 linkBits = 0; // where the kernel knows it, else 0
    };

    // The entry of the interface name with identity: found, taken over from
    // a saved entry that told less of it (by name alone, or without its
    // address), or made (made tells).
    Entry entryOf(const QString &name, const LinkIdentity &identity, bool &made);
    // What the windows of an entry gave since last asked, into the day when
    // counted; what they told, into result.
    void follow(InterfaceCounters &entry, Result &result);
    void erase(Entry entry);

    std::vector<Place> places_;
    TrafficState state_;
    quint64 ticks_ = 0; // samples read since begin()
    // The first sample after a reboot: every counter started at zero then.
    bool fromBoot_ = false;
};

} // namespace trafficd
