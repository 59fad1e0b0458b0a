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
    o.insert(QStringLiteral("v"), 1);
    o.insert(QStringLiteral("day"), day.toString(Qt::ISODate));
    o.insert(QStringLiteral("sent"), num(sent));
    o.insert(QStringLiteral("received"), num(received));
    o.insert(QStringLiteral("boot"), boot);
    o.insert(QStringLiteral("baseline"), haveBaseline);
    QJsonObject counters;
    for (const auto &[name, c] : last)
        counters.insert(name, QJsonArray{num(c.rx), num(c.tx)});
    o.insert(QStringLiteral("counters"), counters);
    QJsonArray days;
    for (const FinishedDay &d : pending)
        days.append(QJsonArray{d.day.toString(Qt::ISODate), num(d.sent), num(d.received)});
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
    if (o.value(QStringLiteral("v")).toInt() != 1)
        return std::nullopt;
    TrafficState s;
    s.day = QDate::fromString(o.value(QStringLiteral("day")).toString(), Qt::ISODate);
    const auto sent = toNum(o.value(QStringLiteral("sent")));
    const auto received = toNum(o.value(QStringLiteral("received")));
    if (!s.day.isValid() || !sent || !received)
        return std::nullopt;
    s.sent = *sent;
    s.received = *received;
    s.boot = o.value(QStringLiteral("boot")).toString();
    s.haveBaseline = o.value(QStringLiteral("baseline")).toBool();
    const QJsonObject counters = o.value(QStringLiteral("counters")).toObject();
    for (auto it = counters.begin(); it != counters.end(); ++it) {
        const QJsonArray pair = it.value().toArray();
        const auto rx = toNum(pair.at(0));
        const auto tx = toNum(pair.at(1));
        if (!rx || !tx)
            return std::nullopt;
        s.last[it.key()] = IfCounters{*rx, *tx};
    }
    for (const QJsonValue &v : o.value(QStringLiteral("pending")).toArray()) {
        const QJsonArray a = v.toArray();
        FinishedDay d;
        d.day = QDate::fromString(a.at(0).toString(), Qt::ISODate);
        const auto ds = toNum(a.at(1));
        const auto dr = toNum(a.at(2));
        if (!d.day.isValid() || !ds || !dr)
            return std::nullopt;
        d.sent = *ds;
        d.received = *dr;
        s.pending.push_back(d);
    }
    const auto stamp = toNum(o.value(QStringLiteral("stamp")));
    if (stamp && *stamp <= quint64(std::numeric_limits<qint64>::max()))
        s.stamp = qint64(*stamp);
    return s;
}

quint64 counterDelta(quint64 previous, quint64 current, bool narrow) {
    if (current >= previous)
        return current - previous;
    constexpr quint64 top32 = quint64(1) << 32;
    if (narrow && previous < top32) {
        // Within a quarter of the range on both sides of the top: wrapped.
        constexpr quint64 window = quint64(1) << 30;
        if (previous >= top32 - window && current < window)
            return (top32 - previous) + current;
        return current;
    }
    constexpr quint64 window = quint64(1) << 32;
    if (previous >= ~quint64(0) - window && current < window)
        return current - previous; // modulo 2^64
    return current;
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
    if (!state_.day.isValid()) {
        state_.day = today;
        state_.sent = state_.received = 0;
    }
    const bool rebooted = !bootId.isEmpty() && !state_.boot.isEmpty() && bootId != state_.boot;
    if (rebooted)
        state_.last.clear(); // every counter started again from zero
    if (!bootId.isEmpty())
        state_.boot = bootId;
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
    state_.pending.push_back(FinishedDay{state_.day, state_.sent, state_.received});
    state_.day = today;
    state_.sent = state_.received = 0;
    result.dayEnded = true;
}

TrafficCounter::Result TrafficCounter::tick(const NetDevSample *sample, const QString &selection, const QDate &today,
                                            const std::function<bool(const QString &)> &isLoopback) {
    Result result;
    rollDay(today, result);
    if (!sample)
        return result;

    for (const QString &name : sample->badNames)
        if (!state_.last.count(name))
            unread_.insert(name);

    quint64 sent = 0, received = 0;
    const size_t count = sample->interfaces.size();
    for (size_t i = 0; i < count; ++i) {
        const auto &[name, now] = sample->interfaces[i];
        quint64 drx = 0, dtx = 0;
        const bool inPlace = i < places_.size() && places_[i].entry->first == name;
        auto it = inPlace ? places_[i].entry : state_.last.find(name);
        // A counter that fell belongs to an interface made again, perhaps
        // of another kind.
        bool fresh = !inPlace;
        if (it != state_.last.end()) {
            drx = counterDelta(it->second.rx, now.rx, narrow_);
            dtx = counterDelta(it->second.tx, now.tx, narrow_);
            if (now.rx < it->second.rx || now.tx < it->second.tx)
                result.discontinuity = fresh = true;
            it->second = now;
        } else {
            result.discontinuity = true;
            if (state_.haveBaseline && !unread_.count(name)) {
                // Appeared since the last sample: its counters started at zero.
                drx = now.rx;
                dtx = now.tx;
            }
            it = state_.last.emplace(name, now).first;
        }
        if (!unread_.empty())
            unread_.erase(name);
        if (fresh) {
            if (i >= places_.size())
                places_.resize(i + 1);
            places_[i] = Place{it, isLoopback(name)};
        }
        const bool counted = selection.isEmpty() ? !places_[i].loopback : name == selection;
        if (counted) {
            sent += dtx;
            received += drx;
        }
    }
    places_.resize(count);
    if (!sample->interfaces.empty())
        state_.haveBaseline = true;
    state_.sent += sent;
    state_.received += received;
    if (!selection.isEmpty())
        result.selectionFound = sample->find(selection) || sample->badNames.contains(selection);
    return result;
}

} // namespace trafficd
