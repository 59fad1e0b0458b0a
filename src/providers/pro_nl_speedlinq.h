// The Speedlinq usage retrieval: the statistics service's list page (behind
// HTTP authentication) names the account's statistics; its per-day table of
// the asked month gives the used volumes (the total row) and a log row per
// day. No limit is known.
//
// Place (host role in section "Hosts"): SpeedlinqStatisticsService.
#pragma once

#include <QString>
#include <cstdint>

namespace providers {

// month: "-1" for the current month, else "1" to "12" (a month after the
// current one is last year's). Fills UsedTotal, UsedUpstream and Date (the
// last day row's), and rewrites the account log
// ("dd/mm/yyyy;download;upload;total" in MB) under the key "Speedlinq". A
// refused authorization, or a login holding ":" (which the service's
// authorization cannot carry; nothing is sent), fails with the
// invalid-login text; a step without a page or a table without its total
// row fails with the server-unreachable text; either way the log and the
// saved figures stay.
void SpeedlinqGetUsage(const QString &month);

// The request steps, each carrying the account as HTTP Basic authorization:
// 1 the list page; 2 the per-day table of month for the statistics
// identifier ("-1" checks the current month's item of the month menu).
// Another step number, or a login holding ":", issues nothing.
void SpeedlinqRequest(int16_t step, const QString &identifier, const QString &month);

// The authorization value of the account: "Basic " and the base64 of the
// UTF-8 "login:password".
QString SpeedlinqAuthorization(const QString &login, const QString &password);

// The month start the table is asked from: 02:01:01 UTC on day 1 of month
// in year, as Unix seconds (-1 outside 1970 to 2038).
int32_t SpeedlinqMonthStart(int month, int year);

// Cleans a page in place and returns it: tabs become blanks, line feeds go,
// "&nbsp;" becomes "total", runs of blanks become one; each repeated until
// none is left, letter case ignored.
QString SpeedlinqCleanHtml(QString &text);

} // namespace providers
