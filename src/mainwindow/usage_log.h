// The usage log: the per-login log a provider module writes (or, for the
// provider "Other", the traffic-monitor log) read into a table of text
// columns, shown in a window's log grid and drawn as its log bar graph.
//
// The reading, the column layouts, the cell texts and the folding by month or
// year are functions a test calls without a window; UsageLogView applies them
// to the controls of the window that owns it.
#pragma once

#include "core/lang_texts.h"
#include "core/provider_descriptor.h"
#include "ui/log_table.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QScrollBar;
class QWidget;
namespace ui { class VelnorButton; class LogGraphWidget; }

namespace mainwindow {

class LogGrid;
using ui::LogGraphWidget;
using ui::LogTable;

// One grid column of a provider's layout (its descriptor's).
using core::LogColumnLayout;

struct LogLayout {
    int columnCount = 0;                      // N; 0 for a key without a layout
    std::array<LogColumnLayout, 5> columns{};  // 1..N at 0..N-1
    int barColumn = 0;                        // LogGraphColumn
    int secondColumn = -1;                    // LogGraphSecondColumn, -1 for none
};

// The layout of a provider key (exact letter case).
LogLayout LogLayoutFor(const QString &providerKey);

// Width in twips of a layout column for a grid gridTwips wide (rounded half
// to even, never below 0).
int LogColumnWidth(int gridTwips, const LogColumnLayout &column);

// Files above this size are not read: a century of daily lines stays far below it.
constexpr qint64 kMaxLogFileBytes = 16 * 1024 * 1024;

// What reading a log file gave.
struct LogFileRead {
    enum class Status { Complete, NotOpened, TooLarge, ShortLine };
    Status status = Status::NotOpened;
    // The rows read, in file order (for ShortLine the rows before that line).
    LogTable table;
    // The whole text of the first stored line (empty when none).
    QString firstLine;
    bool opened() const { return status == Status::Complete || status == Status::ShortLine; }
};

// What a reader does with a line it cannot use.
enum class DamagedLines {
    EndTheRead, // a line with too few fields ends the reading (ShortLine)
    // A file that another program appends to and that a power cut may leave
    // damaged (a run of NUL bytes, half a line): a NUL byte ends a line too,
    // and a line with too few fields or whose first field is no day of a
    // month (IsLogDay) is skipped and left in the file.
    Skip,
};

// Reads a log file into a table of columnCount columns. Lines end in CR LF,
// CR or LF; each is split at ";"; a line whose first field is empty is
// skipped; the first columnCount fields are kept. A line with fewer fields
// ends the reading there, or is skipped as damaged says. The bytes are
// Windows-1252. A file larger than kMaxLogFileBytes is refused (TooLarge)
// with a debug-log line.
LogFileRead ReadLogFile(const QString &path, int columnCount, DamagedLines damaged = DamagedLines::EndTheRead);
// The same reading of bytes read already (a file's, or a piece of one that
// begins where a line begins).
LogFileRead ReadLogBytes(const QByteArray &bytes, int columnCount, DamagedLines damaged = DamagedLines::EndTheRead);

// True when a traffic-monitor date field can be grouped: its last seven
// characters are a two-digit month (1-12), one separator that is no digit
// and no blank, and a four-digit year (from 1), as LogPeriodLabel reads them.
bool IsLogDay(QByteArrayView date);

// The grid's text of a log cell: column 1 as stored; column 2 as stored for
// the keys whose second column is a duration, a period or a date; column 4 of "Tele2"
// as kept with the user's decimal mark and " €"; every other cell through
// FormatSize, in GB when gigabytes (the LogSize flag), else in MB.
QString LogCellText(const QString &providerKey, int column, const QString &cell, std::optional<bool> gigabytes);

// The label of a traffic-monitor date ("dd/mm/yyyy") for mode 1 (the
// month's full name and the year, first letters upper case) or any other
// mode (the year); nullopt when the date's month and year cannot be read.
std::optional<QString> LogPeriodLabel(const QString &date, int mode);

// Folds the four-column traffic-monitor rows into runs of consecutive rows
// with the same period label, summing columns 2, 3 and 4 (read with Val,
// written back in the invariant form). nullopt when the table has no rows or
// a date cannot be read. lastOnly: the folded table holds the last period
// alone (as its row 1), summed as in the whole fold; the other periods' labels
// are still checked, their figures are not read.
std::optional<LogTable> FoldLogByPeriod(const LogTable &table, int mode, bool lastOnly = false);

// mode 0 without storeLast does nothing. storeLast: publishes the last
// period (PeriodStartTotal and UsedTotal from its total, PeriodStartUpstream
// and UsedUpstream from its upload, the statistics' Date from its label) and
// leaves table as it is; otherwise table becomes the folded table. False
// (nothing changed) when the folding fails.
bool GroupLogByPeriod(LogTable &table, int mode, bool storeLast);
// The publishing of storeLast: the last period of a folded table.
void PublishLastPeriod(const LogTable &folded);


// The log of one window: the table it shows, the graph selection and the
// controls it is shown in. The window owns it; controls left null are skipped.
class UsageLogView {
public:
    LogTable Table;                  // LogTable
    int LogGraphColumn = 0;
    int LogGraphSecondColumn = -1;
    int LogVisibleBars = 30;

    LogGrid *Grid = nullptr;
    LogGraphWidget *picDUMeter = nullptr;
    QScrollBar *DUScroll = nullptr;
    QMenu *mLogSort = nullptr;
    std::array<QAction *, 3> mLogSortBy{};
    // Receives the first line of an account log (the DDELogLine link item).
    std::function<void(const QString &)> setLogLine;

    // Loads and shows the log of a provider key: the account's log, or the
    // traffic-monitor log for "Other". Failures end it silently.
    void LoadProviderLog(const QString &provider);
    // The same with the provider's log already read (for "Other" the
    // traffic-monitor log's days, and grouped: those days already folded by
    // the user's LogSort), so a file is read and folded once per load.
    void ShowProviderLog(const QString &provider, LogFileRead read, std::optional<LogTable> grouped = {});
    // Sets the scroll bar from the table and draws the first window of bars.
    // False when the bar column has no rows.
    bool SetupLogScroll();
    // Draws the bars of rows scrollPos onwards on picDUMeter.
    void DrawLogGraph(int barColumn, int secondColumn, int scrollPos);
    // Moving DUScroll redraws the graph from its value.
    void ConnectScroll();
    // How many loads have been asked of this view so far: a load queued for
    // later is dropped when another came first.
    int Loads() const { return loads_; }

private:
    int loads_ = 0;
    void load(const QString &provider, LogFileRead *given, LogTable *grouped);
    void loadSteps(const QString &provider, LogFileRead *given, LogTable *grouped);
    void layOutGrid(const LogLayout &layout);
    void fillGrid(const QString &provider);
};

// The path of the account log of the current login, or of the traffic-monitor
// log for "Other".
QString ProviderLogPath(const QString &provider);

// The log button: shows the grid when it is hidden ("Hide Logs", mShowLogs
// checked, "Logs" = "1"), otherwise hides the graph and the grid ("Show
// Logs", unchecked, "Logs" = "0"). The caller rebuilds the layout after.
void ToggleLogGrid(QWidget *grid, QWidget *graph, QAction *mShowLogs, ui::VelnorButton *cmdLogs);

} // namespace mainwindow
