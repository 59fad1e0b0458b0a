// The traffic-monitor log as the usage of the provider "Other": the last
// month's sums published, the log shown, and bad logs that publish nothing.
// The log is a real file in a temporary data folder, some of it written by
// the traffic service's own writer.
#include "core/context.h"
#include "core/settings_values.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/link_service.h"
#include "ui/log_graph_widget.h"
#include "mainwindow/log_grid.h"
#include "mainwindow/traffic_monitor_log.h"
#include "mainwindow/usage_log.h"
#include "support/tempenv.h"
#include "trafficd/trafficlog.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace mainwindow;

namespace {

// Writes a traffic-monitor log into a temporary data folder, has it read, and compares the figures
// published in core::ctx() and the table, grid and graph of the view with what the log holds.
// There are two ways in: LoadTrafficMonitorLog publishes the last month's sums and fills the view,
// while PublishTrafficMonitorPeriod publishes the sums and leaves the view alone; several tests
// hold one against the other. The set-up puts old figures into the context, so a reading that
// publishes nothing can be recognised by their survival. A day line is date, upload, download and
// total, parted by semicolons. Two groups of tests need no fixture and check single figures and
// raw bytes.
class TrafficMonitorLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The context comes first, because core::ctx() on the next line refers to it.
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        core::Context &c = core::ctx();
        c.settings.ProviderKey = "Other";
        c.settings.Login = "jan";
        c.settings.LogSize = "0";
        c.settings.ReverseLog = "0";
        // With LogSort "0" and ReverseLog "0" the grid has a row for each day, in the order of the
        // file.
        c.settings.LogSort = "0";
        // Figures from before, which a failed load must keep.
        c.traffic.PeriodStartTotal = "77";
        c.traffic.PeriodStartUpstream = "7";
        c.stats.UsedTotal = "78";
        c.stats.UsedUpstream = "8";
        c.stats.Date = "Oktober 2007";
        grid->resize(400, 200);
        // QImage compares size as well as pixels, so the graph keeps one size for the whole test.
        graph->resize(361, 145);
        view.Grid = grid;
        view.picDUMeter = graph;
        view.DUScroll = scroll;
        // Called after the pointers are set, as the view has no scroll bar to connect before that.
        view.ConnectScroll();
        QDir().mkpath(env.dataFolder());
    }
    // Ends the context while the view and the widgets still exist. Left to the destructor, members
    // would go in reverse order, and the widgets would be gone before the context.
    void TearDown() override { context.reset(); }

    QString logPath() const { return env.dataFolder() + "/PELLOR-TrafficMonitor.log"; }
    // Replaces the whole log; the file is closed, and its bytes written, on return. A failed open
    // leaves only this helper: the test is marked as failed but runs on.
    void writeLog(const QByteArray &bytes) {
        QFile f(logPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    struct Published {
        QString periodTotal, periodUp, usedTotal, usedUp, date;
        // Compares the five values as text, so "33.0" would not equal "33": the form of a
        // published number is checked along with its value.
        bool operator==(const Published &) const = default;
    };
    static Published published() {
        const core::Context &c = core::ctx();
        return {c.traffic.PeriodStartTotal, c.traffic.PeriodStartUpstream, c.stats.UsedTotal, c.stats.UsedUpstream,
                c.stats.Date};
    }
    // The figures SetUp puts into the context; the two must be changed together.
    static Published before() { return {"77", "7", "78", "8", "Oktober 2007"}; }
    // Grid rows and columns count from 0 and no heading row is included, whereas the cells of
    // view.Table count from 1.
    QStringList gridColumn(int c) const {
        QStringList out;
        for (int g = 0; g < grid->rowCount(); ++g)
            out << grid->text(g, c);
        return out;
    }

    // Declared before the context, which is built from its path and must not outlive the folder.
    testsupport::TempEnv env;
    std::unique_ptr<core::ScopedContext> context;
    // Owns the widgets below: the grid and the graph are its children and the scroll bar is the
    // graph's, so none of them is deleted by hand.
    QWidget window;
    LogGrid *grid = new LogGrid(&window);
    LogGraphWidget *graph = new LogGraphWidget(&window);
    QScrollBar *scroll = new QScrollBar(Qt::Horizontal, graph);
    UsageLogView view;
};

} // namespace

