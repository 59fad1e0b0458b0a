// FullADSL Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr MenuCaption kFulladslMenu[] = {
    {&LangTexts::TxtLinkHomePage},
};

inline constexpr ProviderLink kFulladslLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
};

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
    .commandLineId = "fulladsl",
    .displayType = {"0"},
    .tray = TrayFigure::UsedTotal,
    .menuMonth = MenuVisibility::Shown,
    .menu = kFulladslMenu,
    .links = kFulladslLinks,
    .hosts = kFulladslHosts,
};

} // namespace core
