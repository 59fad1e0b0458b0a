// One frame of the floating traffic graph: the histogram of 600 samples at its
// largest picture (ten minutes, 600 x 104 pixels), and one flat and one
// perspective picture (144 x 52). A frame should take well under 1 ms.
#include "mainwindow/graph_drawing.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

core::TrafficState busyTraffic() {
    core::TrafficState t;
    for (int i = 1; i <= 600; ++i) {
        t.DownloadHistory[i] = 400 + 350 * std::sin(i / 7.0);
        t.UploadHistory[i] = 60 + 55 * std::cos(i / 5.0);
    }
    return t;
}

mainwindow::GraphColors colors() {
    mainwindow::GraphColors c{};
    mainwindow::GetColorShades(c, "0", 0);
    mainwindow::GetColorShades(c, "1", 1);
    mainwindow::GetColorShades(c, "3", 2);
    return c;
}

void frame(benchmark::State &state, int style, QSize size) {
    const core::TrafficState t = busyTraffic();
    mainwindow::GraphSettings s;
    s.GraphStyle = style;
    s.ShowGridEvery = 1;
    s.OverHead = "1";
    s.ScaleColor = Qt::white;
    const auto c = colors();
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    for (auto _ : state) {
        auto p = mainwindow::DrawGraph(0, t, s, c, size, locale);
        benchmark::DoNotOptimize(p.image.constBits());
    }
}

void BM_HistogramTenMinutes(benchmark::State &state) { frame(state, 2, QSize(600, 104)); }
void BM_Flat(benchmark::State &state) { frame(state, 0, QSize(144, 52)); }
void BM_Perspective(benchmark::State &state) { frame(state, 1, QSize(144, 52)); }

} // namespace

BENCHMARK(BM_HistogramTenMinutes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Flat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Perspective)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
