#include "trafficd/window.h"
#include "base/everysecond.h"

#include "trafficd/varint.h"

#include <algorithm>
#include <limits>

namespace trafficd {

namespace {

constexpr quint64 kTop32 = quint64(1) << 32;

quint64 plus(quint64 a, quint64 b) { return a > ~quint64(0) - b ? ~quint64(0) : a + b; }

quint64 times(quint64 bits, quint64 factor) { return bits > ~quint64(0) / factor ? ~quint64(0) : bits * factor; }

qint64 minuteOf(qint64 ms) { return ms >= 0 ? ms / 60000 : (ms - 59999) / 60000; }

// bit/s of bytes carried in ms; 0 when the time is unknown.
quint64 rateOf(quint64 bytes, qint64 ms) {
    if (ms <= 0)
        return 0;
    const unsigned __int128 bits = (unsigned __int128)bytes * 8000 / quint64(ms);
    return bits > ~quint64(0) ? ~quint64(0) : quint64(bits);
}

// The speed of the ceiling, with the margin.
constexpr quint64 kCeilingBits = kCeilingBitsPerSecond * kSpeedMargin;

} // namespace

VONDREL_EVERY_SECOND quint64 mostBytesIn(quint64 bitsPerSecond, qint64 ms) {
    if (ms <= 0)
        return 0;
    // bits * ms / 8000 bytes, and a tenth more: exact, to the byte.
    const unsigned __int128 product = (unsigned __int128)bitsPerSecond * quint64(ms);
    if (product > ~(unsigned __int128)0 / 11)
        return ~quint64(0);
    const unsigned __int128 bytes = product * 11 / 80000;
    return bytes > ~quint64(0) ? ~quint64(0) : quint64(bytes);
}

VONDREL_EVERY_SECOND Step riseBetween(quint64 from, quint64 to, quint64 bitsPerSecond, qint64 stepMs) {
    if (to < from)
        return Step{};
    const quint64 rise = to - from;
    const quint64 carried = mostBytesIn(bitsPerSecond, stepMs);
    if (rise <= carried)
        return Step{Step::Kind::Rise, rise, 0};
    if (carried == 0 || rise > mostBytesIn(std::max(bitsPerSecond, kCeilingBits), stepMs))
        return Step{};
    // Each further multiple of what the speed carries: a rise of 1.8 times
    // costs one price, of 6.2 times six.
    const quint64 further = (rise - 1) / carried;
    constexpr quint64 kDearest = quint64(1) << 32; // dearer than any window could outweigh
    return Step{Step::Kind::Rise, rise, qint64(std::min(further, kDearest)) * kStepPrice};
}

Step wrapBetween(quint64 from, quint64 to, quint64 bitsPerSecond, qint64 stepMs, bool wide) {
    if (wide || to >= from || from >= kTop32)
        return Step{};
    const quint64 over = (kTop32 - from) + to;
    if (over > mostBytesIn(bitsPerSecond, stepMs))
        return Step{};
    return Step{Step::Kind::Wrap32, over, 0};
}

Step restartTo(quint64 to, quint64 bitsPerSecond, qint64 sinceBeforeMs) {
    if (to > mostBytesIn(bitsPerSecond, sinceBeforeMs))
        return Step{};
    return Step{Step::Kind::Restart, to, kStepPrice};
}

Step stepBetween(quint64 from, quint64 to, quint64 bitsPerSecond, const StepTimes &t, bool wide) {
    if (to >= from)
        return riseBetween(from, to, bitsPerSecond, t.step);
    const Step wrap = wrapBetween(from, to, bitsPerSecond, t.step, wide);
    return wrap.kind != Step::Kind::None ? wrap : restartTo(to, bitsPerSecond, t.sinceBefore);
}

bool onTheWay(const Step &step, quint64 from, quint64 to, quint64 value) {
    switch (step.kind) {
    case Step::Kind::Rise: return value >= from && value <= to;
    case Step::Kind::Wrap32: return (value >= from && value < kTop32) || value <= to;
    case Step::Kind::Restart: return value <= to;
    case Step::Kind::None: break;
    }
    return false;
}

namespace {

using Node = CounterWindow::Node;
constexpr qint64 kNever = std::numeric_limits<qint64>::max() / 4;

// A window's readings by place: 0 the final reading, then the readings in
// the order read.
struct Frame {
    struct Place {
        quint64 value;
        qint64 ms;
        qint64 stillSince; // since when the counter read the value
        // The least of cost - place over the places reached up to this one:
        // no path through a place up to it leaves fewer readings out.
        qint64 lowest;
    };
    std::vector<Place> at;

