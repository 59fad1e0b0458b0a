#include "trafficd/counter.h"

#include "trafficd/varint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <limits>

namespace trafficd {

namespace {

std::optional<quint64> toNum(const QJsonValue &v) {
    bool ok = false;
    const quint64 out = v.toString().toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return out;
}

std::optional<qint64> toSigned(const QJsonValue &v) {
    bool ok = false;
    const qint64 out = v.toString().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return out;
}

// A figure of a day: within what a day can hold, either way.
bool dayFigure(const std::optional<qint64> &v) {
    return v && *v <= qint64(kMostBytesInADay) && *v >= -qint64(kMostBytesInADay);
}


// The readings of a window, against the sorted times of every window's
// readings: a run of readings at the next times with the value unchanged
// (an idle counter's whole window) is one number; any other reading is the
// times it skipped and its change from the reading before.
QByteArray encodeReadings(const CounterWindow &window, const std::vector<qint64> &times,
                          std::vector<Reading> &scratch) {
    window.readings().decode(scratch);
    QByteArray out;
    quint64 value = window.finalReading().value;
    qint64 place = -1;
    quint64 run = 0;
    const auto flush = [&] {
        if (run)
            putVarint(out, run << 1 | 1);
        run = 0;
    };
    for (const Reading &r : scratch) {
        const qint64 at = std::lower_bound(times.begin(), times.end(), r.ms) - times.begin();
        const quint64 skip = quint64(at - place - 1);
        if (skip == 0 && r.value == value) {
            ++run;
        } else {
            flush();
            putVarint(out, skip << 1);
            putVarint(out, zigzag(r.value - value));
        }
        value = r.value;
        place = at;
    }
    flush();
    return out;
}

std::optional<std::vector<Reading>> decodeReadings(const QByteArray &in, quint64 finalValue,
                                                   const std::vector<qint64> &times) {
    std::vector<Reading> out;
    quint64 value = finalValue;
    qint64 place = -1;
    qsizetype at = 0;
    const auto put = [&](quint64 skip) {
        if (skip >= quint64(times.size()) || place + 1 + qint64(skip) >= qint64(times.size()))
            return false;
        place += 1 + qint64(skip);
        out.push_back(Reading{value, times[size_t(place)]});
        return true;
    };
    while (at < in.size()) {
        quint64 token = 0;
        if (!readVarint(in, at, token))
            return std::nullopt;
        if (token & 1) {
            for (quint64 k = token >> 1; k > 0; --k)
                if (!put(0))
                    return std::nullopt;
            continue;
        }
        quint64 change = 0;
        if (!readVarint(in, at, change))
            return std::nullopt;
        value += unzigzag(change);
        if (!put(token >> 1))
            return std::nullopt;
    }
    return out;
}

// The text of the running state, written as it goes (a JSON document built
// first would cost some times the windows' memory at every save).
class StateWriter {
public:
    QByteArray out;
    void raw(const char *text) { out.append(text); }
    void number(qint64 v) { out.append(QByteArray::number(v)); }
    void quoted(quint64 v) {
        out.append('"');
        out.append(QByteArray::number(v));
        out.append('"');
    }
    void quoted(qint64 v) {
        out.append('"');
        out.append(QByteArray::number(v));
        out.append('"');
    }
    void string(const QString &text) {
        out.append('"');
        for (const char c : text.toUtf8()) {
            if (c == '"' || c == '\\') {
                out.append('\\');
                out.append(c);
            } else if (quint8(c) < 0x20) {
                out.append("\\u00");
                out.append("0123456789abcdef"[(c >> 4) & 0xf]);
                out.append("0123456789abcdef"[c & 0xf]);
            } else {
                out.append(c);
            }
        }
        out.append('"');
    }
};

// [final value, final time, readings, closed, read still for, wide, [speeds]]
void writeWindow(StateWriter &w, const CounterWindow &window, const std::vector<qint64> &times,
                 std::vector<Reading> &scratch) {
    w.raw("[");
    w.quoted(window.finalReading().value);
    w.raw(",");
    w.quoted(window.finalReading().ms);
    w.raw(",\"");
    w.out.append(encodeReadings(window, times, scratch).toBase64());
    w.raw("\",");
    w.number(qint64(window.closed()));
    w.raw(",");
    w.quoted(window.finalReading().ms - window.finalStill());
    w.raw(window.wide() ? ",true" : ",false");
    // The highest speeds reported and rates carried of the last minutes:
    // [[minute, reported], ...], [[minute, carried], ...].
    const Capability &c = window.capability();
    if (c != Capability{}) {
        w.raw(",[");
        bool firstOfTwo = true;
        for (const LatelyMax *m : {&c.reported, &c.sustained}) {
            w.raw(firstOfTwo ? "[" : ",[");
            firstOfTwo = false;
            bool first = true;
            for (const auto &[minute, value] : m->held()) {
                w.raw(first ? "[" : ",[");
                first = false;
                w.quoted(minute);
                w.raw(",");
                w.quoted(value);
                w.raw("]");
            }
            w.raw("]");
        }
        w.raw("]");
    }
    w.raw("]");
}

bool windowFromJson(const QJsonValue &v, const std::vector<qint64> &times, CounterWindow &w) {
    const QJsonArray a = v.toArray();
    const auto value = toNum(a.at(0));
    const auto ms = toSigned(a.at(1));
    if (!value || !ms || !a.at(2).isString())
        return false;
    const auto readings =
        decodeReadings(QByteArray::fromBase64(a.at(2).toString().toLatin1()), *value, times);
    if (!readings)
        return false;
    const qint64 closed = a.at(3).toInteger(-1);
    // How long the counter had read the final value by then.
    const auto still = toNum(a.at(4));
    if (closed < 0 || quint64(closed) > readings->size() || !still || *still > quint64(1) << 62)
        return false;
    if (!a.at(5).isBool())
        return false;
    Capability c;
    if (a.size() > 6) {
        const QJsonArray both = a.at(6).toArray();
        LatelyMax *const into[] = {&c.reported, &c.sustained};
        for (int k = 0; k < 2; ++k) {
            std::vector<std::pair<qint64, quint64>> held;
            for (const QJsonValue &minuteValue : both.at(k).toArray()) {
                const auto minute = toSigned(minuteValue.toArray().at(0));
                const auto value = toNum(minuteValue.toArray().at(1));
                if (!minute || !value)
                    return false;
                held.emplace_back(*minute, *value);
            }
            into[k]->setHeld(held);
        }
    }
    // Read in order, after the final reading.
    qint64 after = *ms;
    for (const Reading &r : *readings) {
        if (r.ms < after)
            return false;
        after = r.ms;
    }
    w.restore(Reading{*value, *ms}, *ms - qint64(*still), *readings, size_t(closed), c, a.at(5).toBool());
    return true;
}

} // namespace

QString TrafficState::toText(qint64 withStamp) const {
    // The times of every reading kept, once: the readings of all windows
    // were taken at the same samples.
    std::vector<Reading> scratch;
    std::vector<qint64> times;
    for (const auto &[key, c] : last) {
        for (const CounterWindow *w : {&c.rx, &c.tx}) {
            w->readings().decode(scratch);
            const size_t had = times.size();
            for (const Reading &r : scratch)
                times.push_back(r.ms);
            std::inplace_merge(times.begin(), times.begin() + qsizetype(had), times.end());
            times.erase(std::unique(times.begin(), times.end()), times.end());
        }
    }
    QByteArray timeBytes;
    qint64 before = 0;
    for (const qint64 t : times) {
        putVarint(timeBytes, zigzag(quint64(t - before)));
        before = t;
    }
    StateWriter w;
    w.raw("{\"v\":4,\"day\":");
    w.string(day.toString(Qt::ISODate));
    w.raw(",\"sent\":");
    w.quoted(sent);
    w.raw(",\"received\":");
    w.quoted(received);
    if (again)
        w.raw(",\"again\":true");
    w.raw(",\"boot\":");
    w.string(boot);
    w.raw(haveBaseline ? ",\"baseline\":true" : ",\"baseline\":false");
    w.raw(",\"times\":\"");
    w.out.append(timeBytes.toBase64());
    w.raw("\"");
    // [index, name, address (null when unknown), received, sent]
    w.raw(",\"interfaces\":[");
    bool first = true;
    for (const auto &[key, c] : last) {
        w.raw(first ? "[" : ",[");
        first = false;
        w.number(key.identity.index);
        w.raw(",");
        w.string(c.name);
        w.raw(",");
        if (key.identity.addressLength >= 0)
            w.string(key.identity.addressText());
        else
            w.raw("null");
        w.raw(",");
        writeWindow(w, c.rx, times, scratch);
        w.raw(",");
        writeWindow(w, c.tx, times, scratch);
        w.raw("]");
    }
    w.raw("]");
    if (sampleMs >= 0) {
        w.raw(",\"sampleMs\":");
        w.quoted(sampleMs);
    }
    w.raw(",\"pending\":[");
    first = true;
    for (const FinishedDay &d : pending) {
        w.raw(first ? "[" : ",[");
        first = false;
        w.string(d.day.toString(Qt::ISODate));
        w.raw(",");
        w.quoted(d.sent);
        w.raw(",");
        w.quoted(d.received);
        if (d.again)
            w.raw(",true");
        w.raw("]");
    }
    w.raw("]");
    if (withStamp >= 0) {
        w.raw(",\"stamp\":");
        w.quoted(withStamp);
    }
    w.raw("}");
    return QString::fromUtf8(w.out);
}

std::optional<TrafficState> TrafficState::fromText(const QString &text) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const int version = o.value(QStringLiteral("v")).toInt();
    if (version < 1 || version > 4)
        return std::nullopt;
    TrafficState s;
    s.day = QDate::fromString(o.value(QStringLiteral("day")).toString(), Qt::ISODate);
    const auto sent = toSigned(o.value(QStringLiteral("sent")));
    const auto received = toSigned(o.value(QStringLiteral("received")));
    if (!s.day.isValid() || !dayFigure(sent) || !dayFigure(received))
        return std::nullopt;
    // Before windows were kept, the figures were never below zero.
    if (version < 4 && (*sent < 0 || *received < 0))
        return std::nullopt;
    s.sent = *sent;
    s.received = *received;
    s.again = o.value(QStringLiteral("again")).toBool();
    s.boot = o.value(QStringLiteral("boot")).toString();
    s.haveBaseline = o.value(QStringLiteral("baseline")).toBool();
    const auto sampleMs = toNum(o.value(QStringLiteral("sampleMs")));
    if (version >= 2 && sampleMs && *sampleMs <= quint64(std::numeric_limits<qint64>::max()))
        s.sampleMs = qint64(*sampleMs);
    // Before windows were kept: the last readings alone, taken at sampleMs
    // (unknown: 0), each the final reading of its window.
    const auto lastReadings = [&s](const QString &name, const LinkIdentity &identity, quint64 rx, quint64 tx) {
        InterfaceCounters c;
        c.name = name;
        const qint64 at = std::max<qint64>(s.sampleMs, 0);
        c.rx.start(Reading{rx, at});
        c.tx.start(Reading{tx, at});
        s.last[InterfaceKey{name, identity}] = std::move(c);
    };
    if (version == 1) {
        // Counters by name alone: found again by name, then by index.
        const QJsonObject counters = o.value(QStringLiteral("counters")).toObject();
        for (auto it = counters.begin(); it != counters.end(); ++it) {
            const QJsonArray pair = it.value().toArray();
            const auto rx = toNum(pair.at(0));
            const auto tx = toNum(pair.at(1));
            if (!rx || !tx)
                return std::nullopt;
            lastReadings(it.key(), LinkIdentity{}, *rx, *tx);
        }
    } else if (version <= 3) {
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
            lastReadings(name, identity, *rx, *tx);
        }
    } else {
        std::vector<qint64> times;
        const QByteArray timeBytes = QByteArray::fromBase64(o.value(QStringLiteral("times")).toString().toLatin1());
        qint64 at = 0;
        for (qsizetype i = 0; i < timeBytes.size();) {
            quint64 change = 0;
            if (!readVarint(timeBytes, i, change))
                return std::nullopt;
            at += qint64(unzigzag(change));
            if (!times.empty() && at <= times.back())
                return std::nullopt;
            times.push_back(at);
        }
        for (const QJsonValue &v : o.value(QStringLiteral("interfaces")).toArray()) {
            const QJsonArray a = v.toArray();
            const int index = a.at(0).toInt(-2);
            const QString name = a.at(1).toString();
            if (index < -1 || name.isEmpty() || !(a.at(2).isString() || a.at(2).isNull()))
                return std::nullopt;
            LinkIdentity identity;
            identity.index = index;
            if (a.at(2).isString())
                identity.setAddressText(a.at(2).toString());
            InterfaceCounters c;
            c.name = name;
            if (!windowFromJson(a.at(3), times, c.rx) || !windowFromJson(a.at(4), times, c.tx))
                return std::nullopt;
            s.last[InterfaceKey{name, identity}] = std::move(c);
        }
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

bool TrafficCounter::begin(TrafficState state, const QString &bootId, const QDate &today) {
    state_ = std::move(state);
    places_.clear();
    ticks_ = 0;
    if (!state_.day.isValid()) {
        state_.day = today;
        state_.sent = state_.received = 0;
    }
    const bool rebooted = !bootId.isEmpty() && !state_.boot.isEmpty() && bootId != state_.boot;
    fromBoot_ = rebooted && state_.haveBaseline;
    if (rebooted) {
        // Every counter started again from zero, at the boot, where the
        // steady clock starts. What the windows of the old boot counted is
        // the day's: no reading of theirs comes any more.
        state_.last.clear();
        state_.sampleMs = 0;
    }
    if (!bootId.isEmpty())
        state_.boot = bootId;
    for (auto &[key, entry] : state_.last) {
        entry.loaded = true;
        entry.rxTotal = entry.rx.total();
        entry.txTotal = entry.tx.total();
    }
    return rebooted;
}

void TrafficCounter::rollDay(const QDate &today, Result &result) {
    // A clock set back keeps counting into the later day, so the log stays
    // in date order.
    if (!today.isValid() || today <= state_.day)
        return;
    // The day's line holds its count now; a count taken back later comes off
    // the new day.
    state_.pending.push_back(FinishedDay{state_.day, state_.shownSent(), state_.shownReceived(), state_.again});
    state_.day = today;
    state_.sent = std::min<qint64>(state_.sent, 0);
    state_.received = std::min<qint64>(state_.received, 0);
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
        state_.sent += qint64(it->sent);
        state_.received += qint64(it->received);
        it = pending.erase(it);
    }
    state_.day = today;
    state_.again = true;
}

