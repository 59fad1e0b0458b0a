// Tiscali Netherlands: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kTiscalinlHosts[] = {
    // Tiscali Netherlands: the web site's data-traffic pages.
    {"TiscalinlWebSite", "www.tiscali.nl"},
    // The web links of its menu.
    {"TiscalinlMainSite", "www.tiscali.nl"},
    {"TiscalinlWebmailSite", "webmail.tiscali.nl"},
};

inline constexpr ProviderDescriptor kTiscalinlProvider{
    .listName = "Tiscali Netherlands",
    .key = "Tiscalinl",
    .shortName = "Tiscali",
    .country = Country::Netherlands,
    .commandLineId = "tiscalinl",
    .displayType = {"0", "3"},
    .statistics = StatisticsRows::WhileLimit,
    .tray = TrayFigure::TotalWhileLimit,
    .log = {.columns = kDateTotalColumns, .barColumn = 2},
    .menuStatistics = MenuVisibility::Limit,
    .menu = kHomeAndWebmailMenu,
    .links = kHomeAndWebmailLinks,
    .hosts = kTiscalinlHosts,
};

} // namespace core
