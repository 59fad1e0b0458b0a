// The file digest of a 100 MB file beside md5sum over the same file, and the
// memory it takes: the peak resident size grows by no more than the read
// buffer (the counter "peak_rss_growth_kb" stays near 0 however large the
// file).
#include "nettools/md5.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr qint64 kFileBytes = 100LL * 1024 * 1024;

const QString &bigFile() {
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("big.dat"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return path;
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 7919) & 0xFF);
        for (qint64 written = 0; written < kFileBytes; written += block.size()) {
            block[0] = static_cast<char>(written >> 20);
            f.write(block);
        }
    }
    return path;
}

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_FileMD5(benchmark::State &state) {
    const QString &path = bigFile();
    const long before = peakRssKb();
    for (auto _ : state)
        benchmark::DoNotOptimize(nettools::FileMD5(path));
    state.SetBytesProcessed(state.iterations() * kFileBytes);
    state.counters["peak_rss_growth_kb"] = static_cast<double>(peakRssKb() - before);
}
BENCHMARK(BM_FileMD5)->Unit(benchmark::kMillisecond);

void BM_Md5sumProgram(benchmark::State &state) {
    const QString &path = bigFile();
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("md5sum"), {path});
        p.waitForFinished(-1);
        benchmark::DoNotOptimize(p.readAllStandardOutput());
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_Md5sumProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
