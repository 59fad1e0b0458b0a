// The counting rule read plainly, for the tests to hold the window against:
// its own speed, prices and steps, every path of a short window tried, and a
// window kept second by second with the rule's own judgement of the readings
// that leave it. Nothing here calls the code under test.
//
// The rule, in words. A counter keeps its last final reading and every
// reading of the last five minutes. A path runs from the final reading
// through readings in the order read; a step is a rise (counts the
// difference), a wrap over 2^32 on a counter not known to count in 64 bits
// (counts 2^32 - from + to), or a counter that started again (counts its new
// value). A step cannot leave out a reading on its way: for a rise, from its
// first value to its second; for a restart, at or below its new value; for a
// wrap, on either side of the top it crosses. The link's speed is the larger
// of what its driver reported and the rate its readings sustained lately,
// times the margin (2); a link whose driver reports nothing is taken at 1
// Gbit/s at least. A speed carries, in a time, its bits over eight and a
// tenth more for the samples' timing. The step's time runs from its first
// reading, and the driver's lag adds to it the time that reading had stood
// still, up to two seconds. Prices, in readings (P = 30): a rise the speed
// carries is free; beyond it, up to what the ceiling (100 Gbit/s times the
// margin) carries, P for each further multiple of what the speed carries; a
// wrap the speed carries is free, however long; a counter that started again
// costs P and is a step only where the speed carries its new value in the
// time since the reading just before it in the window (kept or not, with
// that one's lag). The window counts the path whose readings left out plus
// prices are fewest, then the one that counts least, then the one that ends
// latest (and of paths alike in all three, the one whose kept readings are
// the later, looked at from its end). A reading leaving the window becomes
// final where that path keeps it, is a misreading where it keeps a later
// one, and else becomes the final reading with its step uncounted. A
// counter is known to count in 64 bits once a final reading is at or above
// 2^32.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace rule {

using u128 = unsigned __int128;

