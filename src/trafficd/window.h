// One counter's kept window of readings, and the rule that counts it.
//
// A counter (an interface's bytes received, or sent) is read once a second.
// Most readings are what the counter holds; a few are not (a driver that
// reads zero or all ones for a while, a stale or foreign set of counters):
// those are misreadings. The window keeps the last final reading and every
// reading of the last kWindowMs, and counts the path of admissible steps
// from the final reading that keeps the most readings, and of those the one
// that counts least; the readings it leaves out were misreadings. The count
// is the same whenever it is asked: nothing is decided by a save, a stop or
// midnight, only by readings leaving the window.
//
// A step from one reading to a later one is admissible when the link could
// carry it in the time between them (see Capability): a rise; a wrap over
// 2^32 or 2^64; or a counter that started again (a fall to a value the link
// could carry in that time, counted from zero). A step may leave readings
// out only where they are off its way: a reading between the two a rise
// joins (above the first, up to the second) was on the way, so the step
// cannot call it a misreading. A misreading read k times is therefore taken
// back once the counter has been read back on its track more often, and a
// jump the link cannot carry is never counted: the counter is counted on
// from its new readings once the jumped one leaves the window unjoined.
#pragma once

#include <QtGlobal>
#include <array>
#include <vector>

namespace trafficd {

struct Reading {
    quint64 value = 0;
    qint64 ms = 0; // the steady clock's milliseconds when it was read
    bool operator==(const Reading &) const = default;
};

// How long readings stay open to judgement.
inline constexpr qint64 kWindowMs = 5 * 60 * 1000;
// How long a speed reported or carried counts as "lately".
inline constexpr qint64 kLatelyMs = 10 * 60 * 1000;
// A link's speed is a hint (drivers that count late, emulated cards): a
// step may carry this many times the link's speed.
inline constexpr quint64 kSpeedMargin = 2;
// The speed taken for a link that reports none and carried nothing lately
// (a virtual link: veth, tunnel, bridge): 1 Gbit/s, with the margin.
inline constexpr quint64 kQuietBitsPerSecond = 1'000'000'000ull;
// No rate above this is taken as a link's, however steadily read.
inline constexpr quint64 kCeilingBitsPerSecond = 100'000'000'000ull;
// A counter that read still may have counted late (drivers that read their
// hardware's counters every second or two): a rise from a reading that
// repeats the ones before it may carry what the link carries in up to this
// much more time, as long as it stood still.
inline constexpr qint64 kLagMs = 2000;
// A fall is told as a wrap over the counter's top only between readings
// this close: across a longer time (readings missing, the service down) a
// counter below 2^32 may as well have started again, or wrapped more than
// once, and counting least, the fall is taken as a counter that started
// again.
inline constexpr qint64 kWrapMs = 5000;

// The most bytes bitsPerSecond carries in ms, with a tenth more for the
// samples' timing.
quint64 mostBytesIn(quint64 bitsPerSecond, qint64 ms);

// What a step from one reading to another means, given the most the link
// could carry between them.
struct Step {
    enum class Kind : quint8 { None, Rise, Wrap32, Wrap64, Restart };
    Kind kind = Kind::None; // None: not admissible
    quint64 bytes = 0;      // what it counts
};
// What a step may carry, by what it is: a rise what the link could carry
// since the counter last moved; a counter that started again (its new
// value) what it could carry since the first reading; a wrap what it could
// carry in the time a wrap is told in (see kWrapMs); over 2^32 only for a
// counter not known to count in 64 bits.
struct StepLimits {
    quint64 rise = 0;
    quint64 restart = 0;
    quint64 wrap = 0;
    bool wrap32 = true;
};
// A rise; else a wrap over 2^32 (from a reading below it), then over 2^64;
// else a counter that started again; else none.
Step stepBetween(quint64 from, quint64 to, const StepLimits &limits);
inline Step stepBetween(quint64 from, quint64 to, quint64 most) {
    return stepBetween(from, to, StepLimits{most, most, most, true});
}
// Whether a reading of value, read between the two readings of the step,
// lies on its way (the step cannot leave it out): for a rise, from its
// first reading (a counter standing still there) to its second.
bool onTheWay(const Step &step, quint64 from, quint64 to, quint64 value);

// The rule over one window: for each reading, the best path from the final
// reading that ends there (kept readings; -1 when none ends there).
struct PathNode {
    int kept = -1;
    quint64 count = 0;
    int from = -1; // the reading before it on that path; -1: the final one
    // Since when the readings up to it read its value (its own time when the
    // one before it read another; the final reading's at most).
    qint64 stillSince = 0;
};
struct Path {
    int kept = 0;      // readings kept after the final one
    quint64 count = 0; // bytes counted from the final reading
    int end = -1;      // the last reading kept; -1: the final one
};
// Of all paths of admissible steps from final through readings (in the
// order read) for a link of capBits: the one that keeps the most readings,
// of those the one that counts least, of those the one that ends latest.
// The counter read the final reading's value since finalStill; wide, it is
// known to count in 64 bits (it never wraps at 2^32). The first closed
// readings were judged misreadings as they left the window: no path keeps
// them, and no step leaves them out where they lie on its way. nodes is
// filled for each reading.
Path bestPath(const Reading &final, qint64 finalStill, const std::vector<Reading> &readings, quint64 capBits,
              std::vector<PathNode> &nodes, size_t closed = 0, bool wide = false);

// Readings in the order read, kept compactly: each as how much longer than
// the one before it came after its predecessor, and its change of value (one
// byte for an idle counter's reading, four or five for a busy one's).
class ReadingLog {
public:
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    const Reading &front() const { return front_; }
    const Reading &back() const { return back_; }
    void push(const Reading &r);
    void popFront();
    void clear();
    // Every reading, oldest first, into out (replaced).
    void decode(std::vector<Reading> &out) const;

private:
    std::vector<quint8> bytes_; // the changes after front_, from head_
    size_t head_ = 0;
    size_t count_ = 0;
    Reading front_, back_;
    // The time from the reading before front_ (back_) to it: what the next
    // one's time is told against.
    qint64 frontStep_ = 0, backStep_ = 0;
};

// The highest of the values noted lately: in the last kLatelyMs at least (a
// slot a minute, one more than the time holds).
class LatelyMax {
public:
    static constexpr int kSlots = int(kLatelyMs / 60000) + 1;
    // Speeds in bit/s, kept to the kbit/s.
    void note(quint64 bitsPerSecond, qint64 nowMs);
    quint64 at(qint64 nowMs) const;
    // The minute (of the steady clock) and highest value of each slot in
    // use, to save and take up again.
    std::vector<std::pair<qint64, quint64>> held() const;
    void setHeld(const std::vector<std::pair<qint64, quint64>> &held);
    bool operator==(const LatelyMax &) const = default;

private:
    std::array<qint32, kSlots> minute_{};
    std::array<quint32, kSlots> kbits_{};
};

// A link's capability as the window weighs steps against it.
struct Capability {
    LatelyMax reported;  // the speed the kernel reported (bit/s)
    LatelyMax sustained; // the rate the readings carried steadily (bit/s)
    bool operator==(const Capability &) const = default;
    // The speed steps are weighed against at nowMs, the margin included.
    quint64 bitsAt(qint64 nowMs) const;
};

class CounterWindow {
public:
    // Counting starts at this reading: nothing before it counts.
    void start(const Reading &final);
    // Takes up a saved window (nothing of it counted yet: total() is what
    // its best path counts from its final reading, whose value was read
    // since finalStill); the first closed of its readings were judged
    // misreadings.
    void restore(const Reading &final, qint64 finalStill, const std::vector<Reading> &readings, size_t closed,
                 const Capability &capability, bool wide);

