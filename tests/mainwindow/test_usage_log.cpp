/*
 * Drives the usage log from file to screen. A test writes a log file and sets the settings in the
 * shared context, then calls LoadProviderLog, which reads the rows into the table, groups them for
 * "Other" when asked, and fills the grid, graph, scroll bar and link line. Settings and files must
 * be in place before the load, because the load is what reads them. One group of tests uses bare
 * widgets, and another runs the same loader inside the main window, where start-up queues a load
 * and text-measuring parts are built late. The grouping function is also tested directly on tables
 * built in memory.
 */
#include "base/values.h"
// The usage log loader: each provider key's columns from a real log file in a
// temporary data folder, grouping by month and year, the grid's order and
// units, its cells drawn whole in the window's fonts, the scroll bar, and
// what bad files leave behind. Widgets on the offscreen platform.
#include "base/colors.h"
#include "core/accountlog.h"
#include "core/context.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/link_service.h"
#include "ui/log_graph_widget.h"
#include "mainwindow/log_grid.h"
#include "mainwindow/usage_log.h"
#include "platform/registry.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "ui/fit_label.h"
#include "ui/fonts.h"
#include "ui/status_strip.h"
#include "ui/velnorbutton.h"

#include <QAction>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTableView>
#include <QTextItem>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

using namespace mainwindow;

namespace {

// Every header text carries its own variable's name, so a header shows
// which text the layout chose.
core::LangTexts NamedTexts() {
    core::LangTexts t;
    t.TxtColDate = "TxtColDate";
    t.TxtTotal = "TxtTotal";
    t.TxtColTotal = "TxtColTotal";
    t.TxtColDateTime = "TxtColDateTime";
    t.TxtColDuration = "TxtColDuration";
    t.TxtUpload = "TxtUpload";
    t.TxtDownload = "TxtDownload";
    t.TxtPrice = "TxtPrice";
    t.TxtColMonth = "TxtColMonth";
    t.TxtColFrom = "TxtColFrom";
    t.TxtColTo = "TxtColTo";
    t.TxtPeriod = "TxtPeriod";
    // These two are ordinary words instead of variable names. The test of the log button compares
    // its caption with them.
    t.TxtHideLogs = "Hide Logs";
    t.TxtShowLogs = "Show Logs";
    return t;
}

// Creates the folder on the way and replaces an earlier file. The file is closed when f goes out
// of scope, so its bytes are on disk before a loader opens it. A failed ASSERT leaves this helper
// only, and the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Ends every line with CRLF, the last one included, and writes Latin-1. Tests of other line ends
// or of a last line without one pass their bytes directly.
QByteArray crlf(const QStringList &lines) {
    QByteArray out;
    for (const QString &l : lines)
        out += l.toLatin1() + "\r\n";
    return out;
}

// A window's log controls without the main window around them.
struct LogWidgets {
    // Declared first, so it is destroyed last, after the view that points at its widgets. It owns
    // them as their Qt parent, directly or through the graph for the scroll bar, which is why
    // nothing here deletes them.
    QWidget window;
    LogGrid *grid = new LogGrid(&window);
    LogGraphWidget *graph = new LogGraphWidget(&window);
    QScrollBar *scroll = new QScrollBar(Qt::Horizontal, graph);
    QMenu *sortMenu = new QMenu(&window);
    // Collects each line the view offers to the link, in order. An empty list means that none was
    // offered.
    QStringList logLines;
    UsageLogView view;

    // Gives the view its widgets and callbacks, as the main window would. The scroll bar is
    // connected last, when the pointers are set.
    LogWidgets() {
        grid->resize(400, 200);
        graph->resize(361, 145);
        view.Grid = grid;
        view.picDUMeter = graph;
        view.DUScroll = scroll;
        view.mLogSort = sortMenu;
        for (int i = 0; i < 3; ++i)
            view.mLogSortBy[static_cast<size_t>(i)] = sortMenu->addAction(QString::number(i));
        // Captures this, so the struct has to stay at its address for as long as the view may call
        // back.
        view.setLogLine = [this](const QString &line) { logLines << line; };
        view.ConnectScroll();
    }

    QStringList headers() const {
        QStringList out;
        for (int c = 0; c < grid->columnCount(); ++c)
            out << grid->headerText(c);
        return out;
    }
    QStringList row(int g) const {   // grid row g counted from 1 under the header
        QStringList out;
        for (int c = 0; c < grid->columnCount(); ++c)
            out << grid->text(g - 1, c);
        return out;
    }
    // Reads the stored table, not the grid: columns and rows count from 1 and the texts are the
    // raw fields. An empty column has no upper bound, which becomes 0 here and gives an empty
    // list.
    QStringList column(int c) const {
        QStringList out;
        for (int r = 1; r <= view.Table.UpperBound(c).value_or(0); ++r)
            out << *view.Table.Cell(c, r);
        return out;
    }
    // The grid holds its header row and one empty row.
    bool gridEmpty() const { return grid->rowCount() == 1 && !grid->model()->index(0, 0).data().isValid(); }
    // Takes model positions counted from 0, unlike row(), which counts from 1.
    int alignment(int row, int column) const {
        return grid->model()->index(row, column).data(Qt::TextAlignmentRole).toInt();
    }
};

class UsageLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the first use of core::ctx() below. It is built on the temporary
        // environment's registry, so each test starts from settings of its own.
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        core::Context &c = core::ctx();
        c.texts = NamedTexts();
        c.settings.Login = "jan.peeters";
        // With "0" the grid shows megabytes; tests that want gigabytes set "1" before loading.
        c.settings.LogSize = "0";
        c.settings.ReverseLog = "0";
        c.settings.LogSort = "0";
        // The scroll tests count on this value: it goes with 30 visible bars.
        c.settings.LogWindowSize = "2";
    }
    // Ends the context while the temporary environment it was built on still exists.
    void TearDown() override { context.reset(); }

    // Built from the login that SetUp stores. A test that changes the login has to ask
    // ProviderLogPath for its file instead.
    QString accountLog() const { return core::AccountLogPath("jan.peeters"); }
    // The file behind the key "Other". It does not depend on the login.
    QString trafficLog() const { return env.dataFolder() + "/PELLOR-TrafficMonitor.log"; }

    // Declared before the context, so it is constructed first and destroyed after it.
    testsupport::TempEnv env;
    std::unique_ptr<core::ScopedContext> context;
};

struct LayoutCase {
    const char *key;
    // Two lines per provider: the first also serves as the expected link line, and the second
    // shows that the rows keep the file's order.
    QStringList lines;
    QStringList headers;
    QStringList firstRow;   // grid texts with LogSize "0"
    // The column the graph draws as its bars, counted from 1 as in the table and not from 0 as in
    // the grid.
    int bar;
    // The graph's second column, also counted from 1, or -1 when there is none. Where it is given
    // it is the upload column, which is 2 or 3 depending on the provider's field order.
    int second;
};

