// The Solcon and Filternet usage retrieval (one customer site on two hosts):
// the sign-on, the choice of the account's connection, and the traffic table
// of the asked month: the limit from the fair-use or connection row, the used
// volume from the total row, a log row per day.
//
// Places (host roles in section "Hosts"): SolconCustomerSite, and
// FilternetCustomerSite for the provider key "Filternet".
#pragma once

#include <QString>
#include <cstdint>

namespace providers {

// month: "-1" for the current month, else "1" to "12" (a month after the
// current one is last year's). Fills MaxTotal (empty without a limit row),
// UsedTotal, Total and Date (the last day row's), and rewrites the account
// log ("dd/mm/yyyy;upload;download;total" in MB) under the provider key. A
// refused login fails with the invalid-login text; a step without a page or
// a table without its total row fails with the server-unreachable text;
// either way the log and the saved figures stay.
void SolconGetUsage(const QString &month);

// The request steps: 1 the sign-on; 2 the choice of the connection named by
// selection; 3 the traffic table of month ("-1" checks the current month's
// item of the month menu). Another step number issues nothing.
void SolconRequest(int16_t step, const QString &month, const QString &selection = QString());

// The option value of the account's connection in a piece of the sign-on's
// reply: the first of the known connection names found (in their order, not
// the page's), the quoted value before it; empty when none is named.
QString SolconPackName(const QString &text);

// Cleans a page in place and returns it: tabs become blanks, line feeds go,
// "&nbsp;" becomes "total", runs of blanks become one; each repeated until
// none is left, letter case ignored.
QString SolconCleanHtml(QString &text);

} // namespace providers
