// HetNet Netherlands: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr MenuCaption kHetnetMenu[] = {{&LangTexts::TxtLinkHomePage}, {nullptr, "-"}, {&LangTexts::TxtLinkWebmail}};

inline constexpr ProviderLink kHetnetLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
    {{&LangTexts::TxtLinkWebmail}, "WebmailSite", "/"},
};

inline constexpr LogColumnLayout kHetnetLogColumns[] = {{3, 150, &LangTexts::TxtColDate}, {3, 150, &LangTexts::TxtPeriod}, {3, 150, &LangTexts::TxtColTotal}};

inline constexpr ProviderDescriptor kHetnetProvider{
    .listName = "HetNet Netherlands",
    .key = "Hetnet",
    .shortName = "HetNet",
    .commandLineId = "hetnet",
    .displayType = {"0"},
    .tray = TrayFigure::Total,
    .log = {.columns = kHetnetLogColumns, .barColumn = 3, .secondAsIs = true},
    .menu = kHetnetMenu,
    .links = kHetnetLinks,
};

} // namespace core
