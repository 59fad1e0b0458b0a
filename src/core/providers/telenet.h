// Telenet Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

// Rows with a null label and "-" part the menu into groups and have no link of their own. The
// other nine captions each occur again in kTelenetLinks, where the order differs.
inline constexpr MenuCaption kTelenetMenu[] = {
    {&LangTexts::TxtLinkHomePage},
    {&LangTexts::TxtLinkTelenetPortal},
    {&LangTexts::TxtLinkTelenetGames},
    {nullptr, "-"},
    {&LangTexts::TxtLinkNetworkStatus},
    {&LangTexts::TxtLinkMyTelenet},
    {&LangTexts::TxtLinkTelemeter},
    {&LangTexts::TxtLinkHelpdesk},
    {nullptr, "-"},
    {&LangTexts::TxtLinkWebmail},
    {nullptr, "-"},
    {&LangTexts::TxtLinkPandoraUserBase},
};

// The second text is a host role without the provider's key: "PortalSite" stands for
// "TelenetPortalSite" in kTelenetHosts. Four links share "MainSite" and differ in their path, so
// changing that host moves all four.
inline constexpr ProviderLink kTelenetLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
    {{&LangTexts::TxtLinkTelenetPortal}, "PortalSite", "/"},
    {{&LangTexts::TxtLinkTelenetGames}, "GamesSite", "/"},
    {{&LangTexts::TxtLinkMyTelenet}, "MainSite", "/mijntelenet/"},
    {{&LangTexts::TxtLinkTelemeter}, "TelemeterSite", "/"},
    {{&LangTexts::TxtLinkNetworkStatus}, "MainSite", "/nl/klantendienst/klantendienst_thuis/internet/statuspagina/"},
    {{&LangTexts::TxtLinkWebmail}, "WebmailSite", "/"},
    {{&LangTexts::TxtLinkPandoraUserBase}, "UserBaseSite", "/"},
    {{&LangTexts::TxtLinkHelpdesk}, "MainSite", "/nl/klantendienst/"},
};

// The descriptor's log settings count these rows from 1, so barColumn 2 is the total. Adding or
// moving a row means changing that number too.
inline constexpr LogColumnLayout kTelenetLogColumns[] = {
    {2, 200, &LangTexts::TxtColDate},
    {2, 200, &LangTexts::TxtTotal},
};

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kTelenetHosts[] = {
    // Telenet: sign-on and customer start pages; usage and web-space pages;
    // the usage web service for tools.
    {"TelenetMainSite", "www.telenet.be"},
    {"TelenetCustomerServicesSite", "services.telenet.be"},
    {"TelenetUsageService", "telemeter4tools.services.telenet.be"},
    // The web links of its menu.
    {"TelenetPortalSite", "portal.telenet.be"},
    {"TelenetGamesSite", "games.telenet.be"},
    {"TelenetTelemeterSite", "telemeter.telenet.be"},
    {"TelenetWebmailSite", "webmail.telenet.be"},
    {"TelenetUserBaseSite", "www.pandora.be"},
};

// Designated initializers must stay in the order in which ProviderDescriptor declares its members.
// A member left out keeps the descriptor's default; the log names no secondColumn because its
// table has a single figure beside the date.
inline constexpr ProviderDescriptor kTelenetProvider{
    .listName = "Telenet Belgium",
    .key = "Telenet",
    .shortName = "Telenet",
    .country = Country::Belgium,
    .commandLineId = "telenet",
    .displayType = {"0"},
    .hasWebSpace = true,
    .billingPeriod = true,
    .bars = UsageBars::TotalPeriod,
    .secondBar = SecondBar::Shown,
    .note = NoteLine::SmallbandUntil,
    .tray = TrayFigure::TotalOrUpload,
    .log = {.columns = kTelenetLogColumns, .barColumn = 2},
    .menu = kTelenetMenu,
    .links = kTelenetLinks,
    .hosts = kTelenetHosts,
    .account = {.showTrayUpload = true, .showUpdateWebSpace = true, .showUpstreamWarning = true},
};

} // namespace core
