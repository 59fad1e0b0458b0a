// Chello Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr PackEntry kChelloPacks[] = {
    {"Starter", 1000}, {"Easy", 2000}, {"Classic", 40000}, {"Plus", 60000}, {"Professional Classic", 80000},
    {"Extreme", 0}};
inline constexpr PackList kChelloPackList{"Chello", kChelloPacks, 1000};

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kChelloHosts[] = {
    // Chello: the data-usage sites of Belgium and the Netherlands.
    {"ChelloDataUsageSite", "www.chello.be"},
    // The web links of its menu.
    {"ChelloMainSite", "www.chello.be"},
    {"ChelloWebmailSite", "webmail.chello.be"},
};

inline constexpr ProviderDescriptor kChelloProvider{
    .listName = "Chello Belgium",
    .key = "Chello",
    .shortName = "Chello",
    .country = Country::Belgium,
    .listed = false,
    .commandLineId = "chello",
    .packs = &kChelloPackList,
    .displayType = {"0", "3"},
    .statistics = StatisticsRows::WhileLimit,
    .tray = TrayFigure::TotalWhileLimit,
    .menuStatistics = MenuVisibility::Limit,
    .menuMonth = MenuVisibility::Hidden,
    .menu = kHomeAndWebmailMenu,
    .links = kHomeAndWebmailLinks,
    .hosts = kChelloHosts,
    .account = {.packList = "Chello", .showType = true},
};

} // namespace core
