// What the program knows about one provider, apart from its retrieval module:
// its names, how its figures are shown, logged and put in the tray, its menu
// and links, its host roles and its account fields. Each provider has one descriptor of this
// type in src/core/providers/<key>.h; the catalogue lists them all once.
//
// A descriptor is plain constant data (no QString, no code), so that every
// descriptor and the list of them are fixed at compile time and any library
// or test that links core reads them without a start-up step.
#pragma once

#include "core/hosts.h"
#include "core/lang_texts.h"

#include <array>
#include <optional>
#include <span>

namespace core {

// One subscription pack and the volume limit in MB its provider module sets.
struct PackEntry {
    const char *text; // the list entry, stored as "Type"
    int limitMB;
};

struct PackList {
    const char *key;
    std::span<const PackEntry> packs;
    std::optional<int> otherLimitMB; // the limit for a stored text not in the list (none: no limit set)
};

// How the display type follows from the figures.
struct DisplayTypeRule {
    const char *code = nullptr;             // the display type; nullptr: the previous one stays
    const char *codeWithoutLimit = nullptr; // when set: the code while no limit is known (MaxTotal not above 0)
    bool packDecides = false;               // "2" while a pack is in use (a pack figure above 0 or no number)
};

// The two usage bars: their captions and the figures they show.
enum class UsageBars {
    TotalUpstream, // Total and Upstream (the default)
    TotalPack,     // Total and Pack
    TotalPeriod,   // Total and the billing period's percentage
    Upload,        // Upload twice: Upstream and Pack
    Download,      // Download (Downstream) only
};

// When the second usage bar shows.
enum class SecondBar { Hidden, Shown, WhilePackUsed };

// The note line under the bars.
enum class NoteLine { None, SmallbandUntil, UnusedPacks };

// Which figures the usage tray icon and its tooltip show.
enum class TrayFigure {
    None,            // nothing: an empty tooltip and no value
    TotalOrUpload,   // total percentage; upload alone or both as the settings ask
    TotalOrPack,     // total percentage, the pack's while a pack is in use
    Total,           // total percentage
    UsedTotal,       // the used total in MB, the total percentage as value
    Download,        // the used download in MB and its percentage
    TotalWhileLimit, // total percentage with a limit, the used total and the plain icon without
    TotalAndPeriod,  // total percentage and the billing period
    Upload,          // the used total and the upload percentage
    TotalWithPack,   // total and pack percentages, the total as value
    TrafficLog,      // the used total from the local traffic log, no value
};

// When the statistics rows of the main window show.
enum class StatisticsRows { Shown, WhileLimit, Hidden };

// A menu entry's visibility the provider sets: shown, hidden, left as it is,
// or shown exactly while a volume limit is known.
enum class MenuVisibility { Shown, Hidden, Keep, Limit };

// A caption of the provider menu: a language text, or a fixed text.
struct MenuCaption {
    QString LangTexts::*text = nullptr;
    const char *fixed = nullptr; // used when text is null; "-" is a separator
};

// A web link of the provider menu: its caption and the page it opens, on the
// host of the role "<key><site>".
struct ProviderLink {
    MenuCaption caption;
    const char *site;
    const char *path;
    bool https = false;
};

// The menus many providers share: the home page alone, or the home page and
// webmail (each on the root of its site, "<key>MainSite" and "<key>WebmailSite").
inline constexpr MenuCaption kHomePageMenu[] = {
    {&LangTexts::TxtLinkHomePage},
};
inline constexpr ProviderLink kHomePageLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
};
inline constexpr MenuCaption kHomeAndWebmailMenu[] = {
    {&LangTexts::TxtLinkHomePage},
    {nullptr, "-"},
    {&LangTexts::TxtLinkWebmail},
};
inline constexpr ProviderLink kHomeAndWebmailLinks[] = {
    {{&LangTexts::TxtLinkHomePage}, "MainSite", "/"},
    {{&LangTexts::TxtLinkWebmail}, "WebmailSite", "/"},
};

// The twelve show/hide decisions of the account page, in the order the
// settings window takes them.
namespace account_option {
enum AccountOption {
    kShowSkynetOptions,
    kShowTrayUpload,
    kEnableTrayIcon,
    kShowUpdateWebSpace,
    kShowType,
    kShowLogin,
    kShowPassword,
    kShowAutoUpdate,
    kShowDoubleLimit,
    kShowUpstreamWarning,
    kShowTrayDouble,
    kShowSecureUsername,
    kAccountOptionCount
};
} // namespace account_option

