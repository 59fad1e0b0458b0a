// Counting the day's traffic from successive samples of the kernel's
// counters, and the running state that carries it across restarts.
#pragma once

#include "trafficd/netdev.h"

#include <QDate>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace trafficd {

// A finished day whose log line is still to be written.
struct FinishedDay {
    QDate day;
    quint64 sent = 0;
    quint64 received = 0;
    bool operator==(const FinishedDay &) const = default;
};

// What survives a restart of the service (kept in the store as one value).
struct TrafficState {
    QDate day;             // the day being counted
    quint64 sent = 0;      // bytes sent on that day
    quint64 received = 0;  // bytes received on that day
    QString boot;          // identity of the boot the counters below belong to
    bool haveBaseline = false;
    std::map<QString, IfCounters> last; // the kernel's counters last seen, every interface
    std::vector<FinishedDay> pending;   // finished days not yet in the log
    // The time stamp published when this state was saved (it only grows, so
    // of two saved states the one with the larger stamp is the later); -1
    // when unknown (kept out of the text).
    qint64 stamp = -1;

    QString toText() const;
    static std::optional<TrafficState> fromText(const QString &text);
};

// Bytes between two readings of one counter. A counter that fell has either
// wrapped (it was close to its top and is now small: 32-bit counters when
// narrow is true and the old reading fits 32 bits, else 64-bit) or started
// again from zero (interface re-created, driver reset, reboot), in which case
// the new reading is what went through since.
quint64 counterDelta(quint64 previous, quint64 current, bool narrow);

// True when the kernel keeps 32-bit interface counters (32-bit kernels).
bool kernelHasNarrowCounters();

class TrafficCounter {
public:
    // Takes over a loaded state (or a fresh one). A boot identity different
    // from the state's means the kernel's counters started again from zero:
    // the interfaces are then counted from zero. True in that case.
    bool begin(TrafficState state, const QString &bootId, const QDate &today);

    // Raises the figures of a day (the current one or one still pending) to
    // at least the given ones; false when that day is not held.
    bool raiseDay(const QDate &day, quint64 sent, quint64 received);
    // As raiseDay, for figures published after the running state was saved,
    // with the counters since counted from that state: what a finished day
    // gains that way was counted into the current day as well (the day ended
    // while the service was down), and is taken off the current day, so each
    // byte goes to one of the two days.
    bool catchUpDay(const QDate &day, quint64 sent, quint64 received);

    struct Result {
        bool dayEnded = false;      // the previous day went to pending
        bool selectionFound = true; // the chosen adapter is in the sample
        // The counters jumped (an interface appeared, fell or wrapped): worth
        // saving the running state at once.
        bool discontinuity = false;
    };
    // One sample (null when the counters could not be read). selection is the
    // adapter to count; empty counts every adapter but loopback.
    Result tick(const NetDevSample *sample, const QString &selection, const QDate &today,
                const std::function<bool(const QString &)> &isLoopback);

    TrafficState &state() { return state_; }
    const TrafficState &state() const { return state_; }
    void setNarrowCounters(bool narrow) { narrow_ = narrow; }

private:
    void rollDay(const QDate &today, Result &result);

    // Where each interface of the last sample, in its order, has its entry
    // in state_.last and whether it is a loopback: the next sample, which
    // normally lists the same interfaces, finds them without a look-up.
    // Dropped by begin(); the entries of state_.last are erased nowhere else.
    struct Place {
        std::map<QString, IfCounters>::iterator entry;
        bool loopback = false;
    };
    std::vector<Place> places_;

    TrafficState state_;
    std::set<QString> unread_; // interfaces whose counters were never read in this run
    bool narrow_ = false;
};

} // namespace trafficd
