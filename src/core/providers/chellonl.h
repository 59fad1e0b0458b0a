// Chello Netherlands: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr PackEntry kChellonlPacks[] = {
    {"Starter", 500}, {"Easy", 1024}, {"Light", 0}, {"Classic", 0}, {"Plus", 0}};
inline constexpr PackList kChellonlPackList{"Chellonl", kChellonlPacks, 0};

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kChellonlHosts[] = {
    {"ChellonlDataUsageSite", "www.chello.nl"},
    // The web links of its menu.
    {"ChellonlMainSite", "www.chello.nl"},
    {"ChellonlWebmailSite", "webmail.chello.nl"},
};

inline constexpr ProviderDescriptor kChellonlProvider{
    .listName = "Chello Netherlands",
    .key = "Chellonl",
    .shortName = "Chello",
    .country = Country::Netherlands,
    .commandLineId = "chellonl",
    .packs = &kChellonlPackList,
    .displayType = {"0", "3"},
    .statistics = StatisticsRows::WhileLimit,
    .tray = TrayFigure::TotalWhileLimit,
    .menuStatistics = MenuVisibility::Limit,
    .menuMonth = MenuVisibility::Hidden,
    .menu = kHomeAndWebmailMenu,
    .links = kHomeAndWebmailLinks,
    .hosts = kChellonlHosts,
    .account = {.packList = "Chellonl", .enableTrayIcon = false, .showType = true},
};

} // namespace core