    size_t places() const { return at.size(); }
    // The driver's lag a step from a place takes in.
    qint64 lag(size_t place) const { return std::min(kLagMs, at[place].ms - at[place].stillSince); }
    void first(const Reading &final, qint64 finalStill, size_t readings) {
        at.resize(readings + 1);
        at[0] = Place{final.value, final.ms, std::min(finalStill, final.ms), 0};
    }
    void set(size_t place, const Reading &r) {
        const Place &before = at[place - 1];
        at[place] = Place{r.value, r.ms, r.value == before.value ? before.stillSince : r.ms, 0};
    }
    void load(const Reading &final, qint64 finalStill, const std::vector<Reading> &readings) {
        first(final, finalStill, readings.size());
        for (size_t k = 0; k < readings.size(); ++k)
            set(k + 1, readings[k]);
    }
    void load(const Reading &final, qint64 finalStill, const ReadingLog &log) {
        first(final, finalStill, log.size());
        Place *place = at.data();
        log.forEach([&](const Reading &r) {
            const qint64 still = r.value == place->value ? place->stillSince : r.ms;
            *++place = Place{r.value, r.ms, still, 0};
        });
    }
    void push(const Reading &r) {
        at.emplace_back();
        set(places() - 1, r);
    }
    // The first count places go: the one after them is the final reading.
    void dropFront(size_t count) { at.erase(at.begin(), at.begin() + qsizetype(count)); }
};

// The windows' frames are loaded one at a time (the service counts its
// counters one after another): one frame serves them all.
Frame &sharedFrame() {
    static Frame frame;
    return frame;
}
std::vector<char> &marks() {
    static std::vector<char> marks;
    return marks;
}

// The best path from the final reading that ends at place j, given the
// nodes of the places before it (nodes[k]: place k + 1) and the lowest cost
// up to each; places 1..closed are judged misreadings.
Node nodeAt(const Frame &f, const std::vector<Node> &nodes, size_t j, size_t closed, quint64 bits, bool wide) {
    const quint64 to = f.at[j].value;
    // A counter that started again is weighed in the time since the reading
    // just before it, whichever path keeps that one.
    const Step restart = restartTo(to, bits, f.at[j].ms - f.at[j - 1].ms + f.lag(j - 1));
    qint64 bestCost = kNever;
    quint64 bestCount = 0;
    qint32 bestFrom = -1;
    const auto consider = [&](qint64 cost, quint64 count, size_t from) {
        if (cost < bestCost || (cost == bestCost && count < bestCount)) {
            bestCost = cost;
            bestCount = count;
            bestFrom = qint32(from) - 1;
        }
    };
    // What lies between the place looked at and j: the highest value at or
    // below to (a rise or a restart to j would pass there) and the highest
    // below 2^32 (a wrap passes from its first value up to there).
    bool anyAtOrBelow = false, anyBelow32 = false;
    quint64 highestAtOrBelow = 0, highestBelow32 = 0;
    for (size_t i = j; i-- > 0;) {
        if (i == 0 || i > closed) {
            // No path through a place up to i leaves fewer readings out.
            if (f.at[i].lowest + qint64(j) - 1 > bestCost)
                break;
            const qint64 cost = i == 0 ? 0 : nodes[i - 1].cost;
            if (cost != CounterWindow::kUnreached) {
                const qint64 base = cost + qint64(j - i - 1);
                const quint64 count = i == 0 ? 0 : nodes[i - 1].count;
                const quint64 from = f.at[i].value;
                const qint64 stepMs = f.at[j].ms - f.at[i].ms + f.lag(i);
                if (from <= to) {
                    if (!(anyAtOrBelow && highestAtOrBelow >= from)) {
                        const Step s = riseBetween(from, to, bits, stepMs);
                        if (s.kind != Step::Kind::None)
                            consider(base + s.price, plus(count, s.bytes), i);
                    }
                } else if (!anyAtOrBelow) {
                    if (!(anyBelow32 && highestBelow32 >= from)) {
                        const Step s = wrapBetween(from, to, bits, stepMs, wide);
                        if (s.kind != Step::Kind::None)
                            consider(base + s.price, plus(count, s.bytes), i);
                    }
                    if (restart.kind != Step::Kind::None)
                        consider(base + restart.price, plus(count, restart.bytes), i);
                }
            }
        }
        if (i == 0)
            break;
        const quint64 v = f.at[i].value;
        if (v <= to) {
            highestAtOrBelow = anyAtOrBelow ? std::max(highestAtOrBelow, v) : v;
            anyAtOrBelow = true;
            // Further back, a rise would pass here, and a fall (a wrap, a
            // restart) too.
            if (highestAtOrBelow == to)
                break;
        }
        if (v < kTop32) {
            highestBelow32 = anyBelow32 ? std::max(highestBelow32, v) : v;
            anyBelow32 = true;
        }
    }
    if (bestCost >= CounterWindow::kUnreached)
        return Node{};
    return Node{qint32(bestCost), bestFrom, bestCount};
}

// The lowest cost up to each place from first on (those before it hold).
void lowestFrom(Frame &f, const std::vector<Node> &nodes, size_t first) {
    f.at[0].lowest = 0;
    for (size_t place = std::max<size_t>(first, 1); place < f.places(); ++place) {
        const Node &node = nodes[place - 1];
        const qint64 e = node.cost == CounterWindow::kUnreached ? kNever : qint64(node.cost) - qint64(place);
        f.at[place].lowest = std::min(f.at[place - 1].lowest, e);
    }
}

// The nodes of the places from first on (those marked kept hold, the others
// are found again), and the lowest costs from there; the nodes and lowest
// costs before first hold.
void nodesFrom(Frame &f, std::vector<Node> &nodes, size_t first, const std::vector<char> *kept, size_t closed,
               quint64 bits, bool wide) {
    f.at[0].lowest = 0;
    for (size_t place = std::max<size_t>(first, 1); place < f.places(); ++place) {
        Node &node = nodes[place - 1];
        if (!(kept && (*kept)[place - 1]))
            node = place <= closed ? Node{} : nodeAt(f, nodes, place, closed, bits, wide);
        const qint64 e = node.cost == CounterWindow::kUnreached ? kNever : qint64(node.cost) - qint64(place);
        f.at[place].lowest = std::min(f.at[place - 1].lowest, e);
    }
}

// The best of the paths ending at each place (the final one included): the
// fewest readings left out plus prices, then the least count, then the
// latest end.
Path bestOf(const std::vector<Node> &nodes) {
    const qint64 n = qint64(nodes.size());
    Path best{n, 0, -1, 0};
    for (size_t k = 0; k < nodes.size(); ++k) {
        const Node &node = nodes[k];
        if (node.cost == CounterWindow::kUnreached)
            continue;
        const qint64 cost = qint64(node.cost) + n - qint64(k) - 1;
        if (cost < best.cost || (cost == best.cost && node.count <= best.count))
            best = Path{cost, node.count, int(k), 0};
    }
    for (int k = best.end; k >= 0; k = nodes[size_t(k)].from)
        ++best.kept;
    return best;
}

} // namespace

Path bestPath(const Reading &final, qint64 finalStill, const std::vector<Reading> &readings, quint64 bitsPerSecond,
              size_t closed, bool wide) {
    Frame f;
    f.load(final, finalStill, readings);
    std::vector<Node> nodes(readings.size());
    nodesFrom(f, nodes, 1, nullptr, std::min(closed, readings.size()), bitsPerSecond, wide);
    return bestOf(nodes);
}

namespace {

// What readings usually are apart: the first step is told against it.
constexpr qint64 kUsualStepMs = 1000;

} // namespace

// A reading is one number, the change of its time step (zigzag) times two,
// plus one when its value changed too; then that change (zigzag).
VONDREL_EVERY_SECOND void ReadingLog::push(const Reading &r) {
    if (count_ == 0) {
        front_ = back_ = r;
        frontStep_ = backStep_ = kUsualStepMs;
        count_ = 1;
        return;
    }
    const qint64 step = std::max<qint64>(r.ms - back_.ms, 0);
    const bool moved = r.value != back_.value;
    putVarint(bytes_, zigzag(quint64(step - backStep_)) << 1 | (moved ? 1 : 0));
    if (moved)
        putVarint(bytes_, zigzag(r.value - back_.value));
    back_ = r;
    backStep_ = step;
    ++count_;
}

void ReadingLog::popFront() {
    if (count_ <= 1) {
        clear();
        return;
    }
    const quint64 token = getVarint(bytes_, head_);
    frontStep_ += qint64(unzigzag(token >> 1));
    front_.ms += frontStep_;
    if (token & 1)
        front_.value += unzigzag(getVarint(bytes_, head_));
    --count_;
    // The room of readings gone is given back now and then, in one move
    // (a window's readings take a few kilobytes at most).
    if (head_ >= 64 && head_ * 4 >= bytes_.size()) {
        bytes_.erase(bytes_.begin(), bytes_.begin() + qsizetype(head_));
        head_ = 0;
    }
}

VONDREL_EVERY_SECOND void ReadingLog::clear() {
    bytes_.clear();
    head_ = 0;
    count_ = 0;
    front_ = back_ = Reading{};
    frontStep_ = backStep_ = 0;
}

void ReadingLog::decode(std::vector<Reading> &out) const {
    out.clear();
    out.reserve(count_);
    forEach([&out](const Reading &r) { out.push_back(r); });
}

VONDREL_EVERY_SECOND void LatelyMax::note(quint64 bitsPerSecond, qint64 nowMs) {
    const auto kbits = quint32(std::min<quint64>(bitsPerSecond / 1000, std::numeric_limits<quint32>::max()));
    if (kbits == 0)
        return;
    const auto minute = qint32(std::clamp<qint64>(minuteOf(nowMs), std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max()));
    const size_t slot = size_t(((minute % kSlots) + kSlots) % kSlots);
    if (minute_[slot] != minute || kbits_[slot] == 0) {
        minute_[slot] = minute;
        kbits_[slot] = kbits;
    } else {
        kbits_[slot] = std::max(kbits_[slot], kbits);
    }
}

VONDREL_EVERY_SECOND quint64 LatelyMax::at(qint64 nowMs) const {
    const qint64 minute = minuteOf(nowMs);
    quint32 out = 0;
    for (size_t k = 0; k < size_t(kSlots); ++k)
        if (kbits_[k] && minute_[k] <= minute && minute - minute_[k] < kSlots)
            out = std::max(out, kbits_[k]);
    return quint64(out) * 1000;
}

std::vector<std::pair<qint64, quint64>> LatelyMax::held() const {
    std::vector<std::pair<qint64, quint64>> out;
    for (size_t k = 0; k < size_t(kSlots); ++k)
        if (kbits_[k])
            out.emplace_back(minute_[k], quint64(kbits_[k]) * 1000);
    std::sort(out.begin(), out.end());
    return out;
}

void LatelyMax::setHeld(const std::vector<std::pair<qint64, quint64>> &held) {
    *this = LatelyMax{};
    for (const auto &[minute, value] : held)
        note(value, minute * 60000);
}

VONDREL_EVERY_SECOND quint64 Capability::bitsAt(qint64 nowMs) const {
    const quint64 told = reported.at(nowMs);
    const quint64 carried = sustained.at(nowMs);
    const quint64 base = std::max({told, carried, told ? 0 : kQuietBitsPerSecond});
    return times(base, kSpeedMargin);
}

VONDREL_EVERY_SECOND void CounterWindow::start(const Reading &final) {
    final_ = final;
    log_.clear();
    finalized_ = 0;
    path_ = Path{};
    clean_ = true;
    closed_ = 0;
    wide_ = final.value >= kTop32;
    finalStill_ = stillSince_ = final.ms;
    capability_ = Capability{};
    capBits_ = 0;
    rates_ = {};
    rateCount_ = 0;
    left_ = Left{};
    std::vector<Node>().swap(nodes_);
}

void CounterWindow::restore(const Reading &final, qint64 finalStill, const std::vector<Reading> &readings,
                            size_t closed, const Capability &capability, bool wide) {
    start(final);
    capability_ = capability;
    wide_ = wide || final.value >= kTop32;
    finalStill_ = stillSince_ = std::min(finalStill, final.ms);
    Reading before = final;
    for (const Reading &r : readings) {
        if (r.value != before.value)
            stillSince_ = r.ms;
        log_.push(r);
        before = r;
    }
    closed_ = std::min(closed, readings.size());
    capBits_ = capability_.bitsAt(lastReading().ms);
    recompute();
}

VONDREL_EVERY_SECOND void CounterWindow::noteRate(const Reading &r) {
    const Reading &before = lastReading();
    const quint64 rate = r.value > before.value ? rateOf(r.value - before.value, r.ms - before.ms) : 0;
    std::move(rates_.begin() + 1, rates_.end(), rates_.begin());
    rates_.back() = rate;
    rateCount_ = std::min<int>(rateCount_ + 1, int(rates_.size()));
    if (rateCount_ < int(rates_.size()))
        return;
    // A rate read steadily, step after step, is one the link carries.
    const auto [low, high] = std::minmax_element(rates_.begin(), rates_.end());
    if (*low > 0 && *high / 2 <= *low && *low <= kCeilingBitsPerSecond)
        capability_.sustained.note(*low, r.ms);
}

VONDREL_EVERY_SECOND void CounterWindow::add(const Reading &r, quint64 reportedBits) {
    framed_ = false;
    capability_.reported.note(reportedBits, r.ms);
    noteRate(r);
    const quint64 bits = capability_.bitsAt(r.ms);
    if (bits != capBits_) {
        // A faster link leaves a clean path as it is: its free rises stay free.
        const bool keep = clean_ && bits > capBits_;
        capBits_ = bits;
        if (!keep)
            recompute();
    }
    leave(r.ms);
    const Reading before = lastReading();
    const qint64 still = log_.empty() ? finalStill_ : stillSince_;
    if (clean_) {
        log_.push(r);
        stillSince_ = r.value == before.value ? still : r.ms;
        const Step s = riseBetween(before.value, r.value, capBits_,
                                   r.ms - before.ms + std::min(kLagMs, before.ms - still));
        if (s.kind == Step::Kind::Rise && s.price == 0) {
            // The usual second.
            ++path_.kept;
            path_.count = plus(path_.count, s.bytes);
            path_.end = int(log_.size()) - 1;
            return;
        }
        recompute();
        return;
    }
    // One more node: its best path depends only on the nodes before it.
    frame();
    Frame &f = sharedFrame();
    log_.push(r);
    f.push(r);
    stillSince_ = r.value == before.value ? still : r.ms;
    if (nodes_.size() == nodes_.capacity())
        nodes_.reserve(nodes_.size() + 16);
    nodes_.emplace_back();
    nodesFrom(f, nodes_, f.places() - 1, nullptr, closed_, capBits_, wide_);
    // The path that ended best leaves one more reading out after it now.
    path_.cost += 1;
    const Node &node = nodes_.back();
    if (node.cost != kUnreached &&
        (node.cost < path_.cost || (node.cost == path_.cost && node.count <= path_.count))) {
        path_ = Path{node.cost, node.count, int(nodes_.size()) - 1, 0};
        for (int k = path_.end; k >= 0; k = nodes_[size_t(k)].from)
            ++path_.kept;
    }
}

void CounterWindow::age(qint64 nowMs) {
    framed_ = false;
    leave(nowMs);
}

void CounterWindow::frame() {
    if (framed_)
        return;
    Frame &f = sharedFrame();
    f.load(final_, finalStill_, log_);
    if (nodes_.size() == log_.size())
        lowestFrom(f, nodes_, 1);
    framed_ = true;
}

VONDREL_EVERY_SECOND void CounterWindow::leave(qint64 nowMs) {
    while (closed_ < log_.size()) {
        if (clean_) {
            const Reading front = log_.front();
            if (nowMs - front.ms <= kWindowMs)
                return;
            // On the path, by a free rise: final now, with what it counted.
            const quint64 counted = front.value - final_.value;
            finalized_ = plus(finalized_, counted);
            path_.count -= std::min(counted, path_.count);
            --path_.kept;
            --path_.end;
            if (front.value != final_.value)
                finalStill_ = front.ms;
            final_ = front;
            wide_ = wide_ || front.value >= kTop32;
            log_.popFront();
            continue;
        }
        frame();
        Frame &f = sharedFrame();
        const size_t k = closed_;
        const Reading reading{f.at[k + 1].value, f.at[k + 1].ms};
        if (nowMs - reading.ms <= kWindowMs)
            return;
        // The first reading the best path keeps.
        int first = path_.end;
        while (first >= 0 && nodes_[size_t(first)].from >= 0)
            first = nodes_[size_t(first)].from;
        // Which readings' best paths pass through this one.
        std::vector<char> &through = marks();
        through.assign(nodes_.size(), 0);
        for (size_t m = k + 1; m < nodes_.size(); ++m) {
            const qint32 from = nodes_[m].from;
            through[m] = from == qint32(k) || (from > qint32(k) && through[size_t(from)]);
        }
        if (first == int(k)) {
            // On the path: what the path counted up to it becomes final, with
            // the misreadings before it. The paths through it hold, less what
            // they had come to there; the others are found again from it.
            const Node here = nodes_[k];
            finalized_ = plus(finalized_, here.count);
            final_ = reading;
            finalStill_ = f.at[k + 1].stillSince;
            const bool widened = !wide_ && reading.value >= kTop32;
            wide_ = wide_ || widened;
            dropFront(k + 1);
            f.dropFront(k + 1);
            through.erase(through.begin(), through.begin() + qsizetype(k + 1));
            for (size_t m = 0; m < nodes_.size(); ++m) {
                Node &node = nodes_[m];
                if (!through[m])
                    continue;
                node.cost -= here.cost;
                node.count -= std::min(here.count, node.count);
                node.from = node.from == qint32(k) ? -1 : node.from - qint32(k + 1);
            }
            if (widened) {
                recompute();
                continue;
            }
            // Unreached readings stay so: a path from here is one through here.
            size_t changed = nodes_.size() + 1;
            for (size_t m = 0; m < nodes_.size(); ++m) {
                through[m] = through[m] || nodes_[m].cost == kUnreached;
                if (!through[m] && changed > nodes_.size())
                    changed = m + 1;
            }
            // The lowest costs before the first node found again are those of
            // the paths through it, shifted alike.
            lowestFrom(f, nodes_, 1);
            nodesFrom(f, nodes_, changed, &through, closed_, capBits_, wide_);
        } else if (path_.end >= 0) {
            // Left out while later readings are kept: a misreading (unless it
            // read what the final reading did: a counter that counted late).
            // It stays while the final reading is before it, so that no step
            // from there passes over it; the paths through it are found again.
            if (reading.value != final_.value)
                ++left_.misreadings;
            ++closed_;
            size_t changed = nodes_.size() + 1;
            for (size_t m = k; m < nodes_.size(); ++m) {
                through[m] = !through[m];
                if (!through[m] && changed > nodes_.size())
                    changed = m + 1;
            }
            through[k] = 0;
            changed = std::min(changed, k + 1);
            nodesFrom(f, nodes_, changed, &through, closed_, capBits_, wide_);
        } else {
            // No reading of the window joined the final one: the counter went on
            // from this one, and the step to it is not counted.
            ++left_.refusedSteps;
            left_.refusedFrom = final_;
            left_.refusedTo = reading;
            final_ = reading;
            finalStill_ = f.at[k + 1].stillSince;
            wide_ = wide_ || reading.value >= kTop32;
            dropFront(k + 1);
            recompute();
            continue;
        }
        chooseBest();
        checkClean();
    }
}

void CounterWindow::dropFront(size_t count) {
    for (size_t k = 0; k < count; ++k)
        log_.popFront();
    nodes_.erase(nodes_.begin(), nodes_.begin() + qsizetype(std::min(count, nodes_.size())));
    closed_ = 0;
}

void CounterWindow::recompute() {
    if (log_.empty()) {
        path_ = Path{};
        clean_ = true;
        std::vector<Node>().swap(nodes_);
        return;
    }
    clean_ = false;
    framed_ = false;
    frame();
    Frame &f = sharedFrame();
    if (nodes_.capacity() < log_.size())
        nodes_.reserve(log_.size() + 16);
    nodes_.assign(log_.size(), Node{});
    nodesFrom(f, nodes_, 1, nullptr, closed_, capBits_, wide_);
    chooseBest();
    checkClean();
}

void CounterWindow::chooseBest() { path_ = bestOf(nodes_); }

void CounterWindow::checkClean() {
    if (clean_ || closed_ != 0 || path_.cost != 0 || path_.end != int(log_.size()) - 1)
        return;
    // Every reading kept, each by a free step: clean where each is a rise.
    frame();
    const Frame &f = sharedFrame();
    for (size_t place = 1; place < f.places(); ++place)
        if (f.at[place].value < f.at[place - 1].value)
            return;
    clean_ = true;
    std::vector<Node>().swap(nodes_);
}

Reading CounterWindow::pathEnd() const {
    if (path_.end < 0)
        return final_;
    if (clean_)
        return log_.back();
    std::vector<Reading> readings;
    log_.decode(readings);
    return readings[size_t(path_.end)];
}

VONDREL_EVERY_SECOND CounterWindow::Left CounterWindow::takeLeft() {
    const Left out = left_;
    left_ = Left{};
    return out;
}

} // namespace trafficd
