#include "trafficd/counter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <limits>
#include <sys/utsname.h>

namespace trafficd {

namespace {

QString num(quint64 v) { return QString::number(v); }

std::optional<quint64> toNum(const QJsonValue &v) {
    bool ok = false;
    const quint64 out = v.toString().toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return out;
}

} // namespace

QString TrafficState::toText() const {
    QJsonObject o;
    o.insert(QStringLiteral("v"), 3);
    o.insert(QStringLiteral("day"), day.toString(Qt::ISODate));
    o.insert(QStringLiteral("sent"), num(sent));
    o.insert(QStringLiteral("received"), num(received));
    if (shownSent > sent || shownReceived > received)
        o.insert(QStringLiteral("shown"), QJsonArray{num(std::max(shownSent, sent)), num(std::max(shownReceived, received))});
    if (again)
        o.insert(QStringLiteral("again"), true);
    o.insert(QStringLiteral("boot"), boot);
    o.insert(QStringLiteral("baseline"), haveBaseline);
    QJsonArray interfaces;
    // [index, name, received, sent, address]; no address when it is unknown.
    for (const auto &[key, c] : last) {
        QJsonArray a{key.identity.index, c.name, num(c.counters.rx), num(c.counters.tx)};
        if (key.identity.addressLength >= 0)
            a.append(key.identity.addressText());
        interfaces.append(a);
    }
    o.insert(QStringLiteral("interfaces"), interfaces);
    if (sampleMs >= 0)
        o.insert(QStringLiteral("sampleMs"), QString::number(sampleMs));
    QJsonArray days;
    for (const FinishedDay &d : pending) {
        QJsonArray a{d.day.toString(Qt::ISODate), num(d.sent), num(d.received)};
        if (d.again)
            a.append(true);
        days.append(a);
    }
    o.insert(QStringLiteral("pending"), days);
    if (stamp >= 0)
        o.insert(QStringLiteral("stamp"), QString::number(stamp));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<TrafficState> TrafficState::fromText(const QString &text) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const int version = o.value(QStringLiteral("v")).toInt();
    if (version < 1 || version > 3)
        return std::nullopt;
    TrafficState s;
    s.day = QDate::fromString(o.value(QStringLiteral("day")).toString(), Qt::ISODate);
    const auto sent = toNum(o.value(QStringLiteral("sent")));
    const auto received = toNum(o.value(QStringLiteral("received")));
    if (!s.day.isValid() || !sent || !received || *sent > kMostBytesInADay || *received > kMostBytesInADay)
        return std::nullopt;
    s.sent = *sent;
    s.received = *received;
    s.shownSent = s.sent;
    s.shownReceived = s.received;
    if (const QJsonValue shown = o.value(QStringLiteral("shown")); !shown.isUndefined()) {
        const auto shownSent = toNum(shown.toArray().at(0));
        const auto shownReceived = toNum(shown.toArray().at(1));
        if (!shownSent || !shownReceived || *shownSent > kMostBytesInADay || *shownReceived > kMostBytesInADay)
            return std::nullopt;
        s.shownSent = std::max(s.sent, *shownSent);
        s.shownReceived = std::max(s.received, *shownReceived);
    }
    s.again = o.value(QStringLiteral("again")).toBool();
    s.boot = o.value(QStringLiteral("boot")).toString();
    s.haveBaseline = o.value(QStringLiteral("baseline")).toBool();
    if (version == 1) {
        // Counters by name alone: found again by name, then by index.
        const QJsonObject counters = o.value(QStringLiteral("counters")).toObject();
        for (auto it = counters.begin(); it != counters.end(); ++it) {
            const QJsonArray pair = it.value().toArray();
            const auto rx = toNum(pair.at(0));
            const auto tx = toNum(pair.at(1));
            if (!rx || !tx)
                return std::nullopt;
            InterfaceCounters c;
            c.name = it.key();
            c.counters = IfCounters{*rx, *tx};
            s.last[InterfaceKey{it.key(), LinkIdentity{}}] = c;
        }
    } else {
        for (const QJsonValue &v : o.value(QStringLiteral("interfaces")).toArray()) {
            const QJsonArray a = v.toArray();
            const int index = a.at(0).toInt(-2);
            const QString name = a.at(1).toString();
            const auto rx = toNum(a.at(2));
            const auto tx = toNum(a.at(3));
            if (index < -1 || name.isEmpty() || !rx || !tx)
                return std::nullopt;
            // Version 2 kept no address: unknown.
            LinkIdentity identity;
            identity.index = index;
            if (version >= 3 && a.size() > 4) {
                if (!a.at(4).isString())
                    return std::nullopt;
                identity.setAddressText(a.at(4).toString());
            }
            InterfaceCounters c;
            c.name = name;
            c.counters = IfCounters{*rx, *tx};
            s.last[InterfaceKey{name, identity}] = c;
        }
        const auto sampleMs = toNum(o.value(QStringLiteral("sampleMs")));
        if (sampleMs && *sampleMs <= quint64(std::numeric_limits<qint64>::max()))
            s.sampleMs = qint64(*sampleMs);
    }
    for (const QJsonValue &v : o.value(QStringLiteral("pending")).toArray()) {
        const QJsonArray a = v.toArray();
        FinishedDay d;
        d.day = QDate::fromString(a.at(0).toString(), Qt::ISODate);
        const auto ds = toNum(a.at(1));
        const auto dr = toNum(a.at(2));
        if (!d.day.isValid() || !ds || !dr || *ds > kMostBytesInADay || *dr > kMostBytesInADay)
            return std::nullopt;
        d.sent = *ds;
        d.received = *dr;
        d.again = a.at(3).toBool();
        s.pending.push_back(d);
    }
    const auto stamp = toNum(o.value(QStringLiteral("stamp")));
    if (stamp && *stamp <= quint64(std::numeric_limits<qint64>::max()))
        s.stamp = qint64(*stamp);
    return s;
}

std::optional<quint64> counterDelta(quint64 previous, quint64 current, bool narrow) {
    if (current >= previous)
        return current - previous;
    constexpr quint64 top32 = quint64(1) << 32;
    if (narrow && previous < top32) {
        // Within a quarter of the range on both sides of the top: wrapped.
        constexpr quint64 window = quint64(1) << 30;
        if (previous >= top32 - window && current < window)
            return (top32 - previous) + current;
        return std::nullopt;
    }
    constexpr quint64 window = quint64(1) << 32;
    if (previous >= ~quint64(0) - window && current < window)
        return current - previous; // modulo 2^64
    return std::nullopt;
}

quint64 mostBytesIn(quint64 bitsPerSecond, qint64 ms) {
    const double bits = double(bitsPerSecond ? bitsPerSecond : kCeilingBitsPerSecond);
    const double bytes = bits / 8 * double(std::max<qint64>(ms, 0)) / 1000 * 1.1;
    return bytes >= 1.8e19 ? ~quint64(0) : quint64(bytes);
}

bool kernelHasNarrowCounters() {
    struct utsname u {};
    if (::uname(&u) != 0)
        return false;
    const QByteArray machine(u.machine);
    return !(machine.contains("64") || machine == "s390x");
}

bool TrafficCounter::begin(TrafficState state, const QString &bootId, const QDate &today) {
    state_ = std::move(state);
    places_.clear();
    ticks_ = 0;
    everyLoadedRead_ = true;
    loadedFell_ = false;
    if (!state_.day.isValid()) {
        state_.day = today;
        state_.sent = state_.received = 0;
    }
    const bool rebooted = !bootId.isEmpty() && !state_.boot.isEmpty() && bootId != state_.boot;
    fromBoot_ = rebooted && state_.haveBaseline;
    if (rebooted) {
        state_.last.clear(); // every counter started again from zero
        // ... at the boot, where the steady clock starts.
        state_.sampleMs = 0;
    }
    if (!bootId.isEmpty())
        state_.boot = bootId;
    for (auto &[key, entry] : state_.last) {
        entry.rxTrack.movedMs = entry.txTrack.movedMs = state_.sampleMs;
        entry.readMs = state_.sampleMs;
        entry.loaded = true;
    }
    return rebooted;
}

bool TrafficCounter::raiseDay(const QDate &day, quint64 sent, quint64 received) {
    auto raise = [&](quint64 &s, quint64 &r) {
        s = std::max(s, sent);
        r = std::max(r, received);
        return true;
    };
    if (day == state_.day)
        return raise(state_.sent, state_.received);
    for (FinishedDay &d : state_.pending)
        if (d.day == day)
            return raise(d.sent, d.received);
    return false;
}

bool TrafficCounter::catchUpDay(const QDate &day, quint64 sent, quint64 received) {
    if (day == state_.day)
        return raiseDay(day, sent, received);
    for (FinishedDay &d : state_.pending) {
        if (d.day != day)
            continue;
        // What the current day counted so far is split between the two days
        // for good: no later reading takes it back from the current day.
        confirm(std::numeric_limits<qint64>::max());
        const quint64 moreSent = sent > d.sent ? sent - d.sent : 0;
        const quint64 moreReceived = received > d.received ? received - d.received : 0;
        d.sent += moreSent;
        d.received += moreReceived;
        state_.sent -= std::min(moreSent, state_.sent);
        state_.received -= std::min(moreReceived, state_.received);
        return true;
    }
    return false;
}

void TrafficCounter::rollDay(const QDate &today, Result &result) {
    // A clock set back keeps counting into the later day, so the log stays
    // in date order.
    if (!today.isValid() || today <= state_.day)
        return;
    // The finished day's figures are final: what it counted is no longer
    // taken back.
    confirm(std::numeric_limits<qint64>::max());
    state_.pending.push_back(FinishedDay{state_.day, state_.sent, state_.received, state_.again});
    state_.day = today;
    state_.sent = state_.received = 0;
    state_.again = false;
    result.dayEnded = true;
}

void TrafficCounter::confirm(qint64 untilMs) {
    for (auto &[key, entry] : state_.last) {
        for (CounterTrack *t : {&entry.rxTrack, &entry.txTrack}) {
            auto &marks = t->marks;
            size_t k = marks.size();
            while (k > 0 && marks[k - 1].ms > untilMs)
                --k;
            if (k == 0)
                continue;
            // From the latest reading confirmed on.
            const quint64 confirmed = marks[k - 1].counted;
            marks.erase(marks.begin(), marks.begin() + qsizetype(k - 1));
            for (auto &m : marks)
                m.counted -= confirmed;
            if (marks.size() == 1)
                marks.clear(); // the base, nothing provisional on it
        }
    }
}

TrafficState TrafficCounter::confirmedState() const {
    TrafficState s = state_;
    quint64 sent = 0, received = 0;
    qint64 earliest = s.sampleMs;
    for (auto &item : s.last) {
        InterfaceCounters &entry = item.second;
        const auto picture = [&](quint64 &reading, CounterTrack &t, quint64 &provisional) {
            if (t.marks.empty() && t.odd == CounterTrack::Odd::None)
                return;
            qint64 readMs = t.movedMs;
            quint64 before = 0; // what came before the first reading, no longer to be taken back
            if (!t.marks.empty()) {
                reading = t.marks.front().reading;
                readMs = t.marks.front().ms;
                before = t.marks.front().counted;
            }
            if (entry.counted)
                provisional += t.provisional() - before;
            if (readMs >= 0 && (earliest < 0 || readMs < earliest))
                earliest = readMs;
            t.marks = {};
        };
        picture(entry.counters.rx, entry.rxTrack, received);
        picture(entry.counters.tx, entry.txTrack, sent);
    }
    s.sent -= std::min(sent, s.sent);
    s.received -= std::min(received, s.received);
    // Read no later than the readings kept: a start from this state weighs
    // what went through since against no shorter a time.
    s.sampleMs = earliest;
    return s;
}

void TrafficCounter::comeBackTo(const QDate &today) {
    if (!today.isValid() || today >= state_.day)
        return;
    auto &pending = state_.pending;
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->day < today) {
            ++it;
            continue;
        }
        state_.sent += it->sent;
        state_.received += it->received;
        it = pending.erase(it);
    }
    state_.day = today;
    state_.again = true;
}

