// Skynet Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr MenuCaption kSkynetMenu[] = {
    {&LangTexts::TxtLinkHomePage},   {nullptr, "-"}, {&LangTexts::TxtLinkMySubscription},
    {&LangTexts::TxtLinkHelpCenter}, {nullptr, "-"}, {&LangTexts::TxtLinkWebmail},
};

inline constexpr ProviderLink kSkynetLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
    {{&LangTexts::TxtLinkMySubscription}, "SubscriptionSite", "/", true},
    {{&LangTexts::TxtLinkHelpCenter}, "HelpSite", "/"},
    {{&LangTexts::TxtLinkWebmail}, "WebmailSite", "/"},
};

inline constexpr LogColumnLayout kSkynetLogColumns[] = {
    {3, 100, &LangTexts::TxtColDateTime},
    {4, 100, &LangTexts::TxtColDuration},
    {5, 100, &LangTexts::TxtUpload},
    {5, 100, &LangTexts::TxtDownload},
};

// The domains its web-space login offers; the first is the default of
// "WebspaceDomain".
inline constexpr const char *kSkynetWebspaceDomains[] = {
    "users.skynet.be", "skynet.be", "belgacom.net", "swing.be", "euronet.be", "online.be",
    "glo.be", "village.uunet.be", "pi.be", "tiscalinet.be", "planetinternet.be",
};

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kSkynetHosts[] = {
    // Skynet: the customer pages (HTTPS); the web-space status service (HTTP).
    {"SkynetCustomerSite", "e-care.skynet.be"},
    {"SkynetWebspaceService", "www.skynet.be"},
    // The web links of its menu.
    {"SkynetMainSite", "www.skynet.be"},
    {"SkynetSubscriptionSite", "myaccount.skynet.be"},
    {"SkynetHelpSite", "www.belgacom.be"},
    {"SkynetWebmailSite", "webmail.skynet.be"},
};

inline constexpr ProviderDescriptor kSkynetProvider{
    .listName = "Skynet Belgium",
    .key = "Skynet",
    .shortName = "Skynet",
    .country = Country::Belgium,
    .commandLineId = "skynet",
    .displayType = {"0", nullptr, true},
    .hasWebSpace = true,
    .webspaceDomains = kSkynetWebspaceDomains,
    .hasPack = true,
    .bars = UsageBars::TotalPack,
    .secondBar = SecondBar::WhilePackUsed,
    .note = NoteLine::UnusedPacks,
    .tray = TrayFigure::TotalOrPack,
    .log = {.columns = kSkynetLogColumns, .barColumn = 4, .secondColumn = 3, .secondAsIs = true},
    .menuMonth = MenuVisibility::Shown,
    .menu = kSkynetMenu,
    .links = kSkynetLinks,
    .hosts = kSkynetHosts,
    .account = {.suffix = "@SKYNET", .showSkynetOptions = true, .showUpdateWebSpace = true, .showTrayDouble = true},
};

} // namespace core
