// The Edpnet usage retrieval: the traffic page asked with the account in its
// query, the detail table brought by the page's post-back, and the table read
// row by row (off-peak traffic counted at half) against a limit of 102400 MB.
//
// Places (host roles in section "Hosts"): EdpnetMainSite (the traffic page)
// and EdpnetTrafficDetailSite (the detail post-back).
#pragma once

#include <QString>
#include <cstdint>

namespace providers {

// The usage fetch: fills UsedTotal, UsedUpstream, Date (the first row's),
// MaxTotal, Total and the billing period, and rewrites the account log
// ("date;download;upload;total" in MB) under the key "Edpnet". A fetch that
// reads no table row fails with the server-unreachable text, leaving the
// log and the saved figures as they were.
void EdpnetGetUsage();

// The request steps: 1 the traffic page for the account; 2 the detail
// post-back with the view-state id arg1 and the event target arg2; 3 the
// control panel; 4 the detail page. Another step number issues nothing.
void EdpnetRequest(int16_t step, const QString &arg1 = QString(), const QString &arg2 = QString());

// Cleans a page in place and returns it: tabs become blanks, line feeds,
// "&nbsp;" and every "." (thousands separators) go, runs of blanks become
// one; each repeated until none is left, letter case ignored.
QString EdpnetCleanHtml(QString &text);

} // namespace providers
