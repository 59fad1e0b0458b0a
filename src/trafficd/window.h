// One counter's kept window of readings, and the rule that counts it.
//
// A counter (an interface's bytes received, or sent) is read once a second.
// Most readings are what the counter holds; a few are not (a driver that
// reads zero or all ones for a while, a stale or foreign set of counters):
// those are misreadings. The window keeps the last final reading and every
// reading of the last kWindowMs. A path runs from the final reading through
// readings of the window in the order read; each step of it is
//   - a rise (counts the difference),
//   - a wrap over 2^32 on a counter not known to count in 64 bits (counts
//     2^32 - from + to), or
//   - a counter that started again (counts its new value; a wrap over 2^64
//     is one).
// A step cannot leave out a reading that lies on its way (for a rise, from
// its first value to its second; for a restart, at or below its new value;
// for a wrap, on either side of the top it crosses): a reading a step
// explains is no misreading.
//
// Each step has a price, counted in readings (kStepPrice): a rise the link's
// speed carries in the step's time is free, and one beyond it, up to what the
// ceiling carries, costs kStepPrice for each further multiple of what the
// speed carries; a wrap over 2^32 the speed carries in the step's time is
// free, however long the step; a counter that started again costs kStepPrice,
// and is a step only where the speed carries its new value in the time since
// the reading just before it in the window, kept or not. The step's time
// takes in the driver's lag: where the counter read still before, up to
// kLagMs more.
//
// The window counts the path whose readings left out plus its prices are
// fewest; of those the one that counts least; of those the one that ends
// latest. Nothing is decided by a save, a stop or midnight, only by readings
// leaving the window: one the best path keeps becomes final with what the
// path counted up to it; one it leaves out while it keeps a later one was a
// misreading; and one that leaves while the best path keeps none (a fall no
// restart explains, a jump beyond the ceiling or too dear for the readings
// after it) becomes the new final reading, its step uncounted.
#pragma once

#include "trafficd/varint.h"

#include <QtGlobal>
#include <array>
#include <limits>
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
// The speed taken for a link whose driver reports none and that carried
// nothing faster lately (a virtual link: veth, tunnel, bridge): 1 Gbit/s,
// with the margin.
inline constexpr quint64 kQuietBitsPerSecond = 1'000'000'000ull;
// The most any link carries: no rise beyond what this carries (with the
// margin) is a step, and no rate above it is taken as a link's.
inline constexpr quint64 kCeilingBitsPerSecond = 100'000'000'000ull;
// A counter that read still may have counted late (drivers that read their
// hardware's counters every second or two): a step from a reading that
// repeats the ones before it takes up to this much more time, as long as it
// stood still.
inline constexpr qint64 kLagMs = 2000;
// The price of a counter that started again, and of each further multiple
// of the speed a rise goes beyond it, in readings left out.
inline constexpr qint64 kStepPrice = 30;

// The most bytes bitsPerSecond carries in ms, with a tenth more for the
// samples' timing.
quint64 mostBytesIn(quint64 bitsPerSecond, qint64 ms);

// One step between two readings, by what it is.
struct Step {
    enum class Kind : quint8 { None, Rise, Wrap32, Restart };
    Kind kind = Kind::None; // None: no step
    quint64 bytes = 0;      // what it counts
    qint64 price = 0;       // in readings
    bool operator==(const Step &) const = default;
};
// The times a step is weighed in: from its first reading (the driver's lag
// included), and from the reading just before its second one in the window
// (likewise), which a restart's new value is weighed in.
struct StepTimes {
    qint64 step = 0;
    qint64 sinceBefore = 0;
};
// A rise; a wrap over 2^32 (for a counter not known to count in 64 bits);
// or a counter that started again, at speed bitsPerSecond (margin
// included). A fall both a wrap and a restart explain is given as the wrap
// (it is free); the restart is wrapOrRestart's second.
Step riseBetween(quint64 from, quint64 to, quint64 bitsPerSecond, qint64 stepMs);
Step wrapBetween(quint64 from, quint64 to, quint64 bitsPerSecond, qint64 stepMs, bool wide);
Step restartTo(quint64 to, quint64 bitsPerSecond, qint64 sinceBeforeMs);
// The cheapest of the three (the fewest readings, then the least count).
Step stepBetween(quint64 from, quint64 to, quint64 bitsPerSecond, const StepTimes &times, bool wide);
// Whether a reading of value, between the two readings of the step, lies
// on its way (the step cannot leave it out).
bool onTheWay(const Step &step, quint64 from, quint64 to, quint64 value);

