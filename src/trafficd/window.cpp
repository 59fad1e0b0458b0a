#include "trafficd/window.h"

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
    const double bits = double(bytes) * 8 * 1000 / double(ms);
    return bits >= 1.8e19 ? ~quint64(0) : quint64(bits);
}

} // namespace

quint64 mostBytesIn(quint64 bitsPerSecond, qint64 ms) {
    const double bytes = double(bitsPerSecond) / 8 * double(std::max<qint64>(ms, 0)) / 1000 * 1.1;
    return bytes >= 1.8e19 ? ~quint64(0) : quint64(bytes);
}

Step stepBetween(quint64 from, quint64 to, const StepLimits &limits) {
    using K = Step::Kind;
    if (to >= from)
        return to - from <= limits.rise ? Step{K::Rise, to - from} : Step{};
    if (from < kTop32 && limits.wrap32) {
        const quint64 over = (kTop32 - from) + to;
        if (over <= limits.wrap)
            return Step{K::Wrap32, over};
    }
    const quint64 over64 = to - from; // modulo 2^64
    if (over64 <= limits.wrap)
        return Step{K::Wrap64, over64};
    if (to <= limits.restart)
        return Step{K::Restart, to};
    return Step{};
}

namespace {

// What a step from a reading at fromMs, read still since stillSince, to one
// at toMs may carry at capBits.
StepLimits limitsOf(quint64 capBits, qint64 fromMs, qint64 stillSince, qint64 toMs, bool wide) {
    const qint64 ms = toMs - fromMs;
    const qint64 late = std::min(kLagMs, fromMs - stillSince);
    const quint64 rise = mostBytesIn(capBits, ms + late);
    return StepLimits{rise, mostBytesIn(capBits, ms), ms <= kWrapMs ? rise : 0, !wide};
}

} // namespace

bool onTheWay(const Step &step, quint64 from, quint64 to, quint64 value) {
    switch (step.kind) {
    case Step::Kind::Rise: return value >= from && value <= to;
    case Step::Kind::Wrap32: return (value >= from && value < kTop32) || value <= to;
    case Step::Kind::Wrap64: return value >= from || value <= to;
    case Step::Kind::Restart: return value <= to;
    case Step::Kind::None: break;
    }
    return false;
}

Path bestPath(const Reading &final, qint64 finalStill, const std::vector<Reading> &readings, quint64 capBits,
              std::vector<PathNode> &nodes, size_t closed, bool wide) {
    const int n = int(readings.size());
    nodes.assign(size_t(n), PathNode{});
    for (int j = 0; j < n; ++j) {
        const Reading &before = j > 0 ? readings[size_t(j - 1)] : final;
        const qint64 beforeStill = j > 0 ? nodes[size_t(j - 1)].stillSince : finalStill;
        nodes[size_t(j)].stillSince = readings[size_t(j)].value != before.value ? readings[size_t(j)].ms : beforeStill;
    }
    Path best;
    for (int j = int(std::min<size_t>(closed, size_t(n))); j < n; ++j) {
        const Reading &to = readings[size_t(j)];
        PathNode node;
        node.stillSince = nodes[size_t(j)].stillSince;
        // What the readings between i and j hold, as the step from i would
        // leave them out: the highest at or below to.value (a rise or a
        // restart to it would pass there), the highest below 2^32 and the
        // highest of all (a wrap passes from its first reading up).
        bool anyAtOrBelow = false, anyBelow32 = false, anyAtAll = false;
        quint64 atOrBelow = 0, below32 = 0, highest = 0;
        for (int i = j - 1; i >= -1; --i) {
            if (i < j - 1) {
                const quint64 v = readings[size_t(i + 1)].value;
                if (v <= to.value) {
                    atOrBelow = anyAtOrBelow ? std::max(atOrBelow, v) : v;
                    anyAtOrBelow = true;
                }
                if (v < kTop32) {
                    below32 = anyBelow32 ? std::max(below32, v) : v;
                    anyBelow32 = true;
                }
                highest = anyAtAll ? std::max(highest, v) : v;
                anyAtAll = true;
            }
            // No path to i keeps more than the readings up to it.
            if (i + 2 < node.kept)
                break;
            const int keptBefore = i >= 0 ? nodes[size_t(i)].kept : 0;
            if (keptBefore < 0 || keptBefore + 1 < node.kept)
                continue;
            const Reading &from = i >= 0 ? readings[size_t(i)] : final;
            const qint64 still = i >= 0 ? nodes[size_t(i)].stillSince : finalStill;
            const Step s = stepBetween(from.value, to.value, limitsOf(capBits, from.ms, still, to.ms, wide));
            bool blocked = false;
            switch (s.kind) {
            case Step::Kind::None: continue;
            case Step::Kind::Rise: blocked = anyAtOrBelow && atOrBelow >= from.value; break;
            case Step::Kind::Restart: blocked = anyAtOrBelow; break;
            case Step::Kind::Wrap32: blocked = anyAtOrBelow || (anyBelow32 && below32 >= from.value); break;
            case Step::Kind::Wrap64: blocked = anyAtOrBelow || (anyAtAll && highest >= from.value); break;
            }
            if (blocked)
                continue;
            const quint64 count = plus(i >= 0 ? nodes[size_t(i)].count : 0, s.bytes);
            if (keptBefore + 1 > node.kept || count < node.count) {
                node.kept = keptBefore + 1;
                node.count = count;
                node.from = i;
            }
        }
        nodes[size_t(j)] = node;
        if (node.kept > best.kept || (node.kept > 0 && node.kept == best.kept && node.count <= best.count))
            best = Path{node.kept, node.count, j};
    }
    return best;
}

