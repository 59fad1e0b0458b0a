// Cost of cutting a piece out of a 1 MB provider page and of stripping its
// tags: the markers sought lie at the page's end, so every search runs
// through the whole page, in another letter case than the page's.
#include "providers/page_helpers.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

// About 1 MB of a usage table page, with the totals after the table.
QString usagePage() {
    QString page = QStringLiteral("<HTML><HEAD><TITLE>Usage</TITLE></HEAD><BODY><TABLE class=\"usage\">\r\n");
    int day = 0;
    while (page.size() < 1024 * 1024) {
        ++day;
        page += QStringLiteral("<TR class=\"row\"><TD align=\"left\">%1/05/2007</TD><TD align=\"right\">%2 MB</TD>"
                               "<TD align=\"right\">&nbsp;%3 MB</TD></TR>\r\n")
                    .arg(day % 28 + 1, 2, 10, QLatin1Char('0'))
                    .arg(day * 7 % 1500)
                    .arg(day * 3 % 250);
    }
    page += QStringLiteral("</TABLE><P>Total used: <B>1 536,7 MB</B> of 10240 MB</P></BODY></HTML>");
    return page;
}

const QString &page() {
    static const QString p = usagePage();
    return p;
}

void BM_GetBetweenText(benchmark::State &state) {
    const QString &text = page();
    for (auto _ : state)
        benchmark::DoNotOptimize(providers::GetBetween(text, QStringLiteral("total USED: <b>"), QStringLiteral("</b>")));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_GetBetweenText)->Unit(benchmark::kMillisecond);

void BM_GetBetweenNumberAfterAnchor(benchmark::State &state) {
    const QString &text = page();
    for (auto _ : state)
        benchmark::DoNotOptimize(providers::GetBetween(text, QStringLiteral("<b>"), QStringLiteral("MB"),
                                                       QStringLiteral("TOTAL used:"), 0));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_GetBetweenNumberAfterAnchor)->Unit(benchmark::kMillisecond);

void BM_StripTagsAll(benchmark::State &state) {
    const QString &text = page();
    for (auto _ : state)
        benchmark::DoNotOptimize(providers::StripTags(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_StripTagsAll)->Unit(benchmark::kMillisecond);

void BM_StripTagsKeepingCells(benchmark::State &state) {
    const QString &text = page();
    for (auto _ : state)
        benchmark::DoNotOptimize(providers::StripTags(text, QStringLiteral("/td, /tr")));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_StripTagsKeepingCells)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
