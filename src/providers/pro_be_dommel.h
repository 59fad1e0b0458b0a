// The Dommel usage retrieval: a login to the provider's customer portal over
// HTTPS, the page of the account's packages, and the DSL information window
// that page links to, read for the downloaded and uploaded volume and the
// download limit.
//
// Place (host role in section "Hosts"): DommelCustomerPortal.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace providers {

// The query of the DSL information window in a packages page: the text
// between "'" + the window's address up to its "?" (on portalUrl, the
// portal's address) and "','webadmin','schedom')". Nothing when the page
// has no such link.
std::optional<QString> DommelInfoQuery(const QString &page, const QString &portalUrl);

// A query taken from a page as it stands, with only the characters a query
// may not hold (blanks, quotes, "#", "<", ">", a "%" that starts no escape,
// non-ASCII ...) percent-encoded as UTF-8.
QString DommelQueryAsGiven(const QString &query);

struct DommelFigures {
    QString UsedDownstream, UsedUpstream;
    std::optional<QString> MaxDownstream;   // nothing: the page gives no limit
    std::optional<QString> Downstream;      // nothing for a limit of 0
};
// Reads the DSL information page against the limit held so far: cleaned
// is the page with "," as "." and cleaned; the figures are there only when
// the page holds the downloaded volume.
struct DommelReading {
    QString cleaned;
    std::optional<DommelFigures> figures;
};
DommelReading DommelReadInfo(const QString &page, const QString &maxDownstream);

// The usage fetch: fills UsedDownstream, UsedUpstream, MaxDownstream, Date
// (today) and Downstream; the total fields and Upstream are not this
// account's. A refused login fails with the invalid-login text, a packages
// page without "schedom" or the DSL information link and an information page
// without the downloaded volume with the server-unreachable text; a failed
// fetch changes no figure.
void DommelGetUsage();

// The request steps: 1 the login; 2 the packages page; 3 the DSL information
// window for query. Another step number issues nothing.
void DommelRequest(int16_t step, const QString &query = QString());

// Cleans a page and returns it: tabs become blanks; line feeds and "&nbsp;"
// go; "</tr>" becomes CR LF; runs of blanks become one; "| |" becomes "|";
// each repeated until none is left, letter case ignored.
QString DommelCleanHtml(const QString &text);

// A figure with "KB", "Ko", "GB" or "Go" (else MB) as whole MB, kept form.
QString DommelToMB(const QString &figure);

} // namespace providers
