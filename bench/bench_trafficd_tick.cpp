// The work of the traffic service's second in a loop: one whole tick (read
// the kernel's counters, count, publish the figures in the live store), and
// each of its steps. A loop keeps caches warm and never sleeps, so this is far below
// what the running service costs per second (waking up once a second, cold
// caches): bench/trafficd_cpu.sh measures that, beside bwm-ng.
// The counters are this machine's real link dump (and /proc/net/dev beside it); the store is a
// temporary file in the working directory, the live store one on /dev/shm.
#include "platform/registry.h"
#include "trafficd/clock.h"
#include "trafficd/linkdump.h"
#include "trafficd/netdev.h"
#include "trafficd/paths.h"
#include "trafficd/service.h"
#include "trafficd/statefile.h"
#include "trafficd/statetext.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// A steady clock moved on by hand, a second per sample.
class SteppedClock : public trafficd::ServiceClock {
public:
    qint64 monotonicMs() const override { return ms; }
    qint64 ms = 500;
};

struct Folders {
    QTemporaryDir store{QDir::currentPath() + QStringLiteral("/bench-trafficd-XXXXXX")};
    QTemporaryDir runtime{QStringLiteral("/dev/shm/bench-trafficd-run-XXXXXX")};
    Folders() {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        qputenv("XDG_DATA_HOME", (store.path() + QStringLiteral("/data")).toUtf8());
        qunsetenv("VONDREL_SYSROOT");
    }
};

void BM_ServiceTick(benchmark::State &state) {
    Folders folders;
    platform::Registry store(folders.store.path() + QStringLiteral("/registry.sqlite"));
    SteppedClock clock;
    trafficd::Service service(store, clock);
    service.start();
    for (auto _ : state) {
        clock.ms += 1000;
        service.tick();
    }
    service.stop();
}
BENCHMARK(BM_ServiceTick)->Unit(benchmark::kMicrosecond);

void BM_ReadNetDev(benchmark::State &state) {
    trafficd::NetDevReader reader(QStringLiteral("/proc/net/dev"));
    for (auto _ : state) {
        auto text = reader.read();
        benchmark::DoNotOptimize(trafficd::parseNetDev(text.value_or(QByteArray())));
    }
}
BENCHMARK(BM_ReadNetDev)->Unit(benchmark::kMicrosecond);

// The kernel's link dump into one sample filled again in place, as the
// service reads it.
void BM_ReadLinkDump(benchmark::State &state) {
    trafficd::LinkDumpReader reader;
    trafficd::NetDevSample sample;
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.read(sample));
}
BENCHMARK(BM_ReadLinkDump)->Unit(benchmark::kMicrosecond);

void BM_PublishLiveValue(benchmark::State &state) {
    Folders folders;
    platform::Registry store(folders.store.path() + QStringLiteral("/registry.sqlite"));
    qint64 stamp = 1000;
    for (auto _ : state) {
        const QString text = QStringLiteral("20261213;123456789;987654321;") + QString::number(++stamp);
        benchmark::DoNotOptimize(store.setString(platform::HKEY_LOCAL_MACHINE, trafficd::kServiceKey,
                                                 trafficd::kNetworkStats, text));
    }
}
BENCHMARK(BM_PublishLiveValue)->Unit(benchmark::kMicrosecond);

// The running state of a host with busy interfaces (each counter rising
// about a megabyte a second, its window full: five minutes of readings),
// counted through the service's own counting.
trafficd::TrafficState busyState(int interfaces) {
    class Facts : public trafficd::InterfaceFacts {
    public:
        quint64 linkBits(const QString &, int) override { return 0; }
        bool isLoopback(const QString &) override { return false; }
    } facts;
    trafficd::TrafficCounter counter;
    counter.begin(trafficd::TrafficState{}, QStringLiteral("boot"), QDate(2024, 6, 10));
    trafficd::NetDevSample sample;
    for (int i = 0; i < interfaces; ++i) {
        sample.interfaces.emplace_back(QStringLiteral("veth%1").arg(i), trafficd::IfCounters{quint64(i) << 30, 0});
        trafficd::LinkIdentity identity;
        identity.index = 100 + i;
        sample.identities.push_back(identity);
    }
    quint64 x = 1;
    for (qint64 ms = 1000; ms <= 1000 + trafficd::kWindowMs; ms += 1000) {
        for (auto &[name, c] : sample.interfaces) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            c.rx += 1000000 + (x >> 44);
            c.tx += 20000 + (x >> 54);
        }
        counter.tick(&sample, QString(), QDate(2024, 6, 10), ms, facts);
    }
    return counter.state();
}

// The minute's save of that state, as the service makes it: its text, in
// the room of the text before, the stamp added, and the slot's header with
// its check (what the disk then gets is the state file's write, not
// measured here).
void BM_StateSaveText(benchmark::State &state) {
    const trafficd::TrafficState running = busyState(int(state.range(0)));
    QByteArray text;
    for (auto _ : state) {
        trafficd::writeStateText(running, text);
        trafficd::stampStateText(text, 123456);
        benchmark::DoNotOptimize(trafficd::stateSlotHeader(7, text));
    }
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_StateSaveText)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond);

// A start taking up that state from its text.
void BM_StateLoadText(benchmark::State &state) {
    const QByteArray text = trafficd::stateText(busyState(int(state.range(0))), 123456);
    for (auto _ : state)
        benchmark::DoNotOptimize(trafficd::stateFromText(text));
}
BENCHMARK(BM_StateLoadText)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