TEST_F(TrafficMonitorLogTest, TheLastMonthsDaysArePublishedAcrossAMonthBoundary) {
    writeLog("30/11/2007;100;900;1000\r\n01/12/2007;10;20;30\r\n02/12/2007;1;2;3\r\n03/12/2007;0.5;0.25;0.75\r\n");
    LoadTrafficMonitorLog(view);
    // Total 30 + 3 + 0.75 = 33.75 and upload 10 + 1 + 0.5 = 11.5; the 1000 MB of 30 November stay
    // out. The same sums go to the period's start and to the used figures.
    EXPECT_EQ(published(), (Published{"33.75", "11.5", "33.75", "11.5", "December 2007"}));
    // The log is shown day by day (LogSort "0"), the table keeps the days.
    EXPECT_EQ(gridColumn(0), (QStringList{"30/11/2007", "01/12/2007", "02/12/2007", "03/12/2007"}));
    EXPECT_EQ(gridColumn(3), (QStringList{"1000 MB", "30 MB", "3 MB", "0.75 MB"}));
    // Table rows count from 1, so four days end at row 4, November's day included.
    EXPECT_EQ(view.Table.UpperBound(1), 4);
}

TEST_F(TrafficMonitorLogTest, TheShownLogFollowsTheGroupingChoiceWhileTheFiguresStayMonthly) {
    // "2" groups the shown log by year: 2007 shows 1000 + 30 = 1030 MB. The published figures
    // still cover January 2008 alone, 3 MB with 1 MB up.
    core::ctx().settings.LogSort = "2";
    writeLog("30/11/2007;100;900;1000\r\n01/12/2007;10;20;30\r\n02/01/2008;1;2;3\r\n");
    LoadTrafficMonitorLog(view);
    EXPECT_EQ(published(), (Published{"3", "1", "3", "1", "January 2008"}));
    EXPECT_EQ(gridColumn(0), (QStringList{"2007", "2008"}));
    EXPECT_EQ(gridColumn(3), (QStringList{"1030 MB", "3 MB"}));
}

TEST_F(TrafficMonitorLogTest, BlankLinesAndEveryKindOfLineEndAreRead) {
    // The same two days each time: with CR LF, with LF, with CR alone, and with a fifth field and
    // no final line end. The blank line in the first three adds no day, so the sums stay 3 + 12.5
    // = 15.5 in total and 1 + 12.5 = 13.5 up.
    const QByteArray logs[] = {
        "01/12/2007;1;2;3\r\n\r\n02/12/2007;12.5;0;12.5\r\n",
        "01/12/2007;1;2;3\n\n02/12/2007;12.5;0;12.5\n",
        "01/12/2007;1;2;3\r\r02/12/2007;12.5;0;12.5\r",
        "01/12/2007;1;2;3;extra\r\n02/12/2007;12.5;0;12.5",
    };
    for (const QByteArray &bytes : logs) {
        SCOPED_TRACE(bytes.toStdString());
        writeLog(bytes);
        LoadTrafficMonitorLog(view);
        EXPECT_EQ(published(), (Published{"15.5", "13.5", "15.5", "13.5", "December 2007"}));
    }
}

TEST_F(TrafficMonitorLogTest, SumsKeepTheirFractionsUnderACommaLocale) {
    // This locale writes a decimal comma. A sum passed through it would come out as "5,25", or
    // lose its fraction when read back.
    testsupport::ScopedLocale dutch(QLocale(QLocale::Dutch, QLocale::Belgium));
    writeLog("01/12/2007;0.25;1.5;1.75\r\n02/12/2007;0.25;1.5;1.75\r\n03/12/2007;0.25;1.5;1.75\r\n");
    LoadTrafficMonitorLog(view);
    EXPECT_EQ(published(), (Published{"5.25", "0.75", "5.25", "0.75", "December 2007"}));
}

