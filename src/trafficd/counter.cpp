#include "trafficd/counter.h"
#include "base/everysecond.h"

#include <algorithm>

namespace trafficd {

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

VONDREL_EVERY_SECOND void TrafficCounter::rollDay(const QDate &today, Result &result) {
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

VONDREL_EVERY_SECOND void TrafficCounter::follow(InterfaceCounters &entry, Result &result) {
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

VONDREL_EVERY_SECOND TrafficCounter::Result TrafficCounter::tick(const NetDevSample *sample, const QString &selection, const QDate &today,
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
