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
    view.LoadProviderLog(QStringLiteral("Other"));
    return true;
}

} // namespace mainwindow
