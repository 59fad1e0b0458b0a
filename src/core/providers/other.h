// Other: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr LogColumnLayout kOtherLogColumns[] = {
    {4, 100, &LangTexts::TxtColDate},
    {4, 100, &LangTexts::TxtUpload},
    {4, 100, &LangTexts::TxtDownload},
    {4, 100, &LangTexts::TxtColTotal},
};

inline constexpr ProviderDescriptor kOtherProvider{
    .listName = "Other",
    .key = "Other",
    .shortName = "Vondrel",
    .programTrayIcon = true,
    .displayType = {"4"},
    .statistics = StatisticsRows::Hidden,
    .tray = TrayFigure::TrafficLog,
    .log = {.columns = kOtherLogColumns, .barColumn = 4, .secondColumn = 2},
    .menuStatistics = MenuVisibility::Keep,
    .hasSite = false,
    .account = {"", nullptr, {false, false, false, false, false, false, false, false, false, false, false, false}},
};

} // namespace core
