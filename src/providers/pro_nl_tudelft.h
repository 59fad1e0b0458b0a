// The TU Delft usage retrieval: the account service's form page and its
// hidden "File" values, the sign-on, and the connection records of the asked
// month: a log row per record after the "Fttd" heading, the used volumes
// from the totals line against the upload limit of 51200 MB.
//
// Places (host roles in section "Hosts"): TudelftAccountService (HTTPS) and
// TudelftSecondSite (plain HTTP, its traffic page only).
#pragma once

#include <QString>
#include <cstdint>

namespace providers {

// month: "-1" for the current month, else "1" to "12" (a month after the
// current one is last year's). Fills UsedTotal, UsedUpstream, MaxUpstream
// ("51200"), Upstream and Date (the last record's), empties MaxTotal, and
// rewrites the account log ("date time;duration;upload;download") under the
// provider key. A sign-on reply without its "File" field fails with the
// invalid-login text; a step without a page or a page without its totals
// line fails with the server-unreachable text; either way the log and the
// saved figures stay.
void TudelftGetUsage(const QString &month);

// The request steps: 1 the form page; 2 the sign-on with the form values
// value1 and value2; 3 the records of month with the form value value1
// ("-1" checks the current month's item of the month menu); 4 the second
// site's traffic page. Another step number issues nothing.
void TudelftRequest(int16_t step, const QString &month, const QString &value1 = QString(),
                    const QString &value2 = QString());

// Cleans a page and returns it: tabs become blanks, carriage returns and
// line feeds become "<tr>", "&nbsp;" becomes "total", runs of blanks become
// one and every blank becomes "|"; each repeated until none is left, letter
// case ignored.
QString TudelftCleanHtml(const QString &text);

// A volume with its unit ("kb", "mb", "gb", any case) as whole MB; "" when
// it names no unit.
QString TudelftToMB(const QString &text);

// "-jan-" ... "-dec-" (Dutch "maa" and "mei", "oct") as "/mm/"; letter case
// counts.
QString TudelftMonthToNumber(const QString &text);

// A duration's minute mark "'" as "m" and second mark '"' as "s".
QString TudelftTimeUnits(const QString &text);

} // namespace providers
