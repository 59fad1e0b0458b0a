// The counting rule over one counter's window, held against the rule read
// plainly (window_rule.h): every path of generated short windows, and a
// window kept second by second over generated readings of every kind a link
// could or could not carry. Then tables: what a step is and costs, what
// went through counted however the counter reads it, and the limits of what
// the readings can tell.
#include "trafficd/window.h"

#include "window_rule.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

using namespace trafficd;

namespace {

constexpr quint64 kTop32 = quint64(1) << 32;
constexpr quint64 MB = 1000000;
constexpr quint64 GiB = quint64(1) << 30;
// What a 1 Gbit/s card carries in a second, the margin included.
constexpr quint64 kCardSecond = 275 * MB;

quint64 saturated(rule::u128 v) { return v > ~quint64(0) ? ~quint64(0) : quint64(v); }

// How far a misreading lies from the track, in what the link carries in a
// second (unit): from one byte to beyond the ceiling.
rc::Gen<quint64> genOffset(quint64 unit) {
    const auto times = [unit](quint64 num, quint64 den) {
        const rule::u128 v = rule::u128(unit) * num / den;
        return v > (quint64(1) << 62) ? quint64(1) << 62 : std::max<quint64>(quint64(v), 1);
    };
    return rc::gen::oneOf(rc::gen::inRange<quint64>(1, 1000), rc::gen::inRange<quint64>(1, std::max<quint64>(unit, 2)),
                          rc::gen::map(rc::gen::elementOf(std::vector<std::pair<quint64, quint64>>{
                                           {1, 2}, {99, 100}, {1, 1}, {101, 100}, {9, 5}, {3, 1}, {31, 5}, {12, 1},
                                           {40, 1}, {120, 1}, {1000, 1}, {100000, 1}}),
                                       [times](std::pair<quint64, quint64> f) { return times(f.first, f.second); }));
}

quint64 offsetBy(quint64 track, quint64 offset, bool above) {
    if (above)
        return track > ~quint64(0) - offset ? ~quint64(0) : track + offset;
    return track > offset ? track - offset : 0;
}

// A reading of a counter on its track, or one of what a misreading, a
// restart or a wrap makes of it.
rc::Gen<quint64> genValue(quint64 track, quint64 unit) {
    return rc::gen::weightedOneOf<quint64>({
        {10, rc::gen::just(track)},
        {4, rc::gen::apply(offsetBy, rc::gen::just(track), genOffset(unit), rc::gen::arbitrary<bool>())},
        {1, rc::gen::just(quint64(0))},
        {1, rc::gen::just(~quint64(0))},
        {1, rc::gen::just(kTop32 - 1)},
        {1, rc::gen::inRange<quint64>(0, 3 * std::max<quint64>(unit, 1))},
        {1, rc::gen::arbitrary<quint64>()},
    });
}

// Counters from zero to 2^48, near zero and near 2^32 as often as elsewhere.
rc::Gen<quint64> genCounter(quint64 unit) {
    const quint64 near = 400 * std::max<quint64>(unit, 1);
    return rc::gen::oneOf(rc::gen::inRange<quint64>(0, near), rc::gen::inRange<quint64>(0, quint64(1) << 48),
                          rc::gen::inRange<quint64>(kTop32 > near ? kTop32 - near : 0, kTop32 + near));
}

// Every choice over its whole range: a property's cases are not to grow
// from small ones here (the rule's hard cases are large counters and long
// windows).
template <typename T>
rc::Gen<T> full(rc::Gen<T> gen) {
    return rc::gen::resize(rc::kNominalSize, std::move(gen));
}

rule::Reading toRule(const Reading &r) { return rule::Reading{r.value, r.ms}; }

} // namespace

