// The account page: provider-dependent fields, the login suffix, the
// subscription packs and the tree node of the automatic-update page.
#include "settings/set_visible.h"
#include "settings/account_page.h"

#include "core/context.h"
#include "core/settings_catalogue.h"
#include "core/lang_texts.h"
#include "core/provider_catalogue.h"
#include "core/settings_values.h"
#include "providers/provider_combos.h"
#include "settings/controls.h"
#include "settings/frmuserdata.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeWidget>

namespace settings {

namespace {

// By this factor the login box is 2775 / 15 = 185 pixels wide alone and 1335 / 15 = 89 with a
// suffix after it.
constexpr int kTwipsPerPixel = 15;

} // namespace

const AccountLayout &AccountLayoutOf(const QString &providerName) {
    // An unknown name gives no entry and falls back to the common fields, so callers get a usable
    // layout for a text that names no provider.
    const core::ProviderEntry *entry = core::ProviderByListName(providerName);
    return entry ? entry->account : core::kCommonAccountFields;
}

// A name the catalogue does not hold gives false here too: only a known entry that is kept off the
// list counts.
bool IsUnlistedProvider(const QString &providerName) {
    const core::ProviderEntry *entry = core::ProviderByListName(providerName);
    return entry && !entry->listed;
}

// ---- frmUserData ---------------------------------------------------------------

void frmUserData::SetLoginSuffix(QLineEdit *loginBox, const QString &suffix) {
    // The box may be null, in which case the suffix label is left alone as well.
    if (!loginBox)
        return;
    if (!suffix.isEmpty()) {
        loginBox->resize(kLoginWidthWithSuffixTwips / kTwipsPerPixel, loginBox->height());
        lblSuffix->setVisible(true);
        lblSuffix->setText(suffix);
    } else {
        loginBox->resize(kLoginWidthTwips / kTwipsPerPixel, loginBox->height());
        lblSuffix->setVisible(false);
    }
}

// Brings the page in line with the provider shown in the box: suffix, pack list, visible controls,
// then the stored pack. It runs again on each provider click, so every step must bear repetition.
void frmUserData::ProviderCheck() {
    const AccountLayout &row = AccountLayoutOf(cmbProviders->currentText());
    SetLoginSuffix(txtLogin, QString::fromLatin1(row.suffix));
    // The packs are filled in before the stored one is looked up below, as findText finds only
    // what the box already holds. Without a pack list the box keeps its earlier entries.
    if (row.packList)
        providers::FillTypeCombo(*cmbType, QString::fromLatin1(row.packList));
    // Twelve bools go by position, so a change of their order here must be made in ProviderSelect
    // too; the compiler would not notice two swapped ones.
    ProviderSelect(row.showSkynetOptions, row.showTrayUpload, row.enableTrayIcon, row.showUpdateWebSpace, row.showType,
                   row.showLogin, row.showPassword, row.showAutoUpdate, row.showDoubleLimit, row.showUpstreamWarning,
                   row.showTrayDouble, row.showSecureUsername);

    // The stored pack stays chosen; one the list does not hold leaves the
    // list without a choice.
    const QString type = core::ctx().settings.Type;
    // findText gives -1 for a pack the list lacks, and setCurrentIndex(-1) clears the choice. An
    // empty stored pack leaves the choice as the fill made it.
    if (!type.isEmpty())
        cmbType->setCurrentIndex(cmbType->findText(type, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void frmUserData::cmbProviders_Click() { ProviderCheck(); }

void frmUserData::ProviderSelect(bool showSkynetOptions, bool showTrayUpload, bool enableTrayIcon,
                                 bool showUpdateWebSpace, bool showType, bool showLogin, bool showPassword,
                                 bool showAutoUpdate, bool showDoubleLimit, bool showUpstreamWarning,
                                 bool showTrayDouble, bool showSecureUsername) {
    SetVisible({lblShowLogTotal, chkShowLogTotal, chkSkynetCompensate, lblLogin[1], lblPassword[1], txtWebspaceLogin,
                txtWebspacePassword, lblWebspaceDomain, cmbWebspaceDomain, lblSkynetWebspace},
               showSkynetOptions);
    SetVisible({chkTrayUpload}, showTrayUpload);
    if (cmbTrayIcon)
        cmbTrayIcon->setEnabled(enableTrayIcon);
    SetVisible({chkUpdateWebSpace}, showUpdateWebSpace);
    SetVisible({cmbType, lblType}, showType);
    SetVisible({lblLogin[0], txtLogin}, showLogin);
    SetVisible({lblPassword[0], txtPassword}, showPassword);
    SetVisible({chkAutoUpdate}, showAutoUpdate);
    SetVisible({chkDoubleLimit}, showDoubleLimit);
    SetVisible({chkWarningUpstream, txtWarningUpstream, lblMB[2]}, showUpstreamWarning);
    SetVisible({chkTrayDouble}, showTrayDouble);
    SetVisible({lblSecureUsername[0], lblSecureUsername[1], txtSecureUsername}, showSecureUsername);
    // Hidden whatever the provider, so no argument decides it.
    SetVisible({lblTelenet}, false);

    const QString updateKey = QStringLiteral("Update");
    if (showAutoUpdate) {
        // Added once, as the last child of "Settings".
        QTreeWidgetItem *settingsNode = NodeOfKey(QStringLiteral("Settings"));
        // The second lookup keeps the node single when one provider with automatic update is
        // chosen after another.
        if (settingsNode && !NodeOfKey(updateKey)) {
            auto *node = new QTreeWidgetItem(settingsNode);
            node->setData(0, Qt::UserRole, updateKey);
            node->setText(0, core::ctx().texts.TxtNodeUpdate);
        }
    } else {
        // Deleting a tree item also takes it out of its tree, and deleting null does nothing, so
        // this holds when the node was not there.
        delete NodeOfKey(updateKey);
    }
}

void frmUserData::keepStoredProvider() {
    // A recognised provider that the list does not offer is added to it when
    // it is the stored one, so that the dialog shows it and saves it back
    // instead of the list's first entry.
    const QString stored = core::ctx().settings.Provider;
    // The search before adding keeps a second call from listing the provider twice. The match is
    // exact in letter case, as the catalogue lookup is by exact name.
    if (IsUnlistedProvider(stored) && cmbProviders->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        cmbProviders->addItem(stored);
}

bool RefuseOverlongAccount(QWidget *parent, QLineEdit *login, QLineEdit *password, const QString &why) {
    // The login is tested first, so when both texts are too long the keyboard goes to the login;
    // the password is reported at the next try.
    QLineEdit *field = core::AccountTextTooLong(login->text())      ? login
                       : core::AccountTextTooLong(password->text()) ? password
                                                                    : nullptr;
    if (!field)
        return false;
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Vondrel"), why, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("AccountTooLongBox"));
    box.exec();
    // The focus is set after exec returns, because the modal box holds the keyboard while it is
    // open.
    field->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace settings
