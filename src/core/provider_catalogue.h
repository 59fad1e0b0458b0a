// The providers the program serves, with their keys, short names and
// subscription pack lists. Every reader looks providers up here.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace core {

struct ProviderEntry {
    const char *listName;    // the list entry and the stored "Provider" value
    const char *key;         // ProviderKey: selects the retrieval module, menu and links
    const char *shortName;   // ProviderShortName: shown in menus and status texts
    bool listed;             // offered in the provider lists ("Chello Belgium" is only recognised)
    bool programTrayIcon;    // the usage tray icon is forced to the program icon ("TrayIcon" "0")
};

// All 28 providers: the 27 listed ones in list order, then "Chello Belgium".
std::span<const ProviderEntry> ProviderCatalogue();

// Exact, case-sensitive lookups; nullptr when nothing matches.
const ProviderEntry *ProviderByListName(const QString &listName);
const ProviderEntry *ProviderByKey(const QString &key);

// The 27 list names in list order.
QStringList ProviderListNames();

// One subscription pack and the volume limit in MB its provider module sets.
struct PackEntry {
    const char *text;   // the list entry, stored as "Type"
    int limitMB;
};

struct PackList {
    const char *key;
    std::span<const PackEntry> packs;
    std::optional<int> otherLimitMB;   // the limit for a stored text not in the list (none: no limit set)
};

// The pack list of a provider key (exact comparison); nullptr for a key without one.
const PackList *ProviderPacks(const QString &key);

// The fixed list of web-space hosts; the first is the default of "WebspaceDomain".
QStringList WebspaceDomains();

} // namespace core
