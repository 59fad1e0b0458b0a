/*
 * Asks one address for the account's volume and turns the comma-separated reply into MB figures.
 * The request step leaves the reply in the shared page buffer, where two known error texts are
 * ruled out before the fields are read. The shared figures are written after the reader has
 * accepted the whole reply.
 */
#include "providers/pro_be_freedomnet.h"

#include "base/values.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "platform/inet.h"
#include "providers/dispatch.h"
#include "providers/frame.h"
#include "providers/page_helpers.h"
#include "providers/usage_figures.h"

#include <QStringList>

namespace providers {

namespace {

const QString kUsageService = QStringLiteral("FreedomnetUsageService");
const QString kDebugName = QStringLiteral("FreedomNet");

} // namespace

std::optional<FreedomnetFigures> FreedomnetReadReply(const QString &reply) {
    const QStringList fields = reply.split(QLatin1Char(','));
    // The field count is tested first, so fields[2] is never reached in a shorter list. Field 1 is
    // not looked at.
    if (fields.size() < 3 || !HoldsNumber(fields[0]) || !HoldsNumber(fields[2]))
        return std::nullopt;
    FreedomnetFigures f;
    // GB become whole MB: the reply "2.5,0,10" gives a limit of 10240, a used volume of 2560 and a
    // Total of 25.
    f.MaxTotal = vb::InvariantText(vb::Round(vb::Val(fields[2]) * 1024));
    f.UsedTotal = vb::InvariantText(vb::Round(vb::Val(fields[0]) * 1024));
    f.Total = WholePercentage(vb::Val(f.UsedTotal), vb::Val(f.MaxTotal));
    return f;
}

void FreedomnetRequest(int16_t step) {
    const core::Context &c = core::ctx();
    // Left empty for a step other than 1; ProviderRequest then has nothing to send.
    RequestStep request;
    if (step == 1)
        request = RequestStep::Get(core::HostUrl(kUsageService,
                                                 QStringLiteral("/traffic/vondrel.asp?u=") + FormEncode(c.settings.Login) +
                                                     QStringLiteral("&p=") + FormEncode(c.settings.Password),
                                                 QStringLiteral("http")),
                                   FormHeaders());
    ProviderRequest(request);
}

void FreedomnetGetUsage() {
    RunEntry([] {
        core::Context &c = core::ctx();
        StartReading();

        FreedomnetRequest(1);
        LogStep(kDebugName, 1);
        // The error texts are tested before the figures because "HOST ERROR" has its own status
        // text, which the general check below would replace with the server-unreachable one.
        if (!CheckPage(QStringLiteral("HOST ERROR"), c.texts.TxtStatusUpdateFailed, false))
            return;
        if (!CheckPage(QStringLiteral("TEMP.U"), lang::ServerUnreachableText(), false))
            return;

        // A reply without the two figures (an error page, nothing at all) is
        // no reading of 0 MB against the reset limit.
        const std::optional<FreedomnetFigures> figures = FreedomnetReadReply(c.PageBuffer);
        if (!figures) {
            FailFetch(lang::ServerUnreachableText());
            return;
        }
        core::UsageStats &s = c.stats;
        s.MaxTotal = figures->MaxTotal;
        s.UsedTotal = figures->UsedTotal;
        s.Date = TodayText();
        // A limit of 0 has no percentage, and s.Total then keeps its value.
        if (figures->Total)
            s.Total = *figures->Total;
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kFreedomnetModule;
const ProviderDispatch kFreedomnetModule = {"Freedomnet", "FreedomnetGetUsage", MonthUse::None,
                                            true,         &FreedomnetGetUsage,  nullptr};

} // namespace providers
