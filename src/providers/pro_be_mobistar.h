// The Mobistar usage retrieval. A fetch switches the web portal to Dutch,
// signs on (over HTTPS; the other pages over HTTP), opens the account page,
// follows its "Uw Factuur" link to the invoice page and reads the volume used
// and the ADSL subscription's limit, both in GB.
//
// Place (host role in section "Hosts"): MobistarWebSite.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace providers {

// The usage fetch: fills UsedTotal, MaxTotal, Total and Date (today). An
// account page without the invoice link, or an invoice page without either
// figure, fails the fetch and leaves the figures as they were.
void MobistarGetUsage();

// The request steps: 0 the portal's language switch, 1 the sign-on (POST,
// HTTPS), 2 the account page, 3 the invoice page of invoiceId. Another step
// issues nothing.
void MobistarRequest(int16_t step, const QString &invoiceId = QString());

// The site's address as the portal's own links write it: scheme, host and
// port (":80" when the role names no port), no path.
QString MobistarSiteAddress();

// A figure in GB as the invoice page writes it, "." or "," as decimal mark;
// nullopt when the text is no number.
std::optional<double> MobistarFigure(const QString &text);

// The invoice number of the account page's "Uw Factuur" link; nullopt when
// the page has no such link after the anchor.
std::optional<QString> MobistarInvoiceId(const QString &accountPage);

// The invoice page's volume used and the subscription's limit, in GB;
// nullopt when either figure is missing or no number.
struct MobistarInvoice {
    double usedGB = 0;
    double limitGB = 0;
};
std::optional<MobistarInvoice> MobistarReadInvoice(const QString &invoicePage);

} // namespace providers
