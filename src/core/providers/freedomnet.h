// FreedomNet Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kFreedomnetHosts[] = {
    // FreedomNet: the usage service.
    {"FreedomnetUsageService", "www.freedomnet.be"},
    // The web links of its menu.
    {"FreedomnetMainSite", "www.freedomnet.be"},
};

inline constexpr ProviderDescriptor kFreedomnetProvider{
    .listName = "FreedomNet Belgium",
    .key = "Freedomnet",
    .shortName = "FreedomNet",
    .country = Country::Belgium,
    .commandLineId = "freedomnet",
    .displayType = {"0"},
    .tray = TrayFigure::UsedTotal,
    .menuMonth = MenuVisibility::Shown,
    .menu = kHomePageMenu,
    .links = kHomePageLinks,
    .hosts = kFreedomnetHosts,
};

} // namespace core