TEST_F(TrafficMonitorLogTest, TheTrafficServicesOwnLinesAreRead) {
    const QDate first(2007, 11, 30);
    const quint64 mb = 1048576;
    for (int d = 0; d < 3; ++d) {
        // Multiplying before halving keeps the half megabyte in whole numbers: the third day
        // receives 3 * 3 * 1048576 / 2 = 4718592 bytes, which is 4.5 MB.
        trafficd::FinishedDay day{first.addDays(d), quint64(d + 1) * mb, quint64(d + 1) * 3 * mb / 2};
        ASSERT_EQ(trafficd::appendDayLine(env.dataFolder(), day), trafficd::DayLineWrite::Written);
    }
    LoadTrafficMonitorLog(view);
    // December: days 2 and 3, sent 2 + 3 MB, received 3 + 4.5 MB.
    EXPECT_EQ(published(), (Published{"12.5", "5", "12.5", "5", "December 2007"}));
    // All three days are in the table, though 30 November is not in the published month.
    EXPECT_EQ(view.Table.UpperBound(1), 3);
}

TEST_F(TrafficMonitorLogTest, ALogThatCannotBeUsedPublishesNothingAndLeavesTheShownLog) {
    // What the window shows before: an account log.
    core::ctx().settings.Login = "jan";
    {
        QFile f(env.dataFolder() + "/PELLOR-jan.log");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("01/05/2007;1500\r\n02/05/2007;10\r\n");
    }
    // Fills the view from the account log written above, so there is a table, a grid and a picture
    // that a failed load could spoil.
    view.LoadProviderLog("Telenet");
    // Copies, taken before the first case, against which each case is compared.
    const LogTable shown = view.Table;
    const QImage picture = graph->picture();
    ASSERT_EQ(grid->rowCount(), 2);

    // The cases run in this order and share one path, so each must first clear away what the one
    // before left there: the FIFO removes the folder, and the last case removes the FIFO.
    struct Case {
        const char *what;
        std::function<void()> make;
    } cases[] = {
        {"missing", [&] { QFile::remove(logPath()); }},
        {"empty", [&] { writeLog(""); }},
        {"only blank lines", [&] { writeLog("\r\n\r\n"); }},
        {"only damaged lines", [&] { writeLog("02/12/2007;1;2\r\nlast week;1;2;3\r\n" + QByteArray(512, '\0')); }},
        {"a folder in its place", [&] { QFile::remove(logPath()); QDir().mkpath(logPath()); }},
        // A FIFO is not opened: an open would wait for a writer.
        {"a FIFO in its place",
         [&] {
             // QFile::remove does not delete a directory, so the folder of the case before needs
             // this call.
             QDir(logPath()).removeRecursively();
             ASSERT_EQ(::mkfifo(QFile::encodeName(logPath()).constData(), 0600), 0);
         }},
        {"50 MB", [&] {
             // The FIFO has to go before the open, which would otherwise wait for a reader at its
             // other end.
             QFile::remove(logPath());
             QFile f(logPath());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // Each line is a good day, so only the size can make this log unusable. A block is 18
             // bytes times 65536, or 1179648 bytes, and the loop stops after 45 of them, just past
             // 50 MB.
             const QByteArray block = QByteArray("01/12/2007;1;2;3\r\n").repeated(1 << 16);
             while (f.size() < 50 * 1024 * 1024)
                 f.write(block);
         }},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.what);
        tc.make();
        // Publishing alone is tried before the whole load, so a change made by either one shows up
        // at its own check.
        EXPECT_FALSE(PublishTrafficMonitorPeriod());
        EXPECT_EQ(published(), before());
        LoadTrafficMonitorLog(view);
        EXPECT_EQ(published(), before());
        EXPECT_EQ(view.Table, shown);
        EXPECT_EQ(grid->rowCount(), 2);
        // The second day of the account log, still standing in the grid.
        EXPECT_EQ(grid->text(1, 1), QString("10 MB"));
        EXPECT_EQ(graph->picture(), picture);
    }
}

