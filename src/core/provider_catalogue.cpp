/*
 * Builds the provider table at compile time from one macro list and answers lookups by scanning
 * it. The static_asserts stop the build when the list and the descriptors disagree on which
 * provider is local. Lookups return pointers into constant arrays, valid for the whole run, or
 * nullptr. Keys accepted only on the command line sit in a second array, which
 * ProviderDescriptorOf and CommandLineIds read after the main one.
 */
#include "core/provider_catalogue.h"

#include "core/providers/all.h"
#include "core/providers/tiscali.h"

#include <array>

namespace core {

namespace {

// Every provider, once, from the one list (core/providers/all.h).
#define VONDREL_DESCRIPTOR(Key) k##Key##Provider,
// Both kinds of row expand to the same macro, so site and local providers share one array in list
// order.
constexpr std::array kProviders{VONDREL_ALL_PROVIDERS(VONDREL_DESCRIPTOR, VONDREL_DESCRIPTOR)};
#undef VONDREL_DESCRIPTOR

// The list's LOCAL rows are the descriptors that say they are local.
#define VONDREL_SITE(Key) static_assert(!k##Key##Provider.local, #Key " has a site: not local");
#define VONDREL_LOCAL(Key) static_assert(k##Key##Provider.local, #Key " is listed as LOCAL");
VONDREL_ALL_PROVIDERS(VONDREL_SITE, VONDREL_LOCAL)
#undef VONDREL_SITE
#undef VONDREL_LOCAL

// The one local provider.
constexpr size_t kLocalIndex = [] {
    // The array size stands for "none yet" and size + 1 for "more than one". A second local
    // provider moves found to size + 1, where it stays, so both cases fail the assert below.
    size_t found = kProviders.size();
    for (size_t i = 0; i < kProviders.size(); ++i)
        if (kProviders[i].local)
            found = found == kProviders.size() ? i : kProviders.size() + 1;
    return found;
}();
static_assert(kLocalIndex < kProviders.size(), "exactly one provider is local");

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
    // Reached only when the catalogue has no such key, so a catalogue entry wins over a
    // command-line one.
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
    // Matches the key stored in the pack list, not the provider's own key.
    for (const ProviderEntry &p : kProviders)
        if (p.packs && key == QLatin1String(p.packs->key))
            return p.packs;
    return nullptr;
}

QStringList WebspaceDomains() {
    QStringList domains;
    // The first provider with domains fills the list; once it is non-empty, later providers are
    // skipped, so domains of two providers never mix.
    for (const ProviderEntry &p : kProviders)
        if (domains.isEmpty())
            for (const char *domain : p.webspaceDomains)
                domains << QString::fromLatin1(domain);
    return domains;
}

// The index needs no check at run time because the assert above has proved it in range.
const ProviderDescriptor &LocalProvider() { return kProviders[kLocalIndex]; }

bool IsLocalProviderKey(const QString &key) { return key == QLatin1String(LocalProvider().key); }

bool IsLocalProviderListName(const QString &listName) {
    return listName == QLatin1String(LocalProvider().listName);
}

} // namespace core
