// The settings dialog's account page over a real store on the offscreen
// platform: each provider reshapes it (login suffix, subscription packs,
// the account fields and options it needs, the automatic-update page), the
// stored pack is chosen again, a stored provider the list does not offer is
// kept, a new provider takes effect on save, the account is stored
// scrambled as typed, and the page is usable by keyboard for each shape.
#include "settings_fixture.h"

#include "core/provider_catalogue.h"
#include "core/settings_values.h"
#include "settings/access_keys.h"
#include "settings/account_page.h"
#include "settings/controls.h"
#include "ui/velnorbutton.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

using settings::frmUserData;
using settingstest::CaptionOf;
using settingstest::DialogMachine;
using settingstest::FocusName;
using settingstest::ModalAnswerer;

namespace {

// Every provider name the page knows, with its login suffix, its pack list
// and the provider-dependent controls it shows (the tray-icon style list:
// enables), named; a decision not named hides its controls.
enum Field {
    SkynetOptions,   // web-space account and domain, log total, compensation
    TrayUpload,
    TrayIcon,        // the tray-icon style list enabled
    UpdateWebSpace,
    Type,            // subscription type
    Login,
    Password,
    AutoUpdate,
    DoubleLimit,
    UpstreamWarning,
    TrayDouble,
    // Kept last: the first test takes this value plus one as the number of decisions and compares
    // it with the size of kDecisionControls, so a new decision goes above it. No row of kShapes
    // names this one, so its three controls are expected hidden throughout.
    SecureUsername,
};

// What the page must look like for one provider. An empty suffix means the suffix label is hidden
// and the login field takes the wider width; packs is the key handed to core::ProviderPacks and
// differs from the provider's display name.
struct Shape {
    const char *provider;
    const char *suffix;
    const char *packs;   // provider key of the packs listed, "" for none
    // Only membership is looked at, so a decision left out of the set is asserted as off, not
    // ignored.
    std::set<Field> shown;
};

// The rows must match the provider list one to one: 27 names come from the catalogue and the last
// row is the one that enters the list from the store, 28 together. A provider added to the
// catalogue needs its row here, or the count check in the first test fails.
const Shape kShapes[] = {
    {"Telenet Belgium", "", "", {TrayUpload, TrayIcon, UpdateWebSpace, Login, Password, AutoUpdate, UpstreamWarning}},
    {"Skynet Belgium", "@SKYNET", "",
     {SkynetOptions, TrayIcon, UpdateWebSpace, Login, Password, AutoUpdate, TrayDouble}},
    {"Scarlet Belgium", "@SCARLET", "", {TrayIcon, Login, Password, AutoUpdate}},
    {"Tele2 Belgium", "", "", {TrayIcon, Login, Password, AutoUpdate}},
    {"Euphony Belgium", "@EUPHONY", "",
     {TrayUpload, TrayIcon, UpdateWebSpace, Login, Password, AutoUpdate, TrayDouble}},
    {"EDPnet Belgium", "@EDPNET", "", {TrayUpload, TrayIcon, Login, Password, AutoUpdate, UpstreamWarning, TrayDouble}},
    {"SurfADSL Belgium", "@I4SURF", "Surfadsl", {TrayIcon, Type, Login, Password, AutoUpdate}},
    {"BelCenter Belgium", "@BELCENTER", "", {TrayIcon, Login, Password, AutoUpdate}},
    {"Dommel Belgium", "", "", {TrayIcon, Login, Password, AutoUpdate}},
    {"Mobistar Belgium", "", "", {TrayIcon, Login, Password, AutoUpdate}},
    {"FullADSL Belgium", "", "", {TrayIcon, Login, Password, AutoUpdate}},
    {"dxADSL Belgium", "", "", {TrayIcon, Login, Password, AutoUpdate}},
    {"FreedomNet Belgium", "", "", {TrayIcon, Login, Password, AutoUpdate}},
    {"Yabu Belgium", "", "", {TrayIcon, Login, Password, AutoUpdate}},
    {"Caiway Netherlands", "", "", {TrayIcon, Login, Password, AutoUpdate}},
    {"Chello Netherlands", "", "Chellonl", {Type, Login, Password, AutoUpdate}},
    {"Cistron Netherlands", "", "Cistron", {TrayIcon, Type, Login, Password, AutoUpdate}},
    {"Filternet Netherlands", "", "", {TrayIcon, Login, Password, AutoUpdate}},
    {"HCCnet Netherlands", "", "", {Login, Password, AutoUpdate}},
    {"HetNet Netherlands", "", "", {TrayIcon, Login, Password, AutoUpdate}},
    {"Solcon Netherlands", "", "", {TrayIcon, Login, Password, AutoUpdate}},
    {"Speedlinq Netherlands", "", "", {Login, Password, AutoUpdate}},
    {"Tiscali Netherlands", "", "", {TrayIcon, Login, Password, AutoUpdate}},
    {"TU Delft Netherlands", "", "", {TrayIcon, Login, Password, AutoUpdate, UpstreamWarning}},
    {"XS4All Netherlands", "", "", {Login, Password, AutoUpdate}},
    {"Zeelandnet Netherlands", "", "", {TrayIcon, Login, Password, AutoUpdate, DoubleLimit, TrayDouble}},
    {"Other", "", "", {}},
    // Kept from the store: an account of every other provider, with its
    // packs listed and shown so that the stored pack is saved back.
    {"Chello Belgium", "", "Chello", {TrayIcon, Type, Login, Password, AutoUpdate}},
};

// The controls each decision shows or hides (the tray-icon style's enables instead).
const std::map<Field, std::vector<const char *>> kDecisionControls = {
    {SkynetOptions,
     {"lblShowLogTotal", "chkShowLogTotal", "chkSkynetCompensate", "lblLogin_1", "lblPassword_1", "txtWebspaceLogin",
      "txtWebspacePassword", "lblWebspaceDomain", "cmbWebspaceDomain", "lblSkynetWebspace"}},
    {TrayUpload, {"chkTrayUpload"}},
    {TrayIcon, {"cmbTrayIcon"}},
    {UpdateWebSpace, {"chkUpdateWebSpace"}},
    {Type, {"cmbType", "lblType"}},
    {Login, {"lblLogin_0", "txtLogin"}},
    {Password, {"lblPassword_0", "txtPassword"}},
    {AutoUpdate, {"chkAutoUpdate"}},
    {DoubleLimit, {"chkDoubleLimit"}},
    {UpstreamWarning, {"chkWarningUpstream", "txtWarningUpstream", "lblMB_2"}},
    {TrayDouble, {"chkTrayDouble"}},
    {SecureUsername, {"lblSecureUsername_0", "lblSecureUsername_1", "txtSecureUsername"}},
};

// Gives the packs in catalogue order, so comparing with a combo's items checks the order as well.
// A key without a pack list gives a null pointer and therefore an empty result.
QStringList PackTexts(const char *key) {
    QStringList out;
    if (const core::PackList *list = core::ProviderPacks(key))
        for (const core::PackEntry &p : list->packs)
            out << p.text;
    return out;
}

// Reads the entries in display order with duplicates kept, so a list refilled without being
// cleared first does not compare equal.
QStringList Items(const QComboBox *combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Lists direct children only, by the key stored in the first column's Qt::UserRole. The loop tests
// node before using it, so the result of NodeOfKey can be passed straight in: a missing node gives
// an empty list.
QStringList ChildKeys(const QTreeWidgetItem *node) {
    QStringList out;
    for (int i = 0; node && i < node->childCount(); ++i)
        out << node->child(i)->data(0, Qt::UserRole).toString();
    return out;
}

// Walks the tree at every depth and counts instead of stopping at the first hit, which is what
// lets a test notice a node that was added twice or put under another parent.
int NodesWithKey(QTreeWidget *tree, const QString &key) {
    int n = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        n += (*it)->data(0, Qt::UserRole).toString() == key ? 1 : 0;
    return n;
}

// googletest builds a new fixture for each test, so each starts with its own machine and store.
// The machine is declared first and so is built before the other members and destroyed after them.
class AccountPage : public ::testing::Test {
protected:
    DialogMachine m;
    // Its timer also fires inside the event loop a modal box runs, which is how a box gets closed
    // while the call that opened it is still waiting.
    ModalAnswerer answerer;
    // Filled through the pointer the constructor hands to the answerer; a test that expects a
    // quiet run asserts at its end that this is empty and prints the texts if not.
    QStringList boxes;   // texts of message boxes that came up

    // Queues the default eight handlers, one used up per message box. A test that brings up more
    // than eight needs further handlers, since the ninth box would find none.
    AccountPage() {
        // Any box the dialog shows is noted and closed.
        answerer.noteMessageBoxes(&boxes);
    }

    // To be called before m.open(), so that the dialog finds these values when it loads. Login and
    // password go in scrambled because that is the form the store holds: the dialog shows "alice"
    // again after opening.
    void storeAccount(const QString &provider, const QString &type = QString()) {
        m.store("Provider", provider, "Account");
        m.store("Type", type, "Account");
        m.store("Login", core::ScrambleString("alice"), "Account");
        m.store("Password", core::ScrambleString("secret"), "Account");
    }

    // Selects by the full name, letter case included, which is how findText matches by default. A
    // failed ASSERT here leaves only this helper, not the calling test. Choosing the entry that is
    // already current changes no index, so Qt sends no change signal and the page is not reshaped.
    void choose(frmUserData *form, const QString &provider) {
        const int at = form->cmbProviders->findText(provider);
        ASSERT_GE(at, 0) << provider.toStdString();
        form->cmbProviders->setCurrentIndex(at);
    }

    // Compares the whole page with one row, the controls that must be off as well as those that
    // must be on, so leftovers of the provider chosen before are caught. It asks isHidden and not
    // isVisible because isHidden reports the control's own state, even while the page it sits on
    // is not the one shown.
    void expectShape(frmUserData *form, const Shape &s) {
        SCOPED_TRACE(s.provider);
        const QString suffix = s.suffix;
        EXPECT_EQ(!form->lblSuffix->isHidden(), !suffix.isEmpty());
        if (!suffix.isEmpty()) {
            EXPECT_EQ(form->lblSuffix->text(), suffix);
        }
        // Twips at 15 to the pixel: 2775 / 15 gives 185 pixels without a suffix, 1335 / 15 gives
        // 89 with one, which leaves 96 pixels of the wide field free for the suffix label.
        EXPECT_EQ(form->txtLogin->width(), (suffix.isEmpty() ? 2775 : 1335) / 15);
        EXPECT_TRUE(form->lblTelenet->isHidden());

        for (const auto &[field, controls] : kDecisionControls) {
            const bool on = s.shown.count(field) > 0;
            for (const char *name : controls) {
                // The name is looked up at run time, so a control renamed in the dialog shows up
                // here as a null pointer. The ASSERT stops before it is used and prints the name.
                QWidget *w = form->control(name);
                ASSERT_NE(w, nullptr) << name;
                // The tray-icon style list is the one control that is switched by enabling; asking
                // whether it is hidden would say nothing about the decision.
                if (field == TrayIcon) {
                    EXPECT_EQ(w->isEnabled(), on) << name;
                }
                else
                    EXPECT_EQ(!w->isHidden(), on) << name;
            }
        }
        // The automatic-update page: once, under "Settings", or not at all.
        const bool update = s.shown.count(AutoUpdate) > 0;
        // Counted over the whole tree, since going from one provider with automatic updating to
        // another must not add a second node. The check below then makes sure that the one found
        // hangs under the right parent.
        EXPECT_EQ(NodesWithKey(form->Tree, "Update"), update ? 1 : 0);
        if (update) {
            EXPECT_TRUE(ChildKeys(form->NodeOfKey("Settings")).contains("Update"));
        }

        // Rows without a pack key also lack Type, so the pack list is hidden for them and its
        // contents are left unchecked.
        if (*s.packs) {
            EXPECT_EQ(Items(form->cmbType), PackTexts(s.packs));
        }
    }
};

} // namespace

TEST_F(AccountPage, EachProviderShapesThePageByItsNameAloneWhateverCameBefore) {
    // A stored provider that the list does not offer is there to be chosen too.
    storeAccount("Chello Belgium");
    frmUserData *form = m.open();
    ASSERT_NE(form, nullptr);
    // Equal counts, together with choose finding each row's name in the list, mean that no entry
    // of the list is left without a row.
    ASSERT_EQ(form->cmbProviders->count(), int(std::size(kShapes)));
    // The enum counts from 0, so with SecureUsername at 11 the map must have 12 entries. Without
    // this check a decision missing from the map would simply not be tested.
    ASSERT_EQ(kDecisionControls.size(), size_t(SecureUsername) + 1) << "a decision without its controls";

    std::vector<const Shape *> order;
    for (const Shape &s : kShapes)
        order.push_back(&s);
    // Forward, then backward, so that every shape follows two different ones.
    for (int pass = 0; pass < 2; ++pass) {
        // At the turn the last row is chosen twice running. The second choice changes no index, so
        // that shape is checked as it stands, and the backward pass proper starts with the row
        // before it.
        for (const Shape *s : order) {
            choose(form, s->provider);
            expectShape(form, *s);
        }
        std::reverse(order.begin(), order.end());
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

TEST_F(AccountPage, TheUpdatePageComesBackOnceAsTheLastChildOfSettings) {
    storeAccount("Telenet Belgium");
    frmUserData *form = m.open();
    // When the dialog opens, the update node stands before Warning. This is the order to compare
    // with below, where the node has been taken out and put back and stands behind it.
    ASSERT_EQ(ChildKeys(form->NodeOfKey("Settings")), (QStringList{"Update", "Warning"}));

    choose(form, "Other");
    EXPECT_EQ(ChildKeys(form->NodeOfKey("Settings")), QStringList{"Warning"});
    EXPECT_EQ(form->NodeOfKey("Update"), nullptr);
    // These three providers all update automatically: the first choice adds the node, the next two
    // must leave it alone. ChildKeys keeps duplicates, so a second "Update" would show in the list
    // compared below.
    choose(form, "Skynet Belgium");
    choose(form, "Mobistar Belgium");
    choose(form, "Telenet Belgium");
    EXPECT_EQ(ChildKeys(form->NodeOfKey("Settings")), (QStringList{"Warning", "Update"}));
    QTreeWidgetItem *update = form->NodeOfKey("Update");
    ASSERT_NE(update, nullptr);
    // The caption comes from the language texts, so a node put back later reads the same as one
    // built with the dialog.
    EXPECT_EQ(update->text(0), core::ctx().texts.TxtNodeUpdate);
    // The node opens the automatic-update page.
    form->Tree_NodeClick(update);
    EXPECT_EQ(form->ShownPage(), 7);

    // A provider without automatic updating removes it again, even while its
    // page is the one shown.
    form->Tree->setCurrentItem(update);
    choose(form, "Other");
    // Looked up afresh by key, because the pointer taken above belongs to the node that has just
    // been removed and must not be used any more.
    EXPECT_EQ(form->NodeOfKey("Update"), nullptr);
    // The removed node was the current one. Another must have taken its place, or the tree would
    // be left with no selection to go with the page.
    EXPECT_NE(form->Tree->currentItem(), nullptr);
}

// The rule behind the rows: an exact match is chosen, an empty stored pack falls to the 512 pack
// in the second row, and a text the provider's list does not have leaves the list without a
// choice. Saving in that last state writes an empty value, so the unmatched text does not survive
// the save.
TEST_F(AccountPage, TheStoredPackIsChosenAgainInTheRefilledListAndSavedAsShown) {
    const struct {
        const char *provider;
        const char *stored;
        const char *shown;   // "" : no entry chosen
    } cases[] = {
        {"Cistron Netherlands", "Cistron 1024", "Cistron 1024"},
        {"Cistron Netherlands", "", "Cistron 512"},
        {"Cistron Netherlands", "cistron 1024", ""},   // letter case counts
        {"Cistron Netherlands", "Jumbo Pack", ""},     // another provider's pack
        {"SurfADSL Belgium", "Jumbo Pack 80 GB", "Jumbo Pack 80 GB"},
        {"Chello Netherlands", "Light", "Light"},
        {"Chello Netherlands", "Extreme", ""},         // only the Belgian list has it
        {"Chello Belgium", "Extreme", "Extreme"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.provider) + " / " + c.stored);
        storeAccount(c.provider, c.stored);
        frmUserData *form = m.open();
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(form->cmbType->isHidden());
        EXPECT_EQ(form->cmbType->currentText(), QString(c.shown));
        if (!*c.shown) {
            // An empty currentText could also come from an entry with an empty caption; index -1
            // proves that no entry is chosen.
            EXPECT_EQ(form->cmbType->currentIndex(), -1);
        }
        form->cmdSave_Click();
        // The closed dialog is deleted by a posted DeferredDelete event. The test returns to no
        // event loop between rounds, so the event is sent by hand here, before the next round
        // opens its own dialog.
        DialogMachine::flush();
        // The store keeps an empty value as one blank.
        EXPECT_EQ(m.stored("Type", "Account"), *c.shown ? QString(c.shown) : QString(" "));
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

TEST_F(AccountPage, AStoredProviderTheListDoesNotOfferIsKeptAndSavedBack) {
    storeAccount("Chello Belgium", "Easy");
    frmUserData *form = m.open();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    EXPECT_EQ(form->cmbProviders->currentText(), QString("Chello Belgium"));
    QStringList listed = core::ProviderListNames();
    // operator<< appends to listed itself and returns it, so the expected order is the catalogue's
    // names followed by the stored one at the very end.
    EXPECT_EQ(Items(form->cmbProviders), listed << "Chello Belgium");
    EXPECT_EQ(form->cmbType->currentText(), QString("Easy"));
    EXPECT_EQ(form->txtLogin->text(), QString("alice"));

    form->cmdSave_Click();
    DialogMachine::flush();
    EXPECT_EQ(m.stored("Provider", "Account"), QString("Chello Belgium"));
    EXPECT_EQ(m.stored("Type", "Account"), QString("Easy"));
    // The running settings hold the short key, not the display name the store holds, so the save
    // must have recognised the provider even though the catalogue's list does not name it.
    EXPECT_EQ(core::ctx().settings.ProviderKey, QString("Chello"));
    // Every other value of the opening was saved too.
    EXPECT_EQ(m.stored("Login", "Account"), core::ScrambleString("alice"));

    // Leaving it for a listed provider: the list no longer offers it.
    form = m.open();
    choose(form, "Telenet Belgium");
    form->cmdSave_Click();
    DialogMachine::flush();
    EXPECT_EQ(m.stored("Provider", "Account"), QString("Telenet Belgium"));
    form = m.open();
    // Back to the catalogue's own 27 names: the 28th entry was there only while the store named
    // that provider.
    EXPECT_EQ(form->cmbProviders->count(), 27);
}

// Two things must wait for the save: the provider in the store and the key in the running
// settings. The first half chooses and cancels, the second makes the same choice and saves, so the
// difference lies in the button alone.
TEST_F(AccountPage, ANewProviderTakesEffectOnSaveAndNotBefore) {
    storeAccount("Telenet Belgium");
    frmUserData *form = m.open();
    ASSERT_EQ(core::ctx().settings.ProviderKey, QString("Telenet"));
    choose(form, "XS4All Netherlands");
    EXPECT_EQ(core::ctx().settings.ProviderKey, QString("Telenet"));
    EXPECT_EQ(m.stored("Provider", "Account"), QString("Telenet Belgium"));
    form->cmdCancel_Click();
    DialogMachine::flush();
    EXPECT_EQ(m.stored("Provider", "Account"), QString("Telenet Belgium"));

    form = m.open();
    choose(form, "XS4All Netherlands");
    form->cmdSave_Click();
    DialogMachine::flush();
    EXPECT_EQ(m.stored("Provider", "Account"), QString("XS4All Netherlands"));
    EXPECT_EQ(core::ctx().settings.ProviderKey, QString("Xs4allnl"));
    EXPECT_EQ(core::ctx().settings.ProviderShortName, QString("Xs4All"));
}

// Follows the text through its three places: scrambled in the store, plain in the running settings
// after the save, and plain again in the fields of a newly opened dialog. Nothing may be trimmed,
// cut or added on the way.
TEST_F(AccountPage, AccountFieldsAreStoredScrambledExactlyAsTyped) {
    const struct {
        const char *login;
        const char *password;
    } cases[] = {
        {"", ""},                                  // nothing typed
        {"john@SKYNET@SKYNET", "pa&ss=wo+rd#"},    // the shown suffix typed twice
        {"  bob  ", "geheim"},                     // blanks around
        {"jos\xc3\xa9", "\xc3\xa9t\xc3\xa9"},      // accents
    };
    for (const auto &c : cases) {
        // The table holds UTF-8 bytes, so \xc3\xa9 has to be decoded as one accented letter; read
        // byte by byte it would become two characters.
        const QString login = QString::fromUtf8(c.login), password = QString::fromUtf8(c.password);
        SCOPED_TRACE(login.toStdString());
        storeAccount("Skynet Belgium");
        frmUserData *form = m.open();
        ASSERT_NE(form, nullptr);
        form->txtLogin->setText(login);
        form->txtPassword->setText(password);
        // With "web" appended, the four values differ from one another in the rows that have text,
        // so a value saved under another field's name is noticed. In the empty row it leaves the
        // two web-space values filled while login and password are blank.
        form->txtWebspaceLogin->setText(login + "web");
        form->txtWebspacePassword->setText(password + "web");
        // The suffix stands beside the field and is no part of its text: the login typed with the
        // suffix twice is stored with exactly two, none cut off and no third added.
        EXPECT_EQ(form->lblSuffix->text(), QString("@SKYNET"));
        form->cmdSave_Click();
        DialogMachine::flush();

        const struct {
            const char *name;
            QString typed;
        } values[] = {{"Login", login},
                      {"Password", password},
                      {"WebspaceLogin", login + "web"},
                      {"WebspacePassword", password + "web"}};
        for (const auto &v : values) {
            const QString stored = m.stored(v.name, "Account");
            // The store keeps an empty value as one blank.
            EXPECT_EQ(stored, v.typed.isEmpty() ? QString(" ") : core::ScrambleString(v.typed)) << v.name;
            if (!v.typed.isEmpty()) {
                // The comparison above would also hold if ScrambleString gave back its input
                // unchanged; this one shows that the stored text really differs from the typed
                // one.
                EXPECT_NE(stored, v.typed) << v.name << " stored in the clear";
            }
        }
        EXPECT_EQ(core::ctx().settings.Login, login);
        EXPECT_EQ(core::ctx().settings.Password, password);
        EXPECT_EQ(core::ctx().settings.WebspacePassword, password + "web");

        form = m.open();
        EXPECT_EQ(form->txtLogin->text(), login);
        EXPECT_EQ(form->txtPassword->text(), password);
        form->cmdCancel_Click();
        DialogMachine::flush();
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

// ---- Keyboard -------------------------------------------------------------------------

namespace {


// One place where Tab stops, and where its access key is written. Text fields and lists have no
// caption, so a label carries the key for them; a check box carries its own.
struct KeyStop {
    const char *control;
    const char *owner;   // the control whose caption carries the access key ("self": its own)
};

// The stops name the page's own controls only; the test appends the two buttons and the tree,
// which follow in every case.
struct KeyboardCase {
    const char *provider;
    std::vector<KeyStop> stops;   // in Tab order
};

const KeyboardCase kKeyboardCases[] = {
    {"Skynet Belgium",
     {{"cmbProviders", "lblProvider"},
      {"txtLogin", "lblLogin_0"},
      {"txtPassword", "lblPassword_0"},
      {"txtWebspaceLogin", "lblLogin_1"},
      {"txtWebspacePassword", "lblPassword_1"},
      {"cmbWebspaceDomain", "lblWebspaceDomain"},
      {"chkSkynetCompensate", "self"}}},
    {"Cistron Netherlands",
     {{"cmbProviders", "lblProvider"},
      {"cmbType", "lblType"},
      {"txtLogin", "lblLogin_0"},
      {"txtPassword", "lblPassword_0"}}},
    {"Zeelandnet Netherlands",
     {{"cmbProviders", "lblProvider"},
      {"txtLogin", "lblLogin_0"},
      {"txtPassword", "lblPassword_0"},
      {"chkDoubleLimit", "self"}}},
    {"Other", {{"cmbProviders", "lblProvider"}}},
};

} // namespace

TEST_F(AccountPage, TabVisitsTheShownFieldsInOrderAndEachAccessKeyReachesItsField) {
    for (const KeyboardCase &k : kKeyboardCases) {
        SCOPED_TRACE(k.provider);
        storeAccount(k.provider);
        frmUserData *form = m.open();
        ASSERT_NE(form, nullptr);
        // Focus moves and Alt shortcuts work only in the active window, so nothing is typed until
        // the window system has confirmed the activation.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, 30000));

        QStringList expected;
        for (const KeyStop &s : k.stops)
            expected << s.control;
        expected << "cmdSave" << "cmdCancel" << "Tree";
        form->Tree->setFocus();
        QStringList visited;
        // Starts from the tree and ends when Tab has come round to it. The limit of two steps
        // beyond the expected number ends the loop if the tree is not reached, and the additional
        // stops then make the comparison fail.
        for (int i = 0; i < expected.size() + 2 && (visited.isEmpty() || visited.last() != "Tree"); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << FocusName(form);
        }
        EXPECT_EQ(visited, expected);

        // The keys of what can be seen together differ.
        std::set<QString> keys;
        for (QWidget *w : form->findChildren<QWidget *>()) {
            // isVisibleTo also takes hidden parents into account, so controls on the pages not
            // shown drop out; their keys may repeat since they cannot be seen together with these.
            if (!w->isVisibleTo(form) || !w->isEnabled())
                continue;
            auto *label = qobject_cast<QLabel *>(w);
            // A label's key works by moving the focus to its buddy. A label without a buddy, or
            // with a hidden one, has no key that could clash.
            if (label && (!label->buddy() || !label->buddy()->isVisibleTo(form)))
                continue;
            if (!label && !qobject_cast<QAbstractButton *>(w) && !qobject_cast<ui::VelnorButton *>(w))
                continue;
            const QString key = settings::AccessKeyOf(CaptionOf(w));
            if (!key.isEmpty()) {
                // insert reports false when the key is already in the set, which is how the second
                // control using a key is named in the message.
                EXPECT_TRUE(keys.insert(key).second) << w->objectName().toStdString() << " repeats " << key.toStdString();
            }
        }

        for (const KeyStop &s : k.stops) {
            QWidget *target = form->control(s.control);
            QWidget *owner = QString(s.owner) == "self" ? target : form->control(s.owner);
            ASSERT_NE(owner, nullptr) << s.owner;
            const QString key = settings::AccessKeyOf(CaptionOf(owner));
            ASSERT_FALSE(key.isEmpty()) << s.control << " has no access key";
            // Back to the tree before each key, so that a key without effect cannot pass because
            // the focus already stood on the right control.
            form->Tree->setFocus();
            auto *box = qobject_cast<settings::FlagCheckBox *>(target);
            const int before = box ? box->Value() : 0;
            // The spy has to exist before the key is pressed, and exists only for check boxes, the
            // one kind of stop whose key does more than move the focus.
            std::unique_ptr<QSignalSpy> clicked;
            if (box)
                clicked = std::make_unique<QSignalSpy>(box, &QAbstractButton::clicked);
            // Qt's key codes for letters are those of the capitals: 'a' is 0x61 but Qt::Key_A is
            // 0x41, so the letter is raised before the cast.
            QTest::keyClick(form, Qt::Key(key.at(0).toUpper().unicode()), Qt::AltModifier);
            EXPECT_EQ(FocusName(form), QString(s.control)) << "key " << key.toStdString();
            // Qt plays a click made by a shortcut as a short animation and sends clicked at its
            // end, so the signal may still be due when keyClick returns and is waited for.
            if (box) {
                // A check box's own key also ticks it.
                ASSERT_TRUE(clicked->count() > 0 || clicked->wait(30000)) << s.control;
                EXPECT_NE(box->Value(), before) << s.control;
                // Puts the tick back, so that the remaining stops are tried on the page as it was
                // opened.
                box->SetValue(before);
            }
        }
        form->cmdCancel_Click();
        DialogMachine::flush();
    }
}
