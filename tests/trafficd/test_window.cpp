// The counting rule over one counter's window: the path of admissible steps
// from the final reading that keeps the most readings, and of those the one
// that counts least. Checked against a brute-force reading of that rule
// over every subset of generated windows, and over readings that a link,
// its misreadings and its restarts give.
#include "trafficd/window.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace trafficd;

namespace {

constexpr quint64 kTop32 = quint64(1) << 32;
constexpr quint64 MB = 1000000;
constexpr quint64 GiB = quint64(1) << 30;

// The rule, read plainly. A step from one reading to a later one: a rise
// (where the link carries it in the time since the counter last moved,
// most); else over the top of 32 bits (from a reading below it), then of 64
// bits (likewise, only between readings kWrapMs apart at most, overTop);
// else a counter that started again, counted from zero (where the link
// carries that since the first reading, sinceRead). A step that leaves out
// a reading on its way is none.
struct RefStep {
    int kind = -1; // -1 none, 0 rise, 1 wrap 32, 2 wrap 64, 3 restart
    unsigned __int128 bytes = 0;
};

RefStep refStep(quint64 from, quint64 to, quint64 most, quint64 sinceRead, quint64 overTop, bool wide) {
    if (to >= from)
        return to - from <= most ? RefStep{0, to - from} : RefStep{};
    if (!wide && from < kTop32 && (unsigned __int128)(kTop32 - from) + to <= overTop)
        return RefStep{1, (unsigned __int128)(kTop32 - from) + to};
    const unsigned __int128 over = ((unsigned __int128)1 << 64) - from + to;
    if (over <= overTop)
        return RefStep{2, over};
    if (to <= sinceRead)
        return RefStep{3, to};
    return RefStep{};
}

bool refOnTheWay(const RefStep &s, quint64 from, quint64 to, quint64 v) {
    switch (s.kind) {
    case 0: return from <= v && v <= to;
    case 1: return (from <= v && v < kTop32) || v <= to;
    case 2: return from <= v || v <= to;
    case 3: return v <= to;
    }
    return false;
}

struct RefBest {
    int kept = 0;
    unsigned __int128 count = 0;
};

// Every subset of the readings, in order, as a path from the final one; the
// first closed readings are kept by none.
RefBest bruteForce(const Reading &final, qint64 finalStill, const std::vector<Reading> &readings, quint64 capBits,
                   int closed, bool wide) {
    const int n = int(readings.size());
    // Since when each reading's value was read without a break (from the
    // final reading's time at most).
    std::vector<qint64> still(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        const Reading &before = j ? readings[size_t(j - 1)] : final;
        still[size_t(j)] = readings[size_t(j)].value != before.value ? readings[size_t(j)].ms
                           : j                                       ? still[size_t(j - 1)]
                                                                     : finalStill;
    }
    RefBest best;
    for (quint32 mask = 1; mask < (quint32(1) << n); ++mask) {
        if (mask & ((quint32(1) << closed) - 1))
            continue;
        int prev = -1;
        RefBest here;
        bool ok = true;
        for (int j = 0; j < n && ok; ++j) {
            if (!(mask & (quint32(1) << j)))
                continue;
            const Reading &from = prev < 0 ? final : readings[size_t(prev)];
            const Reading &to = readings[size_t(j)];
            const qint64 late = std::min(kLagMs, from.ms - (prev < 0 ? finalStill : still[size_t(prev)]));
            const qint64 ms = to.ms - from.ms;
            const RefStep s = refStep(from.value, to.value, mostBytesIn(capBits, ms + late), mostBytesIn(capBits, ms),
                                      ms <= 5000 ? mostBytesIn(capBits, ms + late) : 0, wide);
            ok = s.kind >= 0;
            for (int k = prev + 1; k < j && ok; ++k)
                ok = !refOnTheWay(s, from.value, to.value, readings[size_t(k)].value);
            here.kept += 1;
            here.count += s.bytes;
            prev = j;
        }
        if (!ok)
            continue;
        if (here.kept > best.kept || (here.kept == best.kept && here.count < best.count))
            best = here;
    }
    return best;
}

// Readings of a counter that mostly climbs on a track, with what
// misreadings and restarts put among them; unit is about a hundredth of what
// the link carries in a second, so that steps fall on either side of it.
rc::Gen<quint64> genValue(quint64 track, quint64 unit) {
    const auto near = [unit](quint64 at, quint64 units) {
        return rc::gen::map(rc::gen::inRange<quint64>(0, 2 * units + 1), [=](quint64 k) {
            const quint64 off = (k > units ? k - units : units - k) * unit;
            return k > units ? (at > ~quint64(0) - off ? ~quint64(0) : at + off) : (at > off ? at - off : 0);
        });
    };
    return rc::gen::weightedOneOf<quint64>({
        {8, rc::gen::just(track)},
        {3, near(track, 300)},
        {1, rc::gen::just(quint64(0))},
        {1, rc::gen::just(~quint64(0))},
        {1, near(kTop32 - 1, 200)},
        {1, near(0, 200)},
        {1, rc::gen::arbitrary<quint64>()},
    });
}

} // namespace

