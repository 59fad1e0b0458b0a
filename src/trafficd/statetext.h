// The running state as text (JSON, UTF-8), as the state file and the store
// keep it. Version 4 holds the day's figures with the windows they were
// counted from: each window's final reading, its readings against one list
// of the samples' times (a run of equal readings at successive samples is
// one number), its closed misreadings and the speeds it weighs steps
// against. Versions 1 to 3 (the last readings alone) are still read, their
// readings taken as final ones.
#pragma once

#include "trafficd/counter.h"

#include <QByteArray>
#include <optional>

namespace trafficd {

// The text of state without a time stamp into text (replacing what it
// held; the room it had is used again), made in one pass over the windows:
// its time grows with the readings they hold.
void writeStateText(const TrafficState &state, QByteArray &text);
// The time stamp added to such a text: the text a state saved with that
// stamp has.
void stampStateText(QByteArray &text, qint64 stamp);
// The text of state with the time stamp stamp (-1: none).
QByteArray stateText(const TrafficState &state, qint64 stamp = -1);
// The state a text of any version holds; nullopt when the text is none, or
// holds what no running state holds.
std::optional<TrafficState> stateFromText(const QByteArray &text);

} // namespace trafficd
