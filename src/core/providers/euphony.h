// Euphony Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr ProviderLink kEuphonyLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
    {{&LangTexts::TxtLinkWebmail}, "WebmailSite", ""},
};

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kEuphonyHosts[] = {
    // Euphony: the customer site (login, overview, quota history).
    {"EuphonyCustomerSite", "www.euphony.be"},
    // The web links of its menu.
    {"EuphonyMainSite", "www.euphony.be"},
    {"EuphonyWebmailSite", "webmail.euphony.be"},
};

inline constexpr ProviderDescriptor kEuphonyProvider{
    .listName = "Euphony Belgium",
    .key = "Euphony",
    .shortName = "Euphony",
    .country = Country::Belgium,
    .commandLineId = "euphony",
    .displayType = {"0"},
    .hasWebSpace = true,
    .tray = TrayFigure::UsedTotal,
    .log = {.columns = kDateTotalColumns, .barColumn = 2},
    .menu = kHomeAndWebmailMenu,
    .links = kEuphonyLinks,
    .hosts = kEuphonyHosts,
    .account = {.suffix = "@EUPHONY", .showTrayUpload = true, .showUpdateWebSpace = true, .showTrayDouble = true},
};

} // namespace core