namespace {

// A link of known speed may have counted late (drivers that read their
// hardware's counters every second or two): a counter that stood still for
// a while may add what the link carried over up to this much more than the
// last sample's time.
constexpr qint64 kLagMs = 3000;

// The time a counter last seen moving at movedMs may have carried its
// bytes in: the time since the last sample (elapsedMs), and for a link of
// known speed the time since it last moved, up to kLagMs more. -1: unknown.
qint64 windowMs(qint64 movedMs, qint64 nowMs, qint64 elapsedMs, bool knownSpeed) {
    if (elapsedMs < 0)
        return -1;
    if (!knownSpeed || movedMs < 0 || movedMs > nowMs)
        return elapsedMs;
    return std::clamp(nowMs - movedMs, elapsedMs, elapsedMs + kLagMs);
}

quint64 times(quint64 bits, quint64 factor) {
    return bits > ~quint64(0) / factor ? ~quint64(0) : bits * factor;
}

// The highest of a value kept "lately" and a new one.
void keepHighest(quint64 &kept, qint64 &keptMs, quint64 value, qint64 nowMs) {
    if (value >= kept || keptMs < 0 || nowMs - keptMs > kLatelyMs) {
        kept = value;
        keptMs = nowMs;
    }
}

// Bytes as a signed count (a day holds far fewer than 2^63).
qint64 signedBytes(quint64 bytes) {
    return qint64(std::min<quint64>(bytes, quint64(std::numeric_limits<qint64>::max())));
}

// The provisional readings kept of one counter, at most: a minute's and
// the settling time's at one a second fit; beyond, the earliest after the
// first give way.
constexpr size_t kMostMarks = 96;

// bit/s of bytes carried in ms; 0 when the time is unknown.
quint64 rateOf(quint64 bytes, qint64 ms) {
    if (ms <= 0)
        return 0;
    const double bits = double(bytes) * 8 * 1000 / double(ms);
    return bits >= 1.8e19 ? ~quint64(0) : quint64(bits);
}

} // namespace

