// Yabu Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kYabuHosts[] = {
    // Yabu: the usage service; the domain name that opens its request path.
    {"YabuUsageService", "www.yabu.be"},
    {"YabuDomain", "yabu.be"},
    // The web links of its menu.
    {"YabuMainSite", "www.yabu.be"},
};

inline constexpr ProviderDescriptor kYabuProvider{
    .listName = "Yabu Belgium",
    .key = "Yabu",
    .shortName = "Yabu",
    .country = Country::Belgium,
    .commandLineId = "yabu",
    .displayType = {"0"},
    .billingPeriod = true,
    .bars = UsageBars::TotalPeriod,
    .secondBar = SecondBar::Shown,
    .tray = TrayFigure::TotalAndPeriod,
    .menu = kHomePageMenu,
    .links = kHomePageLinks,
    .hosts = kYabuHosts,
};

} // namespace core
