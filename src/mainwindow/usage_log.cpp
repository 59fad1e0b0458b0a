#include "mainwindow/usage_log.h"

#include "base/codepage.h"
#include "base/colors.h"
#include "base/values.h"
#include "core/accountlog.h"
#include "core/context.h"
#include "core/debuglog.h"
#include "core/lang_texts.h"
#include "core/provider_catalogue.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "core/utils.h"
#include "ui/log_graph_widget.h"
#include "mainwindow/log_grid.h"
#include "mainwindow/traffic_monitor_log.h"
#include "platform/registry.h"
#include "ui/velnorbutton.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QFont>
#include <QMenu>
#include <QScrollBar>

#include <charconv>
#include <cmath>
#include <cstring>

namespace mainwindow {

// ---- Layouts ----------------------------------------------------------------------

LogLayout LogLayoutFor(const QString &providerKey) {
    LogLayout out;
    const core::ProviderDescriptor *provider = core::ProviderDescriptorOf(providerKey);
    if (!provider || provider->log.columns.empty())
        return out;
    const core::ProviderLog &log = provider->log;
    out.columnCount = static_cast<int>(log.columns.size());
    for (size_t i = 0; i < log.columns.size() && i < out.columns.size(); ++i)
        out.columns[i] = log.columns[i];
    out.barColumn = log.barColumn;
    out.secondColumn = log.secondColumn;
    return out;
}

int LogColumnWidth(int gridTwips, const LogColumnLayout &column) {
    const double width = vb::Round(static_cast<double>(gridTwips) / column.divisor - column.margin);
    return width < 0 ? 0 : static_cast<int>(width);
}

// ---- Reading --------------------------------------------------------------------

bool IsLogDay(QByteArrayView date) {
    if (date.size() < 7)
        return false;
    const QByteArrayView tail = date.last(7);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (int i : {0, 1, 3, 4, 5, 6})
        if (!digit(tail[i]))
            return false;
    const char separator = tail[2];
    if (digit(separator) || QChar::fromLatin1(separator).isSpace() || separator == '\0')
        return false;
    const int month = (tail[0] - '0') * 10 + (tail[1] - '0');
    const int year = (tail[3] - '0') * 1000 + (tail[4] - '0') * 100 + (tail[5] - '0') * 10 + (tail[6] - '0');
    return month >= 1 && month <= 12 && year >= 1;
}

LogFileRead ReadLogFile(const QString &path, int columnCount, DamagedLines damaged) {
    LogFileRead out;
    QFile file;
    if (!OpenLogFile(file, path))
        return out;
    // Read at most one byte beyond the limit, so a file that grows meanwhile
    // is still caught.
    const QByteArray bytes =
        file.size() > kMaxLogFileBytes ? QByteArray() : file.read(qMin<qint64>(file.size(), kMaxLogFileBytes) + 1);
    if (file.size() > kMaxLogFileBytes || bytes.size() > kMaxLogFileBytes) {
        out.status = LogFileRead::Status::TooLarge;
        core::WriteDebugLog(QStringLiteral("Usage log not read, larger than %1 bytes: %2")
                                .arg(kMaxLogFileBytes)
                                .arg(path),
                            false, false);
        return out;
    }
    return ReadLogBytes(bytes, columnCount, damaged);
}

LogFileRead ReadLogBytes(const QByteArray &bytes, int columnCount, DamagedLines damaged) {
    const bool skip = damaged == DamagedLines::Skip;
    LogFileRead out;
    out.status = LogFileRead::Status::Complete;
    out.table.Resize(columnCount);
    // The table keeps the file's bytes once; its cells are pieces of them.
    out.table.UseBytes(bytes);
    const char *chars = bytes.constData();
    const qsizetype size = bytes.size();
    // The bytes are searched with memchr, which looks at many at a time: a
    // ten-year log is read at start, before the window shows, and again once
    // it is on screen.
    const auto find = [chars, size](char c, qsizetype from) {
        const void *at = from < size ? std::memchr(chars + from, c, size_t(size - from)) : nullptr;
        return at ? static_cast<const char *>(at) - chars : size;
    };
    const auto occurrences = [&find, size](char c) {
        qsizetype n = 0;
        for (qsizetype at = find(c, 0); at < size; at = find(c, at + 1))
            ++n;
        return n;
    };
    out.table.Reserve(static_cast<int>(qMax(occurrences('\n'), occurrences('\r')) + 1));
    std::vector<qsizetype> fields(static_cast<size_t>(qMax(columnCount, 1)));
    qsizetype start = 0;
    // The next line feed, carriage return and NUL at or after start.
    qsizetype nextLf = -1, nextCr = -1, nextNul = -1;
    bool first = true;
    while (start < size) {
        if (nextLf < start)
            nextLf = find('\n', start);
        if (nextCr < start)
            nextCr = find('\r', start);
        qsizetype end = qMin(nextLf, nextCr);
        // Where damaged lines are passed over, a NUL ends a line too: a power
        // cut during an append leaves a run of them.
        if (skip) {
            if (nextNul < start)
                nextNul = find('\0', start);
            end = qMin(end, nextNul);
        }
        const qsizetype lineStart = start;
        const qsizetype lineEnd = end;
        // One line end: CR LF, CR or LF.
        if (end + 1 < size && chars[end] == '\r' && chars[end + 1] == '\n')
            start = end + 2;
        else
            start = end + 1;
        if (lineEnd == lineStart || chars[lineStart] == ';')
            continue;   // no first field
        // The first columnCount fields; a line with fewer ends the reading.
        int count = 0;
        qsizetype fieldStart = lineStart;
        while (count < columnCount) {
            const void *semicolon = std::memchr(chars + fieldStart, ';', size_t(lineEnd - fieldStart));
            fields[static_cast<size_t>(count++)] = fieldStart;
            if (!semicolon)
                break;
            fieldStart = static_cast<const char *>(semicolon) - chars + 1;
        }
        if (skip) {
            // The day: the line's first field, whatever the column count.
            qsizetype dayEnd = lineEnd;
            if (count > 1)
                dayEnd = fields[1] - 1;
            else if (const void *semicolon = std::memchr(chars + lineStart, ';', size_t(lineEnd - lineStart)))
                dayEnd = static_cast<const char *>(semicolon) - chars;
            if (count < columnCount || !IsLogDay(QByteArrayView(chars + lineStart, dayEnd - lineStart)) ||
                !AreTrafficFigures(chars, fields.data(), count, lineEnd))
                continue;
        }
        if (count < columnCount) {
            out.status = LogFileRead::Status::ShortLine;
            return out;
        }
        out.table.AppendFields(fields.data(), columnCount);
        if (first) {
            out.firstLine = vb::FromWindows1252(bytes.mid(lineStart, lineEnd - lineStart));
            first = false;
        }
    }
    return out;
}

// ---- Cell texts -----------------------------------------------------------------

QString LogCellText(const QString &providerKey, int column, const QString &cell, std::optional<bool> gigabytes) {
    if (column == 1)
        return cell;
    // Durations, periods and Caiway's end date are no volumes.
    const core::ProviderDescriptor *provider = core::ProviderDescriptorOf(providerKey);
    if (column == 2 && provider && provider->log.secondAsIs)
        return cell;
    if (column == 4 && provider && provider->log.fourthInEuro)
        return vb::ShownNumber(cell) + QStringLiteral(" \u20AC");
    return core::FormatSize(cell, core::SizeUnit(gigabytes));
}

// ---- Grouping -------------------------------------------------------------------

namespace {

// First letter of every word upper case, the rest lower case.
QString ProperCase(const QString &text) {
    QString out = text;
    bool wordStart = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        out[i] = wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return out;
}

bool allDigits(const QString &text) {
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return !text.isEmpty();
}

} // namespace

std::optional<QString> LogPeriodLabel(const QString &date, int mode) {
    // Month, one separator and the year: the date's last seven characters.
    const QString tail = vb::Right(date, 7);
    if (tail.size() != 7 || !allDigits(tail.left(2)) || !allDigits(tail.mid(3)) || tail.at(2).isDigit() ||
        tail.at(2).isSpace())
        return std::nullopt;
    const QDate month(tail.mid(3).toInt(), tail.left(2).toInt(), 1);
    if (!month.isValid())
        return std::nullopt;
    const QString pattern = mode == 1 ? QStringLiteral("mmmm yyyy") : QStringLiteral("yyyy");
    return ProperCase(vb::FormatDate(QDateTime(month, QTime(0, 0)), pattern));
}

namespace {

// The value a running sum keeps when it is written as an invariant text (15
// significant digits) and read back, without the text: every period's sums
// come out byte for byte as when they were kept as texts.
double keptAsText(double value) {
    if (!std::isfinite(value))
        return vb::Val(vb::InvariantText(value));
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    double out = 0;
    std::from_chars(buf, written.ptr, out, std::chars_format::scientific);
    return out;
}

} // namespace

std::optional<LogTable> FoldLogByPeriod(const LogTable &table, int mode, bool lastOnly) {
    const std::optional<int> rows = table.UpperBound(1);
    if (!rows || table.ColumnCount() < 4)
        return std::nullopt;
    LogTable folded;
    folded.Resize(4);
    int count = 0;
    QString lastLabel;
    // Days of one month follow each other: their label is worked out once.
    QByteArrayView lastTail;
    std::optional<QString> label;
    // The running sums of the current period, formatted once it is complete.
    double sums[3] = {0, 0, 0};
    const auto closePeriod = [&] {
        if (count > 0)
            for (int c = 2; c <= 4; ++c)
                folded.SetCell(c, count, vb::InvariantText(sums[c - 2]));
    };
    // Figures read from a file as they stand when they have the plain form.
    const auto cellValue = [&](int c, int r) {
        const QByteArrayView bytes = table.CellBytes(c, r);
        if (!bytes.isNull())
            if (const std::optional<double> plain = vb::PlainVal(std::string_view(bytes.data(), size_t(bytes.size()))))
                return *plain;
        return vb::Val(table.Cell(c, r).value_or(QString()));
    };
    // A row's figures added to the current period (opening it: its first row).
    const auto addRow = [&](int r, bool opens) {
        double values[3];
        for (int c = 2; c <= 4; ++c)
            values[c - 2] = cellValue(c, r);
        for (int c = 0; c < 3; ++c)
            sums[c] = keptAsText(opens ? values[c] : sums[c] + values[c]);
    };
    int lastStart = 1;
    // Every row needs its three figures: the shortest of those columns.
    const int figureRows = qMin(table.UpperBound(2).value_or(0),
                                qMin(table.UpperBound(3).value_or(0), table.UpperBound(4).value_or(0)));
    for (int r = 1; r <= *rows; ++r) {
        if (r > figureRows)
            return std::nullopt;
        const QByteArrayView date = table.CellBytes(1, r);
        const QByteArrayView tail = date.isNull() ? date : date.size() > 7 ? date.last(7) : date;
        const bool newTail = r == 1 || tail.isNull() || lastTail.isNull() || tail != lastTail;
        if (newTail) {
            label = LogPeriodLabel(table.Cell(1, r).value_or(QString()), mode);
            lastTail = tail;
        }
        if (!label)
            return std::nullopt;
        // The same month and year as the row before: the same label, which
        // the period open since that row already carries.
        const bool opens = count == 0 || (newTail && *label != lastLabel);
        if (opens) {
            if (!lastOnly)
                closePeriod();
            ++count;
            lastLabel = *label;
            lastStart = r;
            if (!lastOnly)
                folded.SetCell(1, count, *label);
        }
        if (!lastOnly)
            addRow(r, opens);
    }
    if (lastOnly) {
        // The last period alone: its rows summed as above.
        count = 1;
        folded.SetCell(1, count, lastLabel);
        for (int r = lastStart; r <= *rows; ++r)
            addRow(r, r == lastStart);
    }
    closePeriod();
    return folded;
}

bool GroupLogByPeriod(LogTable &table, int mode, bool storeLast) {
    if (mode == 0 && !storeLast)
        return true;
    std::optional<LogTable> folded = FoldLogByPeriod(table, mode);
    if (!folded)
        return false;
    if (!storeLast) {
        table = std::move(*folded);
        return true;
    }
    PublishLastPeriod(*folded);
    return true;
}

void PublishLastPeriod(const LogTable &folded) {
    const std::optional<int> rows = folded.UpperBound(1);
    if (!rows)
        return;
    const int last = *rows;
    core::Context &c = core::ctx();
    c.traffic.PeriodStartTotal = folded.Cell(4, last).value_or(QString());
    c.stats.UsedTotal = c.traffic.PeriodStartTotal;
    c.traffic.PeriodStartUpstream = folded.Cell(2, last).value_or(QString());
    c.stats.UsedUpstream = c.traffic.PeriodStartUpstream;
    c.stats.Date = folded.Cell(1, last).value_or(QString());
}

// ---- The window's log -------------------------------------------------------------

QString ProviderLogPath(const QString &provider) {
    if (core::IsLocalProviderKey(provider))
        return TrafficMonitorLogPath();
    return core::AccountLogPath(core::ctx().settings.Login);
}

void UsageLogView::layOutGrid(const LogLayout &layout) {
    if (!Grid)
        return;
    const core::LangTexts &texts = core::ctx().texts;
    QStringList headers;
    for (int i = 0; i < layout.columnCount; ++i) {
        const LogColumnLayout &column = layout.columns[static_cast<size_t>(i)];
        headers << (column.header ? texts.*(column.header) : QString());
    }
    QFont bold = Grid->font();
    bold.setBold(true);
    // The header row and one empty row.
    Grid->logModel()->setColumns(headers, bold);
    const int gridTwips = static_cast<int>(vb::PixelsToTwips(Grid->width()));
    QList<int> widths;
    for (int i = 0; i < layout.columnCount; ++i)
        widths << static_cast<int>(vb::TwipsToPixels(LogColumnWidth(gridTwips, layout.columns[static_cast<size_t>(i)])));
    Grid->setColumnWidths(widths);
}

void UsageLogView::fillGrid(const QString &provider) {
    if (!Grid)
        return;
    const core::Context &c = core::ctx();
    // LogSize is FormatSize's unit ("0" MB, "1" GB, any other text no size
    // text); the rows are reversed for any ReverseLog but "0".
    Grid->logModel()->setRows(Table, provider, c.settings.exactFlag(core::setting::LogSize),
                              c.settings.notZero(core::setting::ReverseLog));
}

void UsageLogView::LoadProviderLog(const QString &provider) { load(provider, nullptr, nullptr); }

void UsageLogView::ShowProviderLog(const QString &provider, LogFileRead read, std::optional<LogTable> grouped) {
    load(provider, &read, grouped ? &*grouped : nullptr);
}

void UsageLogView::load(const QString &provider, LogFileRead *given, LogTable *grouped) {
    ++loads_;
    loadSteps(provider, given, grouped);
    // Whatever step it ended at, the grid is drawn once with what it shows.
    if (Grid)
        Grid->settleLayout();
}

void UsageLogView::loadSteps(const QString &provider, LogFileRead *given, LogTable *grouped) {
    // 1-2. The grouping menu belongs to the traffic-monitor log only.
    if (mLogSort)
        mLogSort->menuAction()->setVisible(false);
    const LogLayout layout = LogLayoutFor(provider);
    LogGraphColumn = layout.barColumn;
    LogGraphSecondColumn = layout.secondColumn;
    const bool other = core::IsLocalProviderKey(provider);
    if (other) {
        if (mLogSort)
            mLogSort->menuAction()->setVisible(true);
        for (QAction *a : mLogSortBy)
            if (a) {
                a->setCheckable(true);
                a->setChecked(false);
            }
        const int index = core::ctx().settings.number(core::setting::LogSort);
        if (index < 0 || index > 2)
            return;
        if (QAction *a = mLogSortBy[static_cast<size_t>(index)])
            a->setChecked(true);
    }
    // 3. The provider's columns, a header row and one empty row.
    layOutGrid(layout);
    if (layout.columnCount == 0)
        return;
    // 4-5. The file, unless the caller read it already; a file that cannot
    // be read leaves the table as it was.
    LogFileRead read = given ? std::move(*given)
                             : ReadLogFile(ProviderLogPath(provider), layout.columnCount,
                                           other ? DamagedLines::Skip : DamagedLines::EndTheRead);
    if (!read.opened() || read.table.ColumnCount() != layout.columnCount)
        return;
    Table = std::move(read.table);
    if (!other && !read.firstLine.isEmpty() && setLogLine)
        setLogLine(read.firstLine);
    if (read.status == LogFileRead::Status::ShortLine)
        return;
    // 6. Days folded into months or years.
    if (other && grouped)
        Table = std::move(*grouped);
    else if (other && !GroupLogByPeriod(Table, core::ctx().settings.choice(core::setting::LogSort).value_or(-1), false))
        return;
    // 7. The grid, in file order or reversed.
    if (!Table.UpperBound(1))
        return;
    fillGrid(provider);
    // 8. The graph from its first bar.
    LogVisibleBars = 30;
    if (!SetupLogScroll())
        return;
    // 9. The date and time of TU Delft's sessions at the cell's bottom left.
    const core::ProviderDescriptor *descriptor = core::ProviderDescriptorOf(provider);
    if (descriptor && descriptor->log.firstAtBottomLeft && Grid)
        Grid->logModel()->setFirstColumnBottomLeft(true);
}

bool UsageLogView::SetupLogScroll() {
    const std::optional<int> rows = Table.UpperBound(LogGraphColumn);
    if (!rows)
        return false;
    if (DUScroll) {
        const QSignalBlocker quiet(DUScroll);
        DUScroll->setRange(1, qMax(1, *rows - LogVisibleBars + 1));
        DUScroll->setValue(1);
        DUScroll->setVisible(*rows > LogVisibleBars);
    }
    DrawLogGraph(LogGraphColumn, LogGraphSecondColumn, 1);
    return true;
}

void UsageLogView::DrawLogGraph(int barColumn, int secondColumn, int scrollPos) {
    if (picDUMeter)
        picDUMeter->DrawLogGraph(Table, barColumn, secondColumn, scrollPos, LogVisibleBars);
}

void UsageLogView::ConnectScroll() {
    if (!DUScroll)
        return;
    QObject::connect(DUScroll, &QScrollBar::valueChanged, DUScroll,
                     [this](int value) { DrawLogGraph(LogGraphColumn, LogGraphSecondColumn, value); });
}

void ToggleLogGrid(QWidget *grid, QWidget *graph, QAction *mShowLogs, ui::VelnorButton *cmdLogs) {
    if (!grid)
        return;
    const core::LangTexts &texts = core::ctx().texts;
    QString value;
    if (grid->isHidden()) {
        grid->setVisible(true);
        if (cmdLogs)
            cmdLogs->SetCaption(texts.TxtHideLogs);
        if (mShowLogs)
            mShowLogs->setChecked(true);
        value = QStringLiteral("1");
    } else {
        if (graph)
            graph->setVisible(false);
        grid->setVisible(false);
        if (mShowLogs)
            mShowLogs->setChecked(false);
        if (cmdLogs)
            cmdLogs->SetCaption(texts.TxtShowLogs);
        value = QStringLiteral("0");
    }
    core::SaveSetting(QStringLiteral("Logs"), value, QString(), QStringLiteral("-1"), platform::HKEY_CURRENT_USER);
}

} // namespace mainwindow
