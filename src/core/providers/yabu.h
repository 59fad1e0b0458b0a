// Yabu Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr MenuCaption kYabuMenu[] = {{&LangTexts::TxtLinkHomePage}};

inline constexpr ProviderLink kYabuLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
};

inline constexpr ProviderDescriptor kYabuProvider{
    .listName = "Yabu Belgium",
    .key = "Yabu",
    .shortName = "Yabu",
    .commandLineId = "yabu",
    .displayType = {"0"},
    .billingPeriod = true,
    .bars = UsageBars::TotalPeriod,
    .secondBar = SecondBar::Shown,
    .tray = TrayFigure::TotalAndPeriod,
    .menu = kYabuMenu,
    .links = kYabuLinks,
    .account = {"", nullptr, {false, false, true, false, false, true, true, true, false, false, false, false}},
};

} // namespace core
