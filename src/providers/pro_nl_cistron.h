// The Cistron usage retrieval: the user centre's sign-on with the account in
// its query, then the DSL traffic table of the asked month ("|" cells, one
// row per line): a log row per day, the used volumes from the total row and
// the limit from the chosen subscription.
//
// Place (host role in section "Hosts"): CistronUserCentre.
#pragma once

#include <QString>

namespace providers {

// month: "-1" for the current month (its month-menu item is checked), else
// "1" to "12" (a month after the current one is last year's). Fills
// UsedUpstream, UsedTotal, MaxTotal (by the subscription), Total and Date
// (the last day row's), and rewrites the account log
// ("date;upload;download;total" in MB) under the key "Cistron". A refused
// login fails with the invalid-login text; a page without its total row or
// an empty reply fails with the server-unreachable text; either way the log
// and the saved figures stay.
void CistronGetUsage(const QString &month);

// Cleans a page in place and returns it: tabs become blanks, "&nbsp;" goes,
// runs of blanks become one; each repeated until none is left, letter case
// ignored. Line feeds stay.
QString CistronCleanHtml(QString &text);

// The limit in MB of a subscription ("Cistron 512" ...); empty for another.
QString CistronPackLimit(const QString &type);

} // namespace providers