// The order of the fields differs by provider, so the same figures can stand for different things:
// Edpnet has download before upload and Cistron the other way round. Tele2's last field is a
// price, shown in euro, and its bars come from column 2 because there is no total.
const LayoutCase kLayoutCases[] = {
    {"Telenet", {"01/05/2007;1500", "02/05/2007;250.5"}, {"TxtColDate", "TxtTotal"}, {"01/05/2007", "1500 MB"}, 2, -1},
    {"Skynet", {"01/05/2007 10:00;01:30:00;12.5;340", "02/05/2007 11:00;00:10:00;1;2"},
     {"TxtColDateTime", "TxtColDuration", "TxtUpload", "TxtDownload"},
     {"01/05/2007 10:00", "01:30:00", "12.5 MB", "340 MB"}, 4, 3},
    {"Edpnet", {"01/05/2007;1500;250;1750", "02/05/2007;10;5;15"},
     {"TxtColDate", "TxtDownload", "TxtUpload", "TxtColTotal"}, {"01/05/2007", "1500 MB", "250 MB", "1750 MB"}, 4, 3},
    {"Tele2", {"01/05/2007;1500;250;3.5", "02/05/2007;10;5;0"},
     {"TxtColDate", "TxtDownload", "TxtUpload", "TxtPrice"},
     {"01/05/2007", "1500 MB", "250 MB", QString::fromUtf8("3.5 \u20AC")}, 2, 3},
    {"Scarlet", {"01/05/2007;1500;250;1750", "02/05/2007;10;5;15"},
     {"TxtColDate", "TxtDownload", "TxtUpload", "TxtColTotal"}, {"01/05/2007", "1500 MB", "250 MB", "1750 MB"}, 4, 3},
    {"Tiscali", {"01/05/2007 10:00;02:00:00;250;1750", "02/05/2007 10:00;00:01:00;1;2"},
     {"TxtColDateTime", "TxtColDuration", "TxtUpload", "TxtColTotal"},
     {"01/05/2007 10:00", "02:00:00", "250 MB", "1750 MB"}, 4, 3},
    {"Xs4allnl", {"mei 2007;250;1500;1750", "juni 2007;5;10;15"},
     {"TxtColMonth", "TxtUpload", "TxtDownload", "TxtColTotal"}, {"mei 2007", "250 MB", "1500 MB", "1750 MB"}, 4, 2},
    {"Cistron", {"01/05/2007;250;1500;1750", "02/05/2007;5;10;15"},
     {"TxtColDate", "TxtUpload", "TxtDownload", "TxtColTotal"}, {"01/05/2007", "250 MB", "1500 MB", "1750 MB"}, 4, 2},
    {"Speedlinq", {"01/05/2007;1500;250;1750", "02/05/2007;10;5;15"},
     {"TxtColDate", "TxtDownload", "TxtUpload", "TxtColTotal"}, {"01/05/2007", "1500 MB", "250 MB", "1750 MB"}, 4, 3},
    {"Hccnet", {"01/05/2007;1500;250;1750", "02/05/2007;10;5;15"},
     {"TxtColDate", "TxtDownload", "TxtUpload", "TxtColTotal"}, {"01/05/2007", "1500 MB", "250 MB", "1750 MB"}, 4, 3},
    {"Solcon", {"01/05/2007;250;1500;1750", "02/05/2007;5;10;15"},
     {"TxtColDate", "TxtUpload", "TxtDownload", "TxtColTotal"}, {"01/05/2007", "250 MB", "1500 MB", "1750 MB"}, 4, 2},
    {"Filternet", {"01/05/2007;250;1500;1750", "02/05/2007;5;10;15"},
     {"TxtColDate", "TxtUpload", "TxtDownload", "TxtColTotal"}, {"01/05/2007", "250 MB", "1500 MB", "1750 MB"}, 4, 2},
    {"Zeelandnet", {"01/05/2007;250;1500;1750", "02/05/2007;5;10;15"},
     {"TxtColDate", "TxtUpload", "TxtDownload", "TxtColTotal"}, {"01/05/2007", "250 MB", "1500 MB", "1750 MB"}, 4, 2},
    {"Tudelft", {"01/05/2007 10:00;01:00:00;250;1500", "02/05/2007 10:00;00:30:00;5;10"},
     {"TxtColDateTime", "TxtColDuration", "TxtUpload", "TxtDownload"},
     {"01/05/2007 10:00", "01:00:00", "250 MB", "1500 MB"}, 4, 3},
    {"Caiway", {"01/05/2007;31/05/2007;1750", "01/06/2007;30/06/2007;15"},
     {"TxtColFrom", "TxtColTo", "TxtColTotal"}, {"01/05/2007", "31/05/2007", "1750 MB"}, 3, -1},
    {"Hetnet", {"01/05/2007;01/05 - 31/05;1750", "01/06/2007;01/06 - 30/06;15"},
     {"TxtColDate", "TxtPeriod", "TxtColTotal"}, {"01/05/2007", "01/05 - 31/05", "1750 MB"}, 3, -1},
    {"Tiscalinl", {"01/05/2007;1750", "02/05/2007;15"}, {"TxtColDate", "TxtColTotal"}, {"01/05/2007", "1750 MB"}, 2, -1},
    {"Euphony", {"01/05/2007;1750", "02/05/2007;15"}, {"TxtColDate", "TxtColTotal"}, {"01/05/2007", "1750 MB"}, 2, -1},
};

} // namespace

TEST_F(UsageLogTest, EveryProviderKeyLoadsItsColumnsHeadersAndGraphSelection) {
    for (const LayoutCase &tc : kLayoutCases) {
        SCOPED_TRACE(tc.key);
        // New widgets for each key, so that headers, rows or a graph selection left by the
        // previous provider cannot make a case pass.
        LogWidgets w;
        writeFile(accountLog(), crlf(tc.lines));
        w.view.LoadProviderLog(tc.key);
        EXPECT_EQ(w.headers(), tc.headers);
        // Checked with ASSERT because row(1) below needs a filled row.
        ASSERT_EQ(w.grid->rowCount(), 2);
        EXPECT_EQ(w.row(1), tc.firstRow);
        EXPECT_EQ(w.view.LogGraphColumn, tc.bar);
        EXPECT_EQ(w.view.LogGraphSecondColumn, tc.second);
        // The table keeps the fields exactly as read, in file order.
        ASSERT_EQ(w.view.Table.ColumnCount(), tc.headers.size());
        // The table's columns start at 1 and those of split() at 0, hence c - 1. The fields carry
        // no unit here, since " MB" is added for the grid alone.
        for (int c = 1; c <= w.view.Table.ColumnCount(); ++c)
            EXPECT_EQ(w.column(c), (QStringList{tc.lines[0].split(';')[c - 1], tc.lines[1].split(';')[c - 1]}));
        // The link gets the first line whole, separators included, and just once per load.
        EXPECT_EQ(w.logLines, QStringList{tc.lines[0]});
        // The grouping menu belongs to "Other" alone; the providers in this table leave it hidden.
        EXPECT_TRUE(w.sortMenu->menuAction()->isVisible() == false);
        EXPECT_TRUE(w.graph->lastDrawComplete());
    }
}

TEST_F(UsageLogTest, ColumnWidthsFollowTheGridWidth) {
    LogWidgets w;
    // A pixel is 15 twips, so 360 pixels make 5400. Widths are computed in twips and rounded to
    // the nearest pixel at the end: 1150 / 15 = 76.67 becomes 77.
    w.grid->resize(360, 200);   // 5400 twips
    writeFile(accountLog(), crlf({"01/05/2007;1;2;3"}));
    w.view.LoadProviderLog("Hccnet");
    // 5400/3-300 = 1500, 5400/4-200 = 1150 twips: 100 and 76.67 pixels.
    EXPECT_EQ(w.grid->columnWidth(0), 100);
    EXPECT_EQ(w.grid->columnWidth(1), 77);
    // The second load has fewer columns and must set its widths anew instead of keeping those of
    // the four-column layout.
    w.view.LoadProviderLog("Telenet");
    EXPECT_EQ(w.grid->columnWidth(0), 167);   // 5400/2-200 = 2500 twips
}

TEST_F(UsageLogTest, ExtraFieldsAreIgnoredAndBlankLinesSkipped) {
    LogWidgets w;
    // Besides blank lines this holds ";9;9;9", whose first field is empty. It has enough fields
    // for the layout but is skipped as well, so two rows remain.
    writeFile(accountLog(), "\r\n01/05/2007;1500;250;1750;extra\r\n\r\n;9;9;9\r\n02/05/2007;10;5;15\r\n\r\n");
    w.view.LoadProviderLog("Edpnet");
    ASSERT_EQ(w.grid->rowCount(), 2);
    EXPECT_EQ(w.row(1), (QStringList{"01/05/2007", "1500 MB", "250 MB", "1750 MB"}));
    EXPECT_EQ(w.row(2), (QStringList{"02/05/2007", "10 MB", "5 MB", "15 MB"}));
    // The first stored line, as read.
    EXPECT_EQ(w.logLines, QStringList{"01/05/2007;1500;250;1750;extra"});
}

TEST_F(UsageLogTest, LineEndsOfEveryKindSeparateRows) {
    // CRLF, LF alone, CR alone, and a file whose last line has no end. All must give the same two
    // rows: no empty row after the final line end and no loss of the unfinished line.
    const QByteArray files[] = {
        "01/05/2007;1500;250;1750\r\n02/05/2007;10;5;15\r\n",
        "01/05/2007;1500;250;1750\n02/05/2007;10;5;15\n",
        "01/05/2007;1500;250;1750\r02/05/2007;10;5;15\r",
        "01/05/2007;1500;250;1750\r\n02/05/2007;10;5;15",
    };
    for (const QByteArray &bytes : files) {
        SCOPED_TRACE(bytes.toStdString());
        LogWidgets w;
        writeFile(accountLog(), bytes);
        w.view.LoadProviderLog("Edpnet");
        EXPECT_EQ(w.column(1), (QStringList{"01/05/2007", "02/05/2007"}));
        EXPECT_EQ(w.column(4), (QStringList{"1750", "15"}));
        EXPECT_EQ(w.grid->rowCount(), 2);
    }
}

// The order is turned while the grid is filled and not in the table, so code that reads the table
// finds the oldest row first under either setting.
TEST_F(UsageLogTest, ReverseLogFillsTheGridBackwardsAndKeepsTheTableInFileOrder) {
    LogWidgets w;
    core::ctx().settings.ReverseLog = "1";
    writeFile(accountLog(), crlf({"01/05/2007;1", "02/05/2007;2", "03/05/2007;3"}));
    w.view.LoadProviderLog("Telenet");
    EXPECT_EQ(w.row(1), (QStringList{"03/05/2007", "3 MB"}));
    EXPECT_EQ(w.row(3), (QStringList{"01/05/2007", "1 MB"}));
    EXPECT_EQ(w.column(1), (QStringList{"01/05/2007", "02/05/2007", "03/05/2007"}));
}

