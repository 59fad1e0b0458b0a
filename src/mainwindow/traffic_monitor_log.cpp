#include "mainwindow/traffic_monitor_log.h"

#include "base/codepage.h"
#include "base/values.h"
#include "core/context.h"
#include "core/datafolder.h"
#include "core/debuglog.h"
#include "core/provider_catalogue.h"
#include "core/settings_values.h"
#include "mainwindow/usage_log.h"
#include "platform/regularfile.h"

#include <QDebug>
#include <QFile>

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
    // An empty figure (or blanks alone) reads as 0, as it always has.
    if (i == field.size())
        return true;
    const bool number = i < field.size() && ((field[i] >= '0' && field[i] <= '9') ||
                                             (field[i] == '.' && i + 1 < field.size() && field[i + 1] >= '0' &&
                                              field[i + 1] <= '9'));
    if (!number)
        return false;
    // The service's own form (digits and at most one point, nothing before
    // them) with at most ten digits before the point, leading zeros aside:
    // below 1e10 (at most that once rounded to a double) without reading
    // it. A ten-year log has some eleven thousand figures to check at start.
    if (i == 0) {
        qsizetype j = 0;
        while (j < field.size() && field[j] == '0')
            ++j;
        qsizetype whole = 0;
        while (j < field.size() && field[j] >= '0' && field[j] <= '9') {
            ++j;
            ++whole;
        }
        if (j < field.size() && field[j] == '.')
            ++j;
        while (j < field.size() && field[j] >= '0' && field[j] <= '9')
            ++j;
        if (j == field.size() && whole <= 10)
            return true;
    }
    // The service's own form, read without building a text; any other as Val
    // reads it when the figures are summed.
    const std::optional<double> plain = vb::PlainVal(std::string_view(field.data(), size_t(field.size())));
    const double value = plain ? *plain : vb::Val(vb::FromWindows1252(field.toByteArray()));
    if (value == 0) {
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

bool OpenLogFile(QFile &file, const QString &path) {
    QString why;
    const platform::ReadableFile opened = platform::OpenRegularFile(file, path, &why);
    if (opened == platform::ReadableFile::NotRegular)
        SayNotRead(path, why);
    return opened == platform::ReadableFile::Opened;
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
    view.ShowProviderLog(QString::fromLatin1(core::LocalProvider().key), std::move(read), byMonth ? std::move(months) : std::nullopt);
    return true;
}

namespace {

// The month and year of a row's date (its last seven characters, as the
// period labels read them); the rows of one period share them.
int monthOf(const LogTable &table, int row) {
    const QByteArrayView date = table.CellBytes(1, row);
    if (date.size() < 7)
        return -1;
    const QByteArrayView t = date.last(7);
    return ((t[3] - '0') * 1000 + (t[4] - '0') * 100 + (t[5] - '0') * 10 + (t[6] - '0')) * 100 +
           (t[0] - '0') * 10 + (t[1] - '0');
}

// The rows of the last bytes of the log, without the piece of a line that
// begins them unless they begin the file (up to and with its end: CR, LF or
// NUL, as the reading ends lines).
LogFileRead readFromLineStart(const QByteArray &tail, bool atFileStart) {
    qsizetype start = 0;
    if (!atFileStart) {
        while (start < tail.size() && tail[start] != '\n' && tail[start] != '\r' && tail[start] != '\0')
            ++start;
        ++start;
    }
    return ReadLogBytes(tail.mid(qMin(start, tail.size())), 4, DamagedLines::Skip);
}

// The last month's figures from the whole file.
bool publishFromWholeFile() {
    const LogFileRead read = ReadLogFile(TrafficMonitorLogPath(), 4, DamagedLines::Skip);
    if (read.status != LogFileRead::Status::Complete)
        return false;
    const std::optional<LogTable> last = FoldLogByPeriod(read.table, 1, true);
    if (!last)
        return false;
    PublishLastPeriod(*last);
    return true;
}

} // namespace

bool PublishTrafficMonitorPeriod() {
    // The last month is read from the end of the file: pieces before it are
    // read, each twice the last, until a day of another month comes before
    // its days or the file begins. A ten-year log costs a piece or two, and
    // the whole file is read once, for the log view.
    QFile file;
    if (!OpenLogFile(file, TrafficMonitorLogPath()))
        return false;
    const qint64 size = file.size();
    if (size > kMaxLogFileBytes) {
        // Refused as the whole reading refuses it (with its debug line).
        return publishFromWholeFile();
    }
    QByteArray tail;
    qint64 from = size;
    qint64 piece = 4096;
    for (;;) {
        const qint64 start = qMax<qint64>(0, from - piece);
        if (!file.seek(start))
            return false;
        const QByteArray bytes = file.read(from - start);
        if (bytes.size() != from - start)
            return false;
        tail.prepend(bytes);
        from = start;
        piece *= 2;
        const LogFileRead read = readFromLineStart(tail, from == 0);
        const std::optional<int> rows = read.table.UpperBound(1);
        bool whole = from == 0;
        if (!whole && rows) {
            const int last = monthOf(read.table, *rows);
            for (int r = *rows - 1; r >= 1 && !whole; --r)
                whole = monthOf(read.table, r) != last;
        }
        if (!whole)
            continue;
        if (read.status != LogFileRead::Status::Complete)
            return false;
        const std::optional<LogTable> period = FoldLogByPeriod(read.table, 1, true);
        if (!period)
            return false;
        PublishLastPeriod(*period);
        return true;
    }
}

} // namespace mainwindow
