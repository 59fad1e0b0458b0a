// The day's count against what really went through, over generated traffic
// on a card, a wireless link whose reported speed changes, a veth reporting
// 10 Gbit/s and a virtual link reporting nothing; counters from zero to
// 2^48, near zero and near 2^32, and 32-bit counters that wrap at any gap.
// Busy links, and trickles that keep a counter small for long. Among the
// readings: misreadings of every kind a link could or could not carry (from
// one byte to beyond the ceiling, as often kilobytes or megabytes as
// hundreds of them; above and below the track, following it or standing;
// zero; all ones), from one reading to half the window, read for their
// whole time or every other second; bursts beyond the reported speed;
// counters that start again at
// any value the link could carry since the reading before; falls to a lower
// base that stay; readings missing; stops, crashes and midnight anywhere.
//
// What the readings cannot tell is a named limit, and each has a bound:
//   1. a counter read as zero, or low (a value a restart or a wrap over 2^32
//      explains), for longer than a restart's price and the rise back's
//      reads as a counter that started again (or wrapped), and a counter
//      that started again and climbed back past its old value within that
//      price reads as misreadings: the counter's value (2^32 for a wrap);
//   2. a misreading standing longer than about half the window is taken as
//      the counter's value: its distance from the track, and what went
//      through while it stood;
//   3. a jump that stays (a burst, a fall to a lower base) is traffic when
//      the readings after it outweigh its price within the window, else its
//      step is refused: the step (a fall's readings below the old value read
//      as misreadings where the track climbs back past it within the
//      window: the fall);
//   4. a misreading standing counts as it stands (at a save, at midnight,
//      when the readings end): its distance above the track, until the
//      readings after it take it back.
// The generated cases are not filtered by any of this: each event's bounds
// are worked out from the rule's text (speeds, prices) and only widen what
// the count may differ by. Within them: no day line and no saved state ever
// holds more than went through, and in the end every byte is counted.
#include "trafficd/counter.h"

#include "window_rule.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <QDateTime>

#include <map>
#include <random>
#include <vector>

using namespace trafficd;

namespace {

constexpr quint64 MB = 1000000;
constexpr quint64 kTop32 = quint64(1) << 32;
constexpr int kWindowSeconds = int(rule::kWindowMs / 1000);
constexpr int P = int(rule::P);
// "About half the window": a misreading standing this long may be taken as
// the counter's value.
constexpr int kHalfWindow = kWindowSeconds / 2 - 10;

enum class LinkKind { Card, Wireless, Veth, Virtual };
enum class Misread { Zero, AllOnes, Above, Below };
enum class Stop { Term, Crash };

class Facts : public InterfaceFacts {
public:
    quint64 bits = 0;
    quint64 linkBits(const QString &name, int) override { return name == QLatin1String("eth0") ? bits : 0; }
    bool isLoopback(const QString &name) override { return name == QLatin1String("lo"); }
};

struct Interval {
    int from = 0, to = 0; // seconds [from, to)
    bool covers(int t) const { return t >= from && t < to; }
    bool meets(const Interval &o) const { return from < o.to && o.from < to; }
};

// One direction's counter: what the kernel holds and what went through.
struct Counter {
    bool narrow = false; // a 32-bit counter
    quint64 value = 0;
    quint64 carried = 0;
    std::vector<quint64> history; // value at each second
    void carry(quint64 bytes) {
        carried += bytes;
        value = narrow ? (value + bytes) % kTop32 : value + bytes;
    }
};

// What the count may differ by from what went through: for good (a named
// limit applied), and for a while (a misreading standing).
struct Allowance {
    __int128 extra = 0, loss = 0;
    struct Passing {
        Interval during;
        quint64 extra;
    };
    std::vector<Passing> passing;
    __int128 extraAt(int t) const {
        __int128 out = extra;
        for (const Passing &p : passing)
            if (p.during.covers(t))
                out += p.extra;
        return out;
    }
};

struct Event {
    enum Kind { Misreading, Burst, Restart, Fall, Missing } kind;
    Interval at; // the seconds it lasts
    Misread how = Misread::Zero;
    bool tracking = false;
    bool flicker = false; // misread every other second of its interval, read right between
    quint64 offset = 0; // a misreading's distance; a burst's bytes; a fall's drop (received; sent a tenth)
};

quint64 saturatingAdd(quint64 a, quint64 b) { return a > ~quint64(0) - b ? ~quint64(0) : a + b; }

} // namespace

