// The usage log in the main window's grid and bar graph (widgets on the
// offscreen platform), run by hand:
//  - BM_LoadAccountLog/N: an account log of N daily rows into the grid and the graph;
//  - BM_LoadTrafficMonitorLog/N: the traffic-monitor log of N days, the last
//    month published and the log shown grouped by month (targets: under 5 ms
//    for ten years of days, under 1 us a row at 100 000 rows);
//  - BM_ReadTrafficMonitorLog/N: the traffic-monitor log of N days read into a
//    table, as the log view reads it;
//  - BM_PublishTrafficMonitorPeriod/N: the figures alone of a traffic-monitor
//    log of N days, as the start works them out before its window shows;
//  - BM_ScrollGraph/N: one step of the graph's scroll bar over N rows (target:
//    under 0.2 ms, whatever N);
//  - BM_LoadLargestLog: an account log at the size limit (16 MiB, about
//    560 000 rows) read, shown in the grid and drawn, with the memory it takes
//    (targets: under 1 s and under 100 MB). Counters: rss_MB and peak_rss_MB
//    of the whole process after the load (VmRSS, VmHWM since the benchmark
//    began), heap_MB the heap in use after the load less before it.
// Rows are "dd/mm/yyyy;volume;volume;volume" with decimals, one a day.
#include "core/accountlog.h"
#include "core/context.h"
#include "core/settings_values.h"
#include "ui/log_graph_widget.h"
#include "mainwindow/log_grid.h"
#include "mainwindow/traffic_monitor_log.h"
#include "mainwindow/usage_log.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <memory>

namespace {

constexpr int kTenYears = 3650;
constexpr int kManyRows = 100000;

// One day's line; account and traffic-monitor logs share the figures.
QByteArray dayLine(const QDate &day, int i, bool traffic) {
    const QByteArray date = day.toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
    const QByteArray down = QByteArray::number(100 + (i * 37) % 900) + ".25";
    const QByteArray up = QByteArray::number(10 + (i * 13) % 90) + ".5";
    const QByteArray total = QByteArray::number(110 + (i * 37) % 900 + (i * 13) % 90) + ".75";
    return date + ';' + (traffic ? up + ';' + down : down + ';' + up) + ';' + total + "\r\n";
}

struct BenchLog {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/bench-usagelog-XXXXXX")};
    std::unique_ptr<core::ScopedContext> context;
    QWidget window;
    mainwindow::LogGrid *grid = new mainwindow::LogGrid(&window);
    ui::LogGraphWidget *graph = new ui::LogGraphWidget(&window);
    QScrollBar *scroll = new QScrollBar(Qt::Horizontal, graph);
    mainwindow::UsageLogView view;
    int accountRows = -1, trafficRows = -1;

    BenchLog() {
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
        context = std::make_unique<core::ScopedContext>(dir.path() + QStringLiteral("/registry.sqlite"));
        core::Context &c = core::ctx();
        c.settings.Login = QStringLiteral("jan.peeters");
        c.settings.LogSize = QStringLiteral("0");
        c.settings.ReverseLog = QStringLiteral("1");
        c.settings.LogSort = QStringLiteral("1");
        QDir().mkpath(dir.path() + QStringLiteral("/data/Vondrel"));
        window.resize(400, 400);
        grid->setGeometry(0, 0, 361, 145);
        graph->setGeometry(0, 150, 361, 145);
        view.Grid = grid;
        view.picDUMeter = graph;
        view.DUScroll = scroll;
        view.ConnectScroll();
        window.show();
    }

    // Logs of the given number of days (0: as many as the size limit takes).
    void accountLog(int days) {
        if (days != accountRows)
            write(core::AccountLogPath(), days, false);
        accountRows = days;
    }
    void trafficLog(int days) {
        if (days != trafficRows)
            write(mainwindow::TrafficMonitorLogPath(), days, true);
        trafficRows = days;
    }

