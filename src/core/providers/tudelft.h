// TU Delft Netherlands: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

// Captions with a null label carry their text here instead of taking it from the language texts.
// The same texts stand letter for letter in kTudelftLinks, so change both together.
inline constexpr MenuCaption kTudelftMenu[] = {
    {&LangTexts::TxtLinkHomePage},
    {nullptr, "-"},
    {nullptr, "Blackboard"},
    {nullptr, "Tentamen Aanmeld Systeem"},
    {nullptr, "Dienst Technishe Ondersteuning"},
    {nullptr, "Bibliotheek"},
};

// Role names leave out the provider's key: "LibrarySite" is "TudelftLibrarySite" in kTudelftHosts.
// The separator has no link, so Blackboard is the third menu row but the second link.
inline constexpr ProviderLink kTudelftLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
    {{nullptr, "Blackboard"}, "BlackboardSite", "/"},
    {{nullptr, "Tentamen Aanmeld Systeem"}, "ExamRegistrationSite", "/"},
    {{nullptr, "Dienst Technishe Ondersteuning"}, "TechnicalSupportSite", ""},
    {{nullptr, "Bibliotheek"}, "LibrarySite", "/ned/"},
};

// Upload is column 3 and download column 4, counted from 1, which is how the descriptor's log
// settings refer to them.
inline constexpr LogColumnLayout kTudelftLogColumns[] = {
    {3, 150, &LangTexts::TxtColDateTime},
    {5, 100, &LangTexts::TxtColDuration},
    {4, 150, &LangTexts::TxtUpload},
    {4, 150, &LangTexts::TxtDownload},
};

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kTudelftHosts[] = {
    // TU Delft: the account service; the second site's traffic page.
    {"TudelftAccountService", "www.tudelft.nl"},
    {"TudelftSecondSite", "www.fttd.tudelft.nl"},
    // The web links of its menu.
    {"TudelftMainSite", "www.tudelft.nl"},
    {"TudelftBlackboardSite", "blackboard.tudelft.nl"},
    {"TudelftExamRegistrationSite", "tas.tudelft.nl"},
    {"TudelftTechnicalSupportSite", "dto.tudelft.nl"},
    {"TudelftLibrarySite", "www.library.tudelft.nl"},
};

// The log picks its figures by number: barColumn 4 is download and secondColumn 3 is upload.
// Reordering kTudelftLogColumns without changing both numbers would show the wrong figures.
inline constexpr ProviderDescriptor kTudelftProvider{
    .listName = "TU Delft Netherlands",
    .key = "Tudelft",
    .shortName = "TU Delft",
    .country = Country::Netherlands,
    .commandLineId = "tudelft",
    .displayType = {"5"},
    .bars = UsageBars::Upload,
    .tray = TrayFigure::Upload,
    .log = {.columns = kTudelftLogColumns,
            .barColumn = 4,
            .secondColumn = 3,
            .secondAsIs = true,
            .firstAtBottomLeft = true},
    .menuMonth = MenuVisibility::Shown,
    .menu = kTudelftMenu,
    .links = kTudelftLinks,
    .hosts = kTudelftHosts,
    .account = {.showUpstreamWarning = true},
};

} // namespace core
