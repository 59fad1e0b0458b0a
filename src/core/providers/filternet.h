// Filternet Netherlands: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kFilternetHosts[] = {
    {"FilternetCustomerSite", "www.filternet.nl"},
    // The web links of its menu.
    {"FilternetMainSite", "www.filternet.nl"},
    {"FilternetWebmailSite", "webmail.filternet.nl"},
};

inline constexpr ProviderDescriptor kFilternetProvider{
    .listName = "Filternet Netherlands",
    .key = "Filternet",
    .shortName = "Filternet",
    .country = Country::Netherlands,
    .commandLineId = "filternet",
    .displayType = {"0", "3"},
    .statistics = StatisticsRows::WhileLimit,
    .tray = TrayFigure::TotalWhileLimit,
    .log = {.columns = kDateUploadDownloadTotalColumns, .barColumn = 4, .secondColumn = 2},
    .menuStatistics = MenuVisibility::Limit,
    .menuMonth = MenuVisibility::Shown,
    .menu = kHomeAndWebmailMenu,
    .links = kHomeAndWebmailLinks,
    .hosts = kFilternetHosts,
};

} // namespace core
