// Which entry the fetch cycle calls for each provider key.
#pragma once

#include <QString>
#include <span>

namespace providers {

enum class MonthUse {
    None,          // the entry takes no month
    Month,         // the entry takes the month ("-1" for the current period)
    CurrentOnly,   // called only for the current period
};

struct ProviderDispatch {
    const char *key;                 // ProviderKey (exact)
    const char *entryName;
    MonthUse month;
    bool runsForWebSpaceOnly;        // false: not called when only web space is asked for
    void (*entry)();                 // entries without a month
    void (*monthEntry)(const QString &month);
    void (*webSpaceEntry)() = nullptr;   // the web-space entry, where the provider has web space
};

// Every key with its module's entries, one row per provider of the list of
// every provider (core/providers/all.h), each row defined in its module's
// file (`k<Key>Module`). The local provider ("Other") is listed with no
// function: the fetch cycle reads the traffic-monitor log for it itself.
std::span<const ProviderDispatch> ProviderDispatchTable();
const ProviderDispatch *ProviderDispatchFor(const QString &key);

// The month an entry receives: "-1" when month is "-1" or the current month's
// number as text, else month.
QString EntryMonth(const QString &month, int currentMonth);

// Calls the entry of key as the fetch cycle does, for month (text, "-1" the
// current period) in currentMonth (1 to 12). False when nothing was called: a
// key without an entry function, an entry for the current period only asked
// for another month, or an entry skipped when only web space is asked for.
bool CallProviderEntry(const QString &key, const QString &month, bool webSpaceOnly, int currentMonth);

// The web-space entry of key ("Skynet", "Telenet", "Euphony"); false when the
// key has none.
bool CallWebSpaceEntry(const QString &key);
bool HasWebSpaceEntry(const QString &key);

} // namespace providers