TrafficCounter::Entry TrafficCounter::entryOf(const QString &name, const LinkIdentity &identity, bool &made) {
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
    // Read where the address cannot be told (/proc/net/dev while the kernel
    // cannot be asked, under a /sys of another network namespace): the
    // interface of that name and index, whatever its address, is this one.
    // Its key keeps the address, so that it is found again once the address
    // is told.
    if (identity.index >= 0 && identity.addressLength < 0) {
        Entry found = last.end();
        for (auto it = last.lower_bound(key); it != last.end() && it->first.name == name &&
                                              it->first.identity.index == identity.index;
             ++it) {
            if (it->second.seenTick != ticks_ && (found == last.end() || it->second.readMs() > found->second.readMs()))
                found = it;
        }
        if (found != last.end())
            return found;
    }
    made = true;
    InterfaceCounters entry;
    entry.name = name;
    return last.emplace(key, std::move(entry)).first;
}

void TrafficCounter::erase(Entry entry) {
    // What its windows counted stays in the day; nothing of it can be taken
    // back any more. A place that held it finds its interface anew.
    for (Place &place : places_)
        if (!place.name.isEmpty() && place.entry == entry)
            place.name.clear();
    state_.last.erase(entry);
}

void TrafficCounter::follow(InterfaceCounters &entry, Result &result) {
    const auto one = [&](CounterWindow &w, quint64 &seen, qint64 &day, bool received) {
        const quint64 total = w.total();
        if (entry.counted) {
            const qint64 change = total >= seen ? qint64(std::min<quint64>(total - seen, kMostBytesInADay))
                                                : -qint64(std::min<quint64>(seen - total, kMostBytesInADay));
            day += change;
            if (change < 0) {
                Refusal r;
                r.kind = Refusal::Kind::TakenBack;
                r.name = entry.name;
                r.received = received;
                r.bytes = quint64(-change);
                result.refused.push_back(r);
            }
        }
        seen = total;
        const CounterWindow::Left left = w.takeLeft();
        if (left.misreadings) {
            Refusal r;
            r.kind = Refusal::Kind::Misread;
            r.name = entry.name;
            r.received = received;
            r.readings = left.misreadings;
            result.refused.push_back(r);
        }
        if (left.refusedSteps) {
            Refusal r;
            r.kind = Refusal::Kind::Jumped;
            r.name = entry.name;
            r.received = received;
            r.from = left.refusedFrom;
            r.to = left.refusedTo;
            r.linkBits = w.capability().bitsAt(left.refusedTo.ms);
            result.refused.push_back(r);
        }
    };
    one(entry.rx, entry.rxTotal, state_.received, true);
    one(entry.tx, entry.txTotal, state_.sent, false);
}