TEST_F(TrafficMonitorLogTest, DamagedLinesArePassedOverAndTheGoodDaysStillAddUp) {
    // What a power cut during the service's append leaves, and lines that
    // another hand spoiled. Each log holds 01/12 (1;2;3) and 03/12 (10;20;30)
    // as good days: December sums 33, of it 11 up.
    const QByteArray nul(512, '\0');
    // The days are the rows the grid must show. The sums are the same for all cases, because a
    // line passed over adds nothing. In the last case 02/12 does count as a day, with three zeros;
    // its -1 is a fifth field and does not spoil the line.
    struct Case {
        const char *what;
        QByteArray bytes;
        QStringList days;
    } cases[] = {
        {"a NUL run at the end", "01/12/2007;1;2;3\r\n03/12/2007;10;20;30\r\n" + nul, {"01/12/2007", "03/12/2007"}},
        {"a NUL run right after a day's last figure", "01/12/2007;1;2;3\r\n03/12/2007;10;20;30" + nul,
         {"01/12/2007", "03/12/2007"}},
        {"a NUL run with the next day appended to it",
         "01/12/2007;1;2;3\r\n" + nul + "03/12/2007;10;20;30\r\n", {"01/12/2007", "03/12/2007"}},
        {"half a line cut by NUL bytes",
         "01/12/2007;1;2;3\r\n02/12/20" + nul + "\r\n03/12/2007;10;20;30\r\n", {"01/12/2007", "03/12/2007"}},
        {"a garbage line among good ones",
         "01/12/2007;1;2;3\r\n#~garbage~#\r\n03/12/2007;10;20;30\r\n", {"01/12/2007", "03/12/2007"}},
        {"a short line", "01/12/2007;1;2;3\r\n02/12/2007;1;2\r\n03/12/2007;10;20;30\r\n",
         {"01/12/2007", "03/12/2007"}},
        {"an unreadable date", "01/12/2007;1;2;3\r\nlast week;1;2;3\r\n03/12/2007;10;20;30\r\n",
         {"01/12/2007", "03/12/2007"}},
        {"no final line break", "01/12/2007;1;2;3\r\n03/12/2007;10;20;30", {"01/12/2007", "03/12/2007"}},
        // Figures no day can hold.
        {"a figure far beyond any day's", "01/12/2007;1;2;3\r\n02/12/2007;1e308;1e308;1e308\r\n03/12/2007;10;20;30\r\n",
         {"01/12/2007", "03/12/2007"}},
        {"a figure beyond a double", "01/12/2007;1;2;3\r\n02/12/2007;1;2;1e999\r\n03/12/2007;10;20;30\r\n",
         {"01/12/2007", "03/12/2007"}},
        {"a figure of more digits than a double holds",
         "01/12/2007;1;2;3\r\n02/12/2007;1;2;1" + QByteArray(400, '0') + "\r\n03/12/2007;10;20;30\r\n",
         {"01/12/2007", "03/12/2007"}},
        {"negative figures", "01/12/2007;1;2;3\r\n02/12/2007;-5;2;-3\r\n03/12/2007;10;20;30\r\n",
         {"01/12/2007", "03/12/2007"}},
        {"a negative total", "01/12/2007;1;2;3\r\n02/12/2007;0;0; -1\r\n03/12/2007;10;20;30\r\n",
         {"01/12/2007", "03/12/2007"}},
        {"inf and nan", "01/12/2007;1;2;3\r\n02/12/2007;inf;2;3\r\n02/12/2007;1;nan;3\r\n03/12/2007;10;20;30\r\n",
         {"01/12/2007", "03/12/2007"}},
        {"fields after the fourth are not read",
         "01/12/2007;1;2;3;junk\r\n02/12/2007;0;0;0;-1\r\n03/12/2007;10;20;30\r\n",
         {"01/12/2007", "02/12/2007", "03/12/2007"}},
    };
    // The total each good day shows.
    const QMap<QString, QString> totalOf = {{"01/12/2007", "3 MB"}, {"02/12/2007", "0 MB"}, {"03/12/2007", "30 MB"}};
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.what);
        writeLog(tc.bytes);
        core::Context &c = core::ctx();
        // The expected sums do not change from case to case, so figures left by the last one would
        // hide a publication that did not happen.
        c.traffic.PeriodStartTotal = c.traffic.PeriodStartUpstream = c.stats.UsedTotal = c.stats.UsedUpstream =
            c.stats.Date = QString();
        ASSERT_TRUE(PublishTrafficMonitorPeriod());
        EXPECT_EQ(published(), (Published{"33", "11", "33", "11", "December 2007"}));
        ASSERT_TRUE(LoadTrafficMonitorLog(view));
        EXPECT_EQ(published(), (Published{"33", "11", "33", "11", "December 2007"}));
        EXPECT_EQ(gridColumn(0), tc.days);
        QStringList totals;
        // Works out the total column from the expected days: 01/12 and 03/12 give "3 MB" and "30
        // MB", and a damaged day that slipped in would add a row.
        for (const QString &day : tc.days)
            totals << totalOf.value(day);
        EXPECT_EQ(gridColumn(3), totals);
        // The damaged lines stay in the file.
        QFile f(logPath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), tc.bytes);
    }
}

