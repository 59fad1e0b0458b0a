#include "mainwindow/traffic_monitor_log.h"

#include "base/codepage.h"
#include "base/values.h"
#include "core/context.h"
#include "core/datafolder.h"
#include "core/debuglog.h"
#include "core/settings_values.h"
#include "mainwindow/usage_log.h"

#include <QDebug>

#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

namespace mainwindow {

QString TrafficMonitorLogPath() { return core::DataFolder() + QStringLiteral("/PELLOR-TrafficMonitor.log"); }

bool IsTrafficFigure(QByteArrayView field) {
    qsizetype i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t'))
        ++i;
    const bool number = i < field.size() && ((field[i] >= '0' && field[i] <= '9') ||
                                             (field[i] == '.' && i + 1 < field.size() && field[i + 1] >= '0' &&
                                              field[i + 1] <= '9'));
    if (!number)
        return false;
    // The service's own form, read without building a text; any other as Val
    // reads it when the figures are summed.
    const std::optional<double> plain = vb::PlainVal(std::string_view(field.data(), size_t(field.size())));
    const double value = plain ? *plain : vb::Val(vb::FromWindows1252(field.toByteArray()));
    if (!plain && value == 0) {
        // Val gives 0 for a number beyond a double ("1e999"): a figure whose
        // digits are not all zeros was no 0.
        for (qsizetype j = i; j < field.size() && !std::strchr("eEdD", field[j]); ++j)
            if (field[j] >= '1' && field[j] <= '9')
                return false;
    }
    return std::isfinite(value) && value >= 0 && value <= kMaxTrafficDayMB;
}

bool AreTrafficFigures(const char *chars, const qsizetype *fields, int count, qsizetype lineEnd) {
    for (int k = 1; k < count; ++k) {
        const qsizetype start = fields[k];
        qsizetype end = lineEnd;
        if (k + 1 < count) {
            end = fields[k + 1] - 1;
        } else if (const void *semicolon = std::memchr(chars + start, ';', size_t(lineEnd - start))) {
            end = static_cast<const char *>(semicolon) - chars;
        }
        if (!IsTrafficFigure(QByteArrayView(chars + start, end - start)))
            return false;
    }
    return true;
}

void SayNotRead(const QString &path, const QString &why) {
    const QString text = QStringLiteral("%1 not read: %2").arg(path, why);
    qWarning().noquote() << text;
    core::WriteDebugLog(text, false, false);
}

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
    view.ShowProviderLog(QStringLiteral("Other"), std::move(read), byMonth ? std::move(months) : std::nullopt);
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
