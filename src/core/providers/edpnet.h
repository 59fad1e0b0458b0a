// EDPnet Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr MenuCaption kEdpnetMenu[] = {
    {&LangTexts::TxtLinkHomePage}, {nullptr, "-"}, {&LangTexts::TxtLinkWebmail}, {nullptr, "-"},
    {nullptr, "Control Panel"},
};

inline constexpr ProviderLink kEdpnetLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
    {{&LangTexts::TxtLinkWebmail}, "WebmailSite", "/"},
    {{nullptr, "Control Panel"}, "MainSite", "/controlpanel.aspx"},
};

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kEdpnetHosts[] = {
    // Edpnet: the traffic page that takes the account; the detail post-back.
    {"EdpnetMainSite", "www.edpnet.be"},
    {"EdpnetTrafficDetailSite", "www.edpnet.be"},
    // The web links of its menu.
    {"EdpnetWebmailSite", "webmail.edpnet.be"},
};

inline constexpr ProviderDescriptor kEdpnetProvider{
    .listName = "EDPnet Belgium",
    .key = "Edpnet",
    .shortName = "EDPnet",
    .country = Country::Belgium,
    .commandLineId = "edpnet",
    .displayType = {"0"},
    .billingPeriod = true,
    .bars = UsageBars::TotalPeriod,
    .secondBar = SecondBar::Shown,
    .tray = TrayFigure::TotalOrUpload,
    .log = {.columns = kDateDownloadUploadTotalColumns, .barColumn = 4, .secondColumn = 3},
    .menu = kEdpnetMenu,
    .links = kEdpnetLinks,
    .hosts = kEdpnetHosts,
    .account = {.suffix = "@EDPNET", .showTrayUpload = true, .showUpstreamWarning = true, .showTrayDouble = true},
};

} // namespace core
