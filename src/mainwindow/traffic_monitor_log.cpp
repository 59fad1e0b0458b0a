#include "mainwindow/traffic_monitor_log.h"

#include "core/context.h"
#include "core/datafolder.h"
#include "core/provider_catalogue.h"
#include "core/settings_values.h"
#include "mainwindow/usage_log.h"

namespace mainwindow {

QString TrafficMonitorLogPath() { return core::DataFolder() + QStringLiteral("/PELLOR-TrafficMonitor.log"); }

bool LoadTrafficMonitorLog(UsageLogView &view) {
    // The days are read aside: a log that cannot be used leaves the table the
    // window shows untouched. A damaged line (what a power cut during the
    // service's append leaves) is passed over: the good days still count.
    LogFileRead read = ReadLogFile(TrafficMonitorLogPath(), 4, DamagedLines::Skip);
    if (read.status != LogFileRead::Status::Complete)
        return false;
    // The last month published; the months serve the grid too when it
    // groups by month.
    std::optional<LogTable> months = FoldLogByPeriod(read.table, 1);
    if (!months)
        return false;
    PublishLastPeriod(*months);
    const bool byMonth = core::ctx().settings.number(core::setting::LogSort) == 1;
    // The grid and the graph show the same rows: the file is read once.
    view.ShowProviderLog(QString::fromLatin1(core::LocalProvider().key), std::move(read), byMonth ? std::move(months) : std::nullopt);
    return true;
}

bool PublishTrafficMonitorPeriod() {
    const LogFileRead read = ReadLogFile(TrafficMonitorLogPath(), 4, DamagedLines::Skip);
    if (read.status != LogFileRead::Status::Complete)
        return false;
    const std::optional<LogTable> last = FoldLogByPeriod(read.table, 1, true);
    if (!last)
        return false;
    PublishLastPeriod(*last);
    return true;
}

} // namespace mainwindow
