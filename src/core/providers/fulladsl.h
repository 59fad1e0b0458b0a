// FullADSL Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr MenuCaption kFulladslMenu[] = {{&LangTexts::TxtLinkHomePage}};

inline constexpr ProviderLink kFulladslLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
};

inline constexpr ProviderDescriptor kFulladslProvider{
    .listName = "FullADSL Belgium",
    .key = "Fulladsl",
    .shortName = "FullADSL",
    .commandLineId = "fulladsl",
    .displayType = {"0"},
    .tray = TrayFigure::UsedTotal,
    .menuMonth = MenuVisibility::Shown,
    .menu = kFulladslMenu,
    .links = kFulladslLinks,
};

} // namespace core