// Every path of a short window tried: the window's best path is the
// cheapest (readings left out plus prices), then the one that counts
// least, then the one that ends latest; the rule read place by place (what
// the window kept second by second is held against below) agrees.
RC_GTEST_PROP(CountingRule, TheBestPathIsTheCheapestOfEveryPath, ()) {
    const int n = *full(rc::gen::inRange(0, 12));
    const quint64 bits = *full(rc::gen::element<quint64>(20'000'000, 200'000'000, 2'000'000'000, 20'000'000'000));
    const quint64 unit = mostBytesIn(bits, 1000);
    quint64 track = *full(genCounter(unit));
    const Reading final{track, 1'000'000};
    std::vector<Reading> readings;
    qint64 ms = final.ms;
    for (int i = 0; i < n; ++i) {
        ms += *full(rc::gen::weightedOneOf<qint64>({{8, rc::gen::inRange<qint64>(900, 1100)},
                                               {1, rc::gen::inRange<qint64>(0, 5000)},
                                               {1, rc::gen::inRange<qint64>(5000, 120000)}}));
        track += *full(rc::gen::inRange<quint64>(0, unit + unit / 4 + 1));
        if (*full(rc::gen::inRange(0, 12)) == 0)
            track = *full(rc::gen::inRange<quint64>(0, unit + 1)); // started again
        // A counter standing still now and then (the driver's lag).
        if (!readings.empty() && *full(rc::gen::inRange(0, 5)) == 0)
            track = readings.back().value;
        readings.push_back(Reading{*full(genValue(track, unit)), ms});
    }
    const size_t closed = size_t(*full(rc::gen::inRange(0, n + 1)));
    const qint64 finalStill = final.ms - *full(rc::gen::inRange<qint64>(0, 5000));
    const bool wide = *full(rc::gen::arbitrary<bool>());

    rule::Window w;
    w.final = toRule(final);
    w.finalStill = finalStill;
    for (const Reading &r : readings)
        w.readings.push_back(toRule(r));
    w.closed = closed;
    w.wide = wide;
    w.speed = bits;
    const rule::Best every = rule::everyPath(w);
    const rule::Best byPlace = rule::bestByPlace(w);
    RC_ASSERT(byPlace.cost == every.cost);
    RC_ASSERT(byPlace.count == every.count);
    RC_ASSERT(byPlace.kept == every.kept);

    const Path path = bestPath(final, finalStill, readings, bits, closed, wide);
    RC_ASSERT(path.cost == every.cost);
    RC_ASSERT(path.count == saturated(every.count));
    RC_ASSERT(path.end == every.end());
    RC_ASSERT(path.kept == int(every.kept.size()));
}

