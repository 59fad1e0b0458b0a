// The Caiway usage retrieval: the customer site's sign-on and its broadband
// data-usage page, from which the period's end, the volume available and
// the volume used are read. The site gives no daily rows: the account log
// is left empty.
//
// Place (host role in section "Hosts"): CaiwayCustomerSite (both steps,
// HTTP).
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace providers {

// The usage fetch: fills Date (the period's end as the page writes it),
// MaxTotal, UsedTotal and Total (rounded percentage; a limit of 0 leaves it),
// and empties the account log under the key "Caiway". A refused login fails
// with the invalid-login text; a site that does not answer or a page without
// the available or used volume with the server-unreachable text; either
// leaves the log and the saved figures as they were.
void CaiwayGetUsage();

// The request steps: 1 the sign-on (POST with the account); 2 the
// data-usage page, fetched at once (synchronous open). Another step number
// issues nothing.
void CaiwayRequest(int16_t step);

// What the data-usage page gives: the text after "tot" (behind "Periode") up
// to the next "<", trimmed; the number after ":" behind "Totaal
// beschikbaar" and behind "Verbruikt", each up to "Mb". A volume whose
// marks are not all there is missing.
struct CaiwayReading {
    QString date;
    std::optional<double> available;
    std::optional<double> used;
};
CaiwayReading CaiwayReadUsage(const QString &page);

} // namespace providers
