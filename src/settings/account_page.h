// The account page's shape for each provider: the login suffix shown after
// the login box, the subscription pack list, and which provider-dependent
// controls are shown. The layout follows from the provider's name alone.
#pragma once

#include <QString>
#include <array>

class QLineEdit;
class QWidget;

namespace settings {

// The twelve show/hide decisions, in the order frmUserData::ProviderSelect
// takes them.
enum AccountOption {
    kShowSkynetOptions,
    kShowTrayUpload,
    kEnableTrayIcon,
    kShowUpdateWebSpace,
    kShowType,
    kShowLogin,
    kShowPassword,
    kShowAutoUpdate,
    kShowDoubleLimit,
    kShowUpstreamWarning,
    kShowTrayDouble,
    kShowSecureUsername,
    kAccountOptionCount
};

struct AccountLayout {
    const char *name;       // the provider's list name; nullptr for the row of every other name
    const char *suffix;     // shown after the login box; "" for none
    const char *typeList;   // provider key of the subscription packs to list; nullptr: the list is left as it is
    std::array<bool, kAccountOptionCount> show;
};

// The layout of a provider, found by its exact list name; any name the
// table does not hold gets the last row.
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
