// Other: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr ProviderDescriptor kOtherProvider{
    .listName = "Other",
    .key = "Other",
    .shortName = "Vondrel",
    .local = true,
    .programTrayIcon = true,
    .displayType = {"4"},
    .statistics = StatisticsRows::Hidden,
    .tray = TrayFigure::TrafficLog,
    .log = {.columns = kDateUploadDownloadTotalColumns, .barColumn = 4, .secondColumn = 2},
    .menuStatistics = MenuVisibility::Keep,
    .account = {.enableTrayIcon = false, .showLogin = false, .showPassword = false, .showAutoUpdate = false},
};

} // namespace core
