// The counting's second with many interfaces, in the process: 200
// interfaces (400 counters, each with its window) carrying about 1 MB/s,
// read as they are (misread 0), with every counter read as zero every other
// second (misread 1, the worst case: every window holds half its readings
// as misreadings, and each second a reading comes and one leaves), or with
// every counter falling to a lower base that stays, once the windows are
// full (misread 2: no path reaches the readings after the fall until it
// leaves the windows, five minutes later). Each benchmark counts six
// minutes first (the windows fill in five), then times each second it is
// asked for; besides the mean (the benchmark's time), busiest_ms is the
// busiest of those seconds and anon_kB the anonymous memory of the process
// at the end (run each benchmark in a process of its own, with
// --benchmark_filter, to compare the two). bench/trafficd_misreadings.sh
// measures the running service the same way.
#include "trafficd/counter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

class Facts : public trafficd::InterfaceFacts {
public:
    quint64 linkBits(const QString &, int) override { return 1'000'000'000; }
    bool isLoopback(const QString &name) override { return name == QLatin1String("lo"); }
};

long anonKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stol(line.substr(8));
    return 0;
}

double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_CountingSecond(benchmark::State &state) {
    const bool misread = state.range(0) == 1;
    const bool fall = state.range(0) == 2;
    constexpr int kInterfaces = 200;
    const QDate day(2026, 12, 18);
    trafficd::TrafficCounter counter;
    counter.begin(trafficd::TrafficState{}, QStringLiteral("boot"), day);
    Facts facts;
    std::vector<quint64> rx(kInterfaces), tx(kInterfaces);
    std::vector<QString> names;
    for (int i = 0; i < kInterfaces; ++i) {
        rx[size_t(i)] = (quint64(40) << 30) + quint64(i) * 1000;
        tx[size_t(i)] = quint64(20) << 30;
        names.push_back(QStringLiteral("if%1").arg(i));
    }
    trafficd::NetDevSample sample;
    int second = 0;
    const auto tick = [&] {
        sample.interfaces.clear();
        sample.identities.clear();
        for (int i = 0; i < kInterfaces; ++i) {
            rx[size_t(i)] += 1'000'000 + quint64(second * 7919 + i * 104729) % 100'000;
            tx[size_t(i)] += 100'000;
            trafficd::IfCounters read{rx[size_t(i)], tx[size_t(i)]};
            if (misread && second % 2)
                read = trafficd::IfCounters{0, 0};
            if (fall && second == 360) {
                rx[size_t(i)] -= quint64(20) << 30;
                tx[size_t(i)] -= quint64(10) << 30;
                read = trafficd::IfCounters{rx[size_t(i)], tx[size_t(i)]};
            }
            sample.interfaces.emplace_back(names[size_t(i)], read);
            trafficd::LinkIdentity identity;
            identity.index = i + 2;
            sample.identities.push_back(identity);
        }
        counter.tick(&sample, QString(), day, 1'000'000 + qint64(second) * 1000, facts);
        ++second;
    };
    for (int i = 0; i < 360; ++i)
        tick();
    double busiest = 0;
    for (auto _ : state) {
        const double before = threadMs();
        tick();
        busiest = std::max(busiest, threadMs() - before);
    }
    state.counters["busiest_ms"] = busiest;
    state.counters["anon_kB"] = double(anonKb());
}
BENCHMARK(BM_CountingSecond)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgNames({"misread"})
    ->Iterations(360)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
