// The Zeelandnet usage retrieval: the secure customer site's sign-on, the
// usage overview (limit, used volume and billing period of the current or
// the asked month) and a page per day of the period, whose received and sent
// volumes make the log rows.
//
// Place (host role in section "Hosts"): ZeelandnetSecureCustomerSite.
#pragma once

#include <QString>
#include <cstdint>

namespace providers {

// month: "-1" for the current month, else "1" to "12" (a month after the
// current one is last year's). Fills MaxTotal (doubled with the DoubleLimit
// setting "1"), UsedTotal, Total, Period, PeriodDay (the day links),
// PeriodPercentage and Date (the last day's), and rewrites the account log
// ("dd/mm/yyyy;upload;download;total" in MB) under the key "Zeelandnet". A
// refused login fails with the invalid-login text; a step without a page, an
// overview without its limit, used volume or period, or a day page without
// either byte row fails with the server-unreachable text; either way the log
// and the saved figures stay.
void ZeelandnetGetUsage(const QString &month);

// The request steps: 1 the sign-on; 4 the overview of the current month; 2
// the overview of month; 3 the day page of the link query path ("?..."). Each
// call checks month's item of the month menu ("-1": the current month's) and
// leaves month as its number without a leading zero. Another step number
// issues nothing.
void ZeelandnetRequest(int16_t step, QString &month, const QString &path = QString());

// Cleans a page in place and returns it: tabs become blanks, line feeds and
// "&nbsp;" go, runs of blanks become one, the opening of a link's address
// goes and the closing quote of a tag becomes "|"; each repeated until none
// is left, letter case ignored.
QString ZeelandnetCleanHtml(QString &text);

// A figure in kB as whole MB ("2048 kB" gives "2"); a text without "kB" is
// already in MB and comes back unchanged.
QString ZeelandnetToMB(const QString &text);

// Dutch month names as "/mm/" and the blanks removed ("1 maart 2007" gives
// "1/03/2007"); the result is also left in text.
QString ZeelandnetMonthToNumber(QString &text);

} // namespace providers