// Gigabytes and Tele2's amounts in euro, like every kept figure, show the
// user's decimal mark.
TEST_F(UsageLogTest, LogSizeOneShowsGigabytesInTheUsersLocale) {
    // 1536 / 1024 is 1.5 and 250 / 1024 is 0.244, shown as 0.24. The price is no amount of data,
    // so it is not divided and stays 3.5.
    LogWidgets w;
    core::ctx().settings.LogSize = "1";
    writeFile(accountLog(), crlf({"01/05/2007;1536;250;3.5"}));
    w.view.LoadProviderLog("Tele2");
    EXPECT_EQ(w.row(1), (QStringList{"01/05/2007", "1.5 GB", "0.24 GB", QString::fromUtf8("3.5 \u20AC")}));
    // Stays in force to the end of the test. The grid's texts are made at load time, so the log is
    // loaded again to pick up the comma, while the table still holds "3.5".
    testsupport::ScopedLocale dutch(QLocale(QLocale::Dutch, QLocale::Belgium));
    w.view.LoadProviderLog("Tele2");
    EXPECT_EQ(w.row(1), (QStringList{"01/05/2007", "1,5 GB", "0,24 GB", QString::fromUtf8("3,5 \u20AC")}));
    EXPECT_EQ(w.column(4), QStringList{"3.5"});
}

// The log keeps its figures with "." whatever the locale; the grid shows
// them with the user's decimal mark, in MB as in GB, and the table and the
// file keep them as kept.
TEST_F(UsageLogTest, MegabytesShowTheKeptFiguresWithTheUsersDecimalMark) {
    // The bytes are kept so that the file can be compared with them at the end.
    const QByteArray file = crlf({"01/05/2007;143.06;55013.57;55156.63"});
    writeFile(accountLog(), file);
    const struct {
        QLocale locale;
        QStringList row;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), {"01/05/2007", "143.06 MB", "55013.57 MB", "55156.63 MB"}},
        {QLocale(QLocale::Dutch, QLocale::Belgium), {"01/05/2007", "143,06 MB", "55013,57 MB", "55156,63 MB"}},
        {QLocale(QLocale::French, QLocale::Belgium), {"01/05/2007", "143,06 MB", "55013,57 MB", "55156,63 MB"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        testsupport::ScopedLocale locale(c.locale);
        LogWidgets w;
        w.view.LoadProviderLog("Edpnet");
        EXPECT_EQ(w.row(1), c.row);
        // The grid may show "143,06 MB", but the table must keep the point, because its texts are
        // read back as figures.
        EXPECT_EQ(w.column(2), QStringList{"143.06"});
    }
    // Read after all three locales have loaded it, to show that loading does not write the file
    // back in another form.
    QFile kept(accountLog());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), file);
}

TEST_F(UsageLogTest, TudelftDatesSitAtTheCellsBottomLeft) {
    LogWidgets w;
    writeFile(accountLog(), crlf({"01/05/2007 10:00;01:00:00;250;1500"}));
    w.view.LoadProviderLog("Tudelft");
    EXPECT_EQ(w.alignment(0, 0), int(Qt::AlignLeft | Qt::AlignBottom));
    // The same four-field file is loaded for Skynet into the same grid. The special alignment must
    // go with Tudelft's layout and not stay behind on the cells.
    w.view.LoadProviderLog("Skynet");
    EXPECT_NE(w.alignment(0, 0), int(Qt::AlignLeft | Qt::AlignBottom));
}

// ---- The traffic-monitor log shown for "Other", grouped by the user's choice ----

namespace {
// Six days over three months and two years, with fields for upload, download and total. November
// 2007 has two days, so its upload is 1 + 1.25 = 2.25, and the whole of 2007 comes to 4, 16 and
// 20.
const QStringList kDays = {
    "29/11/2007;1;2;3", "30/11/2007;1.25;2;3.25", "01/12/2007;0.5;10;10.5", "02/12/2007;0.25;1;1.25",
    "31/12/2007;1;1;2", "01/01/2008;2;3;5",
};
}

TEST_F(UsageLogTest, OtherGroupsDaysByMonthYearOrNotAtAll) {
    struct Case {
        // "0" leaves the days as they are, "1" groups by month and "2" by year. The same number is
        // the index of the checked menu item.
        const char *sort;
        QList<QStringList> rows;
    } cases[] = {
        {"0", {{"29/11/2007", "1 MB", "2 MB", "3 MB"}, {"30/11/2007", "1.25 MB", "2 MB", "3.25 MB"},
               {"01/12/2007", "0.5 MB", "10 MB", "10.5 MB"}, {"02/12/2007", "0.25 MB", "1 MB", "1.25 MB"},
               {"31/12/2007", "1 MB", "1 MB", "2 MB"}, {"01/01/2008", "2 MB", "3 MB", "5 MB"}}},
        {"1", {{"November 2007", "2.25 MB", "4 MB", "6.25 MB"}, {"December 2007", "1.75 MB", "12 MB", "13.75 MB"},
               {"January 2008", "2 MB", "3 MB", "5 MB"}}},
        {"2", {{"2007", "4 MB", "16 MB", "20 MB"}, {"2008", "2 MB", "3 MB", "5 MB"}}},
    };
    writeFile(trafficLog(), crlf(kDays));
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.sort);
        LogWidgets w;
        // Set after the widgets are made but before the load, which is when the choice is read.
        core::ctx().settings.LogSort = tc.sort;
        w.view.LoadProviderLog("Other");
        ASSERT_EQ(w.grid->rowCount(), tc.rows.size());
        for (int g = 1; g <= tc.rows.size(); ++g)
            EXPECT_EQ(w.row(g), tc.rows[g - 1]);
        // The headings do not follow the grouping: the first column keeps its date heading even
        // when it shows months or years.
        EXPECT_EQ(w.headers(), (QStringList{"TxtColDate", "TxtUpload", "TxtDownload", "TxtColTotal"}));
        // The grouping menu is shown with the choice checked; no link line for "Other".
        EXPECT_TRUE(w.sortMenu->menuAction()->isVisible());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(w.view.mLogSortBy[static_cast<size_t>(i)]->isChecked(), i == QString(tc.sort).toInt());
        EXPECT_TRUE(w.logLines.isEmpty());
        EXPECT_EQ(w.view.LogGraphColumn, 4);
        EXPECT_EQ(w.view.LogGraphSecondColumn, 2);
    }
}

// A group ends as soon as the label changes, and a label that returns later opens a new one. The
// two November days are split by the December day, so three rows come out instead of two.
TEST_F(UsageLogTest, GroupsAreRunsOfConsecutiveEqualLabels) {
    LogTable days;
    // The table needs its four columns before rows are added: the label column and the three
    // figures that are summed.
    days.Resize(4);
    days.AppendRow({"30/11/2007", "1", "1", "2"});
    days.AppendRow({"01/12/2007", "1", "1", "2"});
    days.AppendRow({"15/11/2007", "1", "1", "2"});
    const auto folded = FoldLogByPeriod(days, 1);
    ASSERT_TRUE(folded);
    ASSERT_EQ(folded->UpperBound(1), 3);
    EXPECT_EQ(*folded->Cell(1, 3), QString("November 2007"));
}

TEST_F(UsageLogTest, MonthTotalsAddUpWithTheirDecimalsInEveryLocale) {
    // Sums are kept with "." so that reading them back keeps the fractions.
    const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::Dutch, QLocale::Belgium), QLocale(QLocale::French, QLocale::Belgium)};
    // The label takes the month name from the locale in force and starts with a capital, although
    // French writes its month names in lower case.
    const char *labels[] = {"December 2007", "December 2007", "D\u00E9cembre 2007"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(locales[i].name().toStdString());
        testsupport::ScopedLocale locale(locales[i]);
        LogTable days;
        days.Resize(4);
        // Four equal days: 4 x 1.25 = 5, 4 x 2.5 = 10 and 4 x 3.75 = 15. If a sum were kept as
        // "2,5" and read back, its fraction could be lost under the two Belgian locales.
        for (int d = 1; d <= 4; ++d)
            days.AppendRow({QString("%1/12/2007").arg(d, 2, 10, QChar('0')), "1.25", "2.5", "3.75"});
        const auto folded = FoldLogByPeriod(days, 1);
        ASSERT_TRUE(folded);
        EXPECT_EQ(*folded->Cell(1, 1), QString::fromUtf8(labels[i]));
        EXPECT_EQ(*folded->Cell(2, 1), QString("5"));
        EXPECT_EQ(*folded->Cell(3, 1), QString("10"));
        EXPECT_EQ(*folded->Cell(4, 1), QString("15"));
    }
}

TEST_F(UsageLogTest, MonthTotalsAreTheSumsKeptAsTextsByteForByte) {
    // The reference: each running sum written as text and read back.
    const auto byText = [](const QStringList &cells) {
        QString sum;
        for (const QString &cell : cells)
            sum = vb::InvariantText(sum.isEmpty() ? vb::Val(cell) : vb::Val(sum) + vb::Val(cell));
        return sum;
    };
    // Chosen for where rounding shows: fractions with no exact binary form, a tiny amount next to
    // a large one, texts with about 15 digits, very large values that cancel out, and a text that
    // is no number.
    const QStringList cases[] = {
        {"0.1", "0.2", "0.3"},
        {"0.1", "0.2", "0.3", "0.4", "0.7", "1e-7", "123456789.123456"},
        {"99999999999999.9", "0.05", "0.05"},
        {"1.1", "2.2", "3.3", "4.4", "5.5", "6.6", "7.7", "8.8", "9.9", "10.1"},
        {"-1.5", "0.000123456789012345", "3.14159265358979"},
        {"1e300", "1e300", "-2e300"},
        {"abc", "1.25", "0.333333333333333"},
    };
    for (const QStringList &cells : cases) {
        SCOPED_TRACE(cells.join(' ').toStdString());
        LogTable days;
        days.Resize(4);
        for (int d = 0; d < cells.size(); ++d)
            days.AppendRow({QString("%1/12/2007").arg(d + 1, 2, 10, QChar('0')), cells[d], cells[d], cells[d]});
        // A day of the next month closes the December group and opens a new one. Its sum must be
        // exactly "0.1", which shows that nothing runs over from December.
        days.AppendRow({"01/01/2008", "0.1", "0.1", "0.1"});
        const auto folded = FoldLogByPeriod(days, 1);
        ASSERT_TRUE(folded);
        ASSERT_EQ(folded->UpperBound(1), 2);
        for (int c = 2; c <= 4; ++c)
            EXPECT_EQ(*folded->Cell(c, 1), byText(cells));
        EXPECT_EQ(*folded->Cell(2, 2), QString("0.1"));
    }
}

