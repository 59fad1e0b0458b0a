// Zeelandnet Netherlands: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr MenuCaption kZeelandnetMenu[] = {
    {&LangTexts::TxtLinkHomePage}, {nullptr, "-"}, {&LangTexts::TxtLinkPip}, {nullptr, "-"},
    {&LangTexts::TxtLinkWebmail},
};

inline constexpr ProviderLink kZeelandnetLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
    {{&LangTexts::TxtLinkWebmail}, "MainSite", "/webmail/"},
    {{&LangTexts::TxtLinkPip}, "SecureCustomerSite", "/pip/index.php?", true},
};

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kZeelandnetHosts[] = {
    // Zeelandnet: the secure customer site.
    {"ZeelandnetSecureCustomerSite", "secure.zeelandnet.nl"},
    // The web links of its menu.
    {"ZeelandnetMainSite", "www.zeelandnet.nl"},
};

inline constexpr ProviderDescriptor kZeelandnetProvider{
    .listName = "Zeelandnet Netherlands",
    .key = "Zeelandnet",
    .shortName = "Zeelandnet",
    .country = Country::Netherlands,
    .commandLineId = "zeelandnet",
    .displayType = {"0"},
    .billingPeriod = true,
    .bars = UsageBars::TotalPeriod,
    .secondBar = SecondBar::Shown,
    .tray = TrayFigure::TotalAndPeriod,
    .log = {.columns = kDateUploadDownloadTotalColumns, .barColumn = 4, .secondColumn = 2},
    .menuMonth = MenuVisibility::Shown,
    .menu = kZeelandnetMenu,
    .links = kZeelandnetLinks,
    .hosts = kZeelandnetHosts,
    .account = {.showDoubleLimit = true, .showTrayDouble = true},
};

} // namespace core