// The window kept second by second counts what the rule counts, and judges
// the readings that leave it as the rule does: final where the best path
// keeps it, a misreading where it keeps a later one, else the new final
// reading with its step uncounted.
RC_GTEST_PROP(CountingRule, AWindowFedReadingByReadingCountsAsTheRuleKeepsIt, ()) {
    const quint64 reported = *full(rc::gen::element<quint64>(0, 10'000'000, 100'000'000, 1'000'000'000, 10'000'000'000));
    const quint64 unit = mostBytesIn(std::max<quint64>(reported, 1'000'000'000) * 2, 1000);
    quint64 track = *full(genCounter(unit));
    qint64 ms = 10'000'000;
    CounterWindow window;
    window.start(Reading{track, ms});
    rule::KeptWindow kept(rule::Reading{track, ms});
    // Readings a second apart, or sparse (the window then holds few).
    const bool sparse = *full(rc::gen::arbitrary<bool>());
    const int n = *full(rc::gen::inRange(1, sparse ? 120 : 420));
    // What the link carries a second: steady or in bursts.
    const quint64 rate = *full(rc::gen::inRange<quint64>(0, unit + 1));
    for (int i = 0; i < n; ++i) {
        const qint64 step = sparse ? *full(rc::gen::inRange<qint64>(1000, 60000))
                                   : *full(rc::gen::weightedOneOf<qint64>({{30, rc::gen::just<qint64>(1000)},
                                                                      {1, rc::gen::inRange<qint64>(0, 3000)},
                                                                      {1, rc::gen::inRange<qint64>(3000, 200000)}}));
        ms += step;
        if (*full(rc::gen::inRange(0, 40)) == 0) {
            // Not read this second.
            window.age(ms);
            kept.age(ms);
        } else {
            track += *full(rc::gen::inRange<quint64>(0, rate + 1)) * quint64(std::max<qint64>(step, 1000) / 1000);
            if (*full(rc::gen::inRange(0, 100)) == 0)
                track = *full(rc::gen::inRange<quint64>(0, unit)); // started again
            const Reading r{*full(genValue(track, unit)), ms};
            window.add(r, reported);
            kept.add(toRule(r), reported);
        }
        RC_ASSERT(window.total() == saturated(kept.total()));
        RC_ASSERT(window.closed() == kept.window().closed);
        RC_ASSERT(window.finalReading().value == kept.window().final.value);
        RC_ASSERT(window.finalReading().ms == kept.window().final.ms);
        RC_ASSERT(window.wide() == kept.window().wide);
    }
    const CounterWindow::Left left = window.takeLeft();
    RC_ASSERT(left.misreadings == kept.misreadings);
    RC_ASSERT(left.refusedSteps == kept.refused);
}

namespace {

// A counter read once a second: value at second i (nullopt: not read).
using Readings = std::vector<std::optional<quint64>>;

struct Fed {
    std::vector<quint64> totals; // after each second
    CounterWindow::Left left;
};

Fed feed(const Readings &readings, quint64 reportedBits, quint64 first) {
    CounterWindow w;
    qint64 ms = 50'000'000;
    w.start(Reading{first, ms});
    Fed out;
    for (const auto &r : readings) {
        ms += 1000;
        if (r)
            w.add(Reading{*r, ms}, reportedBits);
        else
            w.age(ms);
        out.totals.push_back(w.total());
        const CounterWindow::Left left = w.takeLeft();
        out.left.misreadings += left.misreadings;
        out.left.refusedSteps += left.refusedSteps;
    }
    return out;
}

// seconds of rate bytes from start (the counter's readings on its track).
Readings track(quint64 start, quint64 rate, int seconds) {
    Readings out;
    for (int i = 1; i <= seconds; ++i)
        out.push_back(start + quint64(i) * rate);
    return out;
}

Readings operator+(Readings a, const Readings &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Readings constant(std::optional<quint64> value, int seconds) { return Readings(size_t(seconds), value); }

// Long enough for every reading before to leave the window.
constexpr int kPastTheWindow = int(kWindowMs / 1000) + 30;

} // namespace

// What a counter read on its track, with misreadings among its readings,
// counts: what went through, once the track has been read back more often
// than the misreading lasted, and what the window left behind by then.
TEST(CounterWindowTest, MisreadingsAreTakenBackOnceTheTrackIsReadBackMoreOften) {
    const quint64 card = 1'000'000'000; // reports 1 Gbit/s
    const quint64 rate = MB;            // 1 MB/s
    struct Case {
        const char *what;
        quint64 counter; // where the track stands
        quint64 reported;
        int lasting; // seconds of misreading, after 5 s on the track
        std::function<std::optional<quint64>(int second, quint64 truth)> misread;
    } cases[] = {
        {"zero for 70 s", 40 * GiB, card, 70, [](int, quint64) { return quint64(0); }},
        {"zero for two minutes on a virtual link", 40 * GiB, 0, 120, [](int, quint64) { return quint64(0); }},
        {"all ones for 20 s", 40 * GiB, card, 20, [](int, quint64) { return ~quint64(0); }},
        {"9 GB high, read twice", 40 * GiB, card, 2, [](int, quint64 t) { return t + 9000 * MB; }},
        {"300 MB high on a 1 Gbit/s card, read three times", 40 * GiB, card, 3,
         [](int, quint64 t) { return t + 300 * MB; }},
        {"300 MB high for 70 s, following the traffic", 40 * GiB, card, 70,
         [](int, quint64 t) { return t + 300 * MB; }},
        {"low by 5 GB for 40 s", 40 * GiB, card, 40, [](int, quint64 t) { return t - 5000 * MB; }},
        {"a stale reading from a minute before, for 10 s", 40 * GiB, card, 10,
         [](int, quint64 t) { return t - 60 * MB; }},
        {"another counter's readings in turn for 30 s", 40 * GiB, card, 30,
         [](int s, quint64 t) { return s % 2 ? t : 7 * GiB + quint64(s) * 3 * MB; }},
        {"a misreading that grows, on a virtual link", 40 * GiB, 0, 12,
         [](int s, quint64 t) { return t + 900 * MB + quint64(s) * 5 * MB; }},
        // What the link could carry, above or below, standing or tracking.
        {"100 MB above for 20 s on a 5 GB counter", 5 * GiB, card, 20, [](int, quint64 t) { return t + 100 * MB; }},
        {"90 MB below for 20 s on a 5 GB counter", 5 * GiB, card, 20, [](int, quint64 t) { return t - 90 * MB; }},
        {"100 MB above for 100 s on a 5 GB counter", 5 * GiB, card, 100, [](int, quint64 t) { return t + 100 * MB; }},
        {"100 MB above, standing, for 20 s", 5 * GiB, card, 20, [](int, quint64) { return 5 * GiB + 105 * MB; }},
        {"one byte above for 20 s", 5 * GiB, card, 20, [](int, quint64 t) { return t + 1; }},
        {"all ones for 100 s on a 5 GB counter", 5 * GiB, card, 100, [](int, quint64) { return ~quint64(0); }},
        // Small counters read as zero, each time for less than a restart
        // and the rise back cost.
        {"a 400 MB counter read zero twice", 400 * MB, card, 2, [](int, quint64) { return quint64(0); }},
        {"a 7 KB counter read zero every other second for 150 s", 7000, card, 150,
         [](int s, quint64 t) { return s % 2 ? t : 0; }},
        {"a 100 MB counter read zero every other second for 150 s", 100 * MB, card, 150,
         [](int s, quint64 t) { return s % 2 ? t : 0; }},
        {"a 500 MB counter read zero for 25 s", 500 * MB, card, 25, [](int, quint64) { return quint64(0); }},
        {"a counter near 2^32 read low for 10 s", kTop32 - 20 * MB, card, 10, [](int, quint64) { return 5 * MB; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const quint64 L = c.counter;
        Readings readings = track(L, rate, 5);
        for (int s = 6; s < 6 + c.lasting; ++s)
            readings.push_back(c.misread(s, L + quint64(s) * rate));
        const int back = c.lasting + 1;
        for (int s = 6 + c.lasting; s < 6 + c.lasting + back; ++s)
            readings.push_back(L + quint64(s) * rate);
        const int seconds = int(readings.size());
        const Fed fed = feed(readings, c.reported, L);
        EXPECT_EQ(fed.totals.back(), quint64(seconds) * rate);
        // Never more than went through, give or take a misreading standing.
        // And after the window has let them all go: what went through.
        Readings more = readings + track(L + quint64(seconds) * rate, rate, 330);
        const Fed later = feed(more, c.reported, L);
        EXPECT_EQ(later.totals.back(), quint64(seconds + 330) * rate);
        EXPECT_EQ(later.left.refusedSteps, 0u);
    }
}

// What went through is counted, every byte, however the counter reads it.
TEST(CounterWindowTest, WhatWentThroughIsCountedHoweverTheCounterReadsIt) {
    const quint64 card = 1'000'000'000;
    const quint64 veth = 10'000'000'000;
    struct Case {
        const char *what;
        quint64 reported, first;
        Readings readings;
        quint64 counted;
    } cases[] = {
        {"a 32-bit counter over its top at 30 MB/s", card, kTop32 - 70 * MB,
         Readings{kTop32 - 40 * MB, kTop32 - 10 * MB, 20 * MB, 50 * MB, 80 * MB}, 150 * MB},
        {"a 32-bit counter over its top across three minutes unread", card, kTop32 - 70 * MB,
         Readings{kTop32 - 40 * MB} + constant(std::nullopt, 180) + Readings{2000 * MB, 2001 * MB}, 2071 * MB},
        // Over the top of 64 bits, a counter started again: its new value
        // counts, once the readings after it outweigh a restart's price.
        // A misreading above 2^32 marks nothing: only a final reading there
        // tells a counter counts in 64 bits.
        {"a 32-bit counter misread above 2^32, then over its top", card, kTop32 - 70 * MB,
         Readings{kTop32 - 40 * MB, kTop32 + 5 * MB, kTop32 - 10 * MB, 20 * MB, 50 * MB}, 120 * MB},
        {"a 64-bit counter over its top", card, ~quint64(0) - 599,
         Readings{~quint64(0) - 499} + track(300, 100, int(kStepPrice) + 5), 100 + 400 + (kStepPrice + 4) * 100},
        {"a counter that starts again, its first reading 50 MB", card, 10 * GiB,
         track(10 * GiB, MB, 3) + track(50 * MB - MB, MB, 40), 3 * MB + 50 * MB + 39 * MB},
        {"a restart from zero that climbs slowly", card, 2 * MB,
         Readings{3 * MB, 0} + track(0, 10000, int(kStepPrice) + 5), MB + (kStepPrice + 5) * 10000},
        {"a small counter that starts again", card, 7000, Readings{7100, 7200, 0} + track(0, 100, 40),
         200 + 40 * 100},
        {"a card that counts late: three still seconds at once", card, 10 * GiB,
         Readings{10 * GiB + 100 * MB, 10 * GiB + 100 * MB, 10 * GiB + 100 * MB, 10 * GiB + 400 * MB} +
             constant(10 * GiB + 400 * MB, 5),
         400 * MB},
        {"a card saying 1 Gbit/s that carries 10 Gbit/s", card, 10 * GiB,
         track(10 * GiB, 1250 * MB, 5) + constant(10 * GiB + 6250 * MB, 3), 6250 * MB},
        {"a virtual link starting 5 Gbit/s from quiet", 0, 10 * GiB,
         constant(10 * GiB, 5) + track(10 * GiB, 625 * MB, 8) + constant(10 * GiB + 5000 * MB, 3), 5000 * MB},
        {"a 2 s burst of 2.8 GB on a veth reporting 10 Gbit/s", veth, 10 * GiB,
         track(10 * GiB, MB, 3) + Readings{10 * GiB + 1403 * MB, 10 * GiB + 2803 * MB} +
             track(10 * GiB + 2803 * MB, MB, 3),
         2806 * MB},
        {"readings missing for four minutes", card, 10 * GiB,
         track(10 * GiB, MB, 3) + constant(std::nullopt, 240) + track(10 * GiB + 243 * MB, MB, 3), 246 * MB},
        {"a real burst of 100 MB that stays", card, 10 * GiB,
         Readings{10 * GiB + MB, 10 * GiB + 101 * MB, 10 * GiB + 102 * MB, 10 * GiB + 103 * MB}, 103 * MB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Fed fed = feed(c.readings, c.reported, c.first);
        EXPECT_EQ(fed.totals.back(), c.counted);
        EXPECT_EQ(fed.left.misreadings + fed.left.refusedSteps, 0u);
    }
}

// A burst beyond the link's speed has a price: counted once the readings
// after it outweigh it, whether they arrive before or after it leaves.
TEST(CounterWindowTest, ABurstBeyondTheSpeedIsCountedOnceTheReadingsAfterItOutweighItsPrice) {
    const quint64 card = 1'000'000'000;
    const quint64 L = 10 * GiB;
    struct Case {
        const char *what;
        quint64 burst; // in one second, on top of 1 MB/s
        int price;     // in readings
    } cases[] = {
        {"1.8 times what the card carries: one price", kCardSecond * 9 / 5, int(kStepPrice)},
        {"6.2 times: six", kCardSecond * 31 / 5, 6 * int(kStepPrice)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Readings readings = track(L, MB, 3) + track(L + 3 * MB + c.burst, MB, c.price + 5);
        const Fed fed = feed(readings, card, L);
        // The burst is the fourth reading: with price - 1 after it, leaving
        // it and them out costs as much, and counts less.
        EXPECT_EQ(fed.totals[size_t(3 + c.price - 1)], 3 * MB) << "not yet outweighed";
        EXPECT_EQ(fed.totals[size_t(3 + c.price)], quint64(4 + c.price) * MB + c.burst) << "outweighed";
        EXPECT_EQ(fed.totals.back(), quint64(readings.size()) * MB + c.burst);
        EXPECT_EQ(fed.left.misreadings + fed.left.refusedSteps, 0u);
    }
}

// A jump the link cannot carry, or one too dear for the readings after it
// in the window, that stays is never counted; once the jumped reading
// leaves the window unjoined, the counter is counted on from it.
TEST(CounterWindowTest, AJumpTooDearForTheWindowIsRefusedAndCountingGoesOnFromIt) {
    const quint64 card = 1'000'000'000;
    const quint64 L = 10 * GiB;
    struct Case {
        const char *what;
        quint64 jump;
    } cases[] = {{"beyond the ceiling: 30 GB in a second", 30000 * MB},
                 {"within it, but eleven prices: 3.3 GB on a 1 Gbit/s card", kCardSecond * 12},
                 {"a terabyte", 1000 * 1000 * MB}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Readings readings = track(L, MB, 3) + track(L + 3 * MB + c.jump, MB, kPastTheWindow);
        const Fed fed = feed(readings, card, L);
        EXPECT_EQ(fed.totals[5], 3 * MB) << "while the jump is open";
        EXPECT_EQ(fed.totals.back(), quint64(readings.size()) * MB - MB);
        EXPECT_EQ(fed.left.refusedSteps, 1u);
    }
}

// What the readings cannot tell: each limit, short of its bound and past it.
TEST(CounterWindowTest, WhatTheReadingsCannotTellStaysWithinItsBound) {
    const quint64 card = 1'000'000'000;
    const quint64 rate = MB;
    const qint64 P = kStepPrice;
    struct Case {
        const char *what;
        quint64 counter; // the track at second 0
        int lasting;     // seconds of misreading, after 5 s on the track
        std::function<quint64(quint64 truth)> misread;
        int after;       // seconds on the track after it
        qint64 extra;    // what the window counts beyond what went through, in the end
    } cases[] = {
        // Zero for longer than a restart and the rise back cost reads as a
        // counter that started again: its value is counted again. On a card
        // that carries 275 MB a second, the rise back to a counter of 200 MB
        // is free (within the three seconds the driver's lag gives a counter
        // that stood still), to one of 1000 MB it costs one price.
        {"zero on a 200 MB counter for P - 1 seconds", 200 * MB, int(P) - 1, [](quint64) { return quint64(0); },
         kPastTheWindow, 0},
        {"zero on a 200 MB counter for P + 5 seconds", 200 * MB, int(P) + 5, [](quint64) { return quint64(0); },
         kPastTheWindow, 205 * qint64(MB)},
        {"zero on a 1000 MB counter for 2P - 1 seconds", 1000 * MB, 2 * int(P) - 1, [](quint64) { return quint64(0); },
         kPastTheWindow, 0},
        {"zero on a 1000 MB counter for 2P + 5 seconds", 1000 * MB, 2 * int(P) + 5, [](quint64) { return quint64(0); },
         kPastTheWindow, 1005 * qint64(MB)},
        // Near 2^32 read low: the fall is a wrap, and the rise back (here
        // 5.4 times what the card carries in three seconds) costs 5P.
        {"a counter near 2^32 read low for 40 s", kTop32 - 20 * MB, 40, [](quint64) { return 5 * MB; },
         kPastTheWindow, 0},
        {"a counter near 2^32 read low for 160 s", kTop32 - 20 * MB, 160, [](quint64) { return 5 * MB; },
         kPastTheWindow, qint64(kTop32)},
        // A misreading standing longer than about half the window is taken
        // as the counter's value until the track passes it.
        {"100 MB above for 200 s, then 20 s back", 5 * GiB, 200, [](quint64 t) { return t + 100 * MB; }, 20,
         80 * qint64(MB)},
        {"100 MB above for 200 s, then the track past it", 5 * GiB, 200, [](quint64 t) { return t + 100 * MB; },
         kPastTheWindow, 0},
        // A misreading standing when the readings end counts as it stands.
        {"100 MB above when the readings end", 5 * GiB, 20, [](quint64 t) { return t + 100 * MB; }, 0,
         100 * qint64(MB)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const quint64 L = c.counter;
        Readings readings = track(L, rate, 5);
        for (int s = 6; s < 6 + c.lasting; ++s)
            readings.push_back(c.misread(L + quint64(s) * rate));
        for (int s = 6 + c.lasting; s < 6 + c.lasting + c.after; ++s)
            readings.push_back(L + quint64(s) * rate);
        const Fed fed = feed(readings, card, L);
        const qint64 wentThrough = qint64(readings.size()) * qint64(rate);
        EXPECT_EQ(qint64(fed.totals.back()) - wentThrough, c.extra);
    }
}

// The same limit the other way: a counter that started again and climbed
// back past its old value in fewer readings than a restart's price reads as
// misreadings, and what it counted below its old value is lost; climbing
// back more slowly, it is counted in full.
TEST(CounterWindowTest, ARestartThatClimbsPastItsOldValueWithinItsPriceReadsAsMisreadings) {
    const quint64 card = 1'000'000'000;
    struct Case {
        const char *what;
        quint64 climb; // a second, from 1 MB
        quint64 lost;
    } cases[] = {
        {"back past 35 MB in 17 s", 2 * MB, 35 * MB},
        {"back past 35 MB in 34 s", MB, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Readings readings = track(30 * MB, MB, 5) + track(MB - c.climb, c.climb, 60) + track(0, 0, 0);
        const quint64 wentThrough = 5 * MB + MB + 59 * c.climb;
        Readings more = readings + track(MB + 59 * c.climb, c.climb, kPastTheWindow);
        const Fed fed = feed(more, card, 30 * MB);
        EXPECT_EQ(fed.totals.back(), wentThrough + quint64(kPastTheWindow) * c.climb - c.lost);
    }
}

// A window taken up from its saved readings goes on as if never stopped.
TEST(CounterWindowTest, AWindowTakenUpAgainJudgesAsIfNeverStopped) {
    const quint64 L = 40 * GiB;
    const Readings readings = track(L, MB, 5) + constant(0, 20) + track(L + 25 * MB, MB, 30) +
                              constant(L + 300 * MB, 3) + track(L + 58 * MB, MB, 40);
    CounterWindow whole, restored;
    qint64 ms = 1000;
    whole.start(Reading{L, ms});
    restored.start(Reading{L, ms});
    quint64 finalBefore = 0; // what the restored one had made final before it was taken up
    for (size_t i = 0; i < readings.size(); ++i) {
        ms += 1000;
        whole.add(Reading{*readings[i], ms}, 1'000'000'000);
        restored.add(Reading{*readings[i], ms}, 1'000'000'000);
        if (i % 7 == 3) {
            std::vector<Reading> open;
            restored.readings().decode(open);
            CounterWindow again;
            again.restore(restored.finalReading(), restored.finalStill(), open, restored.closed(),
                          restored.capability(), restored.wide());
            finalBefore += restored.total() - again.total();
            restored = again;
        }
        EXPECT_EQ(whole.total(), restored.total() + finalBefore) << "second " << i;
    }
    EXPECT_EQ(whole.total(), 98 * MB);
}

// What a step between two readings is and costs, for a link whose speed
// (the margin included) carries `carried` in the step's time.
TEST(CountingRule, AStepIsARiseAWrapOrACounterStartedAgainAtItsPrice) {
    using K = Step::Kind;
    constexpr quint64 max64 = ~quint64(0);
    const quint64 bits = 2'000'000'000; // 1 Gbit/s with the margin
    const quint64 second = mostBytesIn(bits, 1000);
    ASSERT_EQ(second, kCardSecond);
    const struct {
        const char *what;
        quint64 from, to;
        qint64 stepMs, sinceBeforeMs;
        bool wide;
        K kind;
        quint64 bytes;
        qint64 price;
    } cases[] = {
        {"a rise the speed carries", 100, 250, 1000, 1000, false, K::Rise, 150, 0},
        {"standing still", 100, 100, 0, 0, false, K::Rise, 0, 0},
        {"a rise of exactly what it carries", 0, second, 1000, 1000, false, K::Rise, second, 0},
        {"one byte more", 0, second + 1, 1000, 1000, false, K::Rise, second + 1, kStepPrice},
        {"1.8 times", 0, second * 9 / 5, 1000, 1000, false, K::Rise, second * 9 / 5, kStepPrice},
        {"6.2 times", 0, second * 31 / 5, 1000, 1000, false, K::Rise, second * 31 / 5, 6 * kStepPrice},
        {"the same rise in two seconds", 0, second * 9 / 5, 2000, 1000, false, K::Rise, second * 9 / 5, 0},
        {"at the ceiling: a hundred times", 0, second * 100, 1000, 1000, false, K::Rise, second * 100,
         99 * kStepPrice},
        {"beyond the ceiling", 0, second * 100 + 1, 1000, 1000, false, K::None, 0, 0},
        {"over the top of 32 bits", kTop32 - 100, 50, 1000, 1000, false, K::Wrap32, 150, 0},
        {"over the top of 32 bits across an hour", kTop32 - 100, 50, 3600000, 1000, false, K::Wrap32, 150, 0},
        {"no wrap over 32 bits on a wide counter: started again", kTop32 - 100, 50, 1000, 1000, true, K::Restart,
         50, kStepPrice},
        {"no wrap the speed does not carry: started again", 5'000'000, 1200, 1000, 1000, false, K::Restart, 1200,
         kStepPrice},
        {"over the top of 64 bits: started again", max64 - 99, 50, 1000, 1000, false, K::Restart, 50, kStepPrice},
        {"started again, to zero", 5'000'000, 0, 1000, 1000, false, K::Restart, 0, kStepPrice},
        {"a fall to more than the speed carries since the reading before", 10 * GiB, second + 1, 600000, 1000, true,
         K::None, 0, 0},
        {"the same after two seconds unread", 10 * GiB, second + 1, 600000, 2000, true, K::Restart, second + 1,
         kStepPrice},
        {"above 32 bits: no wrap over them", kTop32 + 5, 10, 1000, 1000, false, K::Restart, 10, kStepPrice},
    };
    for (const auto &c : cases) {
        const Step s = stepBetween(c.from, c.to, bits, StepTimes{c.stepMs, c.sinceBeforeMs}, c.wide);
        EXPECT_EQ(s.kind, c.kind) << c.what;
        EXPECT_EQ(s.bytes, c.bytes) << c.what;
        EXPECT_EQ(s.price, c.price) << c.what;
    }
}

// The speed steps are weighed against: the larger of what the driver
// reported and what the readings sustained lately, with the margin; at
// least 1 Gbit/s where the driver reports nothing.
TEST(CountingRule, TheSpeedIsTheDriversOrTheReadingsWithTheMargin) {
    const struct {
        const char *what;
        quint64 reported, sustained, bits;
    } cases[] = {
        {"nothing at all", 0, 0, 2 * kQuietBitsPerSecond},
        {"a veth reporting 10 Gbit/s", 10'000'000'000, 0, 20'000'000'000},
        {"a tunnel reporting 10 Mbit/s", 10'000'000, 0, 20'000'000},
        {"a tunnel reporting 10 Mbit/s that carried 300 Mbit/s", 10'000'000, 300'000'000, 600'000'000},
        {"a trickle on a link reporting nothing", 0, 8'000, 2 * kQuietBitsPerSecond},
        {"a link reporting nothing that carried 5 Gbit/s", 0, 5'000'000'000, 10'000'000'000},
    };
    for (const auto &c : cases) {
        Capability capability;
        capability.reported.note(c.reported, 1000);
        capability.sustained.note(c.sustained, 1000);
        EXPECT_EQ(capability.bitsAt(2000), c.bits) << c.what;
    }
}
