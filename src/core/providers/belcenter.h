// BelCenter Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr MenuCaption kBelcenterMenu[] = {{&LangTexts::TxtLinkHomePage}};

inline constexpr ProviderLink kBelcenterLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
};

inline constexpr ProviderDescriptor kBelcenterProvider{
    .listName = "BelCenter Belgium",
    .key = "Belcenter",
    .shortName = "BelCenter",
    .commandLineId = "belcenter",
    .displayType = {"2"},
    .bars = UsageBars::TotalPack,
    .secondBar = SecondBar::Shown,
    .tray = TrayFigure::TotalWithPack,
    .menu = kBelcenterMenu,
    .links = kBelcenterLinks,
    .account = {"@BELCENTER", nullptr, {false, false, true, false, false, true, true, true, false, false, false, false}},
};

} // namespace core