RC_GTEST_PROP(CountingProperty, NoDayLineOrSavedStateHoldsMoreThanWentThroughAndInTheEndEveryByteIsCounted, ()) {
    std::mt19937_64 random(*rc::gen::arbitrary<quint64>());
    const auto chance = [&](int in) { return std::uniform_int_distribution<int>(0, in - 1)(random) == 0; };
    const auto between = [&](quint64 low, quint64 high) {
        return std::uniform_int_distribution<quint64>(low, high)(random);
    };
    const auto pick = [&](std::initializer_list<quint64> values) {
        return *(values.begin() + between(0, values.size() - 1));
    };

    // The link: what it reports and what it really carries a second at most.
    const auto kind = LinkKind(between(0, 3));
    const bool narrow = kind == LinkKind::Card && chance(3);
    const quint64 cardBits = pick({100'000'000, 1'000'000'000});
    const std::vector<quint64> wirelessRates{54'000'000, 150'000'000, 300'000'000, 600'000'000};
    quint64 capacity = 0; // bytes a second
    switch (kind) {
    case LinkKind::Card: capacity = std::min(narrow ? 40 * MB : ~quint64(0), cardBits / 8 * 95 / 100); break;
    case LinkKind::Wireless: capacity = quint64(600'000'000) / 8 * 90 / 100; break;
    case LinkKind::Veth: capacity = pick({50 * MB, 1000 * MB}); break;
    case LinkKind::Virtual: capacity = pick({2 * MB, 50 * MB, 150 * MB}); break;
    }
    quint64 reported = kind == LinkKind::Card       ? cardBits
                       : kind == LinkKind::Wireless ? wirelessRates[1]
                       : kind == LinkKind::Veth     ? 10'000'000'000
                                                    : 0;
    // The fastest the counting may take the link to be (margin included):
    // what it reported, what its steady traffic showed, or 1 Gbit/s.
    const quint64 reportedMost = kind == LinkKind::Wireless ? wirelessRates.back() : reported;
    const rule::u128 speedHigh = rule::kMargin * std::max<rule::u128>({reportedMost, rule::u128(capacity) * 8,
                                                                        rule::kNothingReportedBits});
    const auto carriesAtMost = [&](qint64 ms) { return rule::carries(speedHigh, ms); };
    // The slowest it may take it to be, which prices a burst.
    const auto speedLow = [&] { return rule::kMargin * std::max<rule::u128>(reported, reported ? 0 : 1'000'000'000); };

    const int seconds = int(between(300, 1500));
    const bool trickle = chance(3);
    const int tail = kWindowSeconds + 130; // on the track, for every reading to leave the window

    // Stops and midnight anywhere.
    std::map<int, std::pair<Stop, int>> stops; // at second: kind, seconds down
    for (int k = int(between(0, 3)); k > 0; --k)
        stops[int(between(2, quint64(seconds)))] = {chance(2) ? Stop::Term : Stop::Crash, int(between(1, 40))};
    const int midnight = int(between(0, quint64(seconds)));

    // The events, each followed by the track long enough to settle it.
    std::vector<Event> events;
    std::vector<Interval> taken;
    const auto place = [&](const Event &e, int settle) {
        Interval span{e.at.from - 3, e.at.to + settle};
        // A stop around it takes the readings since the last save, and its
        // time down.
        for (const auto &[at, stop] : stops)
            if (Interval{at - 62, at + 62 + stop.second}.meets(span))
                span.to += 62 + stop.second;
        if (e.at.from < 5 || span.to >= seconds + tail - kWindowSeconds - 20)
            return;
        // What the counter does while the service is down no reading shows.
        for (const auto &[at, stop] : stops)
            if (e.kind != Event::Misreading && Interval{at, at + stop.second + 1}.meets(e.at))
                return;
        for (const Interval &i : taken)
            if (i.meets(span))
                return;
        taken.push_back(span);
        events.push_back(e);
    };
    const quint64 unit = quint64(std::min<rule::u128>(rule::carries(speedLow(), 1000), rule::u128(1) << 62));
    for (int k = int(between(0, 5)); k > 0; --k) {
        Event e;
        e.at.from = int(between(5, quint64(seconds)));
        switch (between(0, 9)) {
        case 0:
        case 1:
        case 2:
        case 3: {
            e.kind = Event::Misreading;
            const int length = chance(4) ? int(between(kHalfWindow, kWindowSeconds / 2 + 10))
                                         : chance(2) ? int(between(1, P + 5))
                                                     : int(between(1, kHalfWindow));
            e.at.to = e.at.from + length;
            e.how = Misread(between(0, 3));
            e.tracking = chance(2);
            e.flicker = chance(4);
            // From one byte to beyond the ceiling, in what the link carries
            // in a second; as often a few kilobytes or megabytes as a few
            // hundred.
            const quint64 scale = pick({0, 1, 2, 3, 4, 5, 6, 7, 7});
            switch (scale) {
            case 0: e.offset = between(1, 1000); break;
            case 7: {
                const int bits = int(between(10, quint64(std::max(10, 63 - __builtin_clzll(unit | 1)))));
                e.offset = between(quint64(1) << (bits - 1), quint64(1) << bits);
                break;
            }
            case 1: e.offset = between(1, unit); break;
            case 2: e.offset = unit * between(90, 110) / 100; break;
            case 3: e.offset = unit * between(150, 700) / 100; break;
            case 4: e.offset = unit * between(10, 120); break;
            case 5: e.offset = unit * between(150, 1000); break;
            default: e.offset = between(1, quint64(1) << 40); break;
            }
            e.offset = std::max<quint64>(e.offset, 1);
            place(e, length + P + 20);
            break;
        }
        case 4:
        case 5:
            if (narrow)
                break;
            e.kind = Event::Burst;
            e.at.to = e.at.from + 1;
            e.offset = unit * between(110, 2500) / 100;
            place(e, kWindowSeconds + 20);
            break;
        case 6:
        case 7:
            e.kind = Event::Restart;
            e.at.to = e.at.from + 1;
            place(e, kWindowSeconds + 20);
            break;
        case 8:
            if (narrow)
                break;
            e.kind = Event::Fall;
            e.at.to = e.at.from + 1;
            place(e, kWindowSeconds + 20);
            break;
        default:
            e.kind = Event::Missing;
            e.at.to = e.at.from + int(between(1, narrow ? 60 : 240));
            place(e, 5);
            break;
        }
    }
    const auto active = [&](int t, Event::Kind kind) -> const Event * {
        for (const Event &e : events)
            if (e.kind == kind && e.at.covers(t))
                return &e;
        return nullptr;
    };

    RC_LOG() << "link " << int(kind) << (narrow ? " narrow" : "") << " capacity " << capacity << " midnight "
             << midnight << " seconds " << seconds << "\n";
    for (const auto &[at, stop] : stops)
        RC_LOG() << "stop at " << at << (stop.first == Stop::Term ? " term" : " crash") << " down " << stop.second
                 << "\n";
    for (const Event &e : events)
        RC_LOG() << "event " << int(e.kind) << " [" << e.at.from << ", " << e.at.to << ") how " << int(e.how)
                 << (e.tracking ? " tracking" : "") << (e.flicker ? " every other second" : "") << " offset "
                 << e.offset << "\n";
    Counter rx, tx;
    rx.narrow = tx.narrow = narrow;
    const auto startValue = [&]() -> quint64 {
        const quint64 near = std::min(400 * capacity, kTop32 / 2);
        if (narrow)
            return chance(2) ? between(kTop32 - near, kTop32 - 1) : between(0, kTop32 - 1);
        switch (between(0, 5)) {
        case 0: return between(0, 400 * capacity);
        case 4:
        case 5: return between(0, quint64(1) << between(10, 32)); // a few kilobytes to a few gigabytes
        case 1: return between(kTop32 - near, kTop32 + near);
        default: return between(0, quint64(1) << 48);
        }
    };
    rx.value = startValue();
    tx.value = startValue();
    RC_LOG() << "rx from " << rx.value << ", tx from " << tx.value << "\n";
    // Known to count in 64 bits from the start (a final reading at or above
    // 2^32); otherwise any fall might read as a wrap over 2^32.
    const bool rxWide = !narrow && rx.value >= kTop32, txWide = !narrow && tx.value >= kTop32;
    Allowance rxAllow, txAllow;

    Facts facts;
    const QDate firstDay(2026, 12, 17);
    const auto today = [&](int t) { return t < midnight ? firstDay : firstDay.addDays(1); };
    const qint64 ms0 = 8'000'000'000;

    TrafficCounter counter;
    counter.begin(TrafficState{}, QStringLiteral("boot"), today(0));
    bool up = true;
    bool saveSoon = true; // a start saves the running state at its first sample
    int downUntil = -1, lastSave = 0, lastRead = 0, lastReadAtSave = 0;
    QString saved = counter.state().toText();
    std::vector<FinishedDay> log;
    std::map<QDate, std::pair<quint64, quint64>> trueByDayEnd;
    std::map<QDate, int> dayEnd;
    const auto loggedBefore = [&](const QDate &day) {
        std::pair<quint64, quint64> sum{0, 0};
        for (const FinishedDay &d : log)
            if (d.day < day) {
                sum.first += d.received;
                sum.second += d.sent;
            }
        return sum;
    };
    // Never more than went through, but what a named limit or a misreading
    // standing allows.
    using Wide = __int128;
    const auto checkNow = [&](int t) {
        const auto before = loggedBefore(counter.state().day);
        RC_ASSERT(Wide(before.first) + counter.state().received <= Wide(rx.carried) + rxAllow.extraAt(t));
        RC_ASSERT(Wide(before.second) + counter.state().sent <= Wide(tx.carried) + txAllow.extraAt(t));
    };
    const auto save = [&](int t) {
        saved = counter.state().toText();
        lastSave = t;
        lastReadAtSave = lastRead;
        checkNow(t);
    };

    // The bounds of an event starting at second t, for one counter whose
    // value before it is value (what went through a second at most: rate).
    const auto bound = [&](const Event &e, const Counter &c, bool wide, Allowance &allow, quint64 offset,
                           quint64 rate, int t) {
        // The longest time between two readings in the window around it: a
        // stop near it takes the readings since the last save, and its time
        // down.
        qint64 gapMs = qint64(t - lastRead) * 1000;
        for (const auto &[at, stop] : stops)
            if (at >= t - 62 && at <= t + e.at.to - e.at.from + kWindowSeconds)
                gapMs = std::max(gapMs, qint64(62 + stop.second + (t - lastRead)) * 1000);
        const quint64 value = c.value;
        // Readings stop coming for a while in the window after it (a stop, or
        // the interface missing): fewer readings after it to outweigh a price.
        bool interrupted = false;
        for (const auto &[at, stop] : stops)
            interrupted = interrupted || (at >= t - 62 && at <= t + kWindowSeconds);
        for (const Event &m : events)
            interrupted = interrupted || (m.kind == Event::Missing && m.at.meets(Interval{t, t + kWindowSeconds}));
        // Another event in the window before it: its readings may join this
        // one's into another story (a zero read as a restart, then a rise to
        // a lower base).
        bool joined = false;
        for (const Event &m : events)
            joined = joined || (&m != &e && m.kind != Event::Missing && m.at.from < t && m.at.to > t - kWindowSeconds);
        // Near 2^32, on a counter not known to count in 64 bits: within what
        // the link carries in a step (a wrap over 2^32 is free however long),
        // or what went through in the seconds around: a fall reads as a wrap
        // over it, a wrap as a fall, readings above it as misreadings.
        const auto near = [&](quint64 v, int seconds) {
            const quint64 distance = v < kTop32 ? kTop32 - v : v - kTop32;
            return !wide && rule::u128(distance) <= rule::u128(capacity) * quint64(seconds) + carriesAtMost(gapMs + 3000);
        };
        // Each time it happens: a wrap over 2^32 is free, so a low reading
        // read again and again near it reads as a wrap each time.
        const auto nearTop = [&](quint64 v, int seconds, quint64 through, int times = 1) {
            if (!near(v, seconds))
                return;
            allow.extra += Wide(times) * (kTop32 + through);
            allow.loss += Wide(times) * (kTop32 + through);
        };
        // A restart explains a fall to a value the link carries in the time.
        const auto restarts = [&](quint64 to) { return to <= carriesAtMost(gapMs + 3000); };
        const int length = e.at.to - e.at.from;
        const quint64 through = rate * quint64(length + 2);
        switch (e.kind) {
        case Event::Misreading: {
            quint64 low = 0, high = 0; // the misread values' range
            switch (e.how) {
            case Misread::Zero: low = high = 0; break;
            case Misread::AllOnes: low = high = c.narrow ? kTop32 - 1 : ~quint64(0); break;
            case Misread::Above:
                low = saturatingAdd(value, offset);
                high = saturatingAdd(low, through);
                break;
            case Misread::Below:
                high = value + through > offset ? value + through - offset : 0;
                low = value > offset ? value - offset : 0;
                break;
            }
            if (c.narrow) {
                low = std::min(low, kTop32 - 1);
                high = std::min(high, kTop32 - 1);
            }
            const quint64 top = value + through;
            // What the slowest speed the counting may take carries in a
            // second, and with the driver's lag.
            const rule::u128 second = rule::carries(speedLow(), 1000), lagged = rule::carries(speedLow(), 3000);
            // 4: standing above the track, counted as it stands until the
            // readings after it take it back.
            if (high > value) {
                // A stop meanwhile takes the readings since the last save, and
                // its time down, before they are read again.
                Interval during{e.at.from, e.at.to + length + 3};
                for (const auto &[at, stop] : stops)
                    if (at >= during.from && at - 62 < during.to)
                        during.to += 62 + stop.second + length;
                allow.passing.push_back({during, high - value});
            }
            // 1: near 2^32 (read every other second: each misread reading).
            for (const quint64 v : {value, low, high})
                nearTop(v, length + P + 15, through, e.flicker ? (length + 1) / 2 : 1);
            // 1: read low for longer than a restart's price: a counter that
            // started again (its value counted again); the rise back may be
            // too dear (3).
            if (length >= P && (restarts(low) || restarts(top))) {
                allow.extra += std::max(high, top);
                allow.loss += through;
            }
            // 3: the way back to the track is a jump where the misreading
            // stood while the track went on, or lay below it by more than a
            // second carries: refused where too dear.
            if (!e.tracking && through > lagged) {
                // The jump's price in readings, and what went through while
                // the readings after it came to outweigh it (a story around
                // it, such as a restart, may take them first).
                const rule::u128 multiples = (rule::u128(through) + lagged - 1) / lagged;
                const quint64 price = quint64(std::min<rule::u128>((multiples - 1) * P, kWindowSeconds));
                allow.loss += through + rate * (price + 20);
            }
            if (e.how == Misread::Below && offset + rate > second / 2) {
                const rule::u128 multiples = (rule::u128(offset + rate) + second - 1) / second;
                const quint64 price = quint64(std::min<rule::u128>((multiples - 1) * P, kWindowSeconds));
                allow.loss += offset + through + rate * (price + 20);
            }
            // 3: a jump up to it, priced: refused where the readings after it
            // do not outweigh the price.
            if (e.how == Misread::Above && offset > second / 2) {
                const rule::u128 multiples = second ? (rule::u128(offset) + second - 1) / second : 1000;
                if (interrupted || (multiples - 1) * P >= 100)
                    allow.loss += offset + through;
            }
            // 2: standing longer than about half the window, or with others
            // in the window for as long together (the track between them
            // then reads as the misreading).
            int together = 0;
            for (const Event &m : events)
                if (m.kind == Event::Misreading &&
                    m.at.meets(Interval{e.at.from - kWindowSeconds, e.at.to + kWindowSeconds}))
                    together += m.at.to - m.at.from;
            if (together >= kHalfWindow) {
                allow.extra += (high > value ? high - value : 0) + top;
                allow.loss += (value > low ? value - low : 0) + through + value;
            }
            break;
        }
        case Event::Burst: {
            // 3: counted once the readings after it outweigh its price.
            const rule::u128 carried = rule::carries(speedLow(), 1000);
            const rule::u128 multiples = carried ? (rule::u128(offset) + carried - 1) / carried : 1000;
            if ((multiples > 1 && (multiples - 1) * P >= kHalfWindow - 10) || interrupted)
                allow.loss += offset + rate * 3;
            nearTop(value, P + 15, offset + rate * 3);
            break;
        }
        case Event::Restart:
            // 1: near 2^32 it reads as a wrap; climbing back past its old
            // value within the price, as misreadings.
            nearTop(value, P + 15, rate * quint64(P + 15));
            // What it carried before it started again, read after the last
            // save, no reading shows once a crash took those readings.
            for (const auto &[at, stop] : stops)
                if (stop.first == Stop::Crash && at >= t && at - 62 < t)
                    allow.loss += rate * 64;
            if (value <= rate * quint64(P + 12) || c.narrow)
                allow.loss += value + rate * quint64(P + 12);
            for (const Event &m : events)
                if (m.kind == Event::Missing && m.at.meets(Interval{t, t + kWindowSeconds}))
                    allow.loss += rate * 3;
            for (const auto &[at, stop] : stops)
                if (at >= t - 62 && at <= t + kWindowSeconds)
                    allow.loss += rate * 3;
            break;
        case Event::Fall:
            // 3: the step to the lower base is refused; or, where the track
            // climbs back past the old value within the window, the
            // readings below it read as misreadings: the fall is lost.
            allow.loss += offset + rate * quint64(3 + (t - lastRead));
            nearTop(value, P + 15, rate * 3);
            nearTop(value - offset, P + 15, rate * 3);
            if (restarts(value - offset) || joined)
                allow.extra += value + rate * 3;
            break;
        case Event::Missing: break;
        }
    };

    for (int t = 1; t <= seconds + tail; ++t) {
        const bool scenario = t <= seconds;
        if (kind == LinkKind::Wireless && chance(20))
            reported = wirelessRates[size_t(between(0, wirelessRates.size() - 1))];
        facts.bits = reported;
        quint64 cap = capacity;
        if (kind == LinkKind::Wireless)
            cap = std::min(capacity, reported / 8 * 90 / 100);
        // Busy, or a trickle (a counter that stays small for a long time).
        quint64 rate = between(0, trickle ? std::min<quint64>(cap, 20000) : cap);
        if (kind == LinkKind::Virtual && chance(2))
            rate = trickle ? std::min<quint64>(cap, 20000) : cap; // steadily: a rate the readings sustain
        // The first second is the first reading's: counting begins there.
        if (t == 1)
            rate = 0;
        const Event *burst = active(t, Event::Burst);
        const Event *restart = active(t, Event::Restart);
        const Event *fall = active(t, Event::Fall);
        const Event *misreading = active(t, Event::Misreading);
        // A fall to a lower base that stays: below the track by more than
        // a restart explains.
        quint64 drop[2] = {0, 0};
        if (fall) {
            for (const Counter *c : {&rx, &tx}) {
                const quint64 most = quint64(
                    std::min<rule::u128>(carriesAtMost(3000 + qint64(t - lastRead) * 1000), c->value));
                const quint64 room = c->value - most;
                drop[c == &tx] = room > 1 ? between(1, room - 1) : 0;
            }
        }
        {
            for (const Event *e : {burst, restart, fall, misreading}) {
                if (!e || e->at.from != t)
                    continue;
                const quint64 burstRx = burst ? burst->offset : 0;
                bound(*e, rx, rxWide, rxAllow, e == fall ? drop[0] : e->offset, cap + burstRx, t);
                bound(*e, tx, txWide, txAllow, e == fall ? drop[1] : e->offset / 10 + 1, cap / 10 + 1 + burstRx / 10,
                      t);
            }
        }
        for (Counter *c : {&rx, &tx}) {
            const bool isRx = c == &rx;
            quint64 bytes = isRx ? rate : rate / 10;
            if (burst)
                bytes += isRx ? burst->offset : burst->offset / 10;
            if (restart) {
                // Started again just after the reading before: all of this
                // second's traffic is on the new counter.
                c->value = 0;
            }
            c->value -= drop[!isRx];
            c->carry(bytes);
            c->history.push_back(c->value);
        }
        trueByDayEnd[today(t)] = {rx.carried, tx.carried};
        dayEnd[today(t)] = t;

        // Stops and starts.
        if (up && scenario && stops.count(t)) {
            const auto [how, down] = stops[t];
            if (how == Stop::Term)
                save(t);
            // What was read since the last save went with the service.
            lastRead = lastReadAtSave;
            up = false;
            downUntil = t + down;
        }
        if (!up) {
            if (t < downUntil)
                continue;
            up = true;
            auto state = TrafficState::fromText(saved);
            RC_ASSERT(bool(state));
            // Lines already in the log are not written again.
            auto &pending = state->pending;
            pending.erase(std::remove_if(pending.begin(), pending.end(),
                                         [&](const FinishedDay &d) {
                                             return std::any_of(log.begin(), log.end(),
                                                                [&](const FinishedDay &l) { return l.day == d.day; });
                                         }),
                          pending.end());
            counter = TrafficCounter();
            counter.begin(std::move(*state), QStringLiteral("boot"), today(t));
            saveSoon = true;
        }

        // The sample.
        NetDevSample sample;
        sample.interfaces.push_back({QStringLiteral("lo"), IfCounters{quint64(t) * 100, quint64(t) * 100}});
        LinkIdentity lo, eth;
        lo.index = 1;
        lo.setAddress(nullptr, 0);
        eth.index = 2;
        const quint8 address[6] = {0x52, 0x54, 0, 1, 2, 3};
        eth.setAddress(address, sizeof address);
        sample.identities.push_back(lo);
        if (!(scenario && active(t, Event::Missing))) {
            IfCounters read{rx.value, tx.value};
            if (misreading && !(misreading->flicker && (t - misreading->at.from) % 2)) {
                for (Counter *c : {&rx, &tx}) {
                    quint64 &v = c == &rx ? read.rx : read.tx;
                    const quint64 offset = c == &rx ? misreading->offset : misreading->offset / 10 + 1;
                    // Standing: where the track was when it began.
                    const quint64 track = misreading->tracking ? c->value
                                                               : c->history[size_t(misreading->at.from - 1)];
                    switch (misreading->how) {
                    case Misread::Zero: v = 0; break;
                    case Misread::AllOnes: v = ~quint64(0); break;
                    case Misread::Above: v = saturatingAdd(track, offset); break;
                    case Misread::Below: v = track > offset ? track - offset : 0; break;
                    }
                    if (narrow)
                        v = std::min(v, kTop32 - 1);
                }
            }
            sample.interfaces.push_back({QStringLiteral("eth0"), read});
            sample.identities.push_back(eth);
            lastRead = t;
        }
        const TrafficCounter::Result result = counter.tick(&sample, QString(), today(t), ms0 + qint64(t) * 1000, facts);
        if (result.dayEnded) {
            save(t);
            for (const FinishedDay &d : counter.state().pending)
                if (std::none_of(log.begin(), log.end(), [&](const FinishedDay &l) { return l.day == d.day; }))
                    log.push_back(d);
            counter.state().pending.clear();
            save(t);
        }
        if (saveSoon || t - lastSave >= 60)
            save(t);
        saveSoon = false;
        // Never more than went through: each day logged by its end, and the
        // day counted now.
        for (const FinishedDay &d : log) {
            const auto before = loggedBefore(d.day);
            const int end = dayEnd[d.day];
            RC_ASSERT(Wide(before.first) + d.received <= Wide(trueByDayEnd[d.day].first) + rxAllow.extraAt(end));
            RC_ASSERT(Wide(before.second) + d.sent <= Wide(trueByDayEnd[d.day].second) + txAllow.extraAt(end));
        }
        checkNow(t);
    }
    // Every byte, but what a named limit lets go.
    RC_LOG() << "rx carried " << rx.carried << " allowed +" << quint64(rxAllow.extra) << " -" << quint64(rxAllow.loss)
             << "; tx carried " << tx.carried << " allowed +" << quint64(txAllow.extra) << " -"
             << quint64(txAllow.loss) << "\n";
    const auto all = loggedBefore(counter.state().day);
    const Wide rxCounted = Wide(all.first) + counter.state().received;
    const Wide txCounted = Wide(all.second) + counter.state().sent;
    RC_LOG() << "rx counted " << quint64(rxCounted) << ", tx counted " << quint64(txCounted) << "\n";
    RC_ASSERT(rxCounted <= Wide(rx.carried) + rxAllow.extra);
    RC_ASSERT(rxCounted >= Wide(rx.carried) - rxAllow.loss);
    RC_ASSERT(txCounted <= Wide(tx.carried) + txAllow.extra);
    RC_ASSERT(txCounted >= Wide(tx.carried) - txAllow.loss);
    RC_TAG(rxAllow.extra || rxAllow.loss ? "a named limit applied" : "every byte, exactly");
}
