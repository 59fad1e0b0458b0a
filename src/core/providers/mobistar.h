// Mobistar Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kMobistarHosts[] = {
    // Mobistar: the web portal (login over HTTPS, the other pages over HTTP).
    {"MobistarWebSite", "www.mobistar.be"},
    // The web links of its menu.
    {"MobistarMainSite", "www.mobistar.be"},
};

inline constexpr ProviderDescriptor kMobistarProvider{
    .listName = "Mobistar Belgium",
    .key = "Mobistar",
    .shortName = "Mobistar",
    .country = Country::Belgium,
    .commandLineId = "mobistar",
    .displayType = {"0"},
    .tray = TrayFigure::UsedTotal,
    .menuMonth = MenuVisibility::Shown,
    .menu = kHomePageMenu,
    .links = kHomePageLinks,
    .hosts = kMobistarHosts,
};

} // namespace core
