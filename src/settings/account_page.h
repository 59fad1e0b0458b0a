// The account page's shape for each provider: the login suffix shown after
// the login box, the subscription pack list, and which provider-dependent
// controls are shown, as its descriptor's account fields give them. The
// layout follows from the provider's name alone.
#pragma once

#include "core/provider_descriptor.h"

#include <QString>

class QLineEdit;
class QWidget;

namespace settings {

// A provider's fields: its login suffix, its packs and the twelve show/hide
// decisions frmUserData::ProviderSelect takes, each by name.
using AccountLayout = core::AccountFields;

// The layout of a provider, found by its exact list name; any name the
// catalogue does not hold gets the common one.
const AccountLayout &AccountLayoutOf(const QString &providerName);

// Twips of the login box with and without a suffix after it.
constexpr int kLoginWidthWithSuffixTwips = 1335;
constexpr int kLoginWidthTwips = 2775;

// True for a provider the program recognises but the provider list does
// not offer: a stored one is added to the dialog's list so that it is kept.
bool IsUnlistedProvider(const QString &providerName);

// Refuses a login or password longer than any provider accepts: a box says
// why and the keyboard goes to the field. True when refused.
bool RefuseOverlongAccount(QWidget *parent, QLineEdit *login, QLineEdit *password, const QString &why);

} // namespace settings
