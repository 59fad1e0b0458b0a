// Mobistar Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr MenuCaption kMobistarMenu[] = {{&LangTexts::TxtLinkHomePage}};

inline constexpr ProviderLink kMobistarLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
};

inline constexpr ProviderDescriptor kMobistarProvider{
    .listName = "Mobistar Belgium",
    .key = "Mobistar",
    .shortName = "Mobistar",
    .commandLineId = "mobistar",
    .displayType = {"0"},
    .tray = TrayFigure::UsedTotal,
    .menuMonth = MenuVisibility::Shown,
    .menu = kMobistarMenu,
    .links = kMobistarLinks,
};

} // namespace core
