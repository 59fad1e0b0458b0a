// The key the command line's "tiscali" account gives: shown and logged, but
// no provider of the list and no retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr LogColumnLayout kTiscaliLogColumns[] = {
    {3, 100, &LangTexts::TxtColDateTime},
    {4, 100, &LangTexts::TxtColDuration},
    {5, 100, &LangTexts::TxtUpload},
    {5, 100, &LangTexts::TxtColTotal},
};

inline constexpr ProviderDescriptor kTiscaliProvider{
    .listName = nullptr,
    .key = "Tiscali",
    .shortName = "Tiscali",
    .listed = false,
    .commandLineId = "tiscali",
    .displayType = {"0"},
    .tray = TrayFigure::None,
    .log = {.columns = kTiscaliLogColumns, .barColumn = 4, .secondColumn = 3, .secondAsIs = true},
    .menuDetails = MenuVisibility::Keep,
    .menuStatistics = MenuVisibility::Keep,
};

} // namespace core
