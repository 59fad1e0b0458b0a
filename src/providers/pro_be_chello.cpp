/*
 * Logs in with one post and reads the volume used straight from the reply. The request, the
 * reading and the fetch work from a ChelloTwin, which supplies the site, the form fields and the
 * functions that clean the page and find the figure; the Belgian table is defined here.
 * ChelloGetUsage sends the request, passes PageBuffer through ChelloReadPage, and writes the
 * shared stats only when a volume was found.
 */
#include "providers/pro_be_chello.h"

#include "base/values.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "platform/inet.h"
#include "providers/dispatch.h"
#include "providers/frame.h"
#include "providers/page_helpers.h"
#include "providers/usage_figures.h"

namespace providers {

namespace {

const QString kDebugName = QStringLiteral("Chello");

// The marker is tested first because GetBetween would otherwise cut a piece from near the page's
// start, and a stray number there could pass as the volume. A piece of "2 Go" becomes 2048, and
// "2048 Ko" becomes 2.
std::optional<QString> readBelgianFigure(const QString &cleaned) {
    const QString start = QStringLiteral("vernieuwd.");
    if (vb::InStr(cleaned, start) == 0)
        return std::nullopt;
    const QString piece = GetBetween(cleaned, start, QStringLiteral("megabyte"));
    if (!HoldsNumber(piece))
        return std::nullopt;
    return vb::InvariantText(vb::Val(ChelloBeToMB(piece)));
}

} // namespace

// The two functions at the end are called through this table by ChelloReadPage, so their
// signatures must match the pointers in ChelloTwin.
const ChelloTwin kChelloBe = {"Chello",        "ChelloDataUsageSite", "/cgi-bin/vthg_fr/vthg_login.cgi",
                              "&image.x=30&image.y=5", "",         &ChelloBeCleanHtml,
                              &readBelgianFigure};

QString ChelloBeCleanHtml(QString &text) {
    text = CleanTablePage(text);
    return text;
}

QString ChelloBeToMB(const QString &figure) { return UnitFigureToMB(figure, {{"Ko", 1.0 / 1024}, {"Go", 1024}}); }

ChelloFigures ChelloReadPage(const ChelloTwin &twin, const QString &page, const QString &type) {
    ChelloFigures f;
    f.cleanedPage = StripTags(page, QString::fromLatin1(twin.keptTags));
    // The cleaner edits the string in place and its return value is not needed. It has to run
    // before readUsed, which expects the cleaned page.
    twin.clean(f.cleanedPage);
    f.UsedTotal = twin.readUsed(f.cleanedPage);
    f.MaxTotal = PackLimit(QString::fromLatin1(twin.providerKey), type);
    if (f.UsedTotal)
        f.Total = WholePercentage(vb::Val(*f.UsedTotal), vb::Val(f.MaxTotal));
    return f;
}

void ChelloRequest(const ChelloTwin &twin, int16_t step) {
    const core::Context &c = core::ctx();
    RequestStep request;
    if (step == 1)
        request = RequestStep::Post(
            core::HostUrl(QString::fromLatin1(twin.siteRole), QString::fromLatin1(twin.loginPath), QStringLiteral("http")),
            QStringLiteral("username=") + FormEncode(c.settings.Login) + QStringLiteral("&password=") +
                FormEncode(c.settings.Password) + QString::fromLatin1(twin.imageFields),
            FormHeaders());
    ProviderRequest(request);
}

void ChelloGetUsage(const ChelloTwin &twin) {
    // The table is captured by reference, so it must outlive the run; kChelloBe does, being a
    // namespace-level constant.
    RunEntry([&twin] {
        core::Context &c = core::ctx();
        StartReading();

        ChelloRequest(twin, 1);
        LogStep(kDebugName, 1);
        const ChelloFigures figures = ChelloReadPage(twin, c.PageBuffer, c.settings.Type);
        c.PageBuffer = figures.cleanedPage;
        // A refused login or a changed page is no reading of 0 MB.
        if (!figures.UsedTotal) {
            FailFetch(lang::ServerUnreachableText());
            return;
        }
        core::UsageStats &s = c.stats;
        s.MaxTotal = figures.MaxTotal;
        s.UsedTotal = *figures.UsedTotal;
        s.Date = TodayText();
        if (figures.Total)
            s.Total = *figures.Total;
        // No CheckPage call takes part in this fetch, so success has to be recorded here.
        c.app.FetchOK = true;
    });
}

void ChelloBeGetUsage() { ChelloGetUsage(kChelloBe); }
void ChelloBeRequest(int16_t step) { ChelloRequest(kChelloBe, step); }

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kChelloModule;
const ProviderDispatch kChelloModule = {"Chello", "ChelloBeGetUsage", MonthUse::None, true, &ChelloBeGetUsage, nullptr};

} // namespace providers
