// BelCenter Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kBelcenterHosts[] = {
    // BelCenter: the quota service answering with the account's document.
    {"BelcenterQuotaService", "www.belcenter.be"},
    // The web links of its menu.
    {"BelcenterMainSite", "www.belcenter.be"},
};

inline constexpr ProviderDescriptor kBelcenterProvider{
    .listName = "BelCenter Belgium",
    .key = "Belcenter",
    .shortName = "BelCenter",
    .country = Country::Belgium,
    .commandLineId = "belcenter",
    .displayType = {"2"},
    .bars = UsageBars::TotalPack,
    .secondBar = SecondBar::Shown,
    .tray = TrayFigure::TotalWithPack,
    .menu = kHomePageMenu,
    .links = kHomePageLinks,
    .hosts = kBelcenterHosts,
    .account = {.suffix = "@BELCENTER"},
};

} // namespace core