// With its third argument true the fold returns just the last group. It must equal the last row of
// the full fold in label and figures, and must refuse the same tables.
TEST_F(UsageLogTest, TheLastPeriodAloneIsTheWholeFoldsLastRow) {
    struct Case {
        const char *what;
        // The "month that comes back" case is the one to trace: by month, the last row holds just
        // the second November run, 1.1 + 4.4 = 5.5, and not the earlier November day.
        QList<QStringList> rows;
    } cases[] = {
        {"one day", {{"03/12/2007", "1", "2", "3"}}},
        {"across a month", {{"30/11/2007", "100", "900", "1000"}, {"01/12/2007", "10", "20", "30"},
                            {"02/12/2007", "0.1", "0.2", "0.3"}, {"03/12/2007", "0.7", "1e-7", "abc"}}},
        {"a month that comes back", {{"30/11/2007", "1", "1", "2"}, {"01/12/2007", "5", "5", "10"},
                                     {"15/11/2007", "1.1", "2.2", "3.3"}, {"16/11/2007", "4.4", "5.5", "6.6"}}},
        {"separators of both kinds", {{"30/11/2007", "1", "1", "2"}, {"01-12-2007", "0.1", "0.2", "0.3"},
                                      {"02/12/2007", "0.2", "0.3", "0.4"}, {"03.12.2007", "99999999999999.9", "0.05", "0.05"}}},
        {"a year's turn", {{"31/12/2007", "1", "1", "2"}, {"01/01/2008", "1.25", "2.5", "3.75"}}},
        {"an unreadable date before the last month", {{"01/11/2007", "1", "1", "2"}, {"last week", "1", "1", "2"},
                                                      {"01/12/2007", "1", "1", "2"}}},
        {"an unreadable date in the last month", {{"01/12/2007", "1", "1", "2"}, {"02/13/2007", "1", "1", "2"}}},
        {"no rows", {}},
    };
    for (const Case &tc : cases) {
        for (int mode : {1, 2}) {
            SCOPED_TRACE(std::string(tc.what) + ", mode " + std::to_string(mode));
            LogTable days;
            days.Resize(4);
            for (const QStringList &row : tc.rows)
                days.AppendRow(row);
            const auto whole = FoldLogByPeriod(days, mode);
            const auto last = FoldLogByPeriod(days, mode, true);
            // Both must agree on whether a result exists at all. An unreadable date before the
            // last month therefore matters even when just the last month is wanted.
            ASSERT_EQ(last.has_value(), whole.has_value());
            // Neither form gave a result, so there is no row to compare.
            if (!whole)
                continue;
            const int lastRow = *whole->UpperBound(1);
            // The short form holds its group in row 1, while the full fold has it in its last row.
            // Both upper bound and text are compared in each column.
            for (int c = 1; c <= 4; ++c) {
                EXPECT_EQ(last->UpperBound(c), 1) << c;
                EXPECT_EQ(last->Cell(c, 1), whole->Cell(c, lastRow)) << c;
            }
        }
    }
}

TEST_F(UsageLogTest, UnreadableDatesEndTheGroupingAndAreSkippedInTheTrafficLog) {
    LogWidgets w;
    // Fills the widgets with one row from another provider first, so that the later load has
    // something to replace.
    writeFile(accountLog(), crlf({"01/05/2007;1"}));
    w.view.LoadProviderLog("Telenet");
    ASSERT_EQ(w.grid->rowCount(), 1);
    core::ctx().settings.LogSort = "1";
    // The traffic-monitor log's reader passes a damaged line over.
    writeFile(trafficLog(), crlf({"01/12/2007;1;2;3", "yesterday;1;2;3"}));
    w.view.LoadProviderLog("Other");
    EXPECT_EQ(w.grid->rowCount(), 1);
    // One December row remains after the damaged line is passed over, so the grouping still goes
    // through.
    EXPECT_EQ(w.grid->text(0, 0), QString("December 2007"));
    // A table that holds one cannot be grouped.
    LogTable days;
    days.Resize(4);
    days.AppendRow({"01/12/2007", "1", "2", "3"});
    days.AppendRow({"yesterday", "1", "2", "3"});
    EXPECT_EQ(FoldLogByPeriod(days, 1), std::nullopt);
    EXPECT_EQ(FoldLogByPeriod(LogTable(), 1), std::nullopt);
    // Dates are day first: "01/13/2007" would need a month 13 and gives no label. A year alone is
    // no date either, while a single-digit day and "-" between the parts are accepted.
    EXPECT_EQ(LogPeriodLabel("01/13/2007", 1), std::nullopt);
    EXPECT_EQ(LogPeriodLabel("2007", 2), std::nullopt);
    EXPECT_EQ(LogPeriodLabel("1-12-2007", 2), QString("2007"));
}

// ---- The scroll bar and the graph after a load ----

TEST_F(UsageLogTest, TheScrollRangeFollowsTheRowCount) {
    // With 30 bars visible the highest position is rows - 30 + 1: 31 rows give 2 and 100 give 71.
    // Up to 30 rows everything fits, so the bar is hidden and its range closes to 1.
    struct Case {
        int rows;
        bool shown;
        int max;
    } cases[] = {{5, false, 1}, {30, false, 1}, {31, true, 2}, {100, true, 71}};
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.rows);
        LogWidgets w;
        QStringList lines;
        // Beyond 31 the day is not a real date. That does no harm, because Telenet's rows are not
        // grouped and the first field is kept as plain text.
        for (int r = 1; r <= tc.rows; ++r)
            lines << QString("%1/01/2007;%2").arg(r).arg(r * 10);
        writeFile(accountLog(), crlf(lines));
        // Leaves a range and a position as if from an earlier log, so the load has to reset both
        // and not just widen the range.
        w.scroll->setRange(1, 500);
        w.scroll->setValue(40);
        w.view.LoadProviderLog("Telenet");
        // isHidden() tells whether the bar itself was hidden. isVisible() would be false in any
        // case, because the window around it is not shown in this test.
        EXPECT_EQ(!w.scroll->isHidden(), tc.shown);
        EXPECT_EQ(w.scroll->minimum(), 1);
        EXPECT_EQ(w.scroll->maximum(), tc.max);
        EXPECT_EQ(w.scroll->value(), 1);
        EXPECT_EQ(w.view.LogVisibleBars, 30);
    }
}

// ---- Bad input ----

TEST_F(UsageLogTest, AFileThatCannotBeReadLeavesTheTableAndGraph) {
    LogWidgets w;
    writeFile(accountLog(), crlf({"01/05/2007;1500;250;1750", "02/05/2007;10;5;15"}));
    w.view.LoadProviderLog("Edpnet");
    // A copy taken after a good load, against which the table is compared after each failed one.
    const LogTable before = w.view.Table;
    const QImage picture = w.graph->picture();
    // Drops the line offered by the good load, so a line found later must come from a failed one.
    w.logLines.clear();

    struct Case {
        const char *what;
        // Each step builds on the one before: the first removes the file, and the second puts a
        // folder at the same path, which exists but cannot be read as a file.
        std::function<void()> make;
    } cases[] = {
        {"missing", [&] { QFile::remove(accountLog()); }},
        {"a folder", [&] { QFile::remove(accountLog()); QDir().mkpath(accountLog()); }},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.what);
        tc.make();
        w.view.LoadProviderLog("Edpnet");
        // The headers are set even though the file cannot be read, so the grid shows the
        // provider's columns over an empty row while the table keeps its old rows.
        EXPECT_EQ(w.headers(), (QStringList{"TxtColDate", "TxtDownload", "TxtUpload", "TxtColTotal"}));
        EXPECT_TRUE(w.gridEmpty());
        EXPECT_EQ(w.view.Table, before);
        EXPECT_EQ(w.graph->picture(), picture);
        EXPECT_TRUE(w.logLines.isEmpty());
    }
}

TEST_F(UsageLogTest, AnEmptyFileEmptiesTheTableButNotTheGraph) {
    LogWidgets w;
    writeFile(accountLog(), crlf({"01/05/2007;1500", "02/05/2007;10"}));
    w.view.LoadProviderLog("Telenet");
    const QImage picture = w.graph->picture();
    writeFile(accountLog(), "");
    w.view.LoadProviderLog("Telenet");
    EXPECT_TRUE(w.gridEmpty());
    // Here the file could be read and held nothing, so the table is emptied, unlike after a failed
    // read. The graph keeps its last picture in both cases.
    EXPECT_EQ(w.view.Table.UpperBound(1), std::nullopt);
    EXPECT_EQ(w.graph->picture(), picture);
}