quint64 TrafficCounter::reportedBits(const Place &place, qint64 nowMs) const {
    const InterfaceCounters &entry = place.entry->second;
    const bool lately = entry.reportedMs >= 0 && nowMs - entry.reportedMs <= kLatelyMs;
    return std::max(place.linkBits, lately ? entry.reportedBits : 0);
}

void TrafficCounter::readLinkBits(Place &place, qint64 nowMs, InterfaceFacts &facts) {
    place.linkBits = facts.linkBits(place.name, place.identity.index);
    InterfaceCounters &entry = place.entry->second;
    if (place.linkBits)
        keepHighest(entry.reportedBits, entry.reportedMs, place.linkBits, nowMs);
}

quint64 TrafficCounter::hardBytes(const Place &place, const CounterTrack &track, qint64 ms, qint64 nowMs) const {
    const quint64 seen = track.seenMs >= 0 && nowMs - track.seenMs <= kLatelyMs ? track.seenBits : 0;
    const quint64 reported = reportedBits(place, nowMs);
    const quint64 bits = reported ? times(std::max(reported, seen), kSpeedMargin)
                                  : std::max(kCeilingBitsPerSecond, times(seen, kSpeedMargin));
    return mostBytesIn(bits, ms);
}

quint64 TrafficCounter::softBytes(const Place &place, const CounterTrack &track, qint64 ms, qint64 nowMs) const {
    const quint64 seen = track.seenMs >= 0 && nowMs - track.seenMs <= kLatelyMs ? track.seenBits : 0;
    const quint64 soft = mostBytesIn(std::max(times(seen, kSpeedMargin), kQuietBitsPerSecond), ms);
    return std::min(soft, hardBytes(place, track, ms, nowMs));
}

