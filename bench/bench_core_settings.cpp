// Cost of a settings read that hits and of a settings write, with the store
// file on disk (a temporary folder in the working directory).
#include "core/context.h"
#include "core/regkeys.h"
#include "platform/registry.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// One store for the whole run, filled like a user's settings.
struct BenchStore {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/bench-store-XXXXXX")};
    // Must stay below dir: members are destroyed in reverse order, so the context goes before its
    // folder does.
    std::unique_ptr<core::ScopedContext> context;

    BenchStore() {
        context = std::make_unique<core::ScopedContext>(dir.path() + QStringLiteral("/registry.sqlite"));
        const QString sections[] = {QStringLiteral("-1"),      QStringLiteral("Account"), QStringLiteral("Mail"),
                                    QStringLiteral("Warning"), QStringLiteral("Graph"),   QStringLiteral("Disk")};
        // Six sections of 40 names make 240 entries, each holding its index times 37: Setting17
        // holds 629 and Setting39 holds 1443 in every section.
        for (const QString &section : sections)
            for (int i = 0; i < 40; ++i)
                core::SaveSetting(QStringLiteral("Setting%1").arg(i), QString::number(i * 37), QString(), section,
                                  platform::HKEY_CURRENT_USER);
        if (!core::ctx().registry().isOpen())
            std::fprintf(stderr, "the store could not be opened\n");
    }
};

BenchStore &store() {
    // Built on the first call and shared by both benchmarks; the writes go to Mail and the reads
    // to Warning, so neither changes the other's entry.
    static BenchStore s;
    return s;
}

void BM_GetSettingHit(benchmark::State &state) {
    store();
    // The constructor stored 629 under this name, which lies within 0 to 100000 and differs from
    // the default 60, so the lookup finds a real entry. The strings are built before the loop to
    // keep their cost out of the timing.
    const QString name = QStringLiteral("Setting17");
    const QString def = QStringLiteral("60"), min = QStringLiteral("0"), max = QStringLiteral("100000");
    const QString section = QStringLiteral("Warning");
    for (auto _ : state) {
        auto value = core::GetSetting(name, def, min, max, 0, section);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_GetSettingHit);

void BM_SaveSetting(benchmark::State &state) {
    store();
    const QString name = QStringLiteral("Setting5");
    const QString section = QStringLiteral("Mail");
    // The low bit of n alternates the two values, so within a run each write differs from the one
    // before it.
    const QString values[] = {QStringLiteral("1234"), QStringLiteral("5678")};
    int n = 0;
    for (auto _ : state)
        core::SaveSetting(name, values[n++ & 1], QString(), section, platform::HKEY_CURRENT_USER);
}
BENCHMARK(BM_SaveSetting);

} // namespace

BENCHMARK_MAIN();