// The second line has three fields where four are needed. Nothing of it is stored, the valid third
// line is not reached, and the grid is left empty although the table holds the first row.
TEST_F(UsageLogTest, AShortLineEndsTheLoadKeepingTheRowsBeforeIt) {
    LogWidgets w;
    writeFile(accountLog(), crlf({"01/05/2007;1500;250;1750", "02/05/2007;10;5", "03/05/2007;1;1;2"}));
    w.view.LoadProviderLog("Edpnet");
    EXPECT_TRUE(w.gridEmpty());
    EXPECT_EQ(w.column(1), QStringList{"01/05/2007"});
    EXPECT_EQ(w.column(4), QStringList{"1750"});
    // The first line had already been read, so it is still offered to the link.
    EXPECT_EQ(w.logLines, QStringList{"01/05/2007;1500;250;1750"});
}

TEST_F(UsageLogTest, NonNumericCellsShowAsTextAndDoNotStopTheLoad) {
    LogWidgets w;
    writeFile(accountLog(), crlf({"01/05/2007;n/a;250;1750", "02/05/2007;10;5;x"}));
    w.view.LoadProviderLog("Edpnet");
    EXPECT_EQ(w.row(1), (QStringList{"01/05/2007", "n/a MB", "250 MB", "1750 MB"}));
    EXPECT_EQ(w.row(2)[3], QString("x MB"));
    // In megabytes a text passes through with its unit, as in "n/a MB". In gigabytes it has to be
    // divided, so it counts as 0 and shows "0 GB".
    core::ctx().settings.LogSize = "1";
    w.view.LoadProviderLog("Edpnet");
    EXPECT_EQ(w.row(1)[1], QString("0 GB"));
}

TEST_F(UsageLogTest, AnUnknownKeyClearsTheGridAndKeepsTheLog) {
    LogWidgets w;
    writeFile(accountLog(), crlf({"01/05/2007;1500"}));
    w.view.LoadProviderLog("Telenet");
    const LogTable before = w.view.Table;
    // "telenet" differs from the known key by its case alone, and still matches no layout.
    for (const char *key : {"Net4all", "telenet", ""}) {
        SCOPED_TRACE(key);
        w.view.LoadProviderLog(key);
        // There is no layout to take headers from, so no column is left at all. With a known key
        // and an unreadable file the headers would remain.
        EXPECT_EQ(w.grid->columnCount(), 0);
        EXPECT_EQ(w.view.Table, before);
    }
}

TEST_F(UsageLogTest, AFileOverTheLimitIsRefusedWithADebugLine) {
    LogWidgets w;
    // The refusal is looked for in the debug log, so debug mode is on before the load.
    core::ctx().app.DebugMode = true;
    writeFile(accountLog(), crlf({"01/05/2007;1500"}));
    w.view.LoadProviderLog("Telenet");
    const LogTable before = w.view.Table;
    {
        // Overwrites the good file in place. The inner block closes it, so that all bytes are
        // written before the loader looks at its size.
        QFile f(accountLog());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray block = QByteArray("01/05/2007;1500\r\n").repeated(1 << 16);   // ~1.1 MB
        // A block is 17 x 65536 = 1114112 bytes, so the loop stops after 48 blocks, the first
        // count to pass 50 x 1024 x 1024. The lines are valid, so just the size can be the reason
        // for refusing the file.
        while (f.size() < 50 * 1024 * 1024)
            f.write(block);
    }
    w.view.LoadProviderLog("Telenet");
    EXPECT_TRUE(w.gridEmpty());
    EXPECT_EQ(w.view.Table, before);
    QFile debug(env.dataFolder() + "/pellor-debug.log");
    ASSERT_TRUE(debug.open(QIODevice::ReadOnly));
    EXPECT_TRUE(debug.readAll().contains("Usage log not read, larger than"));
}

TEST_F(UsageLogTest, ALoginCannotLeadTheLogOutOfTheDataFolder) {
    // The logins hold path separators or a step to the parent folder. The file's path is compared
    // by folder, so it must lie directly in the data folder whatever the login holds.
    for (const char *login : {"../../escape", "a/b", ".."}) {
        SCOPED_TRACE(login);
        core::ctx().settings.Login = login;
        // Asked for after the login is changed, since the name is made from it.
        const QString path = ProviderLogPath("Telenet");
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(env.dataFolder()).absoluteFilePath());
        // A file where the plain name would lead is never read.
        writeFile(env.dataFolder() + "/PELLOR-" + login + ".log", crlf({"01/01/2001;999"}));
        // This is the file that must be read: it holds 1500, while the one under the unchanged
        // login holds 999, so the value found tells which path was used.
        writeFile(path, crlf({"01/05/2007;1500"}));
        LogWidgets w;
        w.view.LoadProviderLog("Telenet");
        EXPECT_EQ(w.column(2), QStringList{"1500"});
    }
}

// ---- The main window's log ----

class MainWindowLogTest : public UsageLogTest {
protected:
    // The base set-up comes first, because the main window is made in a context that has to exist
    // already.
    void SetUp() override {
        UsageLogTest::SetUp();
        // Stands in for the call that would end the process, so a test can run ExitProgram and
        // still check what it left behind.
        forms().endProcess = [](int) {};
        w = forms().main();
        w->resize(400, 600);
    }
    // Fetched from forms() and not deleted here.
    frmMain *w = nullptr;
};

TEST_F(MainWindowLogTest, TheWindowShowsTheAccountLogAndOffersItsFirstLine) {
    writeFile(accountLog(), crlf({"01/05/2007;1500;250;1750", "02/05/2007;10;5;15"}));
    // Loads through the SettingsEffects interface that the window implements, the way a caller
    // that does not know the window would.
    core::SettingsEffects *fx = w;
    fx->LoadProviderLog("Edpnet");
    ASSERT_EQ(w->Grid->objectName(), QString("Grid"));
    EXPECT_EQ(w->Grid->rowCount(), 2);
    // The grid counts from 0, so this is the second row's total. The table below counts from 1,
    // where column 4 is that same total.
    EXPECT_EQ(w->Grid->text(1, 3), QString("15 MB"));
    EXPECT_EQ(w->linkService()->item("DDELogLine"), QString("01/05/2007;1500;250;1750"));
    EXPECT_EQ(w->usageLog().Table.UpperBound(4), 2);
}

TEST_F(MainWindowLogTest, AtStartTheTrafficLogsFiguresComeAtOnceAndItsDaysOnceTheWindowIsOnScreen) {
    const auto save = [](const char *name, const char *value, const char *section) {
        // Values go into the registry, because the window's start reads its settings from there.
        // Setting them in the context beforehand would not test that path.
        core::SaveSetting(name, value, QString(), section, platform::HKEY_CURRENT_USER);
    };
    save("Provider", "Other", "Account");
    save("AutoUpdate", "0", "-1");
    save("LogSort", "1", "-1");
    save("MinToTray", "0", "-1");
    // The file must exist before Form_Load, which takes the current period's figures from it
    // straight away.
    writeFile(trafficLog(), crlf(kDays));
    w->Form_Load();
    // The figures the window shows from its first paint.
    const core::Context &c = core::ctx();
    // With grouping by month the last period is January 2008, whose one day has upload 2 and total
    // 5. The figures are there before any turn of the event loop.
    EXPECT_EQ(c.traffic.PeriodStartTotal, "5");
    EXPECT_EQ(c.traffic.PeriodStartUpstream, "2");
    ASSERT_TRUE(w->isVisible());
    // The days are read once the window is on screen: by month, as chosen.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return w->Grid->rowCount() == 3; }, 30000));
    const QStringList months = {"November 2007", "December 2007", "January 2008"};
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(w->Grid->text(g, 0), months[g]);
    EXPECT_EQ(w->Grid->text(1, 3), QString("13.75 MB"));
    // The table holds the three grouped rows and not the six days of the file.
    EXPECT_EQ(w->usageLog().Table.UpperBound(1), 3);
    EXPECT_TRUE(w->mLogSort->menuAction()->isVisible());
    EXPECT_TRUE(w->mLogSortBy[1]->isChecked());
}

// A paint device that keeps each text drawn on it with its font: what a
// widget rendered onto it really draws, elided or whole.
class TextRecorder : public QPaintDevice {
public:
    struct Drawn {
        QString text;
        QFont font;
    };
    explicit TextRecorder(const QSize &size) : size_(size) {}
    ~TextRecorder() override = default;
    // The base class declares this const, although drawing changes the recorded list. The engine
    // is therefore a mutable member.
    QPaintEngine *paintEngine() const override { return &engine_; }
    const QList<Drawn> &drawn() const { return engine_.drawn; }

protected:
    // Describes a screen of 96 dots per inch at ratio 1, so the font sizes in pixels do not depend
    // on the machine that runs the test.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        // Pixels to millimetres at 96 dpi is x 25.4 / 96, written in whole numbers as x 254 / 960:
        // 960 pixels make 254 mm.
        case PdmWidthMM: return size_.width() * 254 / 960;
        case PdmHeightMM: return size_.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return std::numeric_limits<int>::max();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Claims all features, so that the painter hands its drawing to this engine instead of
        // emulating what an engine lacks. Text then arrives as text items.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        Type type() const override { return QPaintEngine::User; }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
        void drawLines(const QLineF *, int) override {}
        void drawLines(const QLine *, int) override {}
        void drawRects(const QRectF *, int) override {}
        void drawRects(const QRect *, int) override {}
        void drawEllipse(const QRectF &) override {}
        void drawPoints(const QPointF *, int) override {}
        // The one drawing call that keeps something; the other ones are empty. The text is what
        // the delegate decided to draw, so an elided label arrives with its ellipsis.
        void drawTextItem(const QPointF &, const QTextItem &item) override { drawn.append({item.text(), item.font()}); }
        QList<Drawn> drawn;
    };
    QSize size_;
    mutable Engine engine_;
};

