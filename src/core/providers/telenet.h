// Telenet Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr MenuCaption kTelenetMenu[] = {{&LangTexts::TxtLinkHomePage}, {&LangTexts::TxtLinkTelenetPortal}, {&LangTexts::TxtLinkTelenetGames}, {nullptr, "-"}, {&LangTexts::TxtLinkNetworkStatus}, {&LangTexts::TxtLinkMyTelenet}, {&LangTexts::TxtLinkTelemeter}, {&LangTexts::TxtLinkHelpdesk}, {nullptr, "-"}, {&LangTexts::TxtLinkWebmail}, {nullptr, "-"}, {&LangTexts::TxtLinkPandoraUserBase}};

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

inline constexpr LogColumnLayout kTelenetLogColumns[] = {{2, 200, &LangTexts::TxtColDate}, {2, 200, &LangTexts::TxtTotal}};

inline constexpr ProviderDescriptor kTelenetProvider{
    .listName = "Telenet Belgium",
    .key = "Telenet",
    .shortName = "Telenet",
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
    .account = {"", nullptr, {false, true, true, true, false, true, true, true, false, true, false, false}},
};

} // namespace core
