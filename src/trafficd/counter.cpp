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
    o.insert(QStringLiteral("v"), 2);
    o.insert(QStringLiteral("day"), day.toString(Qt::ISODate));
    o.insert(QStringLiteral("sent"), num(sent));
    o.insert(QStringLiteral("received"), num(received));
    if (again)
        o.insert(QStringLiteral("again"), true);
    o.insert(QStringLiteral("boot"), boot);
    o.insert(QStringLiteral("baseline"), haveBaseline);
    QJsonArray interfaces;
    for (const auto &[key, c] : last)
        interfaces.append(QJsonArray{key.index, c.name, num(c.counters.rx), num(c.counters.tx)});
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
    if (version != 1 && version != 2)
        return std::nullopt;
    TrafficState s;
    s.day = QDate::fromString(o.value(QStringLiteral("day")).toString(), Qt::ISODate);
    const auto sent = toNum(o.value(QStringLiteral("sent")));
    const auto received = toNum(o.value(QStringLiteral("received")));
    if (!s.day.isValid() || !sent || !received || *sent > kMostBytesInADay || *received > kMostBytesInADay)
        return std::nullopt;
    s.sent = *sent;
    s.received = *received;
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
            s.last[InterfaceKey{-1, it.key()}] = c;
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
            InterfaceCounters c;
            c.name = name;
            c.counters = IfCounters{*rx, *tx};
            s.last[index >= 0 ? InterfaceKey{index, QString()} : InterfaceKey{-1, name}] = c;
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
    unread_.clear();
    ticks_ = 0;
    if (!state_.day.isValid()) {
        state_.day = today;
        state_.sent = state_.received = 0;
    }
    const bool rebooted = !bootId.isEmpty() && !state_.boot.isEmpty() && bootId != state_.boot;
    if (rebooted) {
        state_.last.clear(); // every counter started again from zero
        // ... at the boot, where the steady clock starts.
        state_.sampleMs = 0;
    }
    if (!bootId.isEmpty())
        state_.boot = bootId;
    for (auto &[key, entry] : state_.last) {
        entry.rxMovedMs = entry.txMovedMs = state_.sampleMs;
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
    state_.pending.push_back(FinishedDay{state_.day, state_.sent, state_.received, state_.again});
    state_.day = today;
    state_.sent = state_.received = 0;
    state_.again = false;
    result.dayEnded = true;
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
qint64 windowMs(qint64 movedMs, qint64 nowMs, qint64 elapsedMs, quint64 linkBits) {
    if (elapsedMs < 0)
        return -1;
    if (!linkBits || movedMs < 0 || movedMs > nowMs)
        return elapsedMs;
    return std::clamp(nowMs - movedMs, elapsedMs, elapsedMs + kLagMs);
}

} // namespace

TrafficCounter::Entry TrafficCounter::entryOf(const QString &name, int index, const IfCounters &now, qint64 nowMs,
                                              bool &made) {
    made = false;
    const InterfaceKey key = index >= 0 ? InterfaceKey{index, QString()} : InterfaceKey{-1, name};
    auto &last = state_.last;
    if (const auto it = last.find(key); it != last.end())
        return it;
    if (index >= 0) {
        // Kept by name (an older state, or read without /sys): the same
        // interface now that its index is known.
        if (const auto old = last.find(InterfaceKey{-1, name}); old != last.end()) {
            auto node = last.extract(old);
            node.key() = key;
            return last.insert(std::move(node)).position;
        }
    }
    made = true;
    InterfaceCounters entry;
    entry.name = name;
    entry.counters = now;
    entry.rxMovedMs = entry.txMovedMs = nowMs;
    return last.emplace(key, std::move(entry)).first;
}

quint64 TrafficCounter::take(Counter counter, quint64 now, qint64 nowMs, qint64 elapsedMs, Place &place,
                             InterfaceFacts &facts, std::optional<Refusal::Kind> &refused, qint64 &allowedMs) {
    InterfaceCounters &entry = place.entry->second;
    const bool rx = counter == Counter::Received;
    quint64 &base = rx ? entry.counters.rx : entry.counters.tx;
    quint64 &held = rx ? entry.held.rx : entry.held.tx;
    bool &holding = rx ? entry.rxHeld : entry.txHeld;
    qint64 &movedMs = rx ? entry.rxMovedMs : entry.txMovedMs;
    if (now == base)
        return 0;
    const bool wasHolding = holding;
    // Back at or above the reading before a fall: the fall was a misreading,
    // and what went through since is counted from that reading.
    const quint64 from = holding && now >= held ? held : base;
    const std::optional<quint64> delta = counterDelta(from, now, narrow_);
    if (!delta) {
        if (!wasHolding)
            held = base;
        holding = true;
        base = now;
        if (!refused)
            refused = Refusal::Kind::Fell;
        return 0;
    }
    holding = false;
    const qint64 window = windowMs(movedMs, nowMs, elapsedMs, place.linkBits);
    if (window >= 0 && *delta > mostBytesIn(place.linkBits, window)) {
        // The link may have become faster since its speed was read.
        const quint64 bits = facts.linkBits(place.name);
        if (bits != place.linkBits) {
            place.linkBits = bits;
            return take(counter, now, nowMs, elapsedMs, place, facts, refused, allowedMs);
        }
        base = now;
        movedMs = nowMs;
        refused = Refusal::Kind::Jumped;
        allowedMs = window;
        return 0;
    }
    base = now;
    movedMs = nowMs;
    return *delta;
}

