/*
 * Asks the quota service for one document and turns it into usage figures. BelcenterGetUsage
 * stores the reply in PageBuffer, checks that it came whole, has BelcenterReadDocument parse it,
 * and copies the result into the shared stats. The parser touches no shared state, so nothing is
 * stored until a document has passed both the completeness check and the parse.
 */
#include "providers/pro_be_belcenter.h"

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

const QString kQuotaService = QStringLiteral("BelcenterQuotaService");
const QString kDebugName = QStringLiteral("BelCenter");
const QString kDocumentEnd = QStringLiteral("</DSL_XML>");

// The text of an element (start and end tags), "Error" when it cannot be cut.
QString element(const QString &document, const QString &name) {
    return GetBetween(document, QLatin1Char('<') + name + QLatin1Char('>'), QStringLiteral("</") + name + QLatin1Char('>'));
}

// The start tag is looked for first because GetBetween counts an absent one as position 0 and
// could then return text from near the document's start. The tag must match in full: one written
// with attributes does not count as present.
bool hasElement(const QString &document, const QString &name) {
    return vb::InStr(document, QLatin1Char('<') + name + QLatin1Char('>')) > 0 &&
           HoldsNumber(element(document, name));
}

QString rounded(const QString &piece) { return vb::InvariantText(vb::Round(vb::Val(piece))); }

} // namespace

std::optional<BelcenterFigures> BelcenterReadDocument(const QString &document) {
    // Only the limit and the used volume are required. The date and pack elements are read below
    // without a presence test, so a document lacking them is still accepted.
    if (vb::InStr(document, kDocumentEnd) == 0 || !hasElement(document, QStringLiteral("Limit")) ||
        !hasElement(document, QStringLiteral("Used")))
        return std::nullopt;
    BelcenterFigures f;
    f.MaxTotal = rounded(element(document, QStringLiteral("Limit")));
    f.UsedTotal = rounded(element(document, QStringLiteral("Used")));
    f.Date = element(document, QStringLiteral("G_Date")).trimmed();
    f.UsedPack = rounded(element(document, QStringLiteral("VP_Used")).trimmed());
    f.MaxPack = rounded(element(document, QStringLiteral("VP_Pack")).trimmed());
    // Both percentages come from the rounded texts, not from the raw figures, so they agree with
    // the volumes stored beside them. A used volume of 10239.6 against a limit of 20480 is first
    // kept as 10240 and then gives 50.
    f.Pack = WholePercentage(vb::Val(f.UsedPack), vb::Val(f.MaxPack));
    f.Total = WholePercentage(vb::Val(f.UsedTotal), vb::Val(f.MaxTotal));
    return f;
}

void BelcenterGetUsage() {
    RunEntry([] {
        core::Context &c = core::ctx();
        StartReading();

        // The service takes the account's name followed by "@BELCENTER".
        const QString address = core::HostUrl(kQuotaService,
                                              QStringLiteral("/tools/dslquota.php?username=") +
                                                  FormEncode(c.settings.Login) + QStringLiteral("@BELCENTER&password=") +
                                                  FormEncode(c.settings.Password),
                                              QStringLiteral("http"));
        // A fetch that fails leaves an empty page, never an older document.
        c.PageBuffer = OpenPage(address);
        LogStep(kDebugName, 1);

        // CheckPage sets FetchOK and the status text itself, so a plain return is enough on
        // failure. Its success is also what marks this fetch as good, since nothing later sets
        // FetchOK to true; the FailFetch below takes that back when the figures cannot be read.
        if (!CheckPage(kDocumentEnd, lang::ServerUnreachableText(), true))
            return;
        const std::optional<BelcenterFigures> figures = BelcenterReadDocument(c.PageBuffer);
        if (!figures) {
            FailFetch(lang::ServerUnreachableText());
            return;
        }
        // Every failing exit lies above this point, so the stats are never left half updated.
        core::UsageStats &s = c.stats;
        s.MaxTotal = figures->MaxTotal;
        s.UsedTotal = figures->UsedTotal;
        s.Date = figures->Date;
        s.UsedPack = figures->UsedPack;
        s.MaxPack = figures->MaxPack;
        if (figures->Pack)
            s.Pack = *figures->Pack;
        if (figures->Total)
            s.Total = *figures->Total;
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kBelcenterModule;
const ProviderDispatch kBelcenterModule = {"Belcenter", "BelcenterGetUsage", MonthUse::None,
                                           true,        &BelcenterGetUsage,  nullptr};

} // namespace providers