// The month view of the traffic-monitor log shows every month with its year
// whole in each language, in the window's own fonts at the grid's designed
// width: a label too wide for its column takes the narrow face, as a heading
// does, instead of being cut ("Décembre 20…").
TEST_F(MainWindowLogTest, TheMonthViewShowsEveryMonthWithItsYearInEachLanguage) {
    using Apply = void (*)(const QString &);
    // Language and locale are set separately: the language function supplies the headings, and the
    // locale supplies the month names and the decimal mark.
    const struct {
        const char *locale;
        Apply apply;
    } languages[] = {{"en_US", lang::ApplyLanguageEN},
                     {"fr_BE", lang::ApplyLanguageFR},
                     {"nl_BE", lang::ApplyLanguageNL},
                     {"de_DE", lang::ApplyLanguageDE}};
    QStringList days;
    // One day in each month, so the month view has 12 rows and a row's index is its month less
    // one.
    for (int month = 1; month <= 12; ++month)
        days << QString("01/%1/2026;1024.5;2048.25;3072.75").arg(month, 2, 10, QChar('0'));
    writeFile(trafficLog(), crlf(days));
    core::Context &c = core::ctx();
    c.settings.ProviderKey = "Other";
    c.settings.LogSort = "1";
    // The grid at its designed place, in the window's font from the font table.
    ASSERT_EQ(vb::PixelsToTwips(w->Grid->width()), 5415);
    ASSERT_EQ(w->Grid->font(), ui::WindowFont());
    w->show();
    QTableView *table = w->Grid->table();
    int narrowed = 0;
    for (const auto &language : languages) {
        SCOPED_TRACE(language.locale);
        // In force for one round of the loop and set before the load, which writes the month names
        // into the grid.
        testsupport::ScopedLocale locale{QLocale(QString::fromLatin1(language.locale))};
        language.apply(QString());
        core::SettingsEffects *fx = w;
        fx->LoadProviderLog("Other");
        ASSERT_EQ(w->Grid->rowCount(), 12);
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(w->Grid->columnWidth(column), 84) << column;

        // Every row scrolled into sight and drawn.
        QList<TextRecorder::Drawn> drawn;
        // The viewport may hold fewer than 12 rows, so each row is brought to the top in turn and
        // all the drawings are gathered. Rows near each other are recorded several times.
        for (int g = 0; g < 12; ++g) {
            table->scrollTo(w->Grid->model()->index(g, 0), QAbstractItemView::PositionAtTop);
            TextRecorder recorder(table->viewport()->size());
            table->viewport()->render(&recorder);
            drawn += recorder.drawn();
        }
        // Looks for the whole text and returns the font of its first drawing. No result means that
        // the text was cut or never drawn.
        const auto drawnFont = [&](const QString &text) -> std::optional<QFont> {
            for (const TextRecorder::Drawn &d : drawn)
                if (d.text == text)
                    return d.font;
            return std::nullopt;
        };
        QStringList cut;
        // U+2026 is the ellipsis that Qt puts at the end of elided text, so any text holding it
        // was cut.
        for (const TextRecorder::Drawn &d : drawn)
            if (d.text.contains(QChar(0x2026)))
                cut << d.text;
        cut.removeDuplicates();
        EXPECT_TRUE(cut.isEmpty()) << "cut: " << cut.join(" | ").toStdString();
        for (int month = 1; month <= 12; ++month) {
            // Built apart from the loader: the locale's long month name, the year, and a capital
            // first letter. French "décembre" gives "Décembre 2026".
            QString label = QLocale().monthName(month, QLocale::LongFormat) + " 2026";
            label[0] = label[0].toUpper();
            SCOPED_TRACE(label.toStdString());
            EXPECT_EQ(w->Grid->text(month - 1, 0), label);
            const std::optional<QFont> font = drawnFont(label);
            if (!font) {
                ADD_FAILURE() << "not drawn whole";
                // Goes on with the next month, because the font checks below would read an empty
                // optional.
                continue;
            }
            // Narrowing has a floor: the label may change to the narrow face, but may not become
            // smaller than this to fit.
            EXPECT_GE(QFontInfo(*font).pixelSize(), ui::kFitFloorPixels);
            if (QFontInfo(*font).family() == ui::NarrowFamily())
                ++narrowed;
        }
        // A figure that fits keeps the grid's own font.
        const std::optional<QFont> figure = drawnFont(QString("3072") + vb::DecimalMark() + "75 MB");
        ASSERT_TRUE(figure.has_value());
        EXPECT_EQ(*figure, ui::WindowFont());
    }
    // The longer names needed the narrow face.
    EXPECT_GT(narrowed, 0);
}

// A start in the tray with the traffic-monitor log; newerLoad: an account
// log is shown before the event loop turns.
void StartInTheTray(frmMain *w, const QString &trafficLog, const QString &accountLog, bool newerLoad) {
    const auto save = [](const char *name, const char *value, const char *section) {
        core::SaveSetting(name, value, QString(), section, platform::HKEY_CURRENT_USER);
    };
    save("Provider", "Other", "Account");
    save("AutoUpdate", "0", "-1");
    save("LogSort", "0", "-1");
    save("MinToTray", "1", "-1");
    writeFile(trafficLog, crlf(kDays));
    writeFile(accountLog, crlf({"01/05/2007;1500;250;1750", "02/05/2007;10;5;15"}));
    // Says that there is a tray to start in, since the offscreen platform cannot be counted on to
    // offer one.
    forms().trayHostAvailable = [] { return true; };
    w->Form_Load();
    ASSERT_FALSE(w->isVisible());
    // Without grouping the last period is the last day, 01/01/2008, whose total is 5.
    EXPECT_EQ(core::ctx().traffic.PeriodStartTotal, "5");
    if (newerLoad) {
        // Set after Form_Load, because the account log was written under this login and its path
        // is built from it.
        core::ctx().settings.Login = "jan.peeters";
        core::SettingsEffects *fx = w;
        fx->LoadProviderLog("Edpnet");
    }
    // Whatever the start queued has run once this comes back.
    bool turned = false;
    // A zero timer queued after everything the start queued serves as the mark that one turn of
    // the event loop is over.
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return turned; }, 30000));
    // Either the six days of the traffic log or the two rows of the account log. In the second
    // case the queued load has had its turn and must have left the newer rows alone.
    EXPECT_EQ(w->Grid->rowCount(), newerLoad ? 2 : kDays.size());
    EXPECT_EQ(w->Grid->text(0, 0), newerLoad ? QString("01/05/2007") : kDays[0].section(';', 0, 0));
    EXPECT_EQ(w->Grid->text(0, 3), newerLoad ? QString("1750 MB") : QString("3 MB"));
}

TEST_F(MainWindowLogTest, AStartInTheTrayFillsTheLogViewAtTheEventLoopsFirstTurn) {
    StartInTheTray(w, trafficLog(), accountLog(), false);
}

TEST_F(MainWindowLogTest, ALogShownBeforeTheQueuedLoadStays) {
    StartInTheTray(w, trafficLog(), accountLog(), true);
}

// A window that starts in the tray builds none of what measures text (the
// log grid's table, the status bar, the frames' titles, its own size) until
// it is shown; then all of it shows what the start gave it.
TEST_F(MainWindowLogTest, AStartInTheTrayBuildsWhatMeasuresTextOnlyWhenShown) {
    // Stored before the start, which is when the window reads its settings. The values are in
    // twips.
    core::SaveSetting("FormLeftfrmMain", "1500", QString(), "-1", platform::HKEY_CURRENT_USER);
    core::SaveSetting("FormTopfrmMain", "1200", QString(), "-1", platform::HKEY_CURRENT_USER);
    StartInTheTray(w, trafficLog(), accountLog(), false);
    EXPECT_FALSE(w->Grid->tableBuilt());
    EXPECT_EQ(w->staStatus->bar(), nullptr);
    EXPECT_TRUE(w->fraNetwork->title().isEmpty());
    // The frame keeps its caption as a property while its title is still empty. The text is
    // remembered here and must become the title once the window is shown.
    const QString caption = w->fraNetwork->property("Caption").toString();
    EXPECT_FALSE(caption.isEmpty());
    // Set while no status bar exists yet. The text must be kept and appear in the panel when the
    // bar is built.
    w->SetStatusText(1, "Waiting");

    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 30000));
    ASSERT_TRUE(w->Grid->tableBuilt());
    // The table is built late but must match rows and columns that were loaded before it existed.
    EXPECT_EQ(w->Grid->table()->model()->rowCount(), int(kDays.size()));
    EXPECT_EQ(w->Grid->table()->horizontalHeader()->count(), w->Grid->columnCount());
    EXPECT_EQ(w->Grid->table()->size(), w->Grid->size());
    ASSERT_NE(w->staStatus->bar(), nullptr);
    // The panel exists before the bar does and has to be moved into it when it is built.
    EXPECT_EQ(w->staPanel[0]->parentWidget(), static_cast<QWidget *>(w->staStatus->bar()));
    EXPECT_TRUE(w->staPanel[0]->isVisible());
    EXPECT_EQ(w->staPanel[0]->text(), QString("Waiting"));
    EXPECT_EQ(w->fraNetwork->title(), caption);
    // Its size takes the menu bar's: the client area and the bar above it.
    EXPECT_GT(w->height(), w->centralWidget()->height());
    // Placed where it was stored (twips: 1500 x 1200 is 100 x 80 pixels).
    EXPECT_EQ(w->frameGeometry().topLeft(), QPoint(100, 80));
}

