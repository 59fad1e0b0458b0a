// The HetNet usage retrieval: the single sign-on of the service host, the
// list of bills, the first bill's invoice (the data limit) and its ADSL
// details (one usage line per connection period), added up to the month's
// usage.
//
// Place (host role in section "Hosts"): HetnetServiceHost (all steps, HTTP).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace providers {

// The usage fetch: fills MaxTotal, UsedTotal (whole MB), Date (the last
// dated usage line's, as "dd/mm/yyyy") and Total (the truncated
// percentage), and rewrites the account log ("date;period;MB") under the
// key "Hetnet". A refused login fails with the invalid-login text; a site
// that does not answer, or pages without the bills link or the data limit,
// with the server-unreachable text. A failed fetch leaves the log and the
// saved figures as they were. A limit of 0 leaves Total as it was.
void HetnetGetUsage();

// The request steps: 1 the sign-on (POST with the account and the return
// address); 2 the bills page for the bill reference value; 3 the invoice and
// 4 the ADSL details of the bill number value. Another step number issues
// nothing.
void HetnetRequest(int16_t step, const QString &value = QString());

// Cleans a page in place and returns it: tabs become blanks, line feeds go,
// "</tr>" becomes CR LF, "</td>" becomes "|", runs of blanks become one;
// each repeated until none is left, letter case ignored.
QString HetnetCleanHtml(QString &text);

// Dutch month abbreviations ("jan" .. "dec", any letter case) become
// "/01/" .. "/12/", then every blank goes; the text is changed in place and
// returned.
QString HetnetMonthToNumber(QString &text);

// What the cleaned ADSL details give: a log row per usage line (five cells
// split at "|", the period cell not "-", not the heading), the sum of the
// volumes, and the date of the last dated line. A usage line whose date cell
// is 3 characters or shorter takes the date before it (date at first).
struct HetnetReading {
    QList<QStringList> rows;   // date; period; MB
    double usedTotal = 0;
    QString date;
};
HetnetReading HetnetReadDetails(const QString &cleanedPage, const QString &date);

} // namespace providers