TrafficCounter::Entry TrafficCounter::entryOf(const QString &name, const LinkIdentity &identity,
                                              const IfCounters &now, qint64 nowMs, bool &made) {
    made = false;
    const InterfaceKey key{name, identity};
    auto &last = state_.last;
    if (const auto it = last.find(key); it != last.end())
        return it;
    // Saved by a service that knew less of it: by name alone (its index
    // unknown then), or by name and index without the address. The same
    // interface now that they are known, unless another was taken for it
    // already.
    if (identity.index >= 0) {
        const LinkIdentity byIndex{identity.index, -1, {}};
        for (const LinkIdentity &told : {byIndex, LinkIdentity{}}) {
            const auto old = last.find(InterfaceKey{name, told});
            if (old == last.end() || !old->second.loaded || old->second.seenTick == ticks_)
                continue;
            auto node = last.extract(old);
            node.key() = key;
            return last.insert(std::move(node)).position;
        }
    }
    made = true;
    InterfaceCounters entry;
    entry.name = name;
    entry.counters = now;
    entry.rxTrack.movedMs = entry.txTrack.movedMs = nowMs;
    return last.emplace(key, std::move(entry)).first;
}

qint64 TrafficCounter::take(Counter counter, quint64 now, qint64 nowMs, qint64 elapsedMs, Place &place,
                            InterfaceFacts &facts, Told &told) {
    using Odd = CounterTrack::Odd;
    using Mark = CounterTrack::Mark;
    InterfaceCounters &entry = place.entry->second;
    const bool rx = counter == Counter::Received;
    quint64 &base = rx ? entry.counters.rx : entry.counters.tx;
    CounterTrack &t = rx ? entry.rxTrack : entry.txTrack;
    const auto tell = [&](Refusal::Kind kind) {
        if (!told.kind) {
            told.kind = kind;
            told.odd = t.first;
            told.ms = t.jumpMs;
            told.linkBits = reportedBits(place, nowMs);
        }
    };
    // When the base was last read: at the last sample, unless readings are
    // held (then when it was taken).
    const qint64 baseReadMs = t.odd == Odd::None && elapsedMs >= 0 ? nowMs - elapsedMs : t.movedMs;
    // A reading taken after the one at the top of the marks (or the base),
    // provisionally: delta more went through.
    const auto mark = [&](quint64 reading, qint64 readMs, quint64 delta) {
        if (t.marks.empty()) {
            // Room for a minute and the settling time's readings, once.
            if (t.marks.capacity() == 0)
                t.marks.reserve(kMostMarks);
            t.marks.push_back(Mark{base, 0, baseReadMs});
        }
        if (t.marks.size() >= kMostMarks) {
            // A fall to the dropped reading goes to the one before it: what
            // went through from there is the same for counters that rose.
            t.marks.erase(t.marks.begin() + 1);
        }
        t.marks.push_back(Mark{reading, t.marks.back().counted + delta, readMs});
    };
    const auto accept = [&](quint64 delta, qint64 ms) {
        keepHighest(t.seenBits, t.seenMs, rateOf(delta, ms), nowMs);
        mark(now, nowMs, delta);
        base = now;
        t.movedMs = nowMs;
        t.odd = Odd::None;
        return signedBytes(delta);
    };
    const auto hold = [&](Odd odd, qint64 jumpMs) {
        t.odd = odd;
        t.first = t.last = now;
        t.firstMs = t.lastMs = nowMs;
        t.jumpMs = jumpMs;
        t.added = 0;
        return qint64(0);
    };
    // Back at or above a provisional reading (the base when there is none):
    // the readings above it were misreadings, and only what went through
    // since that reading counts; what was added beyond is taken back.
    // nullopt when now is below every such reading or, with rateFrom, more
    // above the reading than the link carried since.
    const auto backTo = [&](bool rateFrom) -> std::optional<qint64> {
        size_t i = t.marks.size();
        while (i > 0 && t.marks[i - 1].reading > now)
            --i;
        if (i == 0 && (!t.marks.empty() || now < base))
            return std::nullopt;
        const Mark from = i > 0 ? t.marks[i - 1] : Mark{base, 0, t.movedMs};
        const quint64 more = now - from.reading;
        if (rateFrom && from.ms >= 0 && nowMs >= from.ms && more > softBytes(place, t, nowMs - from.ms, nowMs))
            return std::nullopt;
        const quint64 before = t.provisional();
        if (!told.kind) {
            told.kind = Refusal::Kind::Misread;
            told.from = from.reading;
            told.odd = t.odd == Odd::None ? base : t.first;
        }
        t.marks.resize(i);
        t.odd = Odd::None;
        t.added = 0;
        if (now != from.reading)
            mark(now, nowMs, more);
        base = now;
        t.movedMs = nowMs;
        return signedBytes(from.counted + more) - signedBytes(before);
    };

    if (t.odd == Odd::None) {
        if (now == base)
            return 0;
        const std::optional<quint64> delta = counterDelta(base, now, narrow_);
        if (!delta) {
            if (const auto back = backTo(false))
                return *back;
            return hold(Odd::Fell, -1);
        }
        qint64 window = windowMs(t.movedMs, nowMs, elapsedMs, reportedBits(place, nowMs) > 0);
        if (window < 0 || *delta <= softBytes(place, t, window, nowMs))
            return accept(*delta, elapsedMs);
        // The link may have become faster since its speed was read.
        readLinkBits(place, nowMs, facts);
        window = windowMs(t.movedMs, nowMs, elapsedMs, reportedBits(place, nowMs) > 0);
        if (*delta <= softBytes(place, t, window, nowMs))
            return accept(*delta, elapsedMs);
        return hold(*delta <= hardBytes(place, t, window, nowMs) ? Odd::Jumped : Odd::Beyond, window);
    }

    // Readings held since t.first.
    const bool known = reportedBits(place, nowMs) > 0;
    const std::optional<quint64> fromBase = counterDelta(base, now, narrow_);
    const std::optional<quint64> step = counterDelta(t.last, now, narrow_);
    const qint64 stepMs = nowMs - t.lastMs;
    const bool stepCarried = step && *step <= softBytes(place, t, windowMs(t.lastMs, nowMs, stepMs, known), nowMs);
    // Back where the good readings were (for a jump: below the reading it
    // jumped to): the held readings were misreadings. A counter that fell
    // and has climbed on from its new readings at rates the link can carry
    // started again: its climb counts, past the old readings too.
    const bool back = t.odd == Odd::Fell ? !(stepCarried && t.added > 0) : now < t.first;
    if (back) {
        if (const auto taken = backTo(true))
            return *taken;
    }
    if (step && (t.odd == Odd::Jumped || t.odd == Odd::Beyond)) {
        // The counter goes on from the reading it jumped to. A jump within
        // what the link can carry stands once the next reading does not
        // come back; one beyond it when the readings after it show the link
        // carrying such rates (an emulated card beyond its nominal speed).
        // Either stays provisional like any rise.
        bool confirmed = t.odd == Odd::Jumped;
        if (!confirmed && *step > 0) {
            const std::optional<quint64> jump = counterDelta(base, t.first, narrow_);
            const quint64 rate = rateOf(*step, stepMs);
            confirmed = jump && *jump <= mostBytesIn(times(rate, kSpeedMargin), t.jumpMs);
            if (confirmed)
                keepHighest(t.seenBits, t.seenMs, rate, nowMs);
        }
        if (confirmed) {
            const quint64 jumped = counterDelta(base, t.first, narrow_).value_or(0);
            keepHighest(t.seenBits, t.seenMs, rateOf(jumped, t.jumpMs), nowMs);
            // The jump counts; the readings after it added what they added,
            // and now is a reading like any other from the latest.
            const quint64 added = t.added;
            t.odd = Odd::None;
            t.added = 0;
            mark(t.first, t.firstMs, jumped);
            base = t.first;
            if (t.last != t.first) {
                mark(t.last, t.lastMs, added);
                base = t.last;
            }
            t.movedMs = t.lastMs;
            return signedBytes(jumped) + take(counter, now, nowMs, stepMs, place, facts, told);
        }
    }
    if (!step && t.odd == Odd::Jumped)
        t.odd = Odd::Beyond; // down from the jump, not back: only a rate confirms it now
    quint64 added = 0;
    if (stepCarried) {
        // What the readings since the first add went through: a counter
        // that started again counts on from its new readings.
        added = *step;
        t.added += added;
    } else if (t.odd != Odd::Fell && !fromBase) {
        // Below the last good reading after a jump.
        t.odd = Odd::Fell;
    }
    if (now != t.last) {
        t.last = now;
        t.lastMs = nowMs;
    }
    if (t.firstMs >= 0 && nowMs - t.firstMs >= kHoldMs) {
        // Neither back nor confirmed: the latest reading is the new base,
        // and what the readings since added stays provisional on it.
        tell(t.odd == Odd::Fell ? Refusal::Kind::Fell : Refusal::Kind::Jumped);
        const quint64 kept = t.provisional();
        t.marks.clear();
        if (kept)
            t.marks.push_back(Mark{now, kept, nowMs});
        base = now;
        t.movedMs = nowMs;
        t.odd = Odd::None;
        t.added = 0;
    }
    return signedBytes(added);
}