// A window that was never shown this run was never placed: the end leaves
// its stored place as it was.
TEST_F(MainWindowLogTest, AWindowNeverShownKeepsItsStoredPlace) {
    core::SaveSetting("FormLeftfrmMain", "1500", QString(), "-1", platform::HKEY_CURRENT_USER);
    core::SaveSetting("FormTopfrmMain", "1200", QString(), "-1", platform::HKEY_CURRENT_USER);
    StartInTheTray(w, trafficLog(), accountLog(), false);
    // The process-ending call is replaced in SetUp, so control comes back here and the stored
    // values can be read. Saving the position of an unplaced window would overwrite 1500 and 1200.
    w->ExitProgram(frmMain::ExitMode::End);
    EXPECT_EQ(core::GetRegSetting("FormLeftfrmMain", "-1"), QString("1500"));
    EXPECT_EQ(core::GetRegSetting("FormTopfrmMain", "-1"), QString("1200"));
}

TEST_F(MainWindowLogTest, TheLogButtonShowsAndHidesTheGridAndStoresTheChoice) {
    // Shown first, so that the click can be seen to hide the graph together with the grid.
    w->picDUMeter->setVisible(true);
    ASSERT_FALSE(w->Grid->isHidden());
    emit w->cmdLogs->Click();
    EXPECT_TRUE(w->Grid->isHidden());
    EXPECT_TRUE(w->picDUMeter->isHidden());
    EXPECT_FALSE(w->mShowLogs->isChecked());
    EXPECT_EQ(w->cmdLogs->Caption(), QString("Show Logs"));
    // The choice is written at the click and not at exit, and the second click must replace "0"
    // with "1".
    EXPECT_EQ(core::GetRegSetting("Logs", "-1"), QString("0"));
    emit w->cmdLogs->Click();
    EXPECT_FALSE(w->Grid->isHidden());
    EXPECT_TRUE(w->picDUMeter->isHidden());   // the graph stays hidden
    EXPECT_TRUE(w->mShowLogs->isChecked());
    EXPECT_EQ(w->cmdLogs->Caption(), QString("Hide Logs"));
    EXPECT_EQ(core::GetRegSetting("Logs", "-1"), QString("1"));
}

TEST_F(MainWindowLogTest, TheRightButtonOnTheGridOpensTheLogMenuWithTheStoredSize) {
    core::ctx().settings.LogWindowSize = "3";
    w->show();
    auto press = [&](QWidget *target, Qt::MouseButton button) {
        // Sent to the widget directly and handled before sendEvent returns, so the menu can be
        // checked at once. For the grid the target is its viewport, which is where a scroll area
        // gets its mouse events.
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), button,
                          button, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    press(w->Grid->viewport(), Qt::LeftButton);
    EXPECT_FALSE(w->mLogWindow->isVisible());
    press(w->Grid->viewport(), Qt::RightButton);
    EXPECT_TRUE(w->mLogWindow->isVisible());
    // The stored "3" is the index of the size entry to check, and the other four must be
    // unchecked.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->mLogSize[i]->isChecked(), i == 3);
    EXPECT_FALSE(w->mShowGraph->isChecked());
    // Closed before the second press, so that a visible menu afterwards is the result of that
    // press.
    w->mLogWindow->hide();
    w->picDUMeter->setVisible(true);
    press(w->picDUMeter, Qt::RightButton);
    EXPECT_TRUE(w->mLogWindow->isVisible());
    // The menu's graph entry follows whether the graph is shown when the menu opens: unchecked
    // above, checked now that it was made visible.
    EXPECT_TRUE(w->mShowGraph->isChecked());
    w->mLogWindow->hide();
}

TEST_F(MainWindowLogTest, MovingTheScrollBarRedrawsTheGraphFromItsValue) {
    QStringList lines;
    // 31 rows are the fewest that bring up the scroll bar, with the positions 1 and 2. The first
    // row is a hundred times the others, so its bar is easy to tell apart.
    for (int r = 1; r <= 31; ++r)
        lines << QString("%1/01/2007;%2").arg(r).arg(r == 1 ? 1000 : 10);
    writeFile(accountLog(), crlf(lines));
    w->picDUMeter->setVisible(true);
    w->picDUMeter->resize(361, 145);
    w->LoadProviderLog("Telenet");
    ASSERT_FALSE(w->DUScroll->isHidden());
    const QColor green(0, 255, 0);
    // Row 1 (1000 MB) fills the first slot; from position 2 the first slot shows row 2 (10 MB).
    EXPECT_EQ(w->picDUMeter->picture().pixelColor(5, 10), green);
    // The value is changed with no call to redraw, so the new picture must come from the
    // connection to the scroll bar.
    w->DUScroll->setValue(2);
    EXPECT_NE(w->picDUMeter->picture().pixelColor(5, 10), green);
    // Pixel rows count downwards. The 10 MB bar is short, so column 5 is still green near the
    // bottom while it no longer is near the top.
    EXPECT_EQ(w->picDUMeter->picture().pixelColor(5, 119), green);
}

// ---- Large and small logs ----

TEST_F(UsageLogTest, ALogAtTheSizeLimitAndALogOfOneLineLoadWhole) {
    {
        // Daily lines up to the limit itself, in file order.
        QByteArray bytes;
        QDate day(1990, 1, 1);
        int lines = 0;
        for (;; day = day.addDays(1), ++lines) {
            const QByteArray line = day.toString("dd/MM/yyyy").toLatin1() + ";" + QByteArray::number(lines % 977) +
                                    ".5;12;" + QByteArray::number(lines % 1000 + 12) + "\r\n";
            // Tested before the line is added, so the file ends less than one line short of the
            // limit or exactly on it, and must still be accepted.
            if (bytes.size() + line.size() > kMaxLogFileBytes)
                break;
            bytes += line;
        }
        writeFile(accountLog(), bytes);
        LogWidgets w;
        w.view.LoadProviderLog("Edpnet");
        ASSERT_EQ(w.grid->rowCount(), lines);
        EXPECT_EQ(w.row(1), (QStringList{"01/01/1990", "0.5 MB", "12 MB", "12 MB"}));
        // The loop leaves day at the first date that did not fit, so the last one written is a day
        // earlier.
        EXPECT_EQ(w.row(lines)[0], day.addDays(-1).toString("dd/MM/yyyy"));
        EXPECT_EQ(w.view.Table.UpperBound(4), lines);
        // The same rule as for short logs: rows - 30 + 1 positions, which is lines - 29.
        EXPECT_EQ(w.scroll->maximum(), lines - 29);
        EXPECT_TRUE(w.graph->lastDrawComplete());
    }
    {
        // One line without a line end must load like a finished one.
        writeFile(accountLog(), "01/05/2007;1500;250;1750");
        LogWidgets w;
        w.view.LoadProviderLog("Edpnet");
        ASSERT_EQ(w.grid->rowCount(), 1);
        EXPECT_EQ(w.row(1), (QStringList{"01/05/2007", "1500 MB", "250 MB", "1750 MB"}));
        EXPECT_TRUE(w.scroll->isHidden());
        EXPECT_TRUE(w.graph->lastDrawComplete());
        EXPECT_EQ(w.logLines, QStringList{"01/05/2007;1500;250;1750"});
    }
}

TEST_F(UsageLogTest, DaysOutOfDateOrderShowAsReadAndGroupInRuns) {
    // The days run December, November, December. Nothing sorts them, and by month the two December
    // days stay in separate rows, because they do not follow each other.
    writeFile(trafficLog(), crlf({"02/12/2007;1;1;2", "30/11/2007;2;2;4", "01/12/2007;3;3;6"}));
    LogWidgets w;
    w.view.LoadProviderLog("Other");
    EXPECT_EQ(w.row(1)[0], QString("02/12/2007"));
    EXPECT_EQ(w.row(2)[0], QString("30/11/2007"));
    EXPECT_EQ(w.row(3)[0], QString("01/12/2007"));
    core::ctx().settings.LogSort = "1";
    w.view.LoadProviderLog("Other");
    ASSERT_EQ(w.grid->rowCount(), 3);
    EXPECT_EQ(w.row(1), (QStringList{"December 2007", "1 MB", "1 MB", "2 MB"}));
    EXPECT_EQ(w.row(2), (QStringList{"November 2007", "2 MB", "2 MB", "4 MB"}));
    EXPECT_EQ(w.row(3), (QStringList{"December 2007", "3 MB", "3 MB", "6 MB"}));
}

