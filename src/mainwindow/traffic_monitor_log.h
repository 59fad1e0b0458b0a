// The traffic-monitor log: "PELLOR-TrafficMonitor.log" in the data folder,
// one line per finished day ("dd/mm/yyyy;upload MB;download MB;total MB",
// "." decimals, oldest first), written by the traffic service. For the
// provider "Other" it is the account's usage: the days of the last month in
// the log become the period's figures, to which the traffic tick adds the
// running day.
#pragma once

#include <QByteArrayView>
#include <QString>

class QFile;

namespace mainwindow {

class UsageLogView;

QString TrafficMonitorLogPath();

// The most megabytes one day line may hold in a figure: far above what any
// link counts in a day (100 Gbit/s each way for 25 hours is 2.2e9 MB).
inline constexpr double kMaxTrafficDayMB = 1e10;

// True for a figure of a day line that can be summed: an empty one (or
// blanks alone), which reads as 0, or one where the number Val reads starts
// at its first character that is no blank with a digit or a point (no sign,
// no word such as "inf" or "nan") and is finite, 0 or more and at most
// kMaxTrafficDayMB (a number beyond a double, which Val reads as 0, is none).
// A line with another is a damaged one.
bool IsTrafficFigure(QByteArrayView field);
// The same of fields 2 to count of a line (1-based; fields[k] is where field
// k + 1 starts in chars, the line ending at lineEnd): true when each is such
// a figure.
bool AreTrafficFigures(const char *chars, const qsizetype *fields, int count, qsizetype lineEnd);

// Says, on standard error and in the debug log, that the log at path was not
// read and why (it is no regular file).
void SayNotRead(const QString &path, const QString &why);
// Opens the log at path for reading into file when it is a regular file
// (never waiting on a FIFO); one that is not is said as above. False, file
// closed, when it was not opened.
bool OpenLogFile(QFile &file, const QString &path);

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
