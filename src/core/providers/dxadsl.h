// dxADSL Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr MenuCaption kDxadslMenu[] = {{&LangTexts::TxtLinkHomePage}};

inline constexpr ProviderLink kDxadslLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
};

inline constexpr ProviderDescriptor kDxadslProvider{
    .listName = "dxADSL Belgium",
    .key = "Dxadsl",
    .shortName = "dxADSL",
    .commandLineId = "dxadsl",
    .displayType = {"0"},
    .tray = TrayFigure::UsedTotal,
    .menuMonth = MenuVisibility::Shown,
    .menu = kDxadslMenu,
    .links = kDxadslLinks,
};

} // namespace core
