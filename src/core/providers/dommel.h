// Dommel Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kDommelHosts[] = {
    // Dommel: the customer portal (HTTPS).
    {"DommelCustomerPortal", "www.dommel.be"},
    // The web links of its menu.
    {"DommelMainSite", "www.dommel.be"},
};

inline constexpr ProviderDescriptor kDommelProvider{
    .listName = "Dommel Belgium",
    .key = "Dommel",
    .shortName = "Dommel",
    .country = Country::Belgium,
    .commandLineId = "dommel",
    .displayType = {"9"},
    .bars = UsageBars::Download,
    .tray = TrayFigure::Download,
    .menu = kHomePageMenu,
    .links = kHomePageLinks,
    .hosts = kDommelHosts,
};

} // namespace core
