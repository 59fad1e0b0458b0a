// The Skynet usage and web-space retrieval. A fetch signs on to the customer
// pages (waiting out their "please wait" page once), reads the month's
// volume, the limit, the volume packs left and the running pack from the
// volume page, then the month's connection history into the account log, and
// signs off. A past month takes its total from the history. The web-space
// entry asks the provider's status service for the site's address, quota and
// use.
//
// Places (host roles in section "Hosts"): SkynetCustomerSite (the customer
// pages, HTTPS) and SkynetWebspaceService (the web-space status service,
// HTTP).
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace providers {

// The usage fetch for month ("-1" the current month, else "1" to "12"):
// fills UsedTotal, MaxTotal, MaxUpstream, Total, Packs, MaxPack, UsedPack,
// Pack, LogTotal and Date; rewrites the account log with one row per
// connection ("date and time;duration;upload MB;download MB") under the key
// "Skynet". With SkynetCompensate "1" a current-month fetch adds 5120 MB to
// the used volume and the limit.
void SkynetGetUsage(const QString &month);

// The web-space fetch: fills SiteURL, SiteMax, SiteUsed (MB) and SiteDate.
// A reply without the figures fails the fetch and leaves the fields alone.
void SkynetGetWebspace();

// The request steps: 1 the volume page (GET), 2 the sign-on (POST), 3 the
// history of the month (POST), 5 the web-space status (POST), 6 sign-off.
// Before any step the month "-1" becomes the current month's number and the
// month menu shows that month alone checked. Another step issues nothing.
void SkynetRequest(int16_t step, const QString &month);

// Cleans a page in place and returns it: the layout tags of the volume and
// history tables, tabs (to blanks), line ends and "<STRONG>" go; letter case
// ignored.
QString SkynetCleanHtml(QString &text);

// "g GB m MB" in MB as text (not rounded); a text without "GB" reads as its
// MB figure.
QString SkynetParseVolume(const QString &text);

// "g GB m MB" in MB, each part read by the locale's conversion; nullopt when
// either part is no number or the text has no "GB".
std::optional<double> SkynetSplitUnit(const QString &text);

// A history cell in MB, rounded, as text: "." removed; "Kb" / 1024, "Gb"
// x 1024, otherwise the figure itself.
QString SkynetToMB(const QString &text);

} // namespace providers
