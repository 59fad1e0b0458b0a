// Counting the day's traffic from successive samples of the kernel's
// counters, and the running state that carries it across restarts.
#pragma once

#include "trafficd/netdev.h"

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
// 24 hours): a saved figure above it is damage, not traffic.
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

// How one counter of an interface is followed from sample to sample (not
// kept across restarts). A reading that falls, or rises more than the link
// was seen carrying, is held with the readings after it until they tell a
// misreading (the counter comes back where the last good reading left it:
// only what went through since that reading is counted) from what the
// counter really did (confirmed: counted; a counter that started again:
// counted from its new readings).
struct CounterTrack {
    enum class Odd : quint8 {
        None,   // the base is the last reading
        Fell,   // it fell: held until it comes back, at most kHoldMs
        Jumped, // more than the link was seen carrying: told by the next reading
        Beyond, // more than the link can carry: only readings that show such a
                // rate confirm it; held at most kHoldMs
    } odd = Odd::None;
    quint64 first = 0;    // the first held reading
    qint64 firstMs = -1;  // and when it was read
    qint64 jumpMs = -1;   // the time allowed for the jump to it
    quint64 last = 0;     // the latest reading since
    qint64 lastMs = -1;
    quint64 added = 0;    // what the readings since the first added
    // Monotonic milliseconds at which the counter was last seen moving (or
    // taken as a base); -1 when unknown.
    qint64 movedMs = -1;
    // The highest rate the counter was seen carrying lately, in bit/s.
    quint64 seenBits = 0;
    qint64 seenMs = -1;
    // The readings taken since the rises were last confirmed (see
    // TrafficCounter::confirm), rising, each with what the counter had
    // added since the first when it was read. A later reading that falls to
    // or above one of them shows the readings above it were misreadings:
    // what they added is taken back. Empty when nothing is provisional.
    struct Mark {
        quint64 reading = 0;
        quint64 counted = 0;
        qint64 ms = -1;
    };
    std::vector<Mark> marks;
    // What the counter added that may still be taken back.
    quint64 provisional() const {
        return (marks.empty() ? 0 : marks.back().counted) + (odd != Odd::None ? added : 0);
    }
};

// One interface's counters as last read, and how they moved.
struct InterfaceCounters {
    QString name;        // the interface's name when last read
    IfCounters counters; // the last good readings (the base of the next delta)
    // Not kept across restarts:
    CounterTrack rxTrack, txTrack;
    // The highest link speed the kernel reported for it lately (bit/s).
    quint64 reportedBits = 0;
    qint64 reportedMs = -1;
    quint64 seenTick = 0; // the sample that last read it
    qint64 readMs = -1;   // when it was last read (-1: unknown)
    bool loaded = false;  // taken over from a saved state
    bool counted = false; // its bytes go to the day (the last sample's choice)
};

// What survives a restart of the service (kept in the store as one value).
struct TrafficState {
    QDate day;             // the day being counted
    quint64 sent = 0;      // bytes sent on that day
    quint64 received = 0;  // bytes received on that day
    // The clock came back to this day from a later one: the log may hold a
    // line of its date already (written when the clock first left it), and
    // the day's line goes out after it all the same.
    bool again = false;
    QString boot;          // identity of the boot the counters below belong to
    bool haveBaseline = false;
    // The kernel's counters last seen, every interface.
    std::map<InterfaceKey, InterfaceCounters> last;
    // The steady clock's milliseconds (that boot's CLOCK_MONOTONIC) when
    // those counters were read; -1 when unknown.
    qint64 sampleMs = -1;
    // The figures of the day shown (published) when this state was saved:
    // above sent/received by what was taken back or was still provisional.
    quint64 shownSent = 0, shownReceived = 0;
    std::vector<FinishedDay> pending;   // finished days not yet in the log
    // The time stamp published when this state was saved (it only grows, so
    // of two saved states the one with the larger stamp is the later); -1
    // when unknown (kept out of the text).
    qint64 stamp = -1;

    QString toText() const;
    static std::optional<TrafficState> fromText(const QString &text);
};

// Bytes between two readings of one counter that went on counting: its rise,
// or, when it wrapped (it was close to its top and is now small: 32-bit
// counters when narrow is true and the old reading fits 32 bits, else
// 64-bit), the way over the top. nullopt for a counter that fell otherwise:
// it started again (interface reset) or was misread for a moment, and how
// much went through is unknown.
std::optional<quint64> counterDelta(quint64 previous, quint64 current, bool narrow);

// True when the kernel keeps 32-bit interface counters (32-bit kernels).
bool kernelHasNarrowCounters();

// The most a sample may add, for a link of unknown speed: 100 Gbit/s.
inline constexpr quint64 kCeilingBitsPerSecond = 100'000'000'000ull;
// A link's reported speed is a hint (wireless and mobile drivers report the
// current rate, emulated cards a nominal one): a sample beyond it this many
// times over is held until later readings confirm it.
inline constexpr quint64 kSpeedMargin = 4;
// A rise that needs no confirmation on a link seen quiet: 1 Gbit/s.
inline constexpr quint64 kQuietBitsPerSecond = 1'000'000'000ull;
// How long readings are held, at most, before the latest is taken as the
// counter's new base; and how long a speed reported or carried counts as
// "lately".
inline constexpr qint64 kHoldMs = 60'000;
// A reading that falls to or above a provisional one this long after it
// still takes back the rises between: rises read this long before a save
// stay provisional past it (a misreading across the save is taken back).
inline constexpr qint64 kSettleMs = 20'000;
// An interface missing from the samples this long leaves the running state;
// back sooner, it goes on from its last reading.
inline constexpr qint64 kGoneMs = 60'000;
inline constexpr qint64 kLatelyMs = 600'000;