namespace {

// What readings usually are apart: the first step is told against it.
constexpr qint64 kUsualStepMs = 1000;

} // namespace

// A reading is one number, the change of its time step (zigzag) times two,
// plus one when its value changed too; then that change (zigzag).
void ReadingLog::push(const Reading &r) {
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
    // The room of readings gone is given back now and then, in one move.
    if (head_ >= 256 && head_ * 2 >= bytes_.size()) {
        bytes_.erase(bytes_.begin(), bytes_.begin() + qsizetype(head_));
        head_ = 0;
    }
}

void ReadingLog::clear() {
    bytes_.clear();
    head_ = 0;
    count_ = 0;
    front_ = back_ = Reading{};
    frontStep_ = backStep_ = 0;
}

void ReadingLog::decode(std::vector<Reading> &out) const {
    out.resize(count_);
    if (count_ == 0)
        return;
    Reading r = front_;
    qint64 step = frontStep_;
    out[0] = r;
    size_t at = head_;
    for (size_t k = 1; k < count_; ++k) {
        const quint64 token = getVarint(bytes_, at);
        step += qint64(unzigzag(token >> 1));
        r.ms += step;
        if (token & 1)
            r.value += unzigzag(getVarint(bytes_, at));
        out[k] = r;
    }
}

void LatelyMax::note(quint64 bitsPerSecond, qint64 nowMs) {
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

quint64 LatelyMax::at(qint64 nowMs) const {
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

quint64 Capability::bitsAt(qint64 nowMs) const {
    const quint64 told = reported.at(nowMs);
    const quint64 carried = sustained.at(nowMs);
    const quint64 base = told ? std::max(told, carried) : std::max(carried, kQuietBitsPerSecond);
    return times(base, kSpeedMargin);
}

void CounterWindow::start(const Reading &final) {
    final_ = final;
    log_.clear();
    finalized_ = 0;
    path_ = Path{};
    clean_ = true;
    closed_ = 0;
    wide_ = false;
    finalStill_ = stillSince_ = final.ms;
    capability_ = Capability{};
    capBits_ = 0;
    rates_ = {};
    rateCount_ = 0;
    left_ = Left{};
    std::vector<Reading>().swap(decoded_);
    std::vector<PathNode>().swap(nodes_);
}

void CounterWindow::restore(const Reading &final, qint64 finalStill, const std::vector<Reading> &readings,
                            size_t closed, const Capability &capability, bool wide) {
    start(final);
    capability_ = capability;
    wide_ = wide;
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

void CounterWindow::noteRate(const Reading &r) {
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

void CounterWindow::add(const Reading &r, quint64 reportedBits) {
    capability_.reported.note(reportedBits, r.ms);
    noteRate(r);
    const quint64 bits = capability_.bitsAt(r.ms);
    if (bits != capBits_) {
        // A faster link leaves a clean path as it is: its rises stay rises.
        const bool keep = clean_ && bits > capBits_;
        capBits_ = bits;
        if (!keep)
            recompute();
    }
    leave(r.ms);
    const Reading before = lastReading();
    const qint64 still = log_.empty() ? finalStill_ : stillSince_;
    log_.push(r);
    stillSince_ = r.value == before.value ? still : r.ms;
    if (clean_) {
        const Step s = stepBetween(before.value, r.value, limitsOf(capBits_, before.ms, still, r.ms, wide_));
        if (s.kind == Step::Kind::Rise) {
            // The usual second.
            ++path_.kept;
            path_.count = plus(path_.count, s.bytes);
            path_.end = int(log_.size()) - 1;
            if (!wide_ && r.value >= kTop32)
                wide_ = true; // a clean path has no wrap to weigh again
            return;
        }
    }
    recompute();
    if (!wide_ && pathEnd().value >= kTop32) {
        wide_ = true;
        recompute();
    }
}

void CounterWindow::age(qint64 nowMs) { leave(nowMs); }

void CounterWindow::leave(qint64 nowMs) {
    while (closed_ < log_.size()) {
        if (clean_) {
            const Reading front = log_.front();
            if (nowMs - front.ms <= kWindowMs)
                return;
            // On the path, by a rise: final now, with what it counted.
            const quint64 counted = front.value - final_.value;
            finalized_ = plus(finalized_, counted);
            path_.count -= std::min(counted, path_.count);
            --path_.kept;
            --path_.end;
            if (front.value != final_.value)
                finalStill_ = front.ms;
            final_ = front;
            log_.popFront();
            continue;
        }
        const size_t k = closed_;
        const Reading reading = decoded_[k];
        if (nowMs - reading.ms <= kWindowMs)
            return;
        // The first reading the path keeps.
        int first = path_.end;
        while (first >= 0 && nodes_[size_t(first)].from >= 0)
            first = nodes_[size_t(first)].from;
        if (first == int(k)) {
            // On the path: what the path counted up to it becomes final, with
            // the misreadings before it, and the rest of the path is still the
            // best from it.
            const quint64 counted = nodes_[k].count;
            finalized_ = plus(finalized_, counted);
            final_ = reading;
            finalStill_ = nodes_[k].stillSince;
            dropFront(k + 1);
            for (PathNode &node : nodes_) {
                node.kept -= 1;
                node.count -= std::min(counted, node.count);
                node.from -= int(k + 1);
            }
            path_.kept -= 1;
            path_.count -= std::min(counted, path_.count);
            path_.end -= int(k + 1);
            continue;
        }
        if (path_.end >= 0) {
            // Left out while later readings are kept: a misreading (unless it
            // read what the final reading did: a counter that counted late).
            // It stays while the final reading is before it, so that no step
            // from there passes over it; the path is the same.
            if (reading.value != final_.value)
                ++left_.misreadings;
            ++closed_;
            continue;
        }
        // No reading of the window joined the final one: the counter went on
        // from this one, and the step to it is not counted.
        ++left_.refusedSteps;
        left_.refusedFrom = final_;
        left_.refusedTo = reading;
        final_ = reading;
        finalStill_ = nodes_[k].stillSince;
        dropFront(k + 1);
        recompute();
    }
}

void CounterWindow::dropFront(size_t count) {
    for (size_t k = 0; k < count; ++k)
        log_.popFront();
    decoded_.erase(decoded_.begin(), decoded_.begin() + qsizetype(count));
    nodes_.erase(nodes_.begin(), nodes_.begin() + qsizetype(count));
    closed_ = 0;
}

void CounterWindow::recompute() {
    log_.decode(decoded_);
    path_ = bestPath(final_, finalStill_, decoded_, capBits_, nodes_, closed_, wide_);
    clean_ = closed_ == 0 && path_.kept == int(decoded_.size());
    for (size_t k = 0; clean_ && k < decoded_.size(); ++k) {
        const Reading &before = k ? decoded_[k - 1] : final_;
        clean_ = decoded_[k].value >= before.value;
    }
    if (clean_) {
        // Nothing to keep beside the readings themselves.
        std::vector<Reading>().swap(decoded_);
        std::vector<PathNode>().swap(nodes_);
    }
}

Reading CounterWindow::pathEnd() const {
    if (path_.end < 0)
        return final_;
    if (clean_)
        return log_.back();
    return decoded_[size_t(path_.end)];
}

CounterWindow::Left CounterWindow::takeLeft() {
    const Left out = left_;
    left_ = Left{};
    return out;
}

} // namespace trafficd