// An empty figure in a day line reads as 0, wherever it stands: the line is
// a good day and adds its other figures. December holds 01/12 (1;2;3) and
// 03/12 (10;20;30) besides the line of each case.
TEST_F(TrafficMonitorLogTest, AnEmptyFigureReadsAsZero) {
    // The month's total adds up the fourth fields and is not worked out from upload and download.
    // With "1;2;" the total stays 3 + 0 + 30 = 33, while the upload rises to 1 + 1 + 10 = 12. The
    // grid shows the field's text as it stands, so an empty total gives " MB" and not "0 MB".
    struct Case {
        const char *what;
        QByteArray line;
        const char *total, *up; // December's sums
        const char *shown;      // the day's total as the grid shows it: its text and " MB"
    } cases[] = {
        {"an empty upload", "02/12/2007;;2;2", "35", "11", "2 MB"},
        {"an empty download", "02/12/2007;1;;1", "34", "12", "1 MB"},
        {"an empty total", "02/12/2007;1;2;", "33", "12", " MB"},
        {"blanks alone", "02/12/2007;1; ;\t", "33", "12", "\t MB"},
        {"every figure empty", "02/12/2007;;;", "33", "11", " MB"},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.what);
        writeLog("01/12/2007;1;2;3\r\n" + tc.line + "\r\n03/12/2007;10;20;30\r\n");
        core::Context &c = core::ctx();
        c.traffic.PeriodStartTotal = c.traffic.PeriodStartUpstream = c.stats.UsedTotal = c.stats.UsedUpstream =
            c.stats.Date = QString();
        // The period's start and the used figures get the same pair of sums.
        const Published sums{tc.total, tc.up, tc.total, tc.up, "December 2007"};
        ASSERT_TRUE(PublishTrafficMonitorPeriod());
        EXPECT_EQ(published(), sums);
        ASSERT_TRUE(LoadTrafficMonitorLog(view));
        EXPECT_EQ(published(), sums);
        EXPECT_EQ(gridColumn(0), (QStringList{"01/12/2007", "02/12/2007", "03/12/2007"}));
        EXPECT_EQ(gridColumn(3), (QStringList{"3 MB", tc.shown, "30 MB"}));
    }
}

