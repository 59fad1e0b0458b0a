// The providers the program serves: the one list of their descriptors. Every
// reader looks providers up here.
#pragma once

#include "core/provider_descriptor.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace core {

using ProviderEntry = ProviderDescriptor;

// All 28 providers: the 27 listed ones in list order, then "Chello Belgium".
std::span<const ProviderEntry> ProviderCatalogue();

// Exact, case-sensitive lookups; nullptr when nothing matches.
const ProviderEntry *ProviderByListName(const QString &listName);
const ProviderEntry *ProviderByKey(const QString &key);

// The descriptor of key (exact): a provider's, or that of a key the command
// line gives that is no provider of the list ("Tiscali"); nullptr for any
// other key.
const ProviderDescriptor *ProviderDescriptorOf(const QString &key);

// The first words that name an account's provider on the command line.
QStringList CommandLineIds();

// The 27 list names in list order.
QStringList ProviderListNames();

// The pack list of a provider key (exact comparison); nullptr for a key without one.
const PackList *ProviderPacks(const QString &key);

// The domains a web-space login offers (the provider's with web-space
// domains, Skynet's); the first is the default of "WebspaceDomain".
QStringList WebspaceDomains();

// The local provider ("Other"): the one provider whose usage is counted on
// this machine (ProviderDescriptor::local).
const ProviderDescriptor &LocalProvider();

// Whether a provider key or a list name (exact, case-sensitive) is the local
// provider's.
bool IsLocalProviderKey(const QString &key);
bool IsLocalProviderListName(const QString &listName);

} // namespace core