struct AccountFields {
    const char *suffix = "";        // shown after the login box; "" for none
    const char *packList = nullptr; // provider key of the subscription packs to list; nullptr: left as it is
    std::array<bool, account_option::kAccountOptionCount> show{};
};

// The account fields of a provider without fields of its own, and of any
// name the program does not know.
inline constexpr AccountFields kCommonAccountFields{
    "", nullptr, {false, false, true, false, false, true, true, true, false, false, false, false}};

// A column of the usage log's grid: its width is the grid's width divided by
// divisor, less margin (twips); header is its caption.
struct LogColumnLayout {
    int divisor = 1;
    int margin = 0;
    QString LangTexts::*header = nullptr;
};

// The log layouts several providers share: a day's upload, download and
// total, or its download first, each in a quarter of the grid; a day and
// its total, each in half.
inline constexpr LogColumnLayout kDateUploadDownloadTotalColumns[] = {
    {4, 100, &LangTexts::TxtColDate},
    {4, 100, &LangTexts::TxtUpload},
    {4, 100, &LangTexts::TxtDownload},
    {4, 100, &LangTexts::TxtColTotal},
};
inline constexpr LogColumnLayout kDateDownloadUploadTotalColumns[] = {
    {4, 100, &LangTexts::TxtColDate},
    {4, 100, &LangTexts::TxtDownload},
    {4, 100, &LangTexts::TxtUpload},
    {4, 100, &LangTexts::TxtColTotal},
};
inline constexpr LogColumnLayout kDateTotalColumns[] = {
    {2, 200, &LangTexts::TxtColDate},
    {2, 200, &LangTexts::TxtColTotal},
};

// The usage log's grid and graph.
struct ProviderLog {
    std::span<const LogColumnLayout> columns{}; // columns 1..N; none: the provider keeps no log
    int barColumn = 0;                          // the column the graph's bars show
    int secondColumn = -1;                      // the graph's second bar, -1 for none
    bool secondAsIs = false;                    // column 2 holds a duration, period or date, not a volume
    bool fourthInEuro = false;                  // column 4 is an amount in euro
    bool firstAtBottomLeft = false;             // column 1 (a session's date and time) drawn at the cell's bottom left
};

struct ProviderDescriptor {
    const char *listName;                // the list entry and the stored "Provider" value
    const char *key;                     // ProviderKey: selects the retrieval module, menu and links
    const char *shortName;               // ProviderShortName: shown in menus and status texts
    bool listed = true;                  // offered in the provider lists ("Chello Belgium" is only recognised)
    bool programTrayIcon = false;        // the usage tray icon is forced to the program icon ("TrayIcon" "0")
    const char *commandLineId = nullptr; // the account's first word on the command line; nullptr: not accepted
    const PackList *packs = nullptr;     // its subscription packs, when it has a list

    // The main window.
    DisplayTypeRule displayType{};
    bool hasWebSpace = false;
    bool hasPack = false;
    bool billingPeriod = false; // the details' first row shows the billing period
    UsageBars bars = UsageBars::TotalUpstream;
    SecondBar secondBar = SecondBar::Hidden;
    NoteLine note = NoteLine::None;
    StatisticsRows statistics = StatisticsRows::Shown;
    TrayFigure tray = TrayFigure::None;
    ProviderLog log{};

    // The provider menu: the visibility of Details, Statistics and Month, its
    // entries in order, the links they open; no provider entry nor provider
    // log for a provider without a site of its own.
    MenuVisibility menuDetails = MenuVisibility::Shown;
    MenuVisibility menuStatistics = MenuVisibility::Shown;
    MenuVisibility menuMonth = MenuVisibility::Keep;
    std::span<const MenuCaption> menu{};
    std::span<const ProviderLink> links{};
    bool hasSite = true;

    // Its host roles, each named by the key and the page's name, with their
    // default hosts; the menu's links name theirs by the part after the key.
    std::span<const HostRole> hosts{};

    // The account page.
    AccountFields account = kCommonAccountFields;
};

} // namespace core