RC_GTEST_PROP(CountingRule, TheBestPathIsTheBruteForceChoiceAmongEverySubset, ()) {
    const int n = *rc::gen::resize(100, rc::gen::inRange(0, 12));
    const quint64 capBits = *rc::gen::element<quint64>(8'000'000, 800'000'000, 2'000'000'000, 20'000'000'000);
    const quint64 unit = std::max<quint64>(1, mostBytesIn(capBits, 1000) / 100);
    // Counters near the top of 32 or 64 bits as often as elsewhere.
    quint64 track = *rc::gen::oneOf(rc::gen::inRange<quint64>(0, 300 * unit), rc::gen::inRange<quint64>(0, 8 * GiB),
                                    rc::gen::inRange<quint64>(kTop32 - 300 * unit, kTop32),
                                    rc::gen::inRange<quint64>(~quint64(0) - 300 * unit, ~quint64(0)));
    const Reading final{track, 1000};
    std::vector<Reading> readings;
    qint64 ms = final.ms;
    for (int i = 0; i < n; ++i) {
        ms += *rc::gen::weightedOneOf<qint64>(
            {{8, rc::gen::inRange<qint64>(900, 1100)}, {1, rc::gen::inRange<qint64>(0, 5000)}});
        track += *rc::gen::inRange<quint64>(0, 150 * unit);
        if (*rc::gen::inRange(0, 10) == 0)
            track = *rc::gen::inRange<quint64>(0, 150 * unit); // started again
        readings.push_back(Reading{*genValue(track, unit), ms});
    }
    const int closed = *rc::gen::inRange(0, n + 1);
    std::vector<PathNode> nodes;
    const qint64 finalStill = final.ms - *rc::gen::inRange<qint64>(0, 5000);
    const bool wide = *rc::gen::arbitrary<bool>();
    const Path path = bestPath(final, finalStill, readings, capBits, nodes, size_t(closed), wide);
    const RefBest ref = bruteForce(final, finalStill, readings, capBits, closed, wide);
    RC_ASSERT(path.kept == ref.kept);
    // Counts beyond 64 bits saturate (garbage only).
    RC_ASSERT(path.count == quint64(std::min<unsigned __int128>(ref.count, ~quint64(0))));
    // The path ends where its last node is, and that node says the same.
    if (path.end >= 0) {
        RC_ASSERT(nodes[size_t(path.end)].kept == path.kept);
        RC_ASSERT(nodes[size_t(path.end)].count == path.count);
    }
}

