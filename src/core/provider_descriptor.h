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

// The country a provider serves, the last word of its list name. The
// first-run wizard shows Belgian customers the consumers' association.
enum class Country { None, Belgium, Netherlands };

// A subscription fee that the price row (display type "6") adds to the
// extra cost, chosen by the limit's stored text compared as text.
struct SubscriptionFee {
    const char *maxTotal; // the text of MaxTotal it is for; nullptr: any other text (the last entry)
    double euro;          // the fee added
    const char *shown;    // the fee as its line writes it, with a decimal comma ("19,90")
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

// The account page's fields for a provider: the login's suffix, the packs it
// lists and the twelve show/hide decisions frmUserData::ProviderSelect takes
// (enableTrayIcon enables instead), each under its parameter's name. A
// descriptor names only what differs from the common page, e.g.
// {.suffix = "@SKYNET", .showSkynetOptions = true, .showTrayDouble = true}.
struct AccountFields {
    const char *suffix = "";        // shown after the login box; "" for none
    const char *packList = nullptr; // provider key of the subscription packs to list; nullptr: left as it is

    bool showSkynetOptions = false;   // the web-space account and domain, the log total and its compensation
    bool showTrayUpload = false;      // the tray icon's upload option
    bool enableTrayIcon = true;       // the tray-icon style list
    bool showUpdateWebSpace = false;  // the web-space update
    bool showType = false;            // the subscription type
    bool showLogin = true;
    bool showPassword = true;
    bool showAutoUpdate = true;       // automatic updating, and its page in the tree
    bool showDoubleLimit = false;
    bool showUpstreamWarning = false; // the warnings' upstream limit
    bool showTrayDouble = false;      // the tray icon's double bar
    bool showSecureUsername = false;
};

// The account fields of a provider without fields of its own, and of any
// name the program does not know.
inline constexpr AccountFields kCommonAccountFields{};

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
    Country country = Country::None;     // the last word of listName
    bool listed = true;                  // offered in the provider lists ("Chello Belgium" is only recognised)
    // The local provider ("Other"): its usage is what the traffic service
    // counted on this machine (the traffic-monitor log), with no account, no
    // site of its own and no provider entry nor provider log in the menus.
    bool local = false;
    bool programTrayIcon = false;        // the usage tray icon is forced to the program icon ("TrayIcon" "0")
    const char *commandLineId = nullptr; // the account's first word on the command line; nullptr: not accepted
    const PackList *packs = nullptr;     // its subscription packs, when it has a list

    // The main window.
    DisplayTypeRule displayType{};
    bool hasWebSpace = false;
    std::span<const char *const> webspaceDomains{}; // the domains its web-space login offers, the default first
    bool hasPack = false;
    bool billingPeriod = false;                // the details' first row shows the billing period
    std::span<const SubscriptionFee> fees{};   // the price row's fees by limit (display type "6")
    UsageBars bars = UsageBars::TotalUpstream;
    SecondBar secondBar = SecondBar::Hidden;
    NoteLine note = NoteLine::None;
    StatisticsRows statistics = StatisticsRows::Shown;
    TrayFigure tray = TrayFigure::None;
    ProviderLog log{};

    // The provider menu: the visibility of Details, Statistics and Month, its
    // entries in order, the links they open.
    MenuVisibility menuDetails = MenuVisibility::Shown;
    MenuVisibility menuStatistics = MenuVisibility::Shown;
    MenuVisibility menuMonth = MenuVisibility::Keep;
    std::span<const MenuCaption> menu{};
    std::span<const ProviderLink> links{};

    // Its host roles, each named by the key and the page's name, with their
    // default hosts; the menu's links name theirs by the part after the key.
    std::span<const HostRole> hosts{};

    // The account page.
    AccountFields account = kCommonAccountFields;
};

} // namespace core
