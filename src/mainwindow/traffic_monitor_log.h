// The traffic-monitor log: "PELLOR-TrafficMonitor.log" in the data folder,
// one line per finished day ("dd/mm/yyyy;upload MB;download MB;total MB",
// "." decimals, oldest first), written by the traffic service. For the
// provider "Other" it is the account's usage: the days of the last month in
// the log become the period's figures, to which the traffic tick adds the
// running day.
#pragma once

#include <QString>

namespace mainwindow {

class UsageLogView;

QString TrafficMonitorLogPath();

// Reads the traffic-monitor log, publishes the last month's sums
// (PeriodStartTotal, PeriodStartUpstream, UsedTotal, UsedUpstream and the
// statistics' Date) and shows the log in view. A log that is missing,
// unreadable, empty or holds a line of fewer than four fields publishes
// nothing and leaves the view as it was; false then.
bool LoadTrafficMonitorLog(UsageLogView &view);

// The figures of LoadTrafficMonitorLog alone: the last month's sums are
// published (the same texts, and nothing in the same cases), no view is
// touched and no other month is summed or read: the month is read from the
// file's end. The start publishes them before its window shows and leaves
// the log view, which reads the whole file, for later.
bool PublishTrafficMonitorPeriod();

} // namespace mainwindow
