#include "providers/dispatch.h"

#include "providers/pro_be_belcenter.h"
#include "providers/pro_be_chello.h"
#include "providers/pro_be_dommel.h"
#include "providers/pro_be_dxadsl.h"
#include "providers/pro_be_edpnet.h"
#include "providers/pro_be_euphony.h"
#include "providers/pro_be_freedomnet.h"
#include "providers/pro_be_fulladsl.h"
#include "providers/pro_be_mobistar.h"
#include "providers/pro_be_scarlet.h"
#include "providers/pro_be_skynet.h"
#include "providers/pro_be_surfadsl.h"
#include "providers/pro_be_telenet.h"
#include "providers/pro_be_versatel.h"
#include "providers/pro_be_yabu.h"
#include "providers/pro_nl_caiway.h"
#include "providers/pro_nl_chello.h"
#include "providers/pro_nl_cistron.h"
#include "providers/pro_nl_hccnet.h"
#include "providers/pro_nl_hetnet.h"
#include "providers/pro_nl_solcon.h"
#include "providers/pro_nl_speedlinq.h"
#include "providers/pro_nl_tiscali.h"
#include "providers/pro_nl_tudelft.h"
#include "providers/pro_nl_xs4all.h"
#include "providers/pro_nl_zeelandnet.h"

namespace providers {

namespace {

const ProviderDispatch kTable[] = {
    {"Telenet", "TelenetGetUsage", MonthUse::None, false, &TelenetGetUsage, nullptr, &TelenetGetWebspace},
    {"Skynet", "SkynetGetUsage", MonthUse::Month, false, nullptr, &SkynetGetUsage, &SkynetGetWebspace},
    {"Scarlet", "ScarletGetUsage", MonthUse::None, true, &ScarletGetUsage, nullptr},
    {"Euphony", "EuphonyGetUsage", MonthUse::None, true, &EuphonyGetUsage, nullptr, &EuphonyGetWebspace},
    {"Edpnet", "EdpnetGetUsage", MonthUse::None, true, &EdpnetGetUsage, nullptr},
    {"Chello", "ChelloBeGetUsage", MonthUse::None, true, &ChelloBeGetUsage, nullptr},
    {"Chellonl", "ChelloNlGetUsage", MonthUse::None, true, &ChelloNlGetUsage, nullptr},
    {"Tiscalinl", "TiscaliGetUsage", MonthUse::None, true, &TiscaliGetUsage, nullptr},
    {"Xs4allnl", "Xs4allGetUsage", MonthUse::None, true, &Xs4allGetUsage, nullptr},
    {"Caiway", "CaiwayGetUsage", MonthUse::None, true, &CaiwayGetUsage, nullptr},
    {"Yabu", "YabuGetUsage", MonthUse::None, true, &YabuGetUsage, nullptr},
    {"Dommel", "DommelGetUsage", MonthUse::None, true, &DommelGetUsage, nullptr},
    {"Mobistar", "MobistarGetUsage", MonthUse::None, true, &MobistarGetUsage, nullptr},
    {"Fulladsl", "FulladslGetUsage", MonthUse::None, true, &FulladslGetUsage, nullptr},
    {"Dxadsl", "DxadslGetUsage", MonthUse::None, true, &DxadslGetUsage, nullptr},
    {"Freedomnet", "FreedomnetGetUsage", MonthUse::None, true, &FreedomnetGetUsage, nullptr},
    {"Tele2", "VersatelGetUsage", MonthUse::CurrentOnly, true, &VersatelGetUsage, nullptr},
    {"Zeelandnet", "ZeelandnetGetUsage", MonthUse::Month, true, nullptr, &ZeelandnetGetUsage},
    {"Speedlinq", "SpeedlinqGetUsage", MonthUse::Month, true, nullptr, &SpeedlinqGetUsage},
    {"Cistron", "CistronGetUsage", MonthUse::Month, true, nullptr, &CistronGetUsage},
    {"Hetnet", "HetnetGetUsage", MonthUse::None, true, &HetnetGetUsage, nullptr},
    {"Surfadsl", "SurfadslGetUsage", MonthUse::None, true, &SurfadslGetUsage, nullptr},
    {"Belcenter", "BelcenterGetUsage", MonthUse::None, true, &BelcenterGetUsage, nullptr},
    {"Hccnet", "HccnetGetUsage", MonthUse::None, true, &HccnetGetUsage, nullptr},
    {"Solcon", "SolconGetUsage", MonthUse::Month, true, nullptr, &SolconGetUsage},
    {"Filternet", "SolconGetUsage", MonthUse::Month, true, nullptr, &SolconGetUsage},
    {"Tudelft", "TudelftGetUsage", MonthUse::Month, true, nullptr, &TudelftGetUsage},
    {"Other", "LoadTrafficMonitorLog", MonthUse::CurrentOnly, true, nullptr, nullptr},
};

} // namespace

std::span<const ProviderDispatch> ProviderDispatchTable() { return kTable; }

const ProviderDispatch *ProviderDispatchFor(const QString &key) {
    for (const ProviderDispatch &row : kTable)
        if (key == QLatin1String(row.key))
            return &row;
    return nullptr;
}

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
