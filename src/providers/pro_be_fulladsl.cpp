/*
 * Logs in to a customer site by replaying its web form and reads "used / limit" from the
 * data-volume page. The shared functions take an AdslTwin for the addresses, field names and login
 * check, and the Fulladsl functions merely pass in their own table. The order is fixed: the login
 * page supplies the form state, the post-back uses it, and the volume page follows. Each reply
 * passes through the shared page buffer, so it must be used before the next request.
 */
#include "providers/pro_be_fulladsl.h"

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

namespace providers {

namespace {

// Written without a closing quote before ">", since it is matched after the double quotes have
// been taken out of the page.
const QString kLabel = QStringLiteral("ctl00_cphWhiteLabel_lblVerbruiktVolumeMaand_0>");

// The search starts at the field's name and takes the next value after it, so the field's value
// attribute must come after its name attribute.
QString hiddenValue(const QString &page, const char *name) {
    return GetBetween(page, QStringLiteral("value=\""), QStringLiteral("\""),
                      QStringLiteral("name=\"") + QLatin1String(name) + QLatin1Char('"'));
}

QString siteUrl(const AdslTwin &twin, const char *path) {
    return core::HostUrl(QString::fromLatin1(twin.siteRole), QString::fromLatin1(path), QStringLiteral("http"));
}

} // namespace

// The closing nullptr means that no login reply is tested for refusal; for this site a refused
// login shows up as a volume page without the label.
const AdslTwin kFulladsl = {"FullADSL",
                            "FulladslCustomerSite",
                            "/Beheer/Index.aspx",
                            "/Beheer/Index.aspx",
                            "/Beheer/Datavolume/Index.aspx",
                            "ctl00$",
                            "&ctl00_ToolkitScriptManager2_HiddenField=",
                            nullptr};

QString AdslLoginPostBack(const AdslTwin &twin, const QString &loginPage, const QString &login,
                          const QString &password) {
    QString viewState = hiddenValue(loginPage, "__VIEWSTATE");
    viewState = vb::ReplaceCI(viewState, QStringLiteral("\" />"), QString());
    // Blanks and line breaks must go before FormEncode is applied. Afterwards they would be
    // encoded and posted as part of the view state.
    viewState.remove(QLatin1Char(' '));
    viewState.remove(QStringLiteral("\r\n"));
    // Taken from the same login page as the view state, because the server checks the two against
    // each other.
    const QString eventValidation = hiddenValue(loginPage, "__EVENTVALIDATION");
    const QString prefix = QString::fromLatin1(twin.fieldPrefix);
    // The event target names the login link, which is how a web form is told that the link was
    // clicked. With the prefix "ctl00$" the password field becomes
    // "ctl00$cphWhiteLabel$lgBeheren$Password".
    return QStringLiteral("__EVENTTARGET=") + prefix + QStringLiteral("cphWhiteLabel$lgBeheren$LoginLinkButton") +
           QStringLiteral("&__EVENTARGUMENT=&__VIEWSTATE=") + FormEncode(viewState) + QLatin1Char('&') + prefix +
           QStringLiteral("cphWhiteLabel$lgBeheren$Password=") + FormEncode(password) + QLatin1Char('&') + prefix +
           QStringLiteral("cphWhiteLabel$lgBeheren$UserName=") + FormEncode(login) +
           QStringLiteral("&__EVENTVALIDATION=") + FormEncode(eventValidation) + QString::fromLatin1(twin.bodyEnd);
}

std::optional<AdslFigures> AdslReadVolume(const QString &page) {
    // The label is tested on its own, as both cuts below start from it.
    if (vb::InStr(page, kLabel) == 0)
        return std::nullopt;
    // The first "/" after the label parts the two figures. "15 GB / 30 GB</span>" gives 15360
    // used, a limit of 30720 and a Total of 50.
    const QString used = GetBetween(page, kLabel, QStringLiteral("/"));
    const QString max = GetBetween(page, QStringLiteral("/"), QStringLiteral("</span>"), kLabel);
    if (!HoldsNumber(used) || !HoldsNumber(max))
        return std::nullopt;
    AdslFigures f;
    f.UsedTotal = FulladslToMB(used);
    f.MaxTotal = FulladslToMB(max);
    f.Total = WholePercentage(vb::Val(f.UsedTotal), vb::Val(f.MaxTotal));
    return f;
}

void AdslRequest(const AdslTwin &twin, int16_t step, const QString &body) {
    // Stays empty for an unknown step. The body matters to step 1 alone.
    RequestStep request;
    switch (step) {
    case 1:
        request = RequestStep::Post(siteUrl(twin, twin.loginPost), body, FormHeaders());
        break;
    case 2:
        request = RequestStep::Get(siteUrl(twin, twin.volumePage), FormHeaders());
        break;
    default:
        break;
    }
    ProviderRequest(request);
}

void AdslGetUsage(const AdslTwin &twin) {
    RunEntry([&twin] {
        core::Context &c = core::ctx();
        const QString debugName = QString::fromLatin1(twin.debugName);
        StartReading();

        c.PageBuffer = OpenPage(siteUrl(twin, twin.loginPage));
        LogStep(debugName, 1);
        // The post-back text is built from the login page before the request runs, so it is
        // complete by the time the reply takes that page's place in the buffer.
        AdslRequest(twin, 1, AdslLoginPostBack(twin, c.PageBuffer, c.settings.Login, c.settings.Password));
        LogStep(debugName, 2);
        // The pointer is tested first, so a table without a refusal text skips the check.
        if (twin.refusedLogin && !CheckPage(QString::fromLatin1(twin.refusedLogin), c.texts.TxtInvalidLogin, false))
            return;

        AdslRequest(twin, 2);
        LogStep(debugName, 3);
        // Has to run before AdslReadVolume, whose label contains no quotes and would not match the
        // raw page.
        FulladslStripQuotes(c.PageBuffer);
        // A page without the label (a refused login, a changed site) is no
        // reading of 0 MB.
        const std::optional<AdslFigures> figures = AdslReadVolume(c.PageBuffer);
        if (!figures) {
            FailFetch(lang::ServerUnreachableText());
            return;
        }
        core::UsageStats &s = c.stats;
        s.UsedTotal = figures->UsedTotal;
        s.MaxTotal = figures->MaxTotal;
        s.Date = TodayText();
        // With a limit of 0 there is no percentage and s.Total is not touched.
        if (figures->Total)
            s.Total = *figures->Total;
        // Reached after every early return, so success is reported with the figures already in
        // place.
        c.app.FetchOK = true;
    });
}

void FulladslGetUsage() { AdslGetUsage(kFulladsl); }
void FulladslRequest(int16_t step, const QString &body) { AdslRequest(kFulladsl, step, body); }

QString FulladslStripQuotes(QString &text) {
    text.remove(QLatin1Char('"'));
    return text;
}

// "0.5 GB" gives 512.
QString FulladslToMB(const QString &figure) { return UnitFigureToMB(figure, {{"KB", 1.0 / 1024}, {"GB", 1024}}); }

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kFulladslModule;
const ProviderDispatch kFulladslModule = {"Fulladsl", "FulladslGetUsage", MonthUse::None,
                                          true,       &FulladslGetUsage,  nullptr};

} // namespace providers
