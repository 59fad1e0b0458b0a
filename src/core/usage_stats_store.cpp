/*
 * Moves the usage figures between ctx().stats and the statistics section of the settings store.
 * Loading walks one table whose rows tie a setting's name, default and limits to a member of
 * UsageStats; saving walks two name lists, one for each kind of fetch. ResetStats changes the copy
 * in memory and leaves writing to a later save. The section name is read from the context on each
 * load or save, so it has to be set before either.
 */
#include "core/usage_stats_store.h"

#include "core/context.h"
#include "core/regkeys.h"
#include "core/debuglog.h"
#include "platform/registry.h"

#include <array>

namespace core {

namespace {

using U = UsageStats;

// The row order is part of the code: LoadStats picks its groups by position, counted from 1. A row
// put in or moved shifts the rows behind it into other groups, and a row past the 24th is not read
// until the ranges in LoadStats are extended.
const std::array kStatDefs{
    UsageStatDef{"Total", "0", "0", "99999", 0, &U::Total},
    UsageStatDef{"Upstream", "0", "0", "99999", 0, &U::Upstream},
    UsageStatDef{"Downstream", "0", "0", "99999", 0, &U::Downstream},
    UsageStatDef{"Pack", "0", "0", "99999", 0, &U::Pack},
    UsageStatDef{"UsedTotal", "0", "0", "1", -1, &U::UsedTotal, true},
    UsageStatDef{"UsedUpstream", "0", "0", "1", -1, &U::UsedUpstream, true},
    UsageStatDef{"UsedDownstream", "0", "0", "1", -1, &U::UsedDownstream, true},
    UsageStatDef{"UsedPack", "0", "0", "1", -1, &U::UsedPack, true},
    UsageStatDef{"MaxTotal", "10240", "0", "1", -1, &U::MaxTotal},
    UsageStatDef{"MaxUpstream", "1536", "0", "1", -1, &U::MaxUpstream},
    UsageStatDef{"MaxDownstream", "10240", "0", "1", -1, &U::MaxDownstream},
    UsageStatDef{"MaxPack", "5120", "0", "1", -1, &U::MaxPack},
    UsageStatDef{"Date", kNeverFetchedDate, "0", "1", -1, &U::Date},
    UsageStatDef{"SmallDate", "", "0", "1", -1, &U::SmallDate},
    UsageStatDef{"Packs", "0", "0", "999", 0, &U::Packs},
    UsageStatDef{"LogTotal", "0", "0", "1", -1, &U::LogTotal, true},
    UsageStatDef{"Price", "0", "0", "1", -1, &U::Price},
    UsageStatDef{"SiteDate", "Unknown", "0", "1", -1, &U::SiteDate},
    UsageStatDef{"SiteURL", "Unknown", "0", "1", -1, &U::SiteURL},
    UsageStatDef{"SiteMax", "50", "0", "30000", 0, &U::SiteMax},
    UsageStatDef{"SiteUsed", "0", "0", "30000", 0, &U::SiteUsed},
    UsageStatDef{"Period", "31", "1", "31", 0, &U::Period},
    UsageStatDef{"PeriodDay", "1", "1", "31", 0, &U::PeriodDay},
    UsageStatDef{"PeriodPercentage", "0", "0", "100", 0, &U::PeriodPercentage},
};

void traceStats(const QString &text, bool separatorBefore = false) { WriteDebugLog(text, false, separatorBefore); }

// Both bounds count from 1 and are inclusive, hence the i - 1 below: ReadStats(1, 4) reads
// kStatDefs[0] to kStatDefs[3].
void ReadStats(std::size_t from, std::size_t to) {
    Context &c = ctx();
    for (std::size_t i = from; i <= to; ++i) {
        const UsageStatDef &def = kStatDefs[i - 1];
        if (def.volume) {
            // The text check below takes a single character other than "0"
            // and "1" for no valid text; a volume of one digit is a figure.
            const QString stored = GetRegSetting(QString::fromLatin1(def.name), c.app.StatsSection);
            // A stored "7" is taken as it is and skips GetSetting, so the check there cannot
            // replace it with the default. An empty text or "12.5" is not a single digit and goes
            // on to GetSetting.
            if (stored.size() == 1 && stored[0] >= u'0' && stored[0] <= u'9') {
                c.stats.*(def.field) = stored;
                continue;
            }
        }
        // When GetSetting yields no value the field becomes an empty text, so a figure left from
        // an earlier load does not stay.
        c.stats.*(def.field) = GetSetting(QString::fromLatin1(def.name), QString::fromLatin1(def.defaultValue),
                                          QString::fromLatin1(def.min), QString::fromLatin1(def.max), def.kind,
                                          c.app.StatsSection)
                                   .value_or(QString());
    }
}

struct SavedStat {
    const char *name;
    QString UsageStats::*field;
};

// The four web-space fields are left out, so saving a usage fetch does not overwrite what the last
// web-space fetch stored. A new field needs a row here or in kWebspaceSaveOrder as well as in
// kStatDefs, or it is loaded but not saved.
const std::array<SavedStat, 20> kUsageSaveOrder{{
    {"MaxTotal", &U::MaxTotal},
    {"MaxUpstream", &U::MaxUpstream},
    {"MaxDownstream", &U::MaxDownstream},
    {"MaxPack", &U::MaxPack},
    {"Total", &U::Total},
    {"Upstream", &U::Upstream},
    {"Downstream", &U::Downstream},
    {"Pack", &U::Pack},
    {"UsedTotal", &U::UsedTotal},
    {"UsedUpstream", &U::UsedUpstream},
    {"UsedDownstream", &U::UsedDownstream},
    {"UsedPack", &U::UsedPack},
    {"Date", &U::Date},
    {"SmallDate", &U::SmallDate},
    {"Packs", &U::Packs},
    {"LogTotal", &U::LogTotal},
    {"Period", &U::Period},
    {"PeriodDay", &U::PeriodDay},
    {"PeriodPercentage", &U::PeriodPercentage},
    {"Price", &U::Price},
}};

const std::array<SavedStat, 4> kWebspaceSaveOrder{{
    {"SiteDate", &U::SiteDate},
    {"SiteMax", &U::SiteMax},
    {"SiteURL", &U::SiteURL},
    {"SiteUsed", &U::SiteUsed},
}};

// Writes the fields as they stand in ctx().stats, with no range check; limits are applied when the
// values are loaded again. The array's length is a template parameter, so both lists can share
// this code.
template <std::size_t N>
void Save(const std::array<SavedStat, N> &order) {
    Context &c = ctx();
    for (const SavedStat &s : order)
        SaveSetting(QString::fromLatin1(s.name), c.stats.*(s.field), QString(), c.app.StatsSection,
                    platform::HKEY_CURRENT_USER);
}

} // namespace

std::span<const UsageStatDef> UsageStatsCatalogue() { return kStatDefs; }

// The four ranges cover rows 1 to 24 without gap or overlap and must be kept in step with
// kStatDefs. The trace line before each group shows in the debug log how far a load came.
void LoadStats() {
    traceStats(QStringLiteral("START Load Stats"), true);
    traceStats(QStringLiteral("--- Percentage Info..."));
    ReadStats(1, 4);
    traceStats(QStringLiteral("--- Data Info..."));
    ReadStats(5, 17);
    traceStats(QStringLiteral("--- Website Info..."));
    ReadStats(18, 21);
    traceStats(QStringLiteral("--- Period Info..."));
    ReadStats(22, 24);
    traceStats(QStringLiteral("END Load Stats"));
}

void ResetStats() {
    UsageStats &u = ctx().stats;
    u.Date = QStringLiteral("Unknown");
    u.MaxTotal = QStringLiteral("10240");
    u.MaxUpstream = QStringLiteral("10240");
    u.Packs = QStringLiteral("0");
    u.SmallDate = QString();
    u.UsedPack = QStringLiteral("0");
    u.Pack = QStringLiteral("0");
    u.UsedTotal = QStringLiteral("0");
    u.Total = QStringLiteral("0");
    u.UsedUpstream = QStringLiteral("0");
    u.Upstream = QStringLiteral("0");
    u.Price = QStringLiteral("0");
}

void SaveStats() { Save(kUsageSaveOrder); }

void SaveWebspaceStats() { Save(kWebspaceSaveOrder); }

} // namespace core
