// The day's count against what really went through, over generated traffic:
// a card with a speed, a wireless link whose reported speed changes, a
// virtual link without one; counters that start again and 32-bit counters
// that wrap; misreadings (zero, all ones, high, low, stale) from one sample
// to two minutes, each followed by more readings on the track than it
// lasted; readings missing for up to four minutes; stops and crashes (the
// running state saved every minute and at a stop, taken up again at the
// start), and midnight, at any point.
//
// What the readings can tell: a misreading is told from a counter that
// started again only where the counter stands above what the link carries
// over the longest time without readings around it (else "zero, then the
// old value" reads as a counter that started again and climbed back), and a
// fall from within that much below 2^32 reads as a wrap over it. The
// generated cases keep to that; within it, no day line and no saved state
// ever holds more than went through, and in the end the days hold all of it
// but the bytes no reading could show: what a counter carried after its last
// reading, before it started again.
#include "trafficd/counter.h"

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

enum class LinkKind { Card, Wireless, Virtual };
enum class Misread { Zero, AllOnes, High, HighTracking, LowTracking, Stale };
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
    bool near(const Interval &o, int margin) const { return from < o.to + margin && o.from < to + margin; }
};

// One direction's counter: its true traffic and what reading it gives.
struct Counter {
    bool narrow = false;
    quint64 value = 0;            // what the kernel's counter holds
    quint64 carried = 0;          // what went through since counting began
    std::vector<quint64> history; // value at each second (for stale readings)
    // When it started again, and what had gone through by then.
    std::vector<std::pair<int, quint64>> restarts;
    // What the service knows: its last true reading (the second, the value
    // and what had gone through by then), and what its readings could not
    // show: when the counter started again since, or wrapped over its top
    // with the readings more than kWrapMs apart, what went through beyond
    // what the two readings tell (all of the new value where it is lower,
    // else only the rise). Saved with the running state, and taken up again
    // with it.
    struct Known {
        int second = 0;
        quint64 value = 0;
        quint64 carried = 0;
        quint64 lost = 0;
    } known, saved;
    void read(int second) {
        const bool restarted =
            !restarts.empty() && restarts.back().first > known.second && restarts.back().first <= second;
        const bool wrappedUntold = !restarted && value < known.value && qint64(second - known.second) * 1000 > kWrapMs;
        if (restarted || wrappedUntold) {
            const quint64 told = value >= known.value ? value - known.value : value;
            known.lost += carried - known.carried - told;
        }
        known.second = second;
        known.value = value;
        known.carried = carried;
    }

    quint64 top() const { return narrow ? kTop32 : 0; }
    void carry(quint64 bytes) {
        carried += bytes;
        value = narrow ? (value + bytes) % kTop32 : value + bytes;
    }
};

} // namespace

