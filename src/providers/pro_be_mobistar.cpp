/*
 * Walks through the Mobistar site to the invoice page and reads the used volume and the limit from
 * its Dutch text. The steps build on each other: language, login, account page, then the invoice
 * whose id is cut from the account page. Each reply lands in the shared page buffer, and the
 * readers return nothing when a mark or a number is missing. The shared figures are written after
 * both readings have succeeded.
 */
#include "providers/pro_be_mobistar.h"

#include "base/values.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "providers/dispatch.h"
#include "providers/frame.h"
#include "providers/module_figures.h"
#include "providers/page_helpers.h"

#include <QLocale>
#include <QUrl>
#include <cmath>

namespace providers {

namespace {

const QString kWebSite = QStringLiteral("MobistarWebSite");
const QString kDebugName = QStringLiteral("Mobistar");

const QString kInvoiceAnchor = QStringLiteral("Uw Factuur");
// Used both to find the invoice id on the account page and to build the request for that invoice,
// so a change here affects both.
const QString kInvoiceLink = QStringLiteral("/www/showPage?cat=Application Information XA&id=");
const QString kInvoiceLinkEnd = QStringLiteral("&event=menuEvent");
const QString kUsedMark = QStringLiteral("Op deze datum bevond u zich op&nbsp;");
const QString kLimitMark = QStringLiteral("verbruikslimiet van uw ADSL abonnement bedraagt&nbsp;");
const QString kGB = QStringLiteral("GB");

QString pageUrl(const QString &path) { return core::HostUrl(kWebSite, path, QStringLiteral("http")); }

// The figure in GB after mark, up to "GB"; nullopt when the page lacks it.
std::optional<double> figureAfter(const QString &page, const QString &mark) {
    // The mark is looked for first, so a page without it is told apart from one whose figure
    // cannot be read as a number.
    if (vb::InStr(page, mark) == 0)
        return std::nullopt;
    const QString piece = GetBetween(page, mark, kGB);
    if (piece == QLatin1String("Error"))
        return std::nullopt;
    return MobistarFigure(piece);
}

// Shared by both failure exits, so a missing invoice link and an unreadable invoice end with the
// same state and text.
void failFetch() {
    core::ctx().app.FetchOK = false;
    ShowStatus(lang::ServerUnreachableText());
}

} // namespace

QString MobistarSiteAddress() {
    const QUrl site(pageUrl(QStringLiteral("/")));
    const QString scheme = site.scheme();
    // port(-1) gives -1 when the address names no port. The usual port of the scheme is then
    // written out, so an http site ends in ":80".
    const int port = site.port(-1);
    const QString portText =
        port >= 0 ? QString::number(port) : QString::fromLatin1(scheme == QLatin1String("https") ? "443" : "80");
    return scheme + QStringLiteral("://") + site.host() + QLatin1Char(':') + portText;
}

std::optional<double> MobistarFigure(const QString &text) {
    bool ok = false;
    // The comma is taken as the decimal sign and the C locale keeps the result independent of the
    // user's settings: "1,5" is 1.5. A figure with a thousands point, such as "1.234,5", becomes
    // "1.234.5" and is refused.
    const double value = QLocale::c().toDouble(QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed(), &ok);
    // The conversion accepts "inf" and "nan" as numbers, and a NaN would also pass the test for
    // negative values, so finiteness is checked separately.
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

std::optional<QString> MobistarInvoiceId(const QString &accountPage) {
    // The invoice link after "Uw Factuur"; an account page without it (a
    // refused sign-on, another page) has no invoice to read.
    const int anchor = vb::InStr(accountPage, kInvoiceAnchor);
    // The search begins at the anchor, so an invoice-type link earlier on the page is not taken.
    // "&id=123&event=menuEvent" yields "123".
    const QString invoiceId = GetBetween(accountPage, kInvoiceLink, kInvoiceLinkEnd, kInvoiceAnchor);
    // The anchor is tested first because its position is the start of the next search, and
    // positions count from 1.
    if (anchor == 0 || vb::InStr(anchor, accountPage, kInvoiceLink) == 0 || invoiceId == QLatin1String("Error"))
        return std::nullopt;
    return invoiceId;
}

std::optional<MobistarInvoice> MobistarReadInvoice(const QString &invoicePage) {
    const std::optional<double> used = figureAfter(invoicePage, kUsedMark);
    const std::optional<double> limit = figureAfter(invoicePage, kLimitMark);
    // This tests whether the figures are there, not their value: a used volume of 0 GB is a valid
    // reading.
    if (!used || !limit)
        return std::nullopt;
    return MobistarInvoice{*used, *limit};
}

void MobistarRequest(int16_t step, const QString &invoiceId) {
    const core::Context &c = core::ctx();
    const QString headers = FormHeaders(false);
    RequestStep request;
    switch (step) {
    case 0: {
        const QString guestHome =
            MobistarSiteAddress() +
            QStringLiteral("/www/portal/public/residential?_nfpb=true&_pageLabel=guesthome?_nfpb=true&_pageLabel="
                           "guesthome&aWebcURL=null&cat=null&event=languageEvent&portalLanguage=fr_BE&redirect=null"
                           "&id=null&_nfpb=true");
        // The guest address has "?" and "&" of its own, so it is encoded as a whole; otherwise its
        // parameters would be read as those of the outer request. The outer request asks for
        // nl_BE, the language of the marks searched for later.
        request = RequestStep::Get(
            pageUrl(QStringLiteral("/www/showPage?event=languageEvent&id=null&cat=null&aWebcURL=null&redirect=") +
                    FormEncode(guestHome) + QStringLiteral("&portalLanguage=nl_BE")),
            headers);
        break;
    }
    case 1:
        // The address is built here because pageUrl gives http and the login is posted over https.
        request = RequestStep::Post(
            core::HostUrl(kWebSite, QStringLiteral("/public/login.fcc"), QStringLiteral("https")),
            QStringLiteral("USER=") + FormEncode(c.settings.Login) + QStringLiteral("&PASSWORD=") +
                FormEncode(c.settings.Password) + QStringLiteral("&target=") + MobistarSiteAddress() +
                QStringLiteral("/www/portlets/login002/redirect/RedirectController.jpf"),
            headers);
        break;
    case 2:
        request = RequestStep::Get(
            pageUrl(QStringLiteral("/www/portal/public/residential?_nfpb=true&_pageLabel=myac_mybu_index")), headers);
        break;
    case 3:
        // The id comes from page text and is encoded before it goes back into an address.
        request = RequestStep::Get(pageUrl(kInvoiceLink + FormEncode(invoiceId) + kInvoiceLinkEnd), headers);
        break;
    default:
        break;
    }
    ProviderRequest(request);
}

void MobistarGetUsage() {
    RunEntry([] {
        core::Context &c = core::ctx();
        core::UsageStats &s = c.stats;
        ShowStatus(c.texts.TxtStatusReadingData);

        // The order matters: language first, then the login, then the account page. Each reply
        // replaces the one before, so the buffer holds the account page when the loop ends.
        for (int16_t step = 0; step <= 2; ++step) {
            MobistarRequest(step);
            LogStep(kDebugName, step);
        }

        const std::optional<QString> invoiceId = MobistarInvoiceId(c.PageBuffer);
        if (!invoiceId) {
            failFetch();
            return;
        }
        MobistarRequest(3, *invoiceId);
        LogStep(kDebugName, 3);

        const std::optional<MobistarInvoice> invoice = MobistarReadInvoice(c.PageBuffer);
        if (!invoice) {
            failFetch();
            return;
        }
        // The used volume is rounded to whole MB, the limit is not: 1.3 GB used is 1331.2 MB and
        // is stored as 1331.
        s.UsedTotal = vb::InvariantText(vb::Round(invoice->usedGB * 1024));
        s.MaxTotal = vb::InvariantText(invoice->limitGB * 1024);
        s.Date = TodayShortDate();
        // Works on the two texts just stored, so it must follow them. When no percentage can be
        // formed, s.Total keeps its value.
        if (const std::optional<QString> percent = PercentText(s.UsedTotal, s.MaxTotal))
            s.Total = *percent;
    });
}

// The fetch cycle's row for this module, in the list of every provider
// (core/providers/all.h); declared extern so that the list reaches it.
extern const ProviderDispatch kMobistarModule;
const ProviderDispatch kMobistarModule = {"Mobistar", "MobistarGetUsage", MonthUse::None,
                                          true,       &MobistarGetUsage,  nullptr};

} // namespace providers
