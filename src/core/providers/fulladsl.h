// FullADSL Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kFulladslHosts[] = {
    // FullADSL and dxADSL: the customer sites.
    {"FulladslCustomerSite", "www.fulladsl.be"},
    // The web links of its menu.
    {"FulladslMainSite", "www.fulladsl.be"},
};

inline constexpr ProviderDescriptor kFulladslProvider{
    .listName = "FullADSL Belgium",
    .key = "Fulladsl",
    .shortName = "FullADSL",
    .country = Country::Belgium,
    .commandLineId = "fulladsl",
    .displayType = {"0"},
    .tray = TrayFigure::UsedTotal,
    .menuMonth = MenuVisibility::Shown,
    .menu = kHomePageMenu,
    .links = kHomePageLinks,
    .hosts = kFulladslHosts,
};

} // namespace core
