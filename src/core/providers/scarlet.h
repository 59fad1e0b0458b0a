// Scarlet Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr MenuCaption kScarletMenu[] = {
    {&LangTexts::TxtLinkHomePage},  {nullptr, "-"}, {&LangTexts::TxtLinkScarletHelpdesk},
    {&LangTexts::TxtLinkMyScarlet}, {nullptr, "-"}, {&LangTexts::TxtLinkWebmail},
};

inline constexpr ProviderLink kScarletLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
    {{&LangTexts::TxtLinkScarletHelpdesk}, "MainSite", "/nl/support/"},
    {{&LangTexts::TxtLinkMyScarlet}, "CustomerSite", "/"},
    {{&LangTexts::TxtLinkWebmail}, "MainSite", "/nl/consumer/webmail/"},
};

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kScarletHosts[] = {
    // Scarlet: the customer pages (HTTP).
    {"ScarletCustomerSite", "www.scarlet.be"},
    // The web links of its menu.
    {"ScarletMainSite", "www.scarlet.be"},
};

inline constexpr ProviderDescriptor kScarletProvider{
    .listName = "Scarlet Belgium",
    .key = "Scarlet",
    .shortName = "Scarlet",
    .country = Country::Belgium,
    .commandLineId = "scarlet",
    .displayType = {"0"},
    .tray = TrayFigure::Total,
    .log = {.columns = kDateDownloadUploadTotalColumns, .barColumn = 4, .secondColumn = 3},
    .menu = kScarletMenu,
    .links = kScarletLinks,
    .hosts = kScarletHosts,
    .account = {.suffix = "@SCARLET"},
};

} // namespace core
