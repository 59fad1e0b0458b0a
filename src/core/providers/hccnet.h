// HCCnet Netherlands: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr ProviderLink kHccnetLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
    {{&LangTexts::TxtLinkWebmail}, "WebmailSite", "/", true},
};

inline constexpr LogColumnLayout kHccnetLogColumns[] = {
    {3, 300, &LangTexts::TxtColDate},
    {4, 200, &LangTexts::TxtDownload},
    {4, 200, &LangTexts::TxtUpload},
    {4, 200, &LangTexts::TxtColTotal},
};

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kHccnetHosts[] = {
    // HCCnet: the customer site (sign-on and data-usage overview).
    {"HccnetCustomerSite", "www.hccnet.nl"},
    // The web links of its menu.
    {"HccnetMainSite", "www.hccnet.nl"},
    {"HccnetWebmailSite", "webmail.hccnet.nl"},
};

inline constexpr ProviderDescriptor kHccnetProvider{
    .listName = "HCCnet Netherlands",
    .key = "Hccnet",
    .shortName = "HCCnet",
    .country = Country::Netherlands,
    .programTrayIcon = true,
    .commandLineId = "hccnet",
    .displayType = {"4"},
    .statistics = StatisticsRows::Hidden,
    .tray = TrayFigure::UsedTotal,
    .log = {.columns = kHccnetLogColumns, .barColumn = 4, .secondColumn = 3},
    .menu = kHomeAndWebmailMenu,
    .links = kHccnetLinks,
    .hosts = kHccnetHosts,
    .account = {.enableTrayIcon = false},
};

} // namespace core
