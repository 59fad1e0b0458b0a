// The Scarlet usage retrieval. A fetch signs on to the customer pages,
// chooses the ADSL contract when the site asks which contract to manage,
// fetches the usage overview (up to three times until it is that page),
// reads the used volume and the limit, and rewrites the account log with one
// row per line of the usage table.
//
// Place (host role in section "Hosts"): ScarletCustomerSite (the customer
// pages, HTTP).
#pragma once

#include <QString>
#include <cstdint>

namespace providers {

// The usage fetch: fills UsedTotal, MaxTotal, Total and Date (the last
// logged line's) and rewrites the account log ("date;download;upload;total"
// in MB) under the key "Scarlet".
void ScarletGetUsage();

// The request step: 1 the sign-on (POST). Another step issues nothing.
void ScarletRequest(int16_t step);

// A usage cell in MB, rounded, as text: "," read as "."; "kB" / 1024, "GB"
// x 1024, otherwise the figure itself.
QString ScarletToMB(const QString &text);

// The Dutch and French month names (any letter case) replaced by "/01/" to
// "/12/", then every blank removed ("1 januari 2006" gives "1/01/2006");
// the text is changed in place and returned.
QString ScarletMonthToNumber(QString &text);

// Cleans a page in place and returns it: tabs become blanks, line feeds and
// "&nbsp;" go, "</td>" becomes "|" and "</tr>" a line end, runs of blanks
// become one and "| |" one "|"; each repeated until none is left, letter
// case ignored.
QString ScarletCleanHtml(QString &text);

// The limit of the cleaned usage page in MB, in the kept form: the figure
// after "De limiet van uw on-line verbruik staat momenteel ingesteld op" in
// the unit right after it ("GB" or "MB"; "." or "," as decimal mark);
// "256000" when there is no such
// figure or it is 0.
QString ScarletLimit(const QString &page);

} // namespace providers