// The most bytes a link of bitsPerSecond (0: unknown, the ceiling) can carry
// in ms milliseconds, with a tenth more for the samples' timing.
quint64 mostBytesIn(quint64 bitsPerSecond, qint64 ms);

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

    // Raises the figures of a day (the current one or one still pending) to
    // at least the given ones; false when that day is not held.
    bool raiseDay(const QDate &day, quint64 sent, quint64 received);
    // As raiseDay, for figures published after the running state was saved,
    // with the counters since counted from that state: what a finished day
    // gains that way was counted into the current day as well (the day ended
    // while the service was down), and is taken off the current day, so each
    // byte goes to one of the two days.
    bool catchUpDay(const QDate &day, quint64 sent, quint64 received);

    // The clock came back to today, before the day being counted: that
    // day's figures, and those of the finished days not yet logged from
    // today on (days that have not come), go to today, and no line is
    // written for those days.
    void comeBackTo(const QDate &today);

    // Readings that were not taken as they read.
    struct Refusal {
        enum class Kind {
            Fell,    // a counter fell and stayed: counting went on from its new readings
            Misread, // readings that fell or jumped came back: they added nothing
            Jumped,  // more than the link can carry, confirmed by no later reading
        } kind = Kind::Fell;
        QString name;
        IfCounters from, odd, to; // the last good readings, the held ones, the readings now
        qint64 ms = -1;           // Jumped: the time allowed for the jump
        quint64 linkBits = 0;     // Jumped: the speed taken, 0 for the ceiling
    };

    struct Result {
        bool dayEnded = false;      // the previous day went to pending
        bool selectionFound = true; // the chosen adapter is in the sample
        // Empty in the usual second. A refusal is worth saving the running
        // state for at once: a later start from an older state would weigh
        // the same readings against a longer time.
        std::vector<Refusal> refused;
        // A rise counted for the day was taken back: the figures shown are
        // above the day's now, which the saved state is to know.
        bool tookBack = false;
    };
    // One sample (null when the counters could not be read), read at the
    // steady clock's nowMs. selection is the adapter to count; empty counts
    // every adapter but loopback.
    Result tick(const NetDevSample *sample, const QString &selection, const QDate &today, qint64 nowMs,
                InterfaceFacts &facts);

    // True when every interface of the loaded state was read by the last
    // sample (no bad line, none gone).
    bool readEveryLoadedInterface() const { return everyLoadedRead_; }
    // True when a counter of the loaded state read lower at the first
    // sample than it was saved at (it started again while the service was
    // down: what it carried since the save is lost with it).
    bool aLoadedCounterFell() const { return loadedFell_; }

    // Confirms the rises read at or before untilMs: no later reading takes
    // them back. The running state's save does this (rises read since then
    // stay provisional, see kSettleMs); the day's end, a change of the
    // adapter counted and nothing else confirm all.
    void confirm(qint64 untilMs);
    // The running state to save: the figures and counters as they were at
    // the last confirmed readings (a consistent picture: going on from it
    // counts every byte since once), nothing provisional in it.
    TrafficState confirmedState() const;

    TrafficState &state() { return state_; }
    const TrafficState &state() const { return state_; }
    void setNarrowCounters(bool narrow) { narrow_ = narrow; }

private:
    using Entry = std::map<InterfaceKey, InterfaceCounters>::iterator;
    void rollDay(const QDate &today, Result &result);

    // Where each interface of the last sample, in its order, has its entry
    // in state_.last and what it is: the next sample, which normally lists
    // the same interfaces, finds them without a look-up. Dropped by begin();
    // the entries of state_.last are erased nowhere else.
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
    Entry entryOf(const QString &name, const LinkIdentity &identity, const IfCounters &now, qint64 nowMs,
                  bool &made);
    // What one counter of a place adds now (see CounterTrack); a refusal
    // decided now is told in refused.
    enum class Counter { Received, Sent };
    struct Told {
        std::optional<Refusal::Kind> kind;
        std::optional<quint64> from; // the reading gone back to, when not the last good one
        quint64 odd = 0;
        qint64 ms = -1;
        quint64 linkBits = 0;
    };
    // What went to the counter's count: added, or taken back (negative).
    qint64 take(Counter counter, quint64 now, qint64 nowMs, qint64 elapsedMs, Place &place, InterfaceFacts &facts,
                Told &told);
    // The most the counter may rise in ms without being held (soft), and
    // without a confirmation (hard).
    quint64 softBytes(const Place &place, const CounterTrack &track, qint64 ms, qint64 nowMs) const;
    quint64 hardBytes(const Place &place, const CounterTrack &track, qint64 ms, qint64 nowMs) const;
    quint64 reportedBits(const Place &place, qint64 nowMs) const;
    // The link's speed read again, kept as reported lately.
    void readLinkBits(Place &place, qint64 nowMs, InterfaceFacts &facts);

    std::vector<Place> places_;

    TrafficState state_;
    quint64 ticks_ = 0; // samples read since begin()
    bool narrow_ = false;
    // The first sample after a reboot: every counter started at zero then.
    bool fromBoot_ = false;
    bool everyLoadedRead_ = true;
    bool loadedFell_ = false;
    QString selection_; // the adapter counted at the last sample
};

} // namespace trafficd
