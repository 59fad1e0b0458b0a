// Cost of loading every setting from a filled store, effects included (the
// autostart entry is already in place, as on every start but the first).
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "core/settings_values.h"
#include "core/usage_stats_store.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// Times core::LoadSettings and core::LoadStats against a store kept in a temporary folder. The
// first benchmark that calls store() builds the one BenchStore both share: its constructor points
// the XDG folders into the temporary folder, opens the scoped context, saves three account values
// and runs both loads once, so the timed loops start from a filled store. The benchmarks then
// reach that store through core::ctx(), and main creates the QCoreApplication before running them.
struct BenchStore {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/bench-loadsettings-XXXXXX")};
    // Declared after dir so that it is destroyed first: the context is gone before the temporary
    // folder is removed.
    std::unique_ptr<core::ScopedContext> context;

    BenchStore() {
        // Keep the autostart entry away from the user's own folder.
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
        context = std::make_unique<core::ScopedContext>(dir.path() + QStringLiteral("/registry.sqlite"));
        // A failed open is only reported on stderr and the run goes on, so read that output before
        // using the figures.
        if (!core::ctx().registry().isOpen())
            std::fprintf(stderr, "the store could not be opened\n");
        const long hkcu = platform::HKEY_CURRENT_USER;
        core::SaveSetting(QStringLiteral("Login"), core::ScrambleString(QStringLiteral("jan.peeters")), QString(),
                          QStringLiteral("Account"), hkcu);
        core::SaveSetting(QStringLiteral("Password"), core::ScrambleString(QStringLiteral("s3cret")), QString(),
                          QStringLiteral("Account"), hkcu);
        core::SaveSetting(QStringLiteral("Provider"), QStringLiteral("EDPnet Belgium"), QString(),
                          QStringLiteral("Account"), hkcu);
        core::LoadSettings();   // a first start fills every value
        core::LoadStats();
    }
};

BenchStore &store() {
    static BenchStore s;
    return s;
}

void BM_LoadSettings(benchmark::State &state) {
    // Called ahead of the loop so that building the store on first use stays out of the measured
    // time.
    store();
    for (auto _ : state)
        core::LoadSettings();
    benchmark::DoNotOptimize(core::ctx().settings.ProviderKey);
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMillisecond);

void BM_LoadStats(benchmark::State &state) {
    store();
    for (auto _ : state)
        core::LoadStats();
}
BENCHMARK(BM_LoadStats)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
