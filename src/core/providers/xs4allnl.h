// XS4All Netherlands: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr MenuCaption kXs4allnlMenu[] = {
    {&LangTexts::TxtLinkHomePage},      {nullptr, "-"}, {&LangTexts::TxtLinkHelpdesk},
    {&LangTexts::TxtLinkServiceCentre}, {nullptr, "-"}, {&LangTexts::TxtLinkWebmail},
};

inline constexpr ProviderLink kXs4allnlLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
    {{&LangTexts::TxtLinkWebmail}, "WebmailSite", "/", true},
    {{&LangTexts::TxtLinkHelpdesk}, "MainSite", "/helpdesk/index.php3"},
    {{&LangTexts::TxtLinkServiceCentre}, "ServiceSite", "/", true},
};

inline constexpr LogColumnLayout kXs4allnlLogColumns[] = {
    {4, 100, &LangTexts::TxtColMonth},
    {4, 100, &LangTexts::TxtUpload},
    {4, 100, &LangTexts::TxtDownload},
    {4, 100, &LangTexts::TxtColTotal},
};

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kXs4allnlHosts[] = {
    // XS4ALL: the service site (sign-on and data-transfer overview).
    {"Xs4allnlServiceSite", "service.xs4all.nl"},
    // The web links of its menu.
    {"Xs4allnlMainSite", "www.xs4all.nl"},
    {"Xs4allnlWebmailSite", "webmail.xs4all.nl"},
};

inline constexpr ProviderDescriptor kXs4allnlProvider{
    .listName = "XS4All Netherlands",
    .key = "Xs4allnl",
    .shortName = "Xs4All",
    .country = Country::Netherlands,
    .programTrayIcon = true,
    .commandLineId = "xs4allnl",
    .displayType = {"3"},
    .statistics = StatisticsRows::Hidden,
    .tray = TrayFigure::UsedTotal,
    .log = {.columns = kXs4allnlLogColumns, .barColumn = 4, .secondColumn = 2},
    .menuStatistics = MenuVisibility::Hidden,
    .menu = kXs4allnlMenu,
    .links = kXs4allnlLinks,
    .hosts = kXs4allnlHosts,
    .account = {.enableTrayIcon = false},
};

} // namespace core
