// HetNet Netherlands: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr LogColumnLayout kHetnetLogColumns[] = {
    {3, 150, &LangTexts::TxtColDate},
    {3, 150, &LangTexts::TxtPeriod},
    {3, 150, &LangTexts::TxtColTotal},
};

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kHetnetHosts[] = {
    // HetNet: the service host (sign-on, bills, invoice and ADSL details).
    {"HetnetServiceHost", "www.hetnet.nl"},
    // The web links of its menu.
    {"HetnetMainSite", "www.hetnet.nl"},
    {"HetnetWebmailSite", "webmail.hetnet.nl"},
};

inline constexpr ProviderDescriptor kHetnetProvider{
    .listName = "HetNet Netherlands",
    .key = "Hetnet",
    .shortName = "HetNet",
    .country = Country::Netherlands,
    .commandLineId = "hetnet",
    .displayType = {"0"},
    .tray = TrayFigure::Total,
    .log = {.columns = kHetnetLogColumns, .barColumn = 3, .secondAsIs = true},
    .menu = kHomeAndWebmailMenu,
    .links = kHomeAndWebmailLinks,
    .hosts = kHetnetHosts,
};

} // namespace core
