#include "core/provider_catalogue.h"

#include <array>

namespace core {

namespace {

constexpr std::array<ProviderEntry, 28> kProviders{{
    // Belgium, in the order the user sees them.
    {"Telenet Belgium", "Telenet", "Telenet", true, false},
    {"Skynet Belgium", "Skynet", "Skynet", true, false},
    {"Scarlet Belgium", "Scarlet", "Scarlet", true, false},
    {"Tele2 Belgium", "Tele2", "Tele2", true, false},
    {"Euphony Belgium", "Euphony", "Euphony", true, false},
    {"EDPnet Belgium", "Edpnet", "EDPnet", true, false},
    {"SurfADSL Belgium", "Surfadsl", "SurfADSL", true, false},
    {"BelCenter Belgium", "Belcenter", "BelCenter", true, false},
    {"Dommel Belgium", "Dommel", "Dommel", true, false},
    {"Mobistar Belgium", "Mobistar", "Mobistar", true, false},
    {"FullADSL Belgium", "Fulladsl", "FullADSL", true, false},
    {"dxADSL Belgium", "Dxadsl", "dxADSL", true, false},
    {"FreedomNet Belgium", "Freedomnet", "FreedomNet", true, false},
    {"Yabu Belgium", "Yabu", "Yabu", true, false},
    // The Netherlands, alphabetical.
    {"Caiway Netherlands", "Caiway", "Caiway", true, false},
    {"Chello Netherlands", "Chellonl", "Chello", true, false},
    {"Cistron Netherlands", "Cistron", "Cistron", true, false},
    {"Filternet Netherlands", "Filternet", "Filternet", true, false},
    {"HCCnet Netherlands", "Hccnet", "HCCnet", true, true},
    {"HetNet Netherlands", "Hetnet", "HetNet", true, false},
    {"Solcon Netherlands", "Solcon", "Solcon", true, false},
    {"Speedlinq Netherlands", "Speedlinq", "Speedlinq", true, true},
    {"Tiscali Netherlands", "Tiscalinl", "Tiscali", true, false},
    {"TU Delft Netherlands", "Tudelft", "TU Delft", true, false},
    {"XS4All Netherlands", "Xs4allnl", "Xs4All", true, true},
    {"Zeelandnet Netherlands", "Zeelandnet", "Zeelandnet", true, false},
    // No provider site: usage comes from the local traffic log.
    {"Other", "Other", "Vondrel", true, true},
    // Recognised in a stored setting, never offered.
    {"Chello Belgium", "Chello", "Chello", false, false},
}};

constexpr std::array<PackEntry, 4> kCistronPacks{{
    {"Cistron 512", 10240}, {"Cistron 1024", 20480}, {"Cistron 2048", 35840}, {"Cistron MAXX", 102400}}};

constexpr std::array<PackEntry, 10> kSurfadslPacks{{
    {"Basic Pack", 20480},
    {"Basic++ VOIP Pack", 25600},
    {"Jumbo Pack", 51200},
    {"Xpress Pack", 30720},
    {"Games Pack", 20480},
    {"Safe2Surf Pack", 20480},
    {"KMO Pack", 51200},
    {"Entertainment Pack", 20280},
    {"Jumbo Pack 80 GB", 81920},
    {"Jumbo Pack 100 GB", 102400}}};

constexpr std::array<PackEntry, 6> kChelloPacks{{
    {"Starter", 1000}, {"Easy", 2000}, {"Classic", 40000}, {"Plus", 60000}, {"Professional Classic", 80000},
    {"Extreme", 0}}};

constexpr std::array<PackEntry, 5> kChellonlPacks{{
    {"Starter", 500}, {"Easy", 1024}, {"Light", 0}, {"Classic", 0}, {"Plus", 0}}};

const std::array<PackList, 4> kPackLists{{
    {"Cistron", kCistronPacks, std::nullopt},
    {"Surfadsl", kSurfadslPacks, 20280},
    {"Chello", kChelloPacks, 1000},
    {"Chellonl", kChellonlPacks, 0},
}};

} // namespace

std::span<const ProviderEntry> ProviderCatalogue() { return kProviders; }

const ProviderEntry *ProviderByListName(const QString &listName) {
    for (const ProviderEntry &p : kProviders)
        if (listName == QLatin1String(p.listName))
            return &p;
    return nullptr;
}

const ProviderEntry *ProviderByKey(const QString &key) {
    for (const ProviderEntry &p : kProviders)
        if (key == QLatin1String(p.key))
            return &p;
    return nullptr;
}

QStringList ProviderListNames() {
    QStringList names;
    for (const ProviderEntry &p : kProviders)
        if (p.listed)
            names << QString::fromLatin1(p.listName);
    return names;
}

const PackList *ProviderPacks(const QString &key) {
    for (const PackList &list : kPackLists)
        if (key == QLatin1String(list.key))
            return &list;
    return nullptr;
}

QStringList WebspaceDomains() {
    return {"users.skynet.be", "skynet.be",      "belgacom.net", "swing.be",     "euronet.be", "online.be",
            "glo.be",          "village.uunet.be", "pi.be",      "tiscalinet.be", "planetinternet.be"};
}

} // namespace core
