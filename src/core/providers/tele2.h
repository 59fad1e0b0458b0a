// Tele2 Belgium: what the program knows about it besides its retrieval module.
#pragma once

#include "core/provider_descriptor.h"

namespace core {

inline constexpr LogColumnLayout kTele2LogColumns[] = {
    {4, 100, &LangTexts::TxtColDate},
    {4, 100, &LangTexts::TxtDownload},
    {4, 100, &LangTexts::TxtUpload},
    {4, 100, &LangTexts::TxtPrice},
};

// The subscription fee its price row adds, by the limit's text (MB).
inline constexpr SubscriptionFee kTele2Fees[] = {
    {"250", 19.90, "19,90"},
    {"500", 29.90, "29,90"},
    {nullptr, 39.90, "39,90"},
};

// Its host roles (section "Hosts") and their defaults.
inline constexpr HostRole kTele2Hosts[] = {
    // Tele2: the customer pages (HTTP); the domain the login form sends (a
    // bare domain: a scheme or port given with it is not sent).
    {"Tele2CustomerSite", "www.tele2.be"},
    {"Tele2LoginDomain", "tele2.be"},
    // The web links of its menu.
    {"Tele2MainSite", "www.tele2.nl"},
    {"Tele2WebmailSite", "webmail.tele2.nl"},
};

inline constexpr ProviderDescriptor kTele2Provider{
    .listName = "Tele2 Belgium",
    .key = "Tele2",
    .shortName = "Tele2",
    .country = Country::Belgium,
    .commandLineId = "tele2",
    .displayType = {"6", "7"},
    .fees = kTele2Fees,
    .bars = UsageBars::TotalPack,
    .statistics = StatisticsRows::WhileLimit,
    .tray = TrayFigure::TotalWhileLimit,
    .log = {.columns = kTele2LogColumns, .barColumn = 2, .secondColumn = 3, .fourthInEuro = true},
    .menuStatistics = MenuVisibility::Limit,
    .menuMonth = MenuVisibility::Hidden,
    .menu = kHomeAndWebmailMenu,
    .links = kHomeAndWebmailLinks,
    .hosts = kTele2Hosts,
};

} // namespace core
