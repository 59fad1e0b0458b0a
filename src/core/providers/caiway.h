// Caiway Netherlands: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr LogColumnLayout kCaiwayLogColumns[] = {
    {3, 150, &LangTexts::TxtColFrom},
    {3, 150, &LangTexts::TxtColTo},
    {3, 150, &LangTexts::TxtColTotal},
};

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kCaiwayHosts[] = {
    // Caiway: the customer site (sign-on and data-usage page).
    {"CaiwayCustomerSite", "www.caiway.nl"},
    // The web links of its menu.
    {"CaiwayMainSite", "www.caiway.nl"},
    {"CaiwayWebmailSite", "webmail.caiway.nl"},
};

inline constexpr ProviderDescriptor kCaiwayProvider{
    .listName = "Caiway Netherlands",
    .key = "Caiway",
    .shortName = "Caiway",
    .country = Country::Netherlands,
    .commandLineId = "caiway",
    .displayType = {"0"},
    .tray = TrayFigure::Total,
    .log = {.columns = kCaiwayLogColumns, .barColumn = 3, .secondAsIs = true},
    .menuMonth = MenuVisibility::Hidden,
    .menu = kHomeAndWebmailMenu,
    .links = kHomeAndWebmailLinks,
    .hosts = kCaiwayHosts,
};

} // namespace core
