// The HCCnet usage retrieval: the customer site's sign-on, the choice of the
// ADSL data-usage overview, and the overview's table read row by row: the
// first row gives the current figures, every row goes to the account log.
//
// Place (host role in section "Hosts"): HccnetCustomerSite (both steps,
// HTTPS).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace providers {

// The usage fetch: fills UsedTotal, UsedUpstream (whole MB) and Date (the
// first row's date cell, in proper case), and rewrites the account log
// ("date;download;upload;total" in MB) under the key "Hccnet". The site
// names no limit. A fetch that reads no data row (a refused login, a site
// that did not answer) fails with the server-unreachable text, leaving the
// log and the saved figures as they were.
void HccnetGetUsage();

// The request steps: 1 the sign-on (POST with the account), 2 the choice of
// the data-usage overview (POST). Another step number issues nothing.
void HccnetRequest(int16_t step);

// Cleans a page in place and returns it: tabs become blanks, line feeds and
// "&nbsp;" go, "</tr>" becomes CR LF, runs of blanks become one, "| |"
// becomes "|"; each repeated until none is left, letter case ignored.
QString HccnetCleanHtml(QString &text);

// What the cleaned overview gives: a log row per data row, in page order,
// and the first row's figures. A data row is a line that splits at "</td>"
// into three cells and what follows the last one; "," goes from the volumes.
struct HccnetReading {
    QList<QStringList> rows;   // date; download; upload; total
    QString usedTotal;
    QString usedUpstream;
    QString date;
};
HccnetReading HccnetReadOverview(const QString &cleanedPage);

} // namespace providers