constexpr qint64 P = 30;
constexpr u128 kMargin = 2;
constexpr u128 kNothingReportedBits = 1'000'000'000;
constexpr u128 kCeilingBits = u128(100'000'000'000ull) * kMargin;
constexpr qint64 kLagMs = 2000;
constexpr quint64 kTop32 = quint64(1) << 32;
constexpr qint64 kWindowMs = 5 * 60 * 1000;

struct Reading {
    quint64 value = 0;
    qint64 ms = 0;
};

inline u128 carries(u128 bits, qint64 ms) { return ms <= 0 ? 0 : bits * u128(ms) * 11 / 80000; }

enum Kind { Rise, Wrap, Restart };
struct Option {
    Kind kind;
    u128 bytes;
    qint64 price;
};

// Every step from one reading to another: stepMs from the first (with its
// lag), sinceBeforeMs from the reading just before the second (with its).
inline std::vector<Option> options(quint64 from, quint64 to, u128 speed, qint64 stepMs, qint64 sinceBeforeMs,
                                   bool wide) {
    std::vector<Option> out;
    if (to >= from) {
        const u128 rise = to - from;
        const u128 free = carries(speed, stepMs);
        if (rise <= free)
            out.push_back({Rise, rise, 0});
        else if (free > 0 && rise <= carries(std::max(speed, kCeilingBits), stepMs)) {
            // How many times what the speed carries the rise is, rounded up.
            const u128 multiples = (rise + free - 1) / free;
            out.push_back({Rise, rise, qint64(multiples - 1) * P});
        }
        return out;
    }
    if (!wide && from < kTop32) {
        const u128 over = u128(kTop32 - from) + to;
        if (over <= carries(speed, stepMs))
            out.push_back({Wrap, over, 0});
    }
    if (to <= carries(speed, sinceBeforeMs))
        out.push_back({Restart, to, P});
    return out;
}

inline bool onTheWay(Kind kind, quint64 from, quint64 to, quint64 v) {
    switch (kind) {
    case Rise: return from <= v && v <= to;
    case Wrap: return (from <= v && v < kTop32) || v <= to;
    case Restart: return v <= to;
    }
    return false;
}

struct Window {
    Reading final;
    qint64 finalStill = 0;
    std::vector<Reading> readings;
    size_t closed = 0;
    bool wide = false;
    u128 speed = 0;

    // Place 0 is the final reading, place k + 1 reading k.
    size_t places() const { return readings.size() + 1; }
    const Reading &at(size_t place) const { return place ? readings[place - 1] : final; }
    bool open(size_t place) const { return place == 0 || place > closed; }
    // The lag of each place: how long the counter had read its value, up to
    // kLagMs.
    std::vector<qint64> lags() const {
        std::vector<qint64> still(places()), lag(places());
        still[0] = std::min(finalStill, final.ms);
        for (size_t p = 1; p < places(); ++p)
            still[p] = at(p).value == at(p - 1).value ? still[p - 1] : at(p).ms;
        for (size_t p = 0; p < places(); ++p)
            lag[p] = std::min(kLagMs, at(p).ms - still[p]);
        return lag;
    }
    // The cheapest step from place i to place j that leaves out none of the
    // readings between on its way; none: price < 0.
    Option step(size_t i, size_t j, const std::vector<qint64> &lag) const {
        Option best{Rise, 0, -1};
        const Reading &a = at(i), &b = at(j);
        for (const Option &o : options(a.value, b.value, speed, b.ms - a.ms + lag[i],
                                       b.ms - at(j - 1).ms + lag[j - 1], wide)) {
            bool clear = true;
            for (size_t k = i + 1; k < j && clear; ++k)
                clear = !onTheWay(o.kind, a.value, b.value, at(k).value);
            if (clear && (best.price < 0 || o.price < best.price || (o.price == best.price && o.bytes < best.bytes)))
                best = o;
        }
        return best;
    }
};

struct Best {
    qint64 cost = 0;
    u128 count = 0;
    std::vector<size_t> kept; // places, in order
    int end() const { return kept.empty() ? -1 : int(kept.back()) - 1; }
};

// Fewer readings left out plus prices; less counted; a later end; the later
// readings kept, looked at from the end.
inline bool better(const Best &a, const Best &b) {
    if (a.cost != b.cost)
        return a.cost < b.cost;
    if (a.count != b.count)
        return a.count < b.count;
    if (a.end() != b.end())
        return a.end() > b.end();
    auto x = a.kept.rbegin(), y = b.kept.rbegin();
    for (; x != a.kept.rend() && y != b.kept.rend(); ++x, ++y)
        if (*x != *y)
            return *x > *y;
    return y == b.kept.rend() && x != a.kept.rend();
}

// Every subset of the open readings, as a path (short windows only).
inline Best everyPath(const Window &w) {
    const size_t n = w.readings.size();
    const auto lag = w.lags();
    Best best{qint64(n), 0, {}};
    for (quint32 mask = 1; mask < (quint32(1) << n); ++mask) {
        Best here;
        size_t from = 0;
        bool ok = true;
        for (size_t k = 0; k < n && ok; ++k) {
            if (!(mask & (quint32(1) << k)))
                continue;
            const size_t place = k + 1;
            ok = w.open(place);
            const Option o = ok ? w.step(from, place, lag) : Option{Rise, 0, -1};
            ok = ok && o.price >= 0;
            here.cost += o.price;
            here.count += o.bytes;
            here.kept.push_back(place);
            from = place;
        }
        if (!ok)
            continue;
        here.cost += qint64(n - here.kept.size());
        if (better(here, best))
            best = here;
    }
    return best;
}

// The same, place by place: the best path to each place from the ones
// before it (for windows of any length). nodes gets, for each place, its
// cost, count and the place before it (-1: none reaches it).
struct Node {
    qint64 cost = -1;
    u128 count = 0;
    int from = -1;
};
inline Best bestByPlace(const Window &w, std::vector<Node> *nodesOut = nullptr) {
    const size_t n = w.readings.size();
    const auto lag = w.lags();
    std::vector<Node> nodes(w.places());
    nodes[0] = Node{0, 0, -1};
    for (size_t j = 1; j < w.places(); ++j) {
        if (!w.open(j))
            continue;
        const Reading &b = w.at(j);
        // What lies between place i and j, kept up as i goes back.
        bool anyAtOrBelow = false, anyBelow32 = false;
        quint64 highestAtOrBelow = 0, highestBelow32 = 0;
        for (size_t i = j; i-- > 0;) {
            if (w.open(i) && nodes[i].cost >= 0) {
                const Reading &a = w.at(i);
                for (const Option &o : options(a.value, b.value, w.speed, b.ms - a.ms + lag[i],
                                               b.ms - w.at(j - 1).ms + lag[j - 1], w.wide)) {
                    bool blocked = false;
                    switch (o.kind) {
                    case Rise: blocked = anyAtOrBelow && highestAtOrBelow >= a.value; break;
                    case Restart: blocked = anyAtOrBelow; break;
                    case Wrap: blocked = anyAtOrBelow || (anyBelow32 && highestBelow32 >= a.value); break;
                    }
                    if (blocked)
                        continue;
                    const qint64 cost = nodes[i].cost + qint64(j - i - 1) + o.price;
                    const u128 count = nodes[i].count + o.bytes;
                    Node &node = nodes[j];
                    // Of two alike, the later place before it (found first).
                    if (node.cost < 0 || cost < node.cost || (cost == node.cost && count < node.count))
                        node = Node{cost, count, int(i)};
                }
            }
            if (i == 0)
                break;
            const quint64 v = w.at(i).value;
            if (v <= b.value) {
                highestAtOrBelow = anyAtOrBelow ? std::max(highestAtOrBelow, v) : v;
                anyAtOrBelow = true;
            }
            if (v < kTop32) {
                highestBelow32 = anyBelow32 ? std::max(highestBelow32, v) : v;
                anyBelow32 = true;
            }
        }
    }
    Best best{qint64(n), 0, {}};
    int bestPlace = 0;
    for (size_t j = 1; j < w.places(); ++j) {
        if (nodes[j].cost < 0)
            continue;
        const qint64 cost = nodes[j].cost + qint64(n - j);
        if (cost < best.cost || (cost == best.cost && nodes[j].count <= best.count)) {
            best.cost = cost;
            best.count = nodes[j].count;
            bestPlace = int(j);
        }
    }
    for (int p = bestPlace; p > 0; p = nodes[size_t(p)].from)
        best.kept.insert(best.kept.begin(), size_t(p));
    if (nodesOut)
        *nodesOut = std::move(nodes);
    return best;
}

// The speed of a link: what its driver reported and what its readings
// sustained (four rising steps in a row, the fastest at most twice the
// slowest: the slowest), kept to the kbit/s, over the minute of the steady
// clock and the ten before it.
class Speed {
public:
    void reported(quint64 bits, qint64 ms) { note(reported_, bits, ms); }
    void read(const Reading &before, const Reading &r) {
        u128 rate = 0;
        if (r.value > before.value && r.ms > before.ms)
            rate = u128(r.value - before.value) * 8000 / u128(r.ms - before.ms);
        rates_.push_back(rate);
        if (rates_.size() > 4)
            rates_.erase(rates_.begin());
        if (rates_.size() < 4)
            return;
        const u128 low = *std::min_element(rates_.begin(), rates_.end());
        const u128 high = *std::max_element(rates_.begin(), rates_.end());
        if (low > 0 && high / 2 <= low && low <= 100'000'000'000ull)
            note(sustained_, quint64(low), r.ms);
    }
    u128 at(qint64 ms) const {
        const u128 told = lately(reported_, ms), carried = lately(sustained_, ms);
        u128 base = std::max(told, carried);
        if (told == 0)
            base = std::max(base, kNothingReportedBits);
        return base * kMargin;
    }

private:
    static qint64 minuteOf(qint64 ms) { return ms >= 0 ? ms / 60000 : (ms - 59999) / 60000; }
    static void note(std::vector<std::pair<qint64, u128>> &notes, quint64 bits, qint64 ms) {
        if (bits / 1000 > 0)
            notes.emplace_back(minuteOf(ms), u128(std::min<quint64>(bits / 1000, 0xffffffffu)) * 1000);
    }
    static u128 lately(const std::vector<std::pair<qint64, u128>> &notes, qint64 ms) {
        u128 out = 0;
        const qint64 now = minuteOf(ms);
        for (const auto &[minute, bits] : notes)
            if (minute <= now && now - minute <= 10)
                out = std::max(out, bits);
        return out;
    }
    std::vector<std::pair<qint64, u128>> reported_, sustained_;
    std::vector<u128> rates_;
};

// A window kept second by second, as the rule judges the readings leaving it.
class KeptWindow {
public:
    explicit KeptWindow(const Reading &first) {
        w_.final = first;
        w_.finalStill = first.ms;
        w_.wide = first.value >= kTop32;
        last_ = first;
    }
    void add(const Reading &r, quint64 reportedBits) {
        speed_.reported(reportedBits, r.ms);
        speed_.read(last_, r);
        last_ = r;
        w_.speed = speed_.at(r.ms);
        leave(r.ms);
        w_.readings.push_back(r);
    }
    void age(qint64 ms) { leave(ms); }
    u128 total() const { return finalized_ + bestByPlace(w_).count; }
    const Window &window() const { return w_; }
    quint64 misreadings = 0, refused = 0;

private:
    void leave(qint64 now) {
        while (w_.closed < w_.readings.size() && now - w_.readings[w_.closed].ms > kWindowMs) {
            std::vector<Node> nodes;
            const Best best = bestByPlace(w_, &nodes);
            const size_t place = w_.closed + 1;
            const Reading leaving = w_.readings[w_.closed];
            if (!best.kept.empty() && best.kept.front() == place) {
                finalized_ += nodes[place].count;
            } else if (!best.kept.empty()) {
                if (leaving.value != w_.final.value)
                    ++misreadings;
                ++w_.closed;
                continue;
            } else {
                ++refused;
            }
            // The counter read the leaving value since...
            qint64 still = std::min(w_.finalStill, w_.final.ms);
            Reading before = w_.final;
            for (size_t p = 1; p <= place; ++p) {
                if (w_.at(p).value != before.value)
                    still = w_.at(p).ms;
                before = w_.at(p);
            }
            w_.final = leaving;
            w_.finalStill = still;
            w_.wide = w_.wide || leaving.value >= kTop32;
            w_.readings.erase(w_.readings.begin(), w_.readings.begin() + qsizetype(place));
            w_.closed = 0;
        }
    }
    Window w_;
    Speed speed_;
    Reading last_;
    u128 finalized_ = 0;
};

} // namespace rule