// The best path over a window (see the top of this file).
struct Path {
    qint64 cost = 0;   // readings of the window left out, plus the prices
    quint64 count = 0; // bytes counted from the final reading
    int end = -1;      // the last reading kept; -1: the final one
    int kept = 0;      // readings kept after the final one
    bool operator==(const Path &) const = default;
};
// The best path from final (read still since finalStill) through readings
// (in the order read) at bitsPerSecond (margin included). The first closed
// readings were judged misreadings as they left the window: no path keeps
// them, and no step leaves them out where they lie on its way. wide: the
// counter is known to count in 64 bits.
Path bestPath(const Reading &final, qint64 finalStill, const std::vector<Reading> &readings,
              quint64 bitsPerSecond, size_t closed = 0, bool wide = false);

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
    // Calls visit(reading) for every reading, oldest first.
    template <typename Visit>
    void forEach(Visit &&visit) const;

private:
    std::vector<quint8> bytes_; // the changes after front_, from head_
    size_t head_ = 0;
    size_t count_ = 0;
    Reading front_, back_;
    // The time from the reading before front_ (back_) to it: what the next
    // one's time is told against.
    qint64 frontStep_ = 0, backStep_ = 0;
};

template <typename Visit>
void ReadingLog::forEach(Visit &&visit) const {
    if (count_ == 0)
        return;
    Reading r = front_;
    qint64 step = frontStep_;
    visit(r);
    size_t at = head_;
    for (size_t k = 1; k < count_; ++k) {
        const quint64 token = getVarint(bytes_, at);
        step += qint64(unzigzag(token >> 1));
        r.ms += step;
        if (token & 1)
            r.value += unzigzag(getVarint(bytes_, at));
        visit(r);
    }
}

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
    LatelyMax reported;  // the speed the driver reported (bit/s)
    LatelyMax sustained; // the rate the readings carried steadily (bit/s)
    bool operator==(const Capability &) const = default;
    // The speed steps are weighed against at nowMs, the margin included:
    // the larger of what the driver reported and what the readings
    // sustained lately; where the driver reported nothing, at least
    // kQuietBitsPerSecond (a slow rate read lately does not make the next
    // burst a jump).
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

    // A reading, and the link's speed as its driver reports it now (bit/s,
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
    // uncounted (the counter went on from readings no path the window
    // counts reached).
    struct Left {
        quint64 misreadings = 0;
        quint64 refusedSteps = 0;
        Reading refusedFrom, refusedTo; // the last such step
    };
    Left takeLeft();

    const Reading &finalReading() const { return final_; }
    // Since when the counter read the final reading's value.
    qint64 finalStill() const { return finalStill_; }
    // The counter counts in 64 bits: a reading at or above 2^32 became
    // final (a fall below is then no wrap over 2^32).
    bool wide() const { return wide_; }
    const ReadingLog &readings() const { return log_; }
    const Capability &capability() const { return capability_; }
    // The last reading taken (the final one when the window is empty).
    const Reading &lastReading() const { return log_.empty() ? final_ : log_.back(); }
    // The last reading the best path keeps (the final one when it keeps none).
    Reading pathEnd() const;
    // The best path now (its end an index into readings()).
    const Path &path() const { return path_; }
    // Readings of the window the best path leaves out now.
    int leftOut() const { return int(log_.size()) - path_.kept; }
    // The first readings of the window, judged misreadings as they left it:
    // kept until a reading after them becomes final, so that no step from
    // the final reading passes over them.
    size_t closed() const { return closed_; }

    // Each reading's best path from the final one, while the window is not
    // clean: its cost, count and the reading before it (-1: the final one).
    // Readings no path reaches (the closed ones among them) cost kUnreached.
    static constexpr qint32 kUnreached = std::numeric_limits<qint32>::max();
    struct Node {
        qint32 cost = kUnreached;
        qint32 from = -1;
        quint64 count = 0;
    };

private:
    void leave(qint64 nowMs);
    // The readings into the shared frame, unless they are there already
    // (framed_: since this call began, and kept in step with the log).
    void frame();
    // The best path again over the whole window.
    void recompute();
    // The nodes from first on again (those before it hold), and the best
    // path among them all.
    void recomputeFrom(size_t first, const std::vector<bool> *keep);
    void chooseBest();
    void checkClean();
    void noteRate(const Reading &r);
    // The first count readings go (judged: final or misread).
    void dropFront(size_t count);

    Reading final_;
    ReadingLog log_;
    quint64 finalized_ = 0;
    Path path_;
    // The best path keeps every reading of the window, each by a free rise:
    // another free rise extends it, and nothing needs the nodes.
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
    // While the window is not clean: one node per reading.
    std::vector<Node> nodes_;
    bool framed_ = false;
};

} // namespace trafficd