TrafficCounter::Result TrafficCounter::tick(const NetDevSample *sample, const QString &selection, const QDate &today,
                                            qint64 nowMs, InterfaceFacts &facts) {
    Result result;
    rollDay(today, result);
    // What was counted for another choice of adapter is not taken back
    // from this one's figures.
    if (selection != selection_) {
        confirm(std::numeric_limits<qint64>::max());
        selection_ = selection;
    }
    if (!sample)
        return result;
    ++ticks_;

    const qint64 elapsedMs = state_.sampleMs >= 0 && nowMs >= state_.sampleMs ? nowMs - state_.sampleMs : -1;
    const bool fromBoot = fromBoot_;
    if (!sample->interfaces.empty())
        fromBoot_ = false;

    qint64 sent = 0, received = 0;
    size_t seen = 0;
    const size_t count = sample->interfaces.size();
    for (size_t i = 0; i < count; ++i) {
        const auto &[name, now] = sample->interfaces[i];
        // The usual second: the same interface in the same place, its name,
        // index and address as before. A reading that tells neither index
        // nor address (no /sys for it) tells no change.
        const LinkIdentity identity = sample->identity(i);
        const bool told = identity.index >= 0 || identity.addressLength >= 0;
        const bool inPlace =
            i < places_.size() && places_[i].name == name && (!told || places_[i].identity == identity);
        bool made = false;
        if (!inPlace) {
            const Entry entry = entryOf(name, identity, now, nowMs, made);
            if (i >= places_.size())
                places_.resize(i + 1);
            places_[i] = Place{entry, name, identity, facts.isLoopback(name), facts.linkBits(name, identity.index)};
            if (places_[i].linkBits)
                keepHighest(entry->second.reportedBits, entry->second.reportedMs, places_[i].linkBits, nowMs);
        }
        Place &place = places_[i];
        InterfaceCounters &entry = place.entry->second;
        // Two names of one interface in a sample (renamed while read): the
        // first one counts.
        if (entry.seenTick == ticks_)
            continue;
        entry.seenTick = ticks_;
        ++seen;

        qint64 drx = 0, dtx = 0;
        if (made) {
            // First seen while counting (made, moved in from another network
            // namespace, renamed into view): its past is not today's; it
            // counts from this reading. After a reboot every counter
            // started at zero with the boot.
            if (fromBoot) {
                const quint64 most = elapsedMs >= 0 ? mostBytesIn(place.linkBits, elapsedMs) : ~quint64(0);
                if (now.rx <= most && now.tx <= most) {
                    drx = signedBytes(now.rx);
                    dtx = signedBytes(now.tx);
                } else {
                    result.refused.push_back(Refusal{Refusal::Kind::Jumped, name, IfCounters{}, now, now,
                                                     elapsedMs, place.linkBits});
                }
            }
        } else {
            // The current rate of drivers that report it as it changes.
            if ((place.linkBits || entry.reportedBits) && now != entry.counters)
                readLinkBits(place, nowMs, facts);
            const IfCounters before = entry.counters;
            // A counter of the saved state that reads lower at the first
            // sample started again while the service was down.
            if (ticks_ == 1 && entry.loaded && (now.rx < before.rx || now.tx < before.tx))
                loadedFell_ = true;
            // An interface missing from the samples between is weighed
            // against the time since it was last read.
            const qint64 sinceRead = entry.readMs >= 0 && nowMs >= entry.readMs ? nowMs - entry.readMs : elapsedMs;
            Told toldRx, toldTx;
            drx = take(Counter::Received, now.rx, nowMs, sinceRead, place, facts, toldRx);
            dtx = take(Counter::Sent, now.tx, nowMs, sinceRead, place, facts, toldTx);
            const Told &told = toldRx.kind ? toldRx : toldTx;
            if (told.kind) {
                const IfCounters from{toldRx.from.value_or(before.rx), toldTx.from.value_or(before.tx)};
                const IfCounters odd{toldRx.kind ? toldRx.odd : now.rx, toldTx.kind ? toldTx.odd : now.tx};
                result.refused.push_back(Refusal{*told.kind, name, from, odd, now, told.ms, told.linkBits});
            }
        }
        entry.readMs = nowMs;
        entry.counted = selection.isEmpty() ? !place.loopback : name == selection;
        if (entry.counted) {
            sent += dtx;
            received += drx;
            if (drx < 0 || dtx < 0)
                result.tookBack = true;
        }
    }
    places_.resize(count);
    // Interfaces missing from the sample for a minute leave the running
    // state; back sooner, they go on from their last readings (a line that
    // could not be read keeps its interface).
    everyLoadedRead_ = true;
    if (state_.last.size() > seen) {
        for (auto it = state_.last.begin(); it != state_.last.end();) {
            const InterfaceCounters &entry = it->second;
            if (entry.seenTick == ticks_) {
                ++it;
                continue;
            }
            if (entry.loaded)
                everyLoadedRead_ = false;
            const bool gone = entry.readMs < 0 || nowMs < entry.readMs || nowMs - entry.readMs >= kGoneMs;
            if (!gone || sample->badNames.contains(entry.name))
                ++it;
            else
                it = state_.last.erase(it);
        }
    }
    if (!sample->interfaces.empty())
        state_.haveBaseline = true;
    state_.sampleMs = nowMs;
    const auto apply = [](quint64 &day, qint64 delta) {
        day = delta >= 0 ? day + quint64(delta) : day - std::min(day, quint64(-delta));
    };
    apply(state_.sent, sent);
    apply(state_.received, received);
    if (!selection.isEmpty())
        result.selectionFound = sample->find(selection) || sample->badNames.contains(selection);
    return result;
}

} // namespace trafficd
