// Solcon Netherlands: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kSolconHosts[] = {
    // Solcon and Filternet: the same customer site on two hosts.
    {"SolconCustomerSite", "www.solcon.nl"},
    // The web links of its menu.
    {"SolconMainSite", "www.solcon.nl"},
    {"SolconWebmailSite", "webmail.solcon.nl"},
};

inline constexpr ProviderDescriptor kSolconProvider{
    .listName = "Solcon Netherlands",
    .key = "Solcon",
    .shortName = "Solcon",
    .country = Country::Netherlands,
    .commandLineId = "solcon",
    .displayType = {"0", "3"},
    .statistics = StatisticsRows::WhileLimit,
    .tray = TrayFigure::TotalWhileLimit,
    .log = {.columns = kDateUploadDownloadTotalColumns, .barColumn = 4, .secondColumn = 2},
    .menuStatistics = MenuVisibility::Limit,
    .menuMonth = MenuVisibility::Shown,
    .menu = kHomeAndWebmailMenu,
    .links = kHomeAndWebmailLinks,
    .hosts = kSolconHosts,
};

} // namespace core
