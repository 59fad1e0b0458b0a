// Ten years of daily rows (3650 lines): loading an account log into the grid
// and the bar graph, the traffic-monitor log grouped by month, and one redraw
// of the graph. Widgets on the offscreen platform.
#include "core/accountlog.h"
#include "core/context.h"
#include "ui/log_graph_widget.h"
#include "mainwindow/log_grid.h"
#include "mainwindow/traffic_monitor_log.h"
#include "mainwindow/usage_log.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kDays = 3650;

struct BenchLog {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/bench-usagelog-XXXXXX")};
    std::unique_ptr<core::ScopedContext> context;
    QWidget window;
    mainwindow::LogGrid *grid = new mainwindow::LogGrid(&window);
    ui::LogGraphWidget *graph = new ui::LogGraphWidget(&window);
    QScrollBar *scroll = new QScrollBar(Qt::Horizontal, graph);
    mainwindow::UsageLogView view;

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
        QByteArray account, traffic;
        QDate day(2000, 1, 1);
        for (int i = 0; i < kDays; ++i, day = day.addDays(1)) {
            const QByteArray date = day.toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
            const QByteArray down = QByteArray::number(100 + (i * 37) % 900) + ".25";
            const QByteArray up = QByteArray::number(10 + (i * 13) % 90) + ".5";
            const QByteArray total = QByteArray::number(110 + (i * 37) % 900 + (i * 13) % 90) + ".75";
            account += date + ';' + down + ';' + up + ';' + total + "\r\n";
            traffic += date + ';' + up + ';' + down + ';' + total + "\r\n";
        }
        write(core::AccountLogPath(), account);
        write(mainwindow::TrafficMonitorLogPath(), traffic);
        grid->resize(361, 145);
        graph->resize(361, 145);
        view.Grid = grid;
        view.picDUMeter = graph;
        view.DUScroll = scroll;
        view.ConnectScroll();
    }

    static void write(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
};

std::unique_ptr<BenchLog> benchLog;

BenchLog &bench() {
    if (!benchLog)
        benchLog = std::make_unique<BenchLog>();
    return *benchLog;
}

void BM_LoadAccountLog(benchmark::State &state) {
    BenchLog &b = bench();
    for (auto _ : state)
        b.view.LoadProviderLog(QStringLiteral("Edpnet"));
    if (b.grid->rowCount() != kDays)
        state.SkipWithError("the grid does not hold every row");
}
BENCHMARK(BM_LoadAccountLog)->Unit(benchmark::kMillisecond);

void BM_LoadTrafficMonitorLog(benchmark::State &state) {
    BenchLog &b = bench();
    for (auto _ : state)
        mainwindow::LoadTrafficMonitorLog(b.view);
    if (b.grid->rowCount() != 120)
        state.SkipWithError("the grid does not hold one row per month");
}
BENCHMARK(BM_LoadTrafficMonitorLog)->Unit(benchmark::kMillisecond);

void BM_ScrollGraph(benchmark::State &state) {
    BenchLog &b = bench();
    b.view.LoadProviderLog(QStringLiteral("Edpnet"));
    int position = 1;
    for (auto _ : state) {
        b.scroll->setValue(position);
        position = position % b.scroll->maximum() + 1;
    }
}
BENCHMARK(BM_ScrollGraph)->Unit(benchmark::kMicrosecond);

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