// The window kept second by second counts what the rule counts. A reading
// leaves the window after kWindowMs: final where the best path keeps it;
// where the path keeps later ones, a misreading, closed (kept by no path,
// left out by no step whose way it lies on) until a later reading becomes
// final; and where the path keeps none, the new final reading, the step to
// it uncounted.
RC_GTEST_PROP(CountingRule, AWindowFedReadingByReadingCountsAsTheRuleOverItsReadings, ()) {
    const quint64 reported = *rc::gen::element<quint64>(0, 100'000'000, 1'000'000'000);
    CounterWindow window;
    quint64 track = *rc::gen::inRange<quint64>(0, 64 * GiB);
    qint64 ms = 10'000'000;
    window.start(Reading{track, ms});
    // The reference: every open reading, and what became final.
    Reading final{track, ms};
    qint64 finalStill = ms;
    std::vector<Reading> open;
    size_t closed = 0;
    quint64 finalized = 0;
    std::vector<PathNode> nodes;
    const int n = *rc::gen::inRange(1, 400);
    for (int i = 0; i < n; ++i) {
        ms += *rc::gen::weightedOneOf<qint64>(
            {{20, rc::gen::just<qint64>(1000)}, {1, rc::gen::inRange<qint64>(1000, 200000)}});
        track += *rc::gen::inRange<quint64>(0, 100 * MB);
        const Reading r{*genValue(track, 3 * MB), ms};
        const bool wide = window.wide();
        window.add(r, reported);
        const quint64 bits = window.capability().bitsAt(ms);
        while (closed < open.size() && ms - open[closed].ms > kWindowMs) {
            const Path path = bestPath(final, finalStill, open, bits, nodes, closed, wide);
            int first = path.end;
            while (first >= 0 && nodes[size_t(first)].from >= 0)
                first = nodes[size_t(first)].from;
            if (first < 0 || size_t(first) != closed) {
                if (path.end >= 0) {
                    ++closed;
                    continue;
                }
            } else {
                finalized += nodes[closed].count;
            }
            final = open[closed];
            finalStill = nodes[closed].stillSince;
            open.erase(open.begin(), open.begin() + qsizetype(closed) + 1);
            closed = 0;
        }
        open.push_back(r);
        const Path path = bestPath(final, finalStill, open, bits, nodes, closed, window.wide());
        RC_ASSERT(window.total() == finalized + path.count);
        RC_ASSERT(window.leftOut() == int(open.size()) - path.kept);
        RC_ASSERT(window.closed() == closed);
    }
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

} // namespace

// What a counter read on its track, with misreadings among its readings,
// counts: what went through, once the track has been read back more often
// than the misreading lasted, and what the window left behind by then.
TEST(CounterWindowTest, MisreadingsAreTakenBackOnceTheTrackIsReadBackMoreOften) {
    const quint64 card = 1'000'000'000; // reports 1 Gbit/s
    const quint64 L = 40 * GiB;
    const quint64 rate = MB; // 1 MB/s
    struct Case {
        const char *what;
        quint64 reported;
        int lasting; // seconds of misreading, after 5 s on the track
        std::function<std::optional<quint64>(int second, quint64 truth)> misread;
    } cases[] = {
        {"zero for 70 s", card, 70, [](int, quint64) { return quint64(0); }},
        {"zero for two minutes on a virtual link", 0, 120, [](int, quint64) { return quint64(0); }},
        {"all ones for 20 s", card, 20, [](int, quint64) { return ~quint64(0); }},
        {"9 GB high, read twice", card, 2, [](int, quint64 t) { return t + 9000 * MB; }},
        {"300 MB high on a 1 Gbit/s card, read three times", card, 3, [](int, quint64 t) { return t + 300 * MB; }},
        {"300 MB high for 70 s, following the traffic", card, 70, [](int, quint64 t) { return t + 300 * MB; }},
        {"low by 5 GB for 40 s", card, 40, [](int, quint64 t) { return t - 5000 * MB; }},
        {"a stale reading from a minute before, for 10 s", card, 10, [](int, quint64 t) { return t - 60 * MB; }},
        {"another counter's readings in turn for 30 s", card, 30,
         [](int s, quint64 t) { return s % 2 ? t : 7 * GiB + quint64(s) * 3 * MB; }},
        {"a misreading that grows, on a virtual link", 0, 12,
         [](int s, quint64 t) { return t + 900 * MB + quint64(s) * 5 * MB; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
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
    struct Case {
        const char *what;
        quint64 reported, first;
        Readings readings;
        quint64 counted;
    } cases[] = {
        {"a 32-bit counter over its top at 30 MB/s", card, kTop32 - 70 * MB,
         Readings{kTop32 - 40 * MB, kTop32 - 10 * MB, 20 * MB, 50 * MB, 80 * MB}, 150 * MB},
        {"a 64-bit counter over its top", card, ~quint64(0) - 599, Readings{~quint64(0) - 499, 400, 500},
         100 + 900 + 100},
        {"a counter that starts again, its first reading 50 MB", card, 10 * GiB,
         track(10 * GiB, MB, 3) + track(50 * MB - MB, MB, 3), 3 * MB + 50 * MB + 2 * MB},
        {"a restart from zero that climbs past the old reading", card, 2 * MB,
         Readings{3 * MB, 0, MB, 2 * MB, 3 * MB, 4 * MB, 5 * MB}, 6 * MB},
        {"a card that counts late: three still seconds at once", card, 10 * GiB,
         Readings{10 * GiB + 100 * MB, 10 * GiB + 100 * MB, 10 * GiB + 100 * MB, 10 * GiB + 400 * MB} +
             constant(10 * GiB + 400 * MB, 5),
         400 * MB},
        {"a card saying 1 Gbit/s that carries 10 Gbit/s", card, 10 * GiB,
         track(10 * GiB, 1250 * MB, 5) + constant(10 * GiB + 6250 * MB, 3), 6250 * MB},
        {"a virtual link starting 5 Gbit/s from quiet", 0, 10 * GiB,
         constant(10 * GiB, 5) + track(10 * GiB, 625 * MB, 8) + constant(10 * GiB + 5000 * MB, 3), 5000 * MB},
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

// A jump the link cannot carry that stays is never counted; once the jumped
// reading leaves the window unjoined, the counter is counted on from it, and
// what went through after the jump is counted then.
TEST(CounterWindowTest, AJumpTheLinkCannotCarryIsRefusedAndCountingGoesOnFromIt) {
    const quint64 card = 1'000'000'000;
    const quint64 L = 10 * GiB;
    struct Case {
        const char *what;
        quint64 jump;
    } cases[] = {{"10 GiB on a 1 Gbit/s card", 10 * GiB}, {"a terabyte", 1000 * 1000 * MB}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Readings readings = track(L, MB, 3) + track(L + 3 * MB + c.jump, MB, int(kWindowMs / 1000) + 20);
        const Fed fed = feed(readings, card, L);
        EXPECT_EQ(fed.totals[5], 3 * MB) << "while the jump is open";
        EXPECT_EQ(fed.totals.back(), quint64(readings.size()) * MB - MB);
        EXPECT_EQ(fed.left.refusedSteps, 1u);
    }
}

// A window taken up from its saved readings goes on as if never stopped.
TEST(CounterWindowTest, AWindowTakenUpAgainJudgesAsIfNeverStopped) {
    const quint64 L = 40 * GiB;
    const Readings readings = track(L, MB, 5) + constant(0, 20) + track(L + 25 * MB, MB, 30);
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
    EXPECT_EQ(whole.total(), 55 * MB);
}

// What a step between two readings means, for a link that carries most
// bytes between them.
TEST(CountingRule, AStepIsARiseAWrapOrACounterStartedAgainWithinWhatTheLinkCarries) {
    using K = Step::Kind;
    constexpr quint64 max64 = ~quint64(0);
    const struct {
        quint64 from, to, most;
        K kind;
        quint64 bytes;
    } cases[] = {
        {100, 250, 1000, K::Rise, 150},
        {100, 100, 0, K::Rise, 0},
        {100, 2000, 1000, K::None, 0},                // more than the link carries
        {max64 - 99, 50, 1000, K::Wrap64, 150},       // over the top of 64 bits
        {kTop32 - 100, 50, 1000, K::Wrap32, 150},     // over the top of 32 bits, in 64-bit fields too
        {kTop32 - 100, 5000, 5050, K::Restart, 5000}, // too far over the top: started again
        {5000000, 1200, 1000000, K::Restart, 1200},   // far from the top: started again
        {5000000, 0, 0, K::Restart, 0},
        {5000000, 1200, 1000, K::None, 0},      // fell to more than the link carries
        {kTop32 + 5, 10, 1000, K::Restart, 10}, // above 32 bits: no wrap over them
    };
    for (const auto &c : cases) {
        const Step s = stepBetween(c.from, c.to, c.most);
        EXPECT_EQ(s.kind, c.kind) << c.from << " -> " << c.to << " within " << c.most;
        EXPECT_EQ(s.bytes, c.bytes) << c.from << " -> " << c.to << " within " << c.most;
    }
}
