// SurfADSL Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr PackEntry kSurfadslPacks[] = {
    {"Basic Pack", 20480},       {"Basic++ VOIP Pack", 25600}, {"Jumbo Pack", 51200}, {"Xpress Pack", 30720},
    {"Games Pack", 20480},       {"Safe2Surf Pack", 20480},    {"KMO Pack", 51200},   {"Entertainment Pack", 20280},
    {"Jumbo Pack 80 GB", 81920}, {"Jumbo Pack 100 GB", 102400}};
inline constexpr PackList kSurfadslPackList{"Surfadsl", kSurfadslPacks, 20280};

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kSurfadslHosts[] = {
    // SurfADSL: the webmail site; the two mail domains its login tries
    // (names sent as form values, not hosts reached).
    {"SurfadslWebmailSite", "www.surfadsl.be"},
    {"SurfadslMailDomain", "surfadsl.be"},
    {"SurfadslSecondMailDomain", "i4surf.be"},
    // The web links of its menu.
    {"SurfadslMainSite", "www.surfadsl.be"},
};

inline constexpr ProviderDescriptor kSurfadslProvider{
    .listName = "SurfADSL Belgium",
    .key = "Surfadsl",
    .shortName = "SurfADSL",
    .country = Country::Belgium,
    .commandLineId = "surfadsl",
    .packs = &kSurfadslPackList,
    .displayType = {"0"},
    .tray = TrayFigure::Total,
    .menu = kHomePageMenu,
    .links = kHomePageLinks,
    .hosts = kSurfadslHosts,
    .account = {.suffix = "@I4SURF", .packList = "Surfadsl", .showType = true},
};

} // namespace core