    // A reading, and the link's speed as the kernel reports it now (bit/s,
    // 0 when it reports none). Readings that have been in the window
    // kWindowMs by then leave it first.
    void add(const Reading &r, quint64 reportedBits);
    // No reading at nowMs (the counter was not read): readings leave the
    // window all the same.
    void age(qint64 nowMs);

    // What the window counts: what became final, and the best path's count.
    quint64 total() const { return finalized_ + path_.count; }

    // What readings that left the window since the last call were:
    // misreadings left out, and steps to a reading that became final
    // uncounted (the counter went on from readings no admissible step
    // reached: a jump the link cannot carry, or a fall to a value it could
    // not carry, that stayed).
    struct Left {
        quint64 misreadings = 0;
        quint64 refusedSteps = 0;
        Reading refusedFrom, refusedTo; // the last such step
    };
    Left takeLeft();

    const Reading &finalReading() const { return final_; }
    // Since when the counter read the final reading's value.
    qint64 finalStill() const { return finalStill_; }
    // The counter counts in 64 bits: its path kept a reading at or above
    // 2^32 (a fall below is then no wrap over 2^32).
    bool wide() const { return wide_; }
    const ReadingLog &readings() const { return log_; }
    const Capability &capability() const { return capability_; }
    // The last reading taken (the final one when the window is empty).
    const Reading &lastReading() const { return log_.empty() ? final_ : log_.back(); }
    // The last reading the best path keeps (the final one when it keeps none).
    Reading pathEnd() const;
    // Readings of the window the best path leaves out now.
    int leftOut() const { return int(log_.size()) - path_.kept; }
    // The first readings of the window, judged misreadings as they left it:
    // kept until a reading after them becomes final, so that no step from
    // the final reading passes over them.
    size_t closed() const { return closed_; }

private:
    void leave(qint64 nowMs);
    // The first count readings go (the window is not clean).
    void dropFront(size_t count);
    // The best path again over the whole window.
    void recompute();
    void noteRate(const Reading &r);

    Reading final_;
    ReadingLog log_;
    quint64 finalized_ = 0;
    Path path_;
    // The best path keeps every reading of the window, each by a rise:
    // another admissible rise extends it, and nothing needs the nodes.
    bool clean_ = true;
    size_t closed_ = 0;
    bool wide_ = false;
    Capability capability_;
    quint64 capBits_ = 0; // the speed the path was weighed against
    // Since when the readings up to the final one, and up to the last one,
    // read its value.
    qint64 finalStill_ = 0;
    qint64 stillSince_ = 0;
    // The rates of the last raw steps (bit/s; 0 for a step that did not
    // rise), newest last, to tell a rate carried steadily.
    std::array<quint64, 4> rates_{};
    int rateCount_ = 0;
    Left left_;
    // While the window is not clean: its readings and nodes.
    std::vector<Reading> decoded_;
    std::vector<PathNode> nodes_;
};

} // namespace trafficd