TrafficCounter::Result TrafficCounter::tick(const NetDevSample *sample, const QString &selection, const QDate &today,
                                            qint64 nowMs, InterfaceFacts &facts) {
    Result result;
    rollDay(today, result);
    if (!sample)
        return result;
    ++ticks_;
    const bool fromBoot = fromBoot_;
    if (!sample->interfaces.empty())
        fromBoot_ = false;

    // Interfaces the kernel deleted since the last sample are gone, whatever
    // stands under their index now.
    for (const int index : sample->deleted) {
        for (auto it = state_.last.begin(); it != state_.last.end();) {
            const auto here = it++;
            if (here->first.identity.index == index)
                erase(here);
        }
    }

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
            const Entry entry = entryOf(name, identity, made);
            if (i >= places_.size())
                places_.resize(i + 1);
            places_[i] = Place{entry, name, identity, facts.isLoopback(name), facts.linkBits(name, identity.index)};
        }
        Place &place = places_[i];
        InterfaceCounters &entry = place.entry->second;
        // Two names of one interface in a sample (renamed while read): the
        // first one counts.
        if (entry.seenTick == ticks_)
            continue;
        entry.seenTick = ticks_;
        ++seen;

        const bool counted = selection.isEmpty() ? !place.loopback : name == selection;
        const Reading rx{now.rx, nowMs}, tx{now.tx, nowMs};
        const auto countReading = [&] {
            entry.counted = true;
            entry.rx.add(rx, place.linkBits);
            entry.tx.add(tx, place.linkBits);
            follow(entry, result);
        };
        if (made) {
            // First seen while counting (made, moved in from another network
            // namespace, renamed into view): its past is not today's; it
            // counts from this reading. After a reboot every counter started
            // at zero with the boot.
            entry.name = name;
            if (fromBoot && counted) {
                entry.rx.start(Reading{0, 0});
                entry.tx.start(Reading{0, 0});
                countReading();
            } else {
                entry.rx.start(rx);
                entry.tx.start(tx);
            }
        } else if (counted) {
            // The current rate of drivers that report it as it changes.
            if ((place.linkBits || entry.rx.capability().reported.at(nowMs)) && now != entry.counters())
                place.linkBits = facts.linkBits(place.name, place.identity.index);
            countReading();
        } else {
            // Not counted: no window, only where it was read last.
            entry.rx.start(rx);
            entry.tx.start(tx);
        }
        if (!counted)
            entry.rxTotal = entry.txTotal = 0;
        entry.counted = counted;
    }
    places_.resize(count);

    // Interfaces missing from the sample: gone at once where the kernel
    // listed every interface; read from /proc/net/dev, they stay while their
    // readings leave the window (a line that could not be read keeps its
    // interface).
    if (state_.last.size() > seen) {
        std::vector<std::pair<qint64, Entry>> missing;
        for (auto it = state_.last.begin(); it != state_.last.end();) {
            const Entry here = it++;
            InterfaceCounters &entry = here->second;
            if (entry.seenTick == ticks_)
                continue;
            const bool unread = sample->badNames.contains(entry.name);
            if (sample->complete && !unread) {
                erase(here);
                continue;
            }
            entry.rx.age(nowMs);
            entry.tx.age(nowMs);
            follow(entry, result);
            const qint64 readMs = entry.readMs();
            if (!unread && (nowMs < readMs || nowMs - readMs >= kMissingMs))
                erase(here);
            else if (!unread)
                missing.emplace_back(readMs, here);
        }
        if (missing.size() > kMostMissing) {
            std::sort(missing.begin(), missing.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
            for (size_t k = 0; k + kMostMissing < missing.size(); ++k)
                erase(missing[k].second);
        }
    }
    if (!sample->interfaces.empty())
        state_.haveBaseline = true;
    state_.sampleMs = nowMs;
    if (!selection.isEmpty())
        result.selectionFound = sample->find(selection) || sample->badNames.contains(selection);
    return result;
}

} // namespace trafficd
