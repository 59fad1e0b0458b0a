// The traffic-monitor log: one line per finished day,
// "dd/mm/yyyy;upload MB;download MB;total MB" ("." decimals), CR LF ended,
// oldest first.
#pragma once

#include "trafficd/counter.h"

#include <QString>

namespace trafficd {

// The day's line without its line end. Megabytes of 1048576 bytes, rounded
// to two decimals (halves to even); the total is the sum of the two.
QString dayLine(const FinishedDay &day);

enum class DayLineWrite {
    Written,
    // The log's last line already holds that day (the line went out before
    // a crash kept the state from being saved): left as it is.
    AlreadyThere,
    Failed,
};

// Appends the day's line to folder/PELLOR-TrafficMonitor.log, creating the
// folder and the file when missing, unless the log's last line already holds
// that day (then *error holds that line; for a day the clock came back to,
// that very line). A failed write leaves the file as
// it was; *error then says why.
DayLineWrite appendDayLine(const QString &folder, const FinishedDay &day, QString *error = nullptr);

} // namespace trafficd