TEST_F(UsageLogTest, GridRowsAreTheFontsLineHeightAndASmallMargin) {
    LogWidgets w;
    writeFile(accountLog(), crlf({"01/05/2007;1500", "02/05/2007;10"}));
    w.view.LoadProviderLog("Telenet");
    // Font height plus 4 pixels. It is computed here on its own, so that LogGridRowHeight is
    // compared with the rule and not with itself.
    const int small = QFontMetrics(w.grid->font()).height() + 4;
    EXPECT_EQ(LogGridRowHeight(w.grid->font()), small);
    EXPECT_EQ(w.grid->rowHeight(0), small);
    EXPECT_EQ(w.grid->rowHeight(1), small);
    QFont large = w.grid->font();
    large.setPointSize(large.pointSize() * 3);
    // Changing the font must change the rows already shown, without a new load. The load after it
    // must then keep the new height.
    w.grid->setFont(large);
    const int tall = QFontMetrics(large).height() + 4;
    ASSERT_GT(tall, small);
    EXPECT_EQ(w.grid->rowHeight(1), tall);
    w.view.LoadProviderLog("Telenet");
    EXPECT_EQ(w.grid->rowHeight(0), tall);
}

// The first drawing of each set of log rows leaves one debug line, so the
// time a log takes to reach the screen can be read; a redraw of the same
// rows and a grid with only its empty row leave none.
TEST_F(UsageLogTest, EachNewSetOfRowsIsTracedOnceWhenFirstDrawn) {
    // The trace lines are debug lines, so they are written just when this is on.
    core::ctx().app.DebugMode = true;
    const auto traces = [&] {
        QFile debug(env.dataFolder() + "/pellor-debug.log");
        // Before the first debug line there may be no file. That counts as no traces and not as a
        // failure.
        if (!debug.open(QIODevice::ReadOnly))
            return QList<QByteArray>();
        QList<QByteArray> out;
        for (const QByteArray &line : debug.readAll().split('\n'))
            if (line.contains("Log view drawn"))
                out << line;
        return out;
    };
    LogWidgets w;
    // The grid's drawings, counted as they are handled.
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } count;
    w.grid->viewport()->installEventFilter(&count);
    // Asks for a redraw and waits until one has come through. update() only queues the paint, so a
    // check straight after it would come too early.
    const auto drawn = [&] {
        const int before = count.paints;
        w.grid->viewport()->update();
        return testsupport::WaitUntil([&] { return count.paints > before; }, 30000);
    };
    w.window.resize(420, 220);
    w.window.show();
    ASSERT_TRUE(drawn());
    EXPECT_TRUE(traces().isEmpty());   // the empty row only
    writeFile(accountLog(), crlf({"01/05/2007;1500", "02/05/2007;10", "03/05/2007;7"}));
    w.view.LoadProviderLog("Telenet");
    EXPECT_TRUE(traces().isEmpty());   // set, not yet drawn
    ASSERT_TRUE(drawn());
    ASSERT_EQ(traces().size(), 1);
    EXPECT_TRUE(traces()[0].contains("Log view drawn (rows: 3)"));
    // Draws the same three rows again, after which the number of traces must not have grown.
    ASSERT_TRUE(drawn());
    EXPECT_EQ(traces().size(), 1);
    // A second load brings a new set of rows, so its first drawing is traced too, with its own row
    // count.
    writeFile(accountLog(), crlf({"01/05/2007;1500"}));
    w.view.LoadProviderLog("Telenet");
    ASSERT_TRUE(drawn());
    ASSERT_EQ(traces().size(), 2);
    EXPECT_TRUE(traces()[1].contains("Log view drawn (rows: 1)"));
}

// A load leaves the grid laid out as it will be drawn: its scroll bars shown
// or hidden for the rows and columns it now has, so that the first drawing of
// a long log is its last, not one before the scroll bars settle and one
// after. What the event loop settles on afterwards is what the load left.
TEST_F(UsageLogTest, ALoadLeavesTheGridLaidOutAsItIsDrawn) {
    LogWidgets w;
    w.window.resize(420, 220);
    w.window.show();
    // The long and short logs alternate, so the vertical scroll bar has to appear, go and come
    // back within the same grid.
    struct Case {
        const char *what;
        const char *key;
        int rows;
        bool vertical;
    } cases[] = {
        {"a year of days", "Cistron", 365, true},
        {"one day", "Cistron", 1, false},
        {"a year of days, two columns", "Telenet", 365, true},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.what);
        QStringList lines;
        const QDate first(2007, 1, 1);
        for (int d = 0; d < tc.rows; ++d)
            lines << first.addDays(d).toString("dd/MM/yyyy") + (QString(tc.key) == "Telenet" ? ";5" : ";1;2;3");
        writeFile(accountLog(), crlf(lines));
        w.view.LoadProviderLog(tc.key);
        ASSERT_EQ(w.grid->rowCount(), tc.rows);
        // Taken straight after the load, before the event loop runs. Later differences would mean
        // that the load left some layout work to be done.
        const bool vertical = w.grid->verticalScrollBar()->isVisible();
        const bool horizontal = w.grid->horizontalScrollBar()->isVisible();
        const QSize viewport = w.grid->viewport()->size();
        const QList<int> widths = {w.grid->columnWidth(0), w.grid->columnWidth(1)};
        EXPECT_EQ(vertical, tc.vertical);
        EXPECT_FALSE(horizontal);   // the layouts' columns fit the grid
        // Whatever the event loop had queued is done by the next drawing.
        QApplication::processEvents();
        // A second round handles events that were posted during the first.
        QApplication::processEvents();
        EXPECT_EQ(w.grid->verticalScrollBar()->isVisible(), vertical);
        EXPECT_EQ(w.grid->horizontalScrollBar()->isVisible(), horizontal);
        EXPECT_EQ(w.grid->viewport()->size(), viewport);
        EXPECT_EQ((QList<int>{w.grid->columnWidth(0), w.grid->columnWidth(1)}), widths);
    }
}

// A heading is drawn in the grid's regular bold font wherever its column
// holds it, and in the narrow face only where the column is too narrow, for
// the log headings of every language.
TEST_F(UsageLogTest, HeadingsUseTheRegularFontWhereTheyFitAndTheNarrowOneWhereNot) {
    using Apply = void (*)(const QString &);
    const std::pair<const char *, Apply> languages[] = {
        {"EN", lang::ApplyLanguageEN}, {"FR", lang::ApplyLanguageFR},
        {"NL", lang::ApplyLanguageNL}, {"DE", lang::ApplyLanguageDE}};
    // Gathers each language's headings as one text. The count at the end shows that all four sets
    // differ, so no language was tried with the texts of another.
    QSet<QString> seen;
    for (const auto &[code, apply] : languages) {
        apply(QString());
        // Read after the language function has run, because that is what fills these texts.
        const core::LangTexts &t = core::ctx().texts;
        const QStringList headings{t.TxtColDate, t.TxtUpload, t.TxtDownload, t.TxtColTotal};
        seen << headings.join('|');
        LogWidgets w;
        w.grid->setFont(ui::WindowFont());
        QFont bold = ui::WindowFont();
        bold.setBold(true);
        const QHeaderView *header = w.grid->horizontalHeader();
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        // Measures a heading in a rectangle far wider than needed, so that the text is not wrapped
        // or limited by it.
        const auto widthIn = [](const QFont &f, const QString &text) {
            return QFontMetrics(f).boundingRect(QRect(0, 0, 10000, 100), Qt::AlignCenter, text).width();
        };
        struct Column { QString heading; int width; bool regular; };
        QList<Column> columns;
        for (const QString &h : headings) {
            ASSERT_FALSE(h.isEmpty()) << code;
            // The width at which the bold heading just fits, with the style's margin on both
            // sides. Two columns are made around this limit, 2 pixels above it and 3 below.
            const int need = widthIn(bold, h) + 2 * margin;
            columns.append({h, need + 2, true});          // room to spare
            columns.append({h, need - 3, false});         // a little too narrow
        }
        QStringList texts;
        QList<int> widths;
        for (const Column &c : columns) {
            texts << c.heading;
            widths << c.width;
        }
        // Headings and font go into the model first, then the widths are set, so the font reported
        // for each heading can follow its column's width.
        w.grid->logModel()->setColumns(texts, bold);
        w.grid->setColumnWidths(widths);
        for (int i = 0; i < columns.size(); ++i) {
            SCOPED_TRACE(std::string(code) + " \"" + columns[i].heading.toStdString() + "\" in " +
                         std::to_string(columns[i].width) + " px");
            const QFont drawn = qvariant_cast<QFont>(w.grid->model()->headerData(i, Qt::Horizontal, Qt::FontRole));
            if (columns[i].regular) {
                EXPECT_EQ(drawn, bold);
            } else {
                EXPECT_EQ(QFontInfo(drawn).family(), ui::NarrowFamily());
                // The narrow face alone is not enough: the heading drawn in it must also fit
                // between the margins.
                EXPECT_LE(widthIn(drawn, columns[i].heading), columns[i].width - 2 * margin);
            }
        }
    }
    EXPECT_EQ(seen.size(), 4);   // each language's own headings
}
