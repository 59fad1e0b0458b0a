#include "mainwindow/traffic_monitor_log.h"

#include "core/datafolder.h"
#include "mainwindow/usage_log.h"

namespace mainwindow {

QString TrafficMonitorLogPath() { return core::DataFolder() + QStringLiteral("/PELLOR-TrafficMonitor.log"); }

bool LoadTrafficMonitorLog(UsageLogView &view) {
    // The days are read aside: a log that cannot be used leaves the table the
    // window shows untouched.
    LogFileRead read = ReadLogFile(TrafficMonitorLogPath(), 4);
    if (read.status != LogFileRead::Status::Complete)
        return false;
    if (!GroupLogByPeriod(read.table, QStringLiteral("1"), true))
        return false;
    // The grid and the graph show the same rows: the file is read once.
    view.ShowProviderLog(QStringLiteral("Other"), std::move(read));
    return true;
}

} // namespace mainwindow