// Which day figures can be summed: the service's own form is taken as it
// stands up to the limit of a day; any other form is read as Val reads it.
TEST(TrafficFigure, TheServicesFormAndOthersAreJudgedAlike) {
    // The limit is inclusive and goes by value, not by the number of digits: 10000000000 passes,
    // 10000000000.5 does not, and leading zeros do not count against a figure. Near 1e10 doubles
    // lie about 0.000002 apart, so 9999999999.99999999 rounds to 1e10 itself and passes. An
    // exponent is judged the same way: 1e10 is a figure and 1.5e10 is not.
    struct Case {
        QByteArray field;
        bool figure;
    } cases[] = {
        // The service's form, around the most a day may hold (1e10 MB).
        {"0", true},
        {"12.50", true},
        {"5.", true},
        {".5", true},
        {"9999999999", true},
        {"9999999999.99999999", true},   // 1e10 once it is a double
        {"0000000000009999999999.5", true},
        {"10000000000", true},
        {"10000000000.0", true},
        {"10000000000.5", false},
        {"10000000001", false},
        {"99999999999", false},
        {"1" + QByteArray(400, '0'), false},   // beyond a double, no 0
        {"0." + QByteArray(400, '0') + "1", true},   // read as 0
        {QByteArray(400, '0'), true},
        // Other forms.
        {" 12.5", true},
        {"\t7", true},
        {"12.5 MB", true},
        {"1e3", true},
        {"1e10", true},
        {"1.5e10", false},
        {"1e999", false},
        {"-1", false},
        {"+1", false},
        {"", true},     // an empty figure reads as 0
        {" \t", true},
        {".", false},
        {"x1", false},
        {"inf", false},
        {"nan", false},
        {"1.2.3", true},   // Val stops at the second point
    };
    for (const Case &tc : cases) {
        // Some fields are 400 characters or longer, so the trace shows the first 40.
        SCOPED_TRACE(tc.field.left(40).toStdString());
        EXPECT_EQ(IsTrafficFigure(tc.field), tc.figure);
    }
}

// The reading that passes damaged lines over checks each line's day with any
// number of columns, also when it keeps fewer than the day's line holds.
TEST(TrafficLogReading, EveryColumnCountChecksTheDay) {
    // The good lines hold four, one and two fields, and the last of them starts behind a run of
    // NUL bytes on the same line. A line counts when its date can be read and it has at least the
    // columns asked for: two columns drop 02/12, four leave 01/12 alone, and five leave nothing.
    // "last week" has four fields and is dropped for its date even when one column is asked for.
    const QByteArray bytes = "01/12/2007;1;2;3\r\nlast week;1;2;3\r\n02/12/2007\r\n" + QByteArray(8, '\0') + "03/12/2007;4\r\n";
    struct Case {
        int columns;
        QStringList days;
    } cases[] = {
        {0, {}},
        {1, {"01/12/2007", "02/12/2007", "03/12/2007"}},
        {2, {"01/12/2007", "03/12/2007"}},
        {4, {"01/12/2007"}},
        {5, {}},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.columns);
        const LogFileRead read = ReadLogBytes(bytes, tc.columns, DamagedLines::Skip);
        // Lines passed over do not make the reading incomplete, even when no day is left.
        EXPECT_EQ(read.status, LogFileRead::Status::Complete);
        QStringList days;
        // A table without rows may have no upper bound; 0 then keeps the loop from running. Rows
        // count from 1.
        for (int r = 1; r <= read.table.UpperBound(1).value_or(0); ++r)
            days << read.table.Cell(1, r).value_or(QString());
        EXPECT_EQ(days, tc.days);
    }
}