    static void write(const QString &path, int days, bool traffic) {
        QByteArray bytes;
        QDate day(2000, 1, 1);
        for (int i = 0; days == 0 || i < days; ++i, day = day.addDays(1)) {
            const QByteArray line = dayLine(day, i, traffic);
            if (days == 0 && bytes.size() + line.size() > mainwindow::kMaxLogFileBytes)
                break;
            bytes += line;
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
};

std::unique_ptr<BenchLog> benchLog;

BenchLog &bench() {
    if (!benchLog)
        benchLog = std::make_unique<BenchLog>();
    return *benchLog;
}

// A figure of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMB(const char *field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

double heapMB() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// The peak RSS counts from here on.
void resetPeakRss() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void BM_LoadAccountLog(benchmark::State &state) {
    BenchLog &b = bench();
    const int rows = static_cast<int>(state.range(0));
    b.accountLog(rows);
    for (auto _ : state) {
        b.view.LoadProviderLog(QStringLiteral("Edpnet"));
        // Drawn as the shown window paints it.
        benchmark::DoNotOptimize(b.graph->picture());
    }
    if (b.grid->rowCount() != rows)
        state.SkipWithError("the grid does not hold every row");
    state.counters["per_row"] = benchmark::Counter(
        rows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadAccountLog)->Arg(kTenYears)->Arg(kManyRows)->Unit(benchmark::kMillisecond);

void BM_LoadTrafficMonitorLog(benchmark::State &state) {
    BenchLog &b = bench();
    const int rows = static_cast<int>(state.range(0));
    b.trafficLog(rows);
    for (auto _ : state) {
        mainwindow::LoadTrafficMonitorLog(b.view);
        benchmark::DoNotOptimize(b.graph->picture());
    }
    const QDate last = QDate(2000, 1, 1).addDays(rows - 1);
    const int months = (last.year() - 2000) * 12 + last.month();
    if (b.grid->rowCount() != months)
        state.SkipWithError("the grid does not hold one row per month");
    state.counters["per_row"] = benchmark::Counter(
        rows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadTrafficMonitorLog)->Arg(kTenYears)->Arg(kManyRows)->Unit(benchmark::kMillisecond);

// The reading alone of the traffic-monitor log, as the log view reads it
// once the window is on screen (its lines checked as the service writes them).
void BM_ReadTrafficMonitorLog(benchmark::State &state) {
    BenchLog &b = bench();
    const int rows = static_cast<int>(state.range(0));
    b.trafficLog(rows);
    for (auto _ : state) {
        const mainwindow::LogFileRead read =
            mainwindow::ReadLogFile(mainwindow::TrafficMonitorLogPath(), 4, mainwindow::DamagedLines::Skip);
        if (read.table.UpperBound(1) != rows)
            state.SkipWithError("not every day was read");
    }
    state.counters["per_row"] = benchmark::Counter(
        rows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadTrafficMonitorLog)->Arg(kTenYears)->Arg(kManyRows)->Unit(benchmark::kMicrosecond);

// What the start does before its window shows: the last month's figures
// alone, the log view left for later.
void BM_PublishTrafficMonitorPeriod(benchmark::State &state) {
    BenchLog &b = bench();
    const int rows = static_cast<int>(state.range(0));
    b.trafficLog(rows);
    for (auto _ : state)
        if (!mainwindow::PublishTrafficMonitorPeriod())
            state.SkipWithError("nothing was published");
    state.counters["per_row"] = benchmark::Counter(
        rows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PublishTrafficMonitorPeriod)->Arg(1)->Arg(kTenYears)->Unit(benchmark::kMicrosecond);

void BM_ScrollGraph(benchmark::State &state) {
    BenchLog &b = bench();
    b.accountLog(static_cast<int>(state.range(0)));
    b.view.LoadProviderLog(QStringLiteral("Edpnet"));
    int position = 1;
    for (auto _ : state) {
        b.scroll->setValue(position);
        benchmark::DoNotOptimize(b.graph->picture());
        position = position % b.scroll->maximum() + 1;
    }
    if (!b.graph->lastDrawComplete())
        state.SkipWithError("the graph was not drawn");
}
BENCHMARK(BM_ScrollGraph)->Arg(kTenYears)->Arg(kManyRows)->Unit(benchmark::kMicrosecond);

void BM_LoadLargestLog(benchmark::State &state) {
    BenchLog &b = bench();
    // Start from a grid and table of one row.
    b.accountLog(1);
    b.view.LoadProviderLog(QStringLiteral("Edpnet"));
    b.accountLog(0);
    const double heapBefore = heapMB();
    const double rssBefore = statusMB("VmRSS");
    resetPeakRss();
    for (auto _ : state) {
        b.view.LoadProviderLog(QStringLiteral("Edpnet"));
        // Shown: the grid's rows in sight painted, and the graph drawn.
        benchmark::DoNotOptimize(b.grid->grab());
        benchmark::DoNotOptimize(b.graph->picture());
    }
    if (b.grid->rowCount() < 500000)
        state.SkipWithError("the grid does not hold every row");
    state.counters["rows"] = b.grid->rowCount();
    state.counters["rss_MB"] = statusMB("VmRSS");
    state.counters["peak_rss_MB"] = statusMB("VmHWM");
    state.counters["heap_MB"] = heapMB() - heapBefore;
    state.counters["rss_before_MB"] = rssBefore;
}
BENCHMARK(BM_LoadLargestLog)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchLog.reset();   // the widgets go before the application
    return 0;
}