RC_GTEST_PROP(CountingProperty, NoDayLineOrSavedStateHoldsMoreThanWentThrough, ()) {
    const LinkKind kind = *rc::gen::element(LinkKind::Card, LinkKind::Wireless, LinkKind::Virtual);
    const bool narrow = kind == LinkKind::Card && *rc::gen::arbitrary<bool>();
    const quint64 cardBits = *rc::gen::element<quint64>(100'000'000, 1'000'000'000);
    const std::vector<quint64> wirelessRates{54'000'000, 150'000'000, 300'000'000, 600'000'000};
    const quint64 virtualRate = *rc::gen::element<quint64>(2 * MB, 50 * MB, 1500 * MB);
    // Bytes a second the link carries at most, and the most the counting
    // may take a second to be (its margin over that).
    quint64 most = 0;
    switch (kind) {
    case LinkKind::Card:
        most = cardBits / 8 * 95 / 100;
        if (narrow)
            most = std::min(most, 40 * MB);
        break;
    case LinkKind::Wireless: most = quint64(600'000'000) / 8 * 90 / 100; break;
    case LinkKind::Virtual: most = virtualRate; break;
    }
    const quint64 admits =
        mostBytesIn(kSpeedMargin * std::max<quint64>({cardBits, 8 * most, kQuietBitsPerSecond}), 1000) + 1;
    const int seconds = *rc::gen::inRange(300, 1500);
    std::mt19937_64 random(*rc::gen::arbitrary<quint64>());
    const auto chance = [&](int in) { return std::uniform_int_distribution<int>(0, in - 1)(random) == 0; };
    const auto between = [&](quint64 low, quint64 high) {
        return std::uniform_int_distribution<quint64>(low, high)(random);
    };

    // The events, apart from one another.
    std::vector<std::pair<Interval, Misread>> misreadings;
    std::vector<Interval> missing;
    std::map<int, std::pair<Stop, int>> stops; // at second: kind, seconds down
    std::vector<int> restarts;
    for (int k = *rc::gen::inRange(0, 4); k > 0; --k)
        stops[int(between(2, quint64(seconds)))] = {*rc::gen::element(Stop::Term, Stop::Crash), int(between(1, 30))};
    // A misreading, with the readings on the track after it: more than it
    // lasted, and as many again as a stop around it took (its time down,
    // and what was read since the last save).
    const auto settled = [&](const Interval &m) {
        Interval out{m.from, m.to + (m.to - m.from) + 2};
        // (A crash goes back to the last save, up to a minute before it.)
        for (const auto &[at, stop] : stops)
            if (at >= m.from - 62 && at - 62 < out.to)
                out.to += 62 + stop.second;
        return out;
    };
    const auto clear = [&](const Interval &i, int margin) {
        for (const auto &[m, k] : misreadings)
            if (settled(m).near(i, margin))
                return false;
        for (const Interval &m : missing)
            if (m.near(i, margin))
                return false;
        for (const int r : restarts)
            if (i.near(Interval{r, r + 1}, margin))
                return false;
        return true;
    };
    for (int k = *rc::gen::inRange(0, 4); k > 0; --k) {
        const int length = int(between(1, 120));
        const int from = int(between(5, quint64(seconds)));
        const Interval i{from, from + length};
        // The track read back more often than the misreading lasted, before
        // the misreading leaves the window.
        const Interval after = settled(i);
        const Misread how = *rc::gen::element(Misread::Zero, Misread::AllOnes, Misread::High, Misread::HighTracking,
                                              Misread::LowTracking, Misread::Stale);
        // A stale reading (a minute old) is below every reading the service
        // holds, but where a stop took the readings since its last save.
        const bool staleAbove =
            how == Misread::Stale && (i.from < 62 || std::any_of(stops.begin(), stops.end(), [&](const auto &s) {
                                          return s.first <= i.from && s.first + 62 + s.second.second + 62 >= i.from;
                                      }));
        if (after.to < seconds && after.to - i.from < int(kWindowMs / 1000) - 10 && !staleAbove &&
            clear(Interval{i.from - 2, after.to}, 2))
            misreadings.emplace_back(i, how);
    }
    for (int k = *rc::gen::inRange(0, 3); k > 0; --k) {
        const int length = int(between(1, narrow ? 60 : 240));
        const int from = int(between(5, quint64(seconds)));
        if (clear(Interval{from, from + length}, 3))
            missing.push_back(Interval{from, from + length});
    }
    for (int k = *rc::gen::inRange(0, 3); k > 0; --k) {
        const int at = int(between(5, quint64(seconds)));
        if (clear(Interval{at, at + 1}, 3))
            restarts.push_back(at);
    }
    const int midnight = *rc::gen::inRange(0, seconds + 1);

    // Misreadings are told apart where the counter stands high enough above
    // zero and away from 2^32 over the longest time without readings around
    // them (a stop's: since the last save, and down).
    const auto toldApart = [&](quint64 truth, const Interval &i) {
        int gap = 2;
        for (const auto &[at, stop] : stops)
            if (i.near(Interval{at, at + stop.second}, 62))
                gap = std::max(gap, 60 + stop.second + 2);
        const quint64 room = admits * quint64(gap + 4);
        if (truth < room)
            return false;
        return truth >= kTop32 || kTop32 - truth >= room;
    };

    Counter rx, tx;
    rx.narrow = tx.narrow = narrow;
    rx.value = narrow ? between(0, kTop32 - 1) : between(quint64(1) << 36, quint64(1) << 48);
    tx.value = narrow ? between(0, kTop32 - 1) : between(quint64(1) << 34, quint64(1) << 46);

    Facts facts;
    quint64 reported = kind == LinkKind::Card ? cardBits : kind == LinkKind::Wireless ? wirelessRates[1] : 0;
    const QDate firstDay(2026, 12, 17);
    const auto today = [&](int t) { return t < midnight ? firstDay : firstDay.addDays(1); };
    const qint64 ms0 = 8'000'000'000;

    TrafficCounter counter;
    counter.begin(TrafficState{}, QStringLiteral("boot"), today(0));
    bool up = true;
    // A start saves the running state at its first sample.
    bool saveSoon = true;
    int downUntil = -1;
    int lastSave = 0;
    QString saved = counter.state().toText();
    std::vector<FinishedDay> log;
    // What the days logged hold, and the true traffic by each day's end.
    std::map<QDate, std::pair<quint64, quint64>> trueByDayEnd;
    const auto loggedBefore = [&](const QDate &day) {
        std::pair<quint64, quint64> sum{0, 0};
        for (const FinishedDay &d : log)
            if (d.day < day) {
                sum.first += d.received;
                sum.second += d.sent;
            }
        return sum;
    };
    const auto save = [&](int t) {
        saved = counter.state().toText();
        rx.saved = rx.known;
        tx.saved = tx.known;
        lastSave = t;
        // No saved state holds more than went through.
        const auto before = loggedBefore(counter.state().day);
        RC_ASSERT(qint64(before.first) + counter.state().received <= qint64(rx.carried));
        RC_ASSERT(qint64(before.second) + counter.state().sent <= qint64(tx.carried));
    };

    quint64 rate = between(0, most);
    for (int t = 1; t <= seconds + int(kWindowMs / 1000) + 130; ++t) {
        const bool scenario = t <= seconds;
        // The traffic of this second.
        if (kind == LinkKind::Wireless && chance(20)) {
            reported = wirelessRates[size_t(between(0, wirelessRates.size() - 1))];
        }
        quint64 cap = most;
        if (kind == LinkKind::Wireless)
            cap = reported / 8 * 90 / 100;
        if (kind == LinkKind::Virtual) {
            // A rate that changes a quarter at most from second to second.
            rate = std::clamp<quint64>(rate * between(80, 125) / 100 + between(0, 1000), 0, cap);
        } else {
            rate = between(0, cap);
        }
        // The first second is the first reading's: counting begins there.
        if (t == 1)
            rate = 0;
        // No restart near the top of 32 bits: it would read as a wrap.
        const bool restart = scenario && !narrow && std::find(restarts.begin(), restarts.end(), t) != restarts.end() &&
                             (rx.value < kTop32 / 2 || rx.value > kTop32) &&
                             (tx.value < kTop32 / 2 || tx.value > kTop32);
        for (Counter *c : {&rx, &tx}) {
            const quint64 bytes = c == &rx ? rate : rate / 10;
            if (restart) {
                const quint64 before = between(0, bytes);
                c->carry(before);
                c->restarts.emplace_back(t, c->carried);
                c->value = 0;
                c->carry(bytes - before);
            } else {
                c->carry(bytes);
            }
            c->history.push_back(c->value);
        }
        trueByDayEnd[today(t)] = {rx.carried, tx.carried};
        if (kind == LinkKind::Wireless)
            facts.bits = reported;
        else
            facts.bits = kind == LinkKind::Card ? cardBits : 0;

        // Stops and starts.
        if (up && scenario && stops.count(t)) {
            const auto [how, down] = stops[t];
            if (how == Stop::Term)
                save(t);
            // What the service read since its last save went with it.
            rx.known = rx.saved;
            tx.known = tx.saved;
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
        const bool absent =
            scenario && std::any_of(missing.begin(), missing.end(), [t](const Interval &i) { return i.covers(t); });
        if (!absent) {
            IfCounters read{rx.value, tx.value};
            bool misread = false;
            for (const auto &[i, how] : misreadings) {
                if (!scenario || !i.covers(t))
                    continue;
                IfCounters value = read;
                for (Counter *c : {&rx, &tx}) {
                    quint64 &v = c == &rx ? value.rx : value.tx;
                    const quint64 room = admits * 200;
                    switch (how) {
                    case Misread::Zero: v = 0; break;
                    case Misread::AllOnes: v = narrow ? kTop32 - 1 : ~quint64(0); break;
                    case Misread::High: v = c->history[size_t(i.from - 1)] + room; break;
                    case Misread::HighTracking: v = c->value + room; break;
                    case Misread::LowTracking: v = c->value - std::min(c->value, room); break;
                    case Misread::Stale: v = c->history[size_t(i.from - 60)]; break;
                    }
                    if (narrow)
                        v = std::min(v, kTop32 - 1);
                }
                const bool apart = toldApart(rx.value, i) && toldApart(tx.value, i) &&
                                   (value.rx == 0 || value.rx >= admits * 100) &&
                                   (value.tx == 0 || value.tx >= admits * 100) &&
                                   (narrow ? value.rx == kTop32 - 1 || kTop32 - value.rx > admits * 100 : true) &&
                                   (narrow ? value.tx == kTop32 - 1 || kTop32 - value.tx > admits * 100 : true);
                if (apart) {
                    read = value;
                    misread = true;
                }
            }
            sample.interfaces.push_back({QStringLiteral("eth0"), read});
            sample.identities.push_back(eth);
            if (!misread) {
                rx.read(t);
                tx.read(t);
            }
        }
        const TrafficCounter::Result result = counter.tick(&sample, QString(), today(t), ms0 + qint64(t) * 1000, facts);
        if (result.dayEnded) {
            save(t);
            for (const FinishedDay &d : counter.state().pending) {
                if (std::none_of(log.begin(), log.end(), [&](const FinishedDay &l) { return l.day == d.day; }))
                    log.push_back(d);
            }
            counter.state().pending.clear();
            save(t);
        }
        if (saveSoon || t - lastSave >= 60)
            save(t);
        saveSoon = false;
        // Never more than went through: the days logged, each by its end,
        // and with the day counted now.
        for (const FinishedDay &d : log) {
            const auto before = loggedBefore(d.day);
            RC_ASSERT(before.first + d.received <= trueByDayEnd[d.day].first);
            RC_ASSERT(before.second + d.sent <= trueByDayEnd[d.day].second);
        }
        const auto before = loggedBefore(counter.state().day);
        RC_ASSERT(qint64(before.first) + counter.state().received <= qint64(rx.carried));
        RC_ASSERT(qint64(before.second) + counter.state().sent <= qint64(tx.carried));
    }
    // Every byte but those no reading could show.
    const auto all = loggedBefore(counter.state().day);
    RC_ASSERT(qint64(all.first) + counter.state().received == qint64(rx.carried - rx.known.lost));
    RC_ASSERT(qint64(all.second) + counter.state().sent == qint64(tx.carried - tx.known.lost));
}