// The service puts a line break before its own line when the log does not end with one. Without it
// the half line would become "02/12/2007;5;03/12/2007;10;20;30", and the new day would not be read
// as a day of its own.
TEST_F(TrafficMonitorLogTest, TheServicesNextDayAfterADamagedEndIsReadOnItsOwnLine) {
    const quint64 mb = 1048576;
    for (const QByteArray &damaged : {QByteArray(512, '\0'), QByteArray("02/12/2007;5;"), QByteArray("garbage")}) {
        SCOPED_TRACE(damaged.toStdString());
        writeLog("01/12/2007;1;2;3\r\n" + damaged);
        // The service takes bytes sent and received and writes megabytes with their total, here
        // 10;20;30.
        ASSERT_EQ(trafficd::appendDayLine(env.dataFolder(), {QDate(2007, 12, 3), 10 * mb, 20 * mb}),
                  trafficd::DayLineWrite::Written);
        QFile f(logPath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The damaged bytes stay as they were; the service adds the break and its day behind them.
        EXPECT_EQ(f.readAll(), "01/12/2007;1;2;3\r\n" + damaged + "\r\n03/12/2007;10;20;30\r\n");
        ASSERT_TRUE(LoadTrafficMonitorLog(view));
        EXPECT_EQ(published(), (Published{"33", "11", "33", "11", "December 2007"}));
        EXPECT_EQ(gridColumn(0), (QStringList{"01/12/2007", "03/12/2007"}));
    }
}

TEST_F(TrafficMonitorLogTest, TheFiguresAlonePublishWhatTheWholeLoadPublishesAndLeaveTheView) {
    // Ten years of days, a month that comes back and a log that ends on a
    // month's first day.
    QByteArray decade;
    QDate day(2015, 1, 1);
    // Day 100, for example, has 100 % 97 = 3 and 100 % 89 = 11, so its line reads 3.25;11.5;14.75.
    // Quarters are exact in a double, so these sums carry no rounding. The 3650 days end on 28
    // December 2024, which leaves a last month that is not full.
    for (int i = 0; i < 3650; ++i, day = day.addDays(1))
        decade += day.toString("dd/MM/yyyy").toLatin1() + ';' + QByteArray::number(i % 97) + ".25;" +
                  QByteArray::number(i % 89) + ".5;" + QByteArray::number(i % 97 + i % 89) + ".75\r\n";
    // No sums are written out here: the whole load sets the measure. Figures such as 1.1 and 4.4
    // are not exact in a double, so the two ways must also agree on the rounded text.
    const QByteArray logs[] = {
        decade,
        "30/11/2007;100;900;1000\r\n01/12/2007;10;20;30\r\n02/12/2007;1;2;3\r\n03/12/2007;0.5;0.25;0.75\r\n",
        "30/11/2007;1;1;2\r\n01/12/2007;5;5;10\r\n15/11/2007;1.1;2.2;3.3\r\n16/11/2007;4.4;5.5;6.6\r\n",
        "31/12/2007;1;2;3\n\n01/01/2008;0.1;0.2;0.3;extra",
    };
    for (const QByteArray &bytes : logs) {
        SCOPED_TRACE(bytes.left(80).toStdString());
        writeLog(bytes);
        ASSERT_TRUE(LoadTrafficMonitorLog(view));
        const Published whole = published();
        const LogTable shown = view.Table;
        const int rows = grid->rowCount();
        core::Context &c = core::ctx();
        // Without this the load's own figures would still stand, and a call that published nothing
        // would pass.
        c.traffic.PeriodStartTotal = c.traffic.PeriodStartUpstream = c.stats.UsedTotal = c.stats.UsedUpstream =
            c.stats.Date = QString();
        ASSERT_TRUE(PublishTrafficMonitorPeriod());
        EXPECT_EQ(published(), whole);
        // The shorter way must not touch the table or the grid that the load filled.
        EXPECT_EQ(view.Table, shown);
        EXPECT_EQ(grid->rowCount(), rows);
    }
}

TEST_F(TrafficMonitorLogTest, TheLastMonthIsFoundFromTheFilesEndWhereverItsPiecesFall) {
    // The start reads the last month from the file's end, a piece at a
    // time: wherever a piece's first byte falls (in a line, between CR and
    // LF, in a NUL run) and however long the month, it publishes what the
    // whole file gives.
    const auto month = [](int m, int days, const QByteArray &pad, const QByteArray &end, char separator = '/') {
        QByteArray out;
        for (int d = 0; d < days; ++d)
            out += QByteArray::number(d % 20 + 10) + separator + (m < 10 ? "0" : "") + QByteArray::number(m) +
                   separator + "2007;" + QByteArray::number(d % 7) + ".5" + pad + ';' + QByteArray::number(d % 5) +
                   ';' + QByteArray::number(d % 7 + d % 5) + ".5" + end;
        return out;
    };
    QList<QByteArray> logs;
    // Sixteen paddings from 0 to 45 shift the line starts against the pieces read from the end,
    // with six logs for each padding.
    for (int pad = 0; pad < 48; pad += 3) {
        const QByteArray zeros(pad, '0');
        logs << month(10, 31, zeros, "\r\n") + month(11, 30, zeros, "\r\n") + month(12, 31, zeros, "\r\n");
        // A long last month of 200 lines, ended by LF alone.
        logs << month(11, 30, zeros, "\n") + month(12, 200, zeros, "\n");
        // The last month's dates change from dashes to slashes near the end, and the lines end in
        // CR alone.
        logs << month(11, 40, zeros, "\r") + month(12, 90, zeros, "\r", '-') + month(12, 3, zeros, "\r");
        // December comes back after a single day of November, so the earlier December lines lie
        // beyond a change of month.
        logs << month(12, 20, zeros, "\r\n") + month(11, 1, zeros, "\r\n") + month(12, 150, zeros, "\r\n");
        // The NUL run has no line break behind it, so December's first day stands on the same
        // line, and the search backwards has to cross some 4000 bytes to reach November.
        logs << month(11, 100, zeros, "\r\n") + QByteArray(4000 + pad, '\0') + month(12, 2, zeros, "\r\n");
        // One month fills the file, so the search meets the file's start and not an earlier month.
        logs << month(12, 300, zeros, "\r\n");
    }
    core::Context &c = core::ctx();
    // Run before each of the two readings, so that neither can pass on figures the other left.
    const auto clear = [&c] {
        c.traffic.PeriodStartTotal = c.traffic.PeriodStartUpstream = c.stats.UsedTotal = c.stats.UsedUpstream =
            c.stats.Date = QString();
    };
    for (const QByteArray &bytes : logs) {
        SCOPED_TRACE(testing::Message() << bytes.size() << " bytes, ending " << bytes.right(40).toStdString());
        writeLog(bytes);
        clear();
        ASSERT_TRUE(LoadTrafficMonitorLog(view));
        const Published whole = published();
        clear();
        ASSERT_TRUE(PublishTrafficMonitorPeriod());
        EXPECT_EQ(published(), whole);
    }
}

TEST_F(TrafficMonitorLogTest, TheMainWindowLoadsItAsTheFetchOfOther) {
    forms().endProcess = [](int) {};
    frmMain *w = forms().main();
    writeLog("01/12/2007;1;2;3\r\n");
    // Called through the SettingsEffects interface, which the main window implements, and not
    // through the free function the other tests use.
    core::SettingsEffects *fx = w;
    fx->LoadTrafficMonitorLog();
    EXPECT_EQ(published(), (Published{"3", "1", "3", "1", "December 2007"}));
    // This is the main window's own grid; the fixture's grid and view take no part here.
    EXPECT_EQ(w->Grid->text(0, 0), QString("01/12/2007"));
    EXPECT_EQ(w->usageLog().Table.UpperBound(4), 1);
    // No link line for the traffic-monitor log.
    EXPECT_EQ(w->linkService()->item("DDELogLine"), QString());
}
