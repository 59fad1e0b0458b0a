// The BelCenter usage retrieval: one request to the provider's quota service
// with the account in its query, answered by a small XML document holding the
// limit, the volume used, the date of the figures and the volume pack.
//
// Place (host role in section "Hosts"): BelcenterQuotaService.
#pragma once

#include <QString>
#include <optional>

namespace providers {

// The figures of a quota document, in the kept form. Pack and Total are
// empty when their limit is 0 (the fields then keep their values).
struct BelcenterFigures {
    QString MaxTotal, UsedTotal, Date, UsedPack, MaxPack;
    std::optional<QString> Pack, Total;
};

// Reads a quota document: nothing unless it is complete ("</DSL_XML>") and
// holds a number in both <Limit> and <Used>.
std::optional<BelcenterFigures> BelcenterReadDocument(const QString &document);

// The usage fetch: fills MaxTotal, UsedTotal, Date, UsedPack, MaxPack, Pack
// and Total. A document that is not complete, or lacks the limit or the used
// volume, fails the fetch with the server-unreachable text and changes no
// figure. Keeps no account log.
void BelcenterGetUsage();

} // namespace providers