TrafficCounter::Result TrafficCounter::tick(const NetDevSample *sample, const QString &selection, const QDate &today,
                                            qint64 nowMs, InterfaceFacts &facts) {
    Result result;
    rollDay(today, result);
    if (!sample)
        return result;
    ++ticks_;

    for (const QString &name : sample->badNames) {
        const bool known = std::any_of(state_.last.begin(), state_.last.end(),
                                       [&](const auto &entry) { return entry.second.name == name; });
        if (!known)
            unread_.insert(name);
    }
    const qint64 elapsedMs = state_.sampleMs >= 0 && nowMs >= state_.sampleMs ? nowMs - state_.sampleMs : -1;

    quint64 sent = 0, received = 0;
    const size_t count = sample->interfaces.size();
    for (size_t i = 0; i < count; ++i) {
        const auto &[name, now] = sample->interfaces[i];
        // The usual second: the same interface in the same place. A counter
        // that fell there may belong to an interface made again under the
        // same name: its index tells.
        bool inPlace = i < places_.size() && places_[i].name == name;
        int index = inPlace ? places_[i].index : -1;
        if (inPlace) {
            const IfCounters &before = places_[i].entry->second.counters;
            if (now.rx < before.rx || now.tx < before.tx) {
                index = facts.index(name);
                inPlace = index == places_[i].index;
            }
        } else {
            index = facts.index(name);
        }
        bool made = false;
        if (!inPlace) {
            const Entry entry = entryOf(name, index, now, nowMs, made);
            if (i >= places_.size())
                places_.resize(i + 1);
            places_[i] = Place{entry, name, index, facts.isLoopback(name), facts.linkBits(name)};
        }
        Place &place = places_[i];
        InterfaceCounters &entry = place.entry->second;
        // Two names of one interface in a sample (renamed while read): the
        // first one counts.
        if (entry.seenTick == ticks_)
            continue;
        entry.seenTick = ticks_;
        if (!inPlace && entry.name != name)
            entry.name = name; // renamed: counted on from its counters
        if (!unread_.empty())
            unread_.erase(name);

        quint64 drx = 0, dtx = 0;
        std::optional<Refusal::Kind> refused;
        qint64 allowedMs = -1;
        if (made) {
            if (state_.haveBaseline && !unread_.count(name)) {
                // Appeared since the last sample: its counters started at zero.
                const qint64 window = elapsedMs;
                const quint64 most = window >= 0 ? mostBytesIn(place.linkBits, window) : ~quint64(0);
                if (now.rx <= most && now.tx <= most) {
                    drx = now.rx;
                    dtx = now.tx;
                } else {
                    refused = Refusal::Kind::Jumped;
                    allowedMs = window;
                }
            }
        } else {
            const IfCounters before = entry.counters;
            drx = take(Counter::Received, now.rx, nowMs, elapsedMs, place, facts, refused, allowedMs);
            dtx = take(Counter::Sent, now.tx, nowMs, elapsedMs, place, facts, refused, allowedMs);
            if (refused) {
                result.refused.push_back(Refusal{*refused, name, before, now, allowedMs, place.linkBits});
            }
        }
        if (made && refused)
            result.refused.push_back(Refusal{*refused, name, IfCounters{}, now, allowedMs, place.linkBits});
        const bool counted = selection.isEmpty() ? !place.loopback : name == selection;
        if (counted) {
            sent += dtx;
            received += drx;
        }
    }
    places_.resize(count);
    if (!sample->interfaces.empty())
        state_.haveBaseline = true;
    state_.sampleMs = nowMs;
    state_.sent += sent;
    state_.received += received;
    if (!selection.isEmpty())
        result.selectionFound = sample->find(selection) || sample->badNames.contains(selection);
    return result;
}

bool TrafficCounter::readEveryLoadedInterface() const {
    return std::all_of(state_.last.begin(), state_.last.end(),
                       [this](const auto &entry) { return !entry.second.loaded || entry.second.seenTick == ticks_; });
}

} // namespace trafficd
