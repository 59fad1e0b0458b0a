// The FreedomNet usage retrieval: one request to the provider's usage service
// with the account in its query, answered by comma-separated figures in GB
// (field 0 the volume used, field 2 the limit).
//
// Place (host role in section "Hosts"): FreedomnetUsageService.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace providers {

// The figures of a reply in whole MB (kept form); Total empty when the limit
// is 0. Nothing unless fields 0 and 2 both hold a number.
struct FreedomnetFigures {
    QString UsedTotal, MaxTotal;
    std::optional<QString> Total;
};
std::optional<FreedomnetFigures> FreedomnetReadReply(const QString &reply);

// The usage fetch: fills UsedTotal, MaxTotal, Total and Date (today). A reply
// with "HOST ERROR" fails with the update-failed text, one with "TEMP.U" or
// without numbers in fields 0 and 2 with the server-unreachable text; a
// failed fetch changes no figure.
void FreedomnetGetUsage();

// The request step: 1 the usage service's reply for the account. Another
// step number issues nothing.
void FreedomnetRequest(int16_t step);

} // namespace providers
