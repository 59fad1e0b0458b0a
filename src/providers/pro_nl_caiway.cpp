/*
 * Signs on, opens the data-usage page and takes three values from it, with a check after each
 * request and another after the reading. CaiwayReadUsage works on the page text alone and marks a
 * missing volume as empty, so CaiwayGetUsage can refuse an incomplete page before it writes the
 * first figure. The saved figures and the log are changed only behind the last check.
 */
#include "providers/pro_nl_caiway.h"

#include "base/values.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "providers/account_log.h"
#include "providers/dispatch.h"
#include "providers/frame.h"
#include "providers/page_helpers.h"
#include "providers/page_reading.h"

#include <cmath>

namespace providers {

namespace {

const QString kCustomerSite = QStringLiteral("CaiwayCustomerSite");
const QString kLogKey = QStringLiteral("Caiway");
const QString kDebugName = QStringLiteral("Caiway");
// Part of the page's own refusal message; its presence after the sign-on means a wrong login.
const QString kWrongLogin = QStringLiteral("gebruikersnaam of wachtwoord is niet juist");

QString siteUrl(const QString &path) { return core::HostUrl(kCustomerSite, path, QStringLiteral("http")); }

} // namespace

CaiwayReading CaiwayReadUsage(const QString &page) {
    CaiwayReading reading;
    // "Periode" anchors the search, since a word as short as "tot" may stand elsewhere too:
    // "Periode 1-5 tot 31-5" gives "31-5". The date is not checked, and the fetch does not depend
    // on it.
    reading.date = GetBetween(page, QStringLiteral("tot"), QStringLiteral("<"), QStringLiteral("Periode")).trimmed();
    reading.available =
        NumberBetween(page, QStringLiteral(":"), QStringLiteral("Mb"), QStringLiteral("Totaal beschikbaar"));
    reading.used = NumberBetween(page, QStringLiteral(":"), QStringLiteral("Mb"), QStringLiteral("Verbruikt"));
    return reading;
}

void CaiwayRequest(int16_t step) {
    const core::Context &c = core::ctx();
    RequestStep request;
    switch (step) {
    case 1:
        request = RequestStep::Post(siteUrl(QStringLiteral("/mywaylogin.jsp")),
                                    QStringLiteral("uid=") + FormEncode(c.settings.Login) +
                                        QStringLiteral("&password=") + FormEncode(c.settings.Password) +
                                        QStringLiteral("&actionString=login"),
                                    FormHeaders());
        break;
    case 2:
        // Carries no account data of its own, so it relies on the sign-on of step 1 having gone
        // before.
        request = RequestStep::Open(siteUrl(QStringLiteral("/myway-dataverbruik-bb.jsp?onderdeel=myway")));
        break;
    default:
        break;
    }
    ProviderRequest(request);
}

void CaiwayGetUsage() {
    RunEntry([] {
        core::Context &c = core::ctx();
        core::UsageStats &s = c.stats;

        CaiwayRequest(1);
        LogStep(kDebugName, 1);
        if (!CheckPage(kWrongLogin, c.texts.TxtInvalidLogin, false))
            return;
        // An empty answer does not contain the refusal text and so passes the check above; it is
        // caught here and reported as an unreachable server.
        if (!PageArrived())
            return FailFetch(lang::ServerUnreachableText());

        CaiwayRequest(2);
        LogStep(kDebugName, 2);
        if (!PageArrived())
            return FailFetch(lang::ServerUnreachableText());

        const CaiwayReading reading = CaiwayReadUsage(c.PageBuffer);
        // Tests whether the volumes are present, not whether they are above zero: a used volume of
        // 0 is a valid reading.
        if (!reading.available || !reading.used)
            return FailFetch(lang::ServerUnreachableText());
        s.Date = reading.date;
        s.MaxTotal = vb::InvariantText(*reading.available);
        s.UsedTotal = vb::InvariantText(*reading.used);
        // Keeps a limit of 0 out of the division. Otherwise 512 of 2048 gives 25; a result that is
        // not finite leaves the saved percentage alone.
        if (*reading.available != 0) {
            const double percent = vb::Round(*reading.used / *reading.available * 100);
            if (std::isfinite(percent))
                s.Total = vb::InvariantText(percent);
        }
        c.app.FetchOK = true;

        // Finished without a row on purpose, which replaces the rows of an earlier log with none.
        AccountLog log;
        log.Finish(kLogKey);
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kCaiwayModule;
const ProviderDispatch kCaiwayModule = {"Caiway", "CaiwayGetUsage", MonthUse::None, true, &CaiwayGetUsage, nullptr};

} // namespace providers
