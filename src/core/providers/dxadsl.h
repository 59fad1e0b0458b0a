// dxADSL Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kDxadslHosts[] = {
    {"DxadslCustomerSite", "www.dxadsl.be"},
    // The web links of its menu.
    {"DxadslMainSite", "www.dxadsl.be"},
};

inline constexpr ProviderDescriptor kDxadslProvider{
    .listName = "dxADSL Belgium",
    .key = "Dxadsl",
    .shortName = "dxADSL",
    .country = Country::Belgium,
    .commandLineId = "dxadsl",
    .displayType = {"0"},
    .tray = TrayFigure::UsedTotal,
    .menuMonth = MenuVisibility::Shown,
    .menu = kHomePageMenu,
    .links = kHomePageLinks,
    .hosts = kDxadslHosts,
};

} // namespace core
