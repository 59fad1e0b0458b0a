// Yabu Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr MenuCaption kYabuMenu[] = {
    {&LangTexts::TxtLinkHomePage},
};

inline constexpr ProviderLink kYabuLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
};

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
    .commandLineId = "yabu",
    .displayType = {"0"},
    .billingPeriod = true,
    .bars = UsageBars::TotalPeriod,
    .secondBar = SecondBar::Shown,
    .tray = TrayFigure::TotalAndPeriod,
    .menu = kYabuMenu,
    .links = kYabuLinks,
    .hosts = kYabuHosts,
    .account = {"", nullptr, {false, false, true, false, false, true, true, true, false, false, false, false}},
};

} // namespace core
