// The Euphony usage and web-space retrieval. The login (the account in the
// query) answers with the account's overview, which holds this month's volume
// and limit, or the limit and the excess once the limit is passed, and the
// web space's address, size and share in use; the quota history gives one
// row per month for the account log.
//
// Place (host role in section "Hosts"): EuphonyCustomerSite.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace providers {

struct EuphonyUsage {
    QString UsedTotal, MaxTotal;
    std::optional<QString> Total;   // nothing for a limit of 0
};
// Reads an overview page: nothing unless it states this month's volume in
// one of its two forms, with numbers.
std::optional<EuphonyUsage> EuphonyReadOverview(const QString &page);

// The log rows ("Month Year", MB) of a cleaned history text: every line but
// the first whose text after its first ":" names GB, MB or KB.
QList<QStringList> EuphonyLogRows(const QString &cleanedHistory);

struct EuphonyWebspace {
    QString SiteURL, SiteMax, SiteUsed;
};
// Reads the web space of an overview page: nothing without
// "Gebruikte webruimte:".
std::optional<EuphonyWebspace> EuphonyReadWebspace(const QString &page);

// The usage fetch: fills UsedTotal, MaxTotal, Total and Date (today) and
// rewrites the account log under the key "Euphony". An overview without
// this month's volume fails with the server-unreachable text and changes no
// figure and not the log; a history page that does not come keeps the log.
void EuphonyGetUsage();

// The web-space fetch: fills SiteURL, SiteMax, SiteUsed and SiteDate. An
// overview without the web space fails with the server-unreachable text and
// changes no site field.
void EuphonyGetWebspace();

// A figure with "KB" or "GB" (else MB) as whole MB, kept form.
QString EuphonyToMB(const QString &figure);

// Cleans a page in place and returns it: tabs become blanks; line feeds and
// "&nbsp;" go; "</tr>" becomes CR LF; "</td>" becomes "|"; "||" becomes "|";
// runs of blanks become one; each repeated until none is left, letter case
// ignored.
QString EuphonyCleanHtml(QString &text);

} // namespace providers
