// Speedlinq Netherlands: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr ProviderLink kSpeedlinqLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
    {{&LangTexts::TxtLinkWebmail}, "MainSite", "/webmail/"},
};

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kSpeedlinqHosts[] = {
    // Speedlinq: the traffic statistics service.
    {"SpeedlinqStatisticsService", "stats.speedlinq.nl"},
    // The web links of its menu.
    {"SpeedlinqMainSite", "www.speedlinq.nl"},
};

inline constexpr ProviderDescriptor kSpeedlinqProvider{
    .listName = "Speedlinq Netherlands",
    .key = "Speedlinq",
    .shortName = "Speedlinq",
    .country = Country::Netherlands,
    .programTrayIcon = true,
    .commandLineId = "speedlinq",
    .displayType = {"4"},
    .statistics = StatisticsRows::Hidden,
    .tray = TrayFigure::UsedTotal,
    .log = {.columns = kDateDownloadUploadTotalColumns, .barColumn = 4, .secondColumn = 3},
    .menuStatistics = MenuVisibility::Hidden,
    .menuMonth = MenuVisibility::Shown,
    .menu = kHomeAndWebmailMenu,
    .links = kSpeedlinqLinks,
    .hosts = kSpeedlinqHosts,
    .account = {.enableTrayIcon = false},
};

} // namespace core
