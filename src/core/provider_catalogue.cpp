#include "core/provider_catalogue.h"

#include "core/providers/belcenter.h"
#include "core/providers/caiway.h"
#include "core/providers/chello.h"
#include "core/providers/chellonl.h"
#include "core/providers/cistron.h"
#include "core/providers/dommel.h"
#include "core/providers/dxadsl.h"
#include "core/providers/edpnet.h"
#include "core/providers/euphony.h"
#include "core/providers/filternet.h"
#include "core/providers/freedomnet.h"
#include "core/providers/fulladsl.h"
#include "core/providers/hccnet.h"
#include "core/providers/hetnet.h"
#include "core/providers/mobistar.h"
#include "core/providers/other.h"
#include "core/providers/scarlet.h"
#include "core/providers/skynet.h"
#include "core/providers/solcon.h"
#include "core/providers/speedlinq.h"
#include "core/providers/surfadsl.h"
#include "core/providers/tele2.h"
#include "core/providers/telenet.h"
#include "core/providers/tiscali.h"
#include "core/providers/tiscalinl.h"
#include "core/providers/tudelft.h"
#include "core/providers/xs4allnl.h"
#include "core/providers/yabu.h"
#include "core/providers/zeelandnet.h"

#include <array>

namespace core {

namespace {

// Every provider, once. A new provider is its descriptor's header, included
// above, and its row here.
constexpr std::array kProviders{
    // Belgium, in the order the user sees them.
    kTelenetProvider, kSkynetProvider, kScarletProvider, kTele2Provider, kEuphonyProvider, kEdpnetProvider,
    kSurfadslProvider, kBelcenterProvider, kDommelProvider, kMobistarProvider, kFulladslProvider, kDxadslProvider,
    kFreedomnetProvider, kYabuProvider,
    // The Netherlands, alphabetical.
    kCaiwayProvider, kChellonlProvider, kCistronProvider, kFilternetProvider, kHccnetProvider, kHetnetProvider,
    kSolconProvider, kSpeedlinqProvider, kTiscalinlProvider, kTudelftProvider, kXs4allnlProvider,
    kZeelandnetProvider,
    // No provider site: usage comes from the local traffic log.
    kOtherProvider,
    // Recognised in a stored setting, never offered.
    kChelloProvider,
};

// Keys the command line gives that are no providers of the list.
constexpr std::array kCommandLineOnlyKeys{kTiscaliProvider};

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

const ProviderDescriptor *ProviderDescriptorOf(const QString &key) {
    if (const ProviderEntry *p = ProviderByKey(key))
        return p;
    for (const ProviderDescriptor &p : kCommandLineOnlyKeys)
        if (key == QLatin1String(p.key))
            return &p;
    return nullptr;
}

QStringList CommandLineIds() {
    QStringList ids;
    for (const ProviderDescriptor &p : kProviders)
        if (p.commandLineId)
            ids << QString::fromLatin1(p.commandLineId);
    for (const ProviderDescriptor &p : kCommandLineOnlyKeys)
        if (p.commandLineId)
            ids << QString::fromLatin1(p.commandLineId);
    return ids;
}

QStringList ProviderListNames() {
    QStringList names;
    for (const ProviderEntry &p : kProviders)
        if (p.listed)
            names << QString::fromLatin1(p.listName);
    return names;
}

const PackList *ProviderPacks(const QString &key) {
    for (const ProviderEntry &p : kProviders)
        if (p.packs && key == QLatin1String(p.packs->key))
            return p.packs;
    return nullptr;
}

QStringList WebspaceDomains() {
    return {"users.skynet.be", "skynet.be",      "belgacom.net", "swing.be",     "euronet.be", "online.be",
            "glo.be",          "village.uunet.be", "pi.be",      "tiscalinet.be", "planetinternet.be"};
}

} // namespace core
