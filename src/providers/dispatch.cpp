/*
 * Builds a table with one row per provider and finds rows by key to call their function pointers.
 * The provider list is a macro taking two others, one for providers with a module and one for the
 * local provider. It is expanded three times: to declare the module rows, to define the local row
 * and to fill the table. The calling functions return false when no entry ran.
 */
#include "providers/dispatch.h"

#include "core/providers/all.h"

namespace providers {

// The rows of the one list's modules, each defined beside its module.
#define VONDREL_NOTHING(Key)
#define VONDREL_DECLARE_MODULE(Key) extern const ProviderDispatch k##Key##Module;
VONDREL_ALL_PROVIDERS(VONDREL_DECLARE_MODULE, VONDREL_NOTHING)

namespace {

// The local provider ("Other") has no function: the fetch cycle reads the
// traffic-monitor log for it itself, for the current period only.
#define VONDREL_LOCAL_MODULE(Key)                                                                                  \
    const ProviderDispatch k##Key##Module = {#Key, "LoadTrafficMonitorLog", MonthUse::CurrentOnly, true, nullptr, \
                                             nullptr};
// Only the local provider yields code in this pass; its null function pointers make
// CallProviderEntry return false.
VONDREL_ALL_PROVIDERS(VONDREL_NOTHING, VONDREL_LOCAL_MODULE)
#define VONDREL_MODULE(Key) k##Key##Module,
const ProviderDispatch kTable[] = {VONDREL_ALL_PROVIDERS(VONDREL_MODULE, VONDREL_MODULE)};
#undef VONDREL_MODULE
#undef VONDREL_LOCAL_MODULE
#undef VONDREL_DECLARE_MODULE
#undef VONDREL_NOTHING

} // namespace

std::span<const ProviderDispatch> ProviderDispatchTable() { return kTable; }

// A linear, case-sensitive search; an unknown key gives nullptr, which the callers here test for.
const ProviderDispatch *ProviderDispatchFor(const QString &key) {
    for (const ProviderDispatch &row : kTable)
        if (key == QLatin1String(row.key))
            return &row;
    return nullptr;
}

// With currentMonth 5, "5" becomes "-1" and "4" stays "4". The comparison is of text, so "05"
// stays "05".
QString EntryMonth(const QString &month, int currentMonth) {
    if (month == QLatin1String("-1") || month == QString::number(currentMonth))
        return QStringLiteral("-1");
    return month;
}

bool CallProviderEntry(const QString &key, const QString &month, bool webSpaceOnly, int currentMonth) {
    const ProviderDispatch *row = ProviderDispatchFor(key);
    if (!row || (webSpaceOnly && !row->runsForWebSpaceOnly))
        return false;
    const QString entryMonth = EntryMonth(month, currentMonth);
    // Tested on the converted month, so the current month's own number passes as well as "-1".
    if (row->month == MonthUse::CurrentOnly && entryMonth != QLatin1String("-1"))
        return false;
    if (row->monthEntry) {
        row->monthEntry(entryMonth);
        return true;
    }
    if (row->entry) {
        row->entry();
        return true;
    }
    return false;
}

bool HasWebSpaceEntry(const QString &key) {
    const ProviderDispatch *row = ProviderDispatchFor(key);
    return row && row->webSpaceEntry;
}

bool CallWebSpaceEntry(const QString &key) {
    const ProviderDispatch *row = ProviderDispatchFor(key);
    if (!row || !row->webSpaceEntry)
        return false;
    row->webSpaceEntry();
    return true;
}

} // namespace providers
