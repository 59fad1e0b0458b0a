// Cistron Netherlands: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr PackEntry kCistronPacks[] = {
    {"Cistron 512", 10240}, {"Cistron 1024", 20480}, {"Cistron 2048", 35840}, {"Cistron MAXX", 102400}};
inline constexpr PackList kCistronPackList{"Cistron", kCistronPacks, std::nullopt};

inline constexpr ProviderLink kCistronLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
    {{&LangTexts::TxtLinkWebmail}, "WebmailSite", "/", true},
};

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kCistronHosts[] = {
    // Cistron: the user centre (sign-on and traffic pages).
    {"CistronUserCentre", "www.cistron.nl"},
    // The web links of its menu.
    {"CistronMainSite", "www.cistron.nl"},
    {"CistronWebmailSite", "webmail.cistron.nl"},
};

inline constexpr ProviderDescriptor kCistronProvider{
    .listName = "Cistron Netherlands",
    .key = "Cistron",
    .shortName = "Cistron",
    .country = Country::Netherlands,
    .commandLineId = "cistron",
    .packs = &kCistronPackList,
    .displayType = {"0"},
    .tray = TrayFigure::Total,
    .log = {.columns = kDateUploadDownloadTotalColumns, .barColumn = 4, .secondColumn = 2},
    .menuMonth = MenuVisibility::Shown,
    .menu = kHomeAndWebmailMenu,
    .links = kCistronLinks,
    .hosts = kCistronHosts,
    .account = {.packList = "Cistron", .showType = true},
};

} // namespace core
