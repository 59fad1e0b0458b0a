// The settings dialog by keyboard alone: on every page the Tab key visits
// each control in reading order, and each control has its access key (its
// own caption's, or that of the label that names it) that reaches it; the
// keys of the controls that can be seen together differ.
#include "settings_fixture.h"

#include "lang/lang_wizard.h"
#include "settings/access_keys.h"
#include "settings/controls.h"
#include "ui/velnorbutton.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <set>

using settings::frmUserData;
using settingstest::CaptionOf;
using settingstest::DialogMachine;
using settingstest::FocusName;

namespace {

// How a control is reached: "" by Tab only, "self" by its own caption's
// key, otherwise by the key of the named label.
struct Stop {
    const char *control;
    const char *route;
    bool optional = false; // shown or hidden by the provider or the adapter: skipped when hidden
};

// One run of the keyboard test: the stored values, the page to open and the controls expected
// there. The order of stops is the order in which Tab must reach them, so moving a control on the
// page means moving its entry too. A page may appear more than once when stored values change
// which controls it shows.
struct Scenario {
    const char *name;
    std::vector<std::tuple<const char *, const char *, const char *>> store; // name, value, section
    const char *page;      // tree key
    bool mailPanel;        // with the mail-server panel open
    std::vector<Stop> stops;
};

// These values put the pages into a state where the controls that depend on a switch can be
// reached. Two of them choose between variants: TrayIcon 1 gives the icon with bars and GraphStyle
// 0 the graph window, and the scenarios that store 2 instead list different stops.
const std::vector<std::tuple<const char *, const char *, const char *>> kAllOn{
    {"ReduceNetwork", "1", "Service"}, {"TimeLimit", "1", "-1"},         {"TrayIcon", "1", "-1"},
    {"GraphStyle", "0", "Graph"},      {"WarningDisconnect", "1", "Warning"}};

// Where a caption is split around several fields, the route names the part that owns the key: the
// first hour on the update page is reached through lblUpdateAnd, the second through
// lblUpdateHours_1. A control that must be there is not marked optional, so that its absence fails
// the test. The command-line page has no stops, so Tab goes from the tree straight to Save.
const Scenario kScenarios[] = {
    {"account", kAllOn, "Account", false,
     {{"cmbProviders", "lblProvider"},
      {"cmbType", "lblType", true},
      {"txtLogin", "lblLogin_0", true},
      {"txtPassword", "lblPassword_0", true},
      {"txtSecureUsername", "lblSecureUsername_1", true},
      {"txtWebspaceLogin", "lblLogin_1", true},
      {"txtWebspacePassword", "lblPassword_1", true},
      {"cmbWebspaceDomain", "lblWebspaceDomain", true},
      {"chkDoubleLimit", "self", true},
      {"chkSkynetCompensate", "self", true}}},
    {"general", kAllOn, "Settings", false,
     {{"chkMinToTray", "self"},
      {"chkAutoUpdate", "self", true},
      {"chkStartWithWindows", "self"},
      {"chkReverseLog", "self"},
      {"chkProgramTaskbar", "self"},
      {"chkTrayBalloon", "self"},
      {"chkCloseButtonMinimize", "self"},
      {"chkUpdateWebSpace", "self", true},
      {"chkAutoInstall", "self"},
      {"chkDock", "self"}}},
    {"update", kAllOn, "Update", false,
     {{"chkUpdate", "self"},
      {"txtTime", "lblUpdateHours_0"},
      {"chkTimeLimit", "self"},
      {"txtTimeMin", "lblUpdateAnd"},
      {"txtTimeMax", "lblUpdateHours_1"},
      {"chkUpdateRetry", "self"},
      {"txtRetry", "lblUpdateTimes"}}},
    {"warnings", kAllOn, "Warning", false,
     {{"chkWarningTotal", "self"},
      {"txtWarningTotal", ""},
      {"chkWarningUpstream", "self", true},
      {"txtWarningUpstream", "", true},
      {"chkWarningNetwork", "self"},
      {"txtWarningNetwork", ""},
      {"cmbWarningWarn", "lblWarningWarn"},
      {"chkWarningMail", "self"},
      {"cmdSMTPConfigure", "self"},
      {"chkWarningDisconnect", "self"},
      {"chkShowWarning", "self"}}},
    {"mail server", kAllOn, "Warning", true,
     {{"txtSMTPServer", "lblSMTPServer"},
      {"txtSMTPPort", "lblSMTPPort"},
      {"txtSMTPEmail", "lblSMTPEmail"},
      {"cmdSMTPSave", "self"},
      {"cmdSMTPCancel", "self"}}},
    {"display units", kAllOn, "Visual", false,
     {{"cmbSpeed", "lblVisualNetworkSpeed"},
      {"cmbTotals", "lblVisualNetworkTotals"},
      {"cmbSize", "lblVisualDetails"},
      {"cmbLogSize", "lblVisualLog"},
      {"chkShowLogTotal", "self", true}}},
    {"tray icon with bars", kAllOn, "Tray", false,
     {{"cmbTrayIcon", "lblTrayIcon"},
      {"cmbTrayAction", "lblTrayAction"},
      {"chkTrayUpload", "self", true},
      {"chkTrayDouble", "self", true}}},
    {"tray icon with text", {{"TrayIcon", "2", "-1"}}, "Tray", false,
     {{"cmbTrayIcon", "lblTrayIcon"},
      {"cmbTrayAction", "lblTrayAction"},
      {"chkTrayUpload", "self", true},
      {"cmdColor", "lblIconTextColor"}}},
    {"traffic monitor", kAllOn, "Network", false,
     {{"chkTrafficMonitor", "self"},
      {"cmbNetworkType", "lblNetworkType"},
      {"chkReduceNetwork", "self"},
      {"txtReduceNetwork", ""},
      {"txtReduceNetworkStart", "lblAnd"},
      {"txtReduceNetworkStop", "lblHours"},
      {"chkInternetIP", "self"}}},
    {"adapter", kAllOn, "NetworkAdaptor", false,
     {{"cmbAdapter", "lblNetworkproblems"}, {"cmdRelease", "self", true}, {"cmdRenew", "self", true}}},
    {"graph window", kAllOn, "VisualDUMeter", false,
     {{"cmbGraphStyle", "lblGraph_4"},
      {"cmbGraphShow", "lblGraph_1"},
      {"cmbGraphStats", "lblGraph_2"},
      {"cmbGraphScale", "lblGraph_3"},
      {"cmbGraphScaleSize_0", "lblGraph_8"},
      {"cmbGraphScaleSize_1", "lblGraph_9"},
      {"cmbColor_0", "lblGraph_5"},
      {"cmbColor_1", "lblGraph_6"},
      {"cmbTrans", "lblGraph_7"},
      {"chkActivateMouseOver", "self"}}},
    {"histogram window", {{"GraphStyle", "2", "Graph"}}, "VisualDUMeter", false,
     {{"cmbGraphStyle", "lblGraph_4"},
      {"cmbGraphStats", "lblGraph_2"},
      {"cmbGraphScale", "lblGraph_3"},
      {"cmbGraphScaleSize_1", "lblGraph_9"},
      {"cmbColor_0", "lblGraph_5"},
      {"cmbColor_1", "lblGraph_6"},
      {"cmbColor_2", "lblGraph_10"},
      {"cmbGraphOverHead", "lblGraph_11"},
      {"cmbTrans", "lblGraph_7"},
      {"chkActivateMouseOver", "self"}}},
    {"traffic tray icon", kAllOn, "DUTray", false,
     {{"cmbDUTrayIcon", "lblDUTrayIcon"},
      {"cmbTrayHist", "lblTrayHist"},
      {"cmdDUColor_0", "lblDUTrayColor_0"},
      {"cmdDUColor_1", "lblDUTrayColor_1"},
      {"cmdDUColor_2", "lblDUTrayColor_2"},
      {"cmdDUColor_3", "lblDUTrayColor_3"}}},
    {"graph colours", kAllOn, "DUColors", false,
     {{"cmdBackColor", "lblDUColor_0"}, {"cmdScaleColor", "lblDUColor_1"}}},
    {"disk monitor", kAllOn, "DiskMonitor", false,
     {{"lstDrives", "lblDiskMon"}, {"chkDiskShowAll", "self"}, {"cmbDriveTrayIconType", "lblDriveTrayIconType"}}},
    {"speed test", kAllOn, "SpeedTest", false, {{"chkAutoSpeedTest", "self"}, {"cmdSubscriptionChange", "self"}}},
    {"online account", kAllOn, "Premium", false,
     {{"txtPreLogin", "lblPreLogin"},
      {"txtPrePassword", "lblPrePassword"},
      {"chkPremiumSync", "self"},
      {"cmdPremium_1", "self"}}},
    {"signature texts", kAllOn, "PremiumOptions", false,
     {{"lstSignature", ""},
      {"chkPremium", "self"},
      {"txtPath_0", "lblPath_0"},
      {"cmdBrowse_0", ""},
      {"txtPath_1", "lblPath_1"},
      {"cmdBrowse_1", ""},
      {"cmdPremium_0", "self"}}},
    {"chat script", kAllOn, "mIRC", false, {{"txtDDE", "lblmIRC"}}},
    {"command line", kAllOn, "Command-Line", false, {}},
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// Scenario. Without it a failure would print the raw bytes of the structure and not its name.
void PrintTo(const Scenario &s, std::ostream *out) { *out << s.name; }


// Qt's key codes for letters and digits equal the codes of the upper-case characters, so "s"
// becomes 'S', which is Qt::Key_S. The text must not be empty, because at(0) needs a character;
// callers check that first.
Qt::Key KeyOf(const QString &accessKey) {
    const QChar c = accessKey.at(0).toUpper();
    return Qt::Key(c.unicode());
}

class Keyboard : public ::testing::TestWithParam<Scenario> {
protected:
    DialogMachine m;
};

} // namespace

TEST_P(Keyboard, TabVisitsEveryControlAndEachAccessKeyReachesItsControl) {
    const Scenario &s = GetParam();
    // The values have to be stored before the dialog opens, since part of the controls are filled
    // at that moment.
    for (const auto &[name, value, section] : s.store)
        m.store(name, value, section);
    frmUserData *form = m.open();
    ASSERT_NE(form, nullptr);
    form->activateWindow();
    // Keyboard focus and Alt shortcuts work only in the active window, and activation arrives
    // through the event loop. If it never comes, the test stops here, since each key check after
    // it would fail for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form, 30000));
    DialogMachine::visit(form, s.page);
    if (s.mailPanel)
        form->cmdSMTPConfigure_Click();

    // Any dialog a button opens is closed at once.
    QTimer closer;
    // A modal dialog keeps the key press that opened it from returning. The timer still fires
    // inside that dialog's own event loop and rejects it, so the test can go on.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->reject();
    });
    closer.start(5);

    std::vector<Stop> stops;
    // Optional controls that are hidden are dropped from the expectation. One that is hidden
    // without being optional stays in it, and the comparison of the Tab order reports it.
    for (const Stop &stop : s.stops) {
        QWidget *w = form->control(stop.control);
        ASSERT_NE(w, nullptr) << stop.control;
        if (stop.optional && !w->isVisibleTo(form))
            continue;
        stops.push_back(stop);
    }

    // Tab from the tree: the page's controls in order, then Save and Cancel.
    QStringList expected;
    for (const Stop &stop : stops)
        expected << stop.control;
    // Save and Cancel follow the controls of the page, and after Cancel the focus returns to the
    // tree, which closes the circle.
    expected << "cmdSave" << "cmdCancel" << "Tree";
    form->Tree->setFocus();
    QStringList visited;
    // The loop normally ends when Tab comes back to the tree. The limit keeps a focus that never
    // returns from looping for ever: on the command-line page three stops are expected, so at most
    // five presses are made.
    for (int i = 0; i < expected.size() + 2 && (visited.isEmpty() || visited.last() != "Tree"); ++i) {
        // The key goes to the widget that has the focus at that moment, as it would with a real
        // keyboard, so the target changes with each round.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << FocusName(form);
    }
    EXPECT_EQ(visited, expected) << s.name;

    // Access keys: different among what can be seen together.
    std::set<QString> keys;
    // insert() reports false in second when the key is already there, which is how a clash is
    // noticed. Widgets without a key are left to the checks further down.
    auto noteKey = [&](QWidget *w) {
        const QString key = settings::AccessKeyOf(CaptionOf(w));
        if (key.isEmpty())
            return;
        EXPECT_TRUE(keys.insert(key).second) << s.name << ": key " << key.toStdString() << " of "
                                             << w->objectName().toStdString() << " taken";
    };
    // Save and Cancel can be seen with every page, so their keys are entered first and a clash is
    // reported under the name of the page's control. The loop skips these two, as they would
    // otherwise clash with themselves.
    noteKey(form->cmdSave);
    noteKey(form->cmdCancel);
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(form) || !w->isEnabled() || w == form->cmdSave || w == form->cmdCancel)
            continue;
        auto *label = qobject_cast<QLabel *>(w);
        // A label's key moves the focus to its buddy, so it counts only when the buddy can be seen
        // and used. A label without a buddy has no key that does anything.
        if (label && (!label->buddy() || !label->buddy()->isVisibleTo(form) || !label->buddy()->isEnabled()))
            continue;
        if (label || qobject_cast<QAbstractButton *>(w) || qobject_cast<ui::VelnorButton *>(w))
            noteKey(w);
    }

    // Each key reaches its control.
    for (const Stop &stop : stops) {
        QWidget *target = form->control(stop.control);
        const QString route = stop.route;
        if (route.isEmpty())
            continue;
        // The key may stand in the caption of the control itself or in that of a label. The owner
        // is the widget whose caption is read; the target is the one that has to react.
        QWidget *owner = route == "self" ? target : form->control(route);
        ASSERT_NE(owner, nullptr) << route.toStdString();
        const QString key = settings::AccessKeyOf(CaptionOf(owner));
        ASSERT_FALSE(key.isEmpty()) << s.name << ": " << stop.control << " has no access key";
        // Starting from the tree each time makes sure that a focus found on the target was brought
        // there by the key and is not left over from the previous stop.
        form->Tree->setFocus();

        if (auto *box = qobject_cast<settings::FlagCheckBox *>(target); box && route == "self") {
            const int before = box->Value();
            QSignalSpy clicked(box, &QAbstractButton::clicked);
            QTest::keyClick(form, KeyOf(key), Qt::AltModifier);
            // Qt answers a shortcut on such a button with an animated click, so clicked may arrive
            // a little after the key press. The count is looked at first, since wait() would miss
            // a signal that has already come.
            ASSERT_TRUE(clicked.count() > 0 || clicked.wait(30000)) << stop.control;
            EXPECT_NE(box->Value(), before) << stop.control;
            EXPECT_EQ(FocusName(form), QString(stop.control));
            // The second press restores the value, so that controls depending on this box are in
            // their expected state for the stops that follow.
            QTest::keyClick(form, KeyOf(key), Qt::AltModifier); // and back
            ASSERT_TRUE(clicked.count() > 1 || clicked.wait(30000)) << stop.control;
            EXPECT_EQ(box->Value(), before) << stop.control;
        } else if (auto *button = qobject_cast<ui::VelnorButton *>(target); button && route == "self") {
            QSignalSpy clicked(button, &ui::VelnorButton::Click);
            QTest::keyClick(form, KeyOf(key), Qt::AltModifier);
            // This button's Click is expected during the key press itself, so there is no waiting,
            // and exactly one is required to catch a key that fires twice.
            EXPECT_EQ(clicked.count(), 1) << stop.control;
            if (!s.mailPanel && form->picSettings[6]->isVisibleTo(form))
                form->cmdSMTPCancel_Click(); // the mail-server panel it opened covers the page
        } else if (auto *push = qobject_cast<QAbstractButton *>(target); push && route == "self") {
            // Other buttons just have to report the click; they have no value to compare, and a
            // dialog they open is rejected by the timer.
            QSignalSpy clicked(push, &QAbstractButton::clicked);
            QTest::keyClick(form, KeyOf(key), Qt::AltModifier);
            EXPECT_TRUE(clicked.count() > 0 || clicked.wait(30000)) << stop.control;
        } else {
            // What remains are controls named by a label: its key must put the focus into the
            // field and does not change the field's content.
            QTest::keyClick(form, KeyOf(key), Qt::AltModifier);
            EXPECT_EQ(FocusName(form), QString(stop.control)) << s.name << ": key " << key.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPage, Keyboard, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario> &info) {
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, so "mail server" becomes "mail_server". The scenario names
                             // must still differ after this replacement.
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(KeyboardGlobal, AccessKeysDifferOnEveryPageInEveryLanguage) {
    // The letters are given out according to the captions, so a set that works in one language can
    // clash in another. Each language gets a new machine, with the language stored before the
    // dialog opens.
    for (const char *language : {"EN", "FR", "NL", "DE"}) {
        DialogMachine m;
        m.store("Language", language);
        frmUserData *form = m.open();
        // If the language had not been applied, the loop would check the wrong captions and could
        // still pass, so the test stops here.
        ASSERT_EQ(core::ctx().texts.AppliedSettingsLanguage, QString(language));
        for (QTreeWidgetItemIterator it(form->Tree); *it; ++it) {
            const QString page = (*it)->data(0, Qt::UserRole).toString();
            DialogMachine::visit(form, page);
            // The warning page is checked twice, first by itself and then with the mail-server
            // panel open, because the two states show different controls.
            for (const bool panel : {false, true}) {
                if (panel && page != "Warning")
                    continue;
                if (panel)
                    form->cmdSMTPConfigure_Click();
                // The map goes from key to the object name of its first owner, so that a clash can
                // name both controls in the message.
                std::map<QString, QString> owners;
                int keyed = 0, captioned = 0;
                for (QWidget *w : form->findChildren<QWidget *>()) {
                    if (!w->isVisibleTo(form) || !w->isEnabled())
                        continue;
                    auto *label = qobject_cast<QLabel *>(w);
                    if (label && (!label->buddy() || !label->buddy()->isVisibleTo(form)))
                        continue;
                    if (!label && !qobject_cast<QAbstractButton *>(w) && !qobject_cast<ui::VelnorButton *>(w))
                        continue;
                    const QString caption = CaptionOf(w);
                    const QString key = settings::AccessKeyOf(caption);
                    // Only a caption with a letter or digit from this set is expected to have a
                    // key; a caption such as "..." has nothing to mark and is left out of the
                    // count.
                    captioned += caption.contains(QRegularExpression("[A-Za-z0-9]")) ? 1 : 0;
                    if (key.isEmpty())
                        continue;
                    ++keyed;
                    // emplace() leaves an existing entry as it is and returns an iterator to it,
                    // so at->second is the control that had the key first.
                    const auto [at, inserted] = owners.emplace(key, w->objectName());
                    EXPECT_TRUE(inserted) << language << " " << page.toStdString() << ": "
                                          << w->objectName().toStdString() << " and "
                                          << at->second.toStdString() << " share " << key.toStdString();
                }
                // Unique keys alone would also pass if there were none at all. Equal counts show
                // that each usable control with a caption really got a key.
                EXPECT_EQ(keyed, captioned) << language << " " << page.toStdString();
            }
        }
    }
}

TEST(KeyboardGlobal, TheCancelKeyClosesTheDialogWithoutWriting) {
    DialogMachine m;
    frmUserData *form = m.open();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form, 30000));
    DialogMachine::visit(form, "Settings");
    form->chkMinToTray->SetValue(1);
    // The key is read from the caption and not written into the test, since the letter depends on
    // the captions around it.
    const QString key = settings::AccessKeyOf(form->cmdCancel->Caption());
    ASSERT_FALSE(key.isEmpty());
    QTest::keyClick(form, KeyOf(key), Qt::AltModifier);
    DialogMachine::flush();
    EXPECT_EQ(settings::UserDataForm(), nullptr);
    // Nothing was stored for this value beforehand, so "0" is its default and shows that the 1 set
    // above was not written.
    EXPECT_EQ(m.stored("MinToTray"), QString("0"));
}

TEST(KeyboardGlobal, TheSaveKeySavesAndTheSpaceKeyPressesAFocusedButton) {
    DialogMachine m;
    frmUserData *form = m.open();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form, 30000));
    DialogMachine::visit(form, "Warning");
    form->cmdSMTPConfigure->setFocus();
    QTest::keyClick(form->cmdSMTPConfigure, Qt::Key_Space);
    EXPECT_TRUE(form->picSettings[6]->isVisibleTo(form));
    // Opening the panel also moves the focus into its first field, so the user can type at once;
    // the next step types there.
    EXPECT_EQ(FocusName(form), QString("txtSMTPServer"));
    QTest::keyClicks(form->txtSMTPServer, "smtp.example.com");

    const QString key = settings::AccessKeyOf(form->cmdSave->Caption());
    ASSERT_FALSE(key.isEmpty());
    QTest::keyClick(form, KeyOf(key), Qt::AltModifier);
    DialogMachine::flush();
    EXPECT_EQ(settings::UserDataForm(), nullptr);
    // The server name is saved although the panel's own save button was not pressed: the dialog's
    // Save takes the field as it stands.
    EXPECT_EQ(m.stored("SMTPServer", "SMTP"), QString("smtp.example.com"));
}

TEST(KeyboardGlobal, EscapeClosesTheDialogAsCancelDoesAndEnterPressesAFocusedButton) {
    DialogMachine m;
    mainwindow::frmMain *main = mainwindow::forms().main();
    frmUserData *form = m.open();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form, 30000));
    DialogMachine::visit(form, "Warning");
    form->cmdSMTPConfigure->setFocus();
    // Return is sent to the focused button and has to press that one, leaving the dialog open, and
    // not act as a key for the dialog as a whole.
    QTest::keyClick(form->cmdSMTPConfigure, Qt::Key_Return);
    EXPECT_TRUE(form->picSettings[6]->isVisibleTo(form));
    EXPECT_EQ(FocusName(form), QString("txtSMTPServer"));

    DialogMachine::visit(form, "Settings");
    form->chkMinToTray->SetValue(1);
    form->chkMinToTray->setFocus();
    // Escape is sent to the check box, which has the focus, so this also shows that the key gets
    // from a control on the page to the dialog.
    QTest::keyClick(form->chkMinToTray, Qt::Key_Escape);
    DialogMachine::flush();
    EXPECT_EQ(settings::UserDataForm(), nullptr);
    EXPECT_EQ(m.stored("MinToTray"), QString("0"));
    EXPECT_TRUE(main->isEnabled());
}

TEST(AccessKeys, MarkTheFirstFreeWordStartThenAnyFreeLetter) {
    // The second and fourth columns are the letters in use before and after the call. With "s"
    // taken, "Send now" uses the next word start, n. "Show" has no other word start, so it takes
    // the first free letter, h. In "ab" both letters are taken and the caption stays unmarked. A
    // literal ampersand is doubled, a digit may serve as key, and "Échelle" passes over É and
    // marks c.
    const struct {
        const char *caption;
        const char *used;
        const char *marked;
        const char *usedAfter;
    } cases[] = {
        {"Save", "", "&Save", "s"},
        {"Send now", "s", "Send &now", "sn"},
        {"Show", "s", "S&how", "sh"},
        {"Tom & Jerry", "t", "Tom && &Jerry", "tj"},
        {"...", "", "...", ""},
        {"ab", "ab", "ab", "ab"},
        {"10 %", "", "&10 %", "1"},
        {"Échelle", "", "É&chelle", "c"},
    };
    for (const auto &c : cases) {
        // The function adds the letter it chose to this string, so each case needs its own copy
        // that can be changed.
        QString used = c.used;
        EXPECT_EQ(settings::WithAccessKey(c.caption, used), QString(c.marked)) << c.caption;
        EXPECT_EQ(used, QString(c.usedAfter)) << c.caption;
        // The call here runs with the letter from the first call already taken, so "Save" is now
        // marked at a different letter. Removing the marks must give the caption back wherever the
        // mark stands, and must turn a doubled ampersand into a single one again.
        EXPECT_EQ(lang::WithoutAccessKeyMarks(settings::WithAccessKey(c.caption, used)), QString(c.caption));
    }
    // A doubled ampersand is text and not a mark, so the search has to go past it to the j, which
    // is returned in lower case. With no other ampersand there is no key.
    EXPECT_EQ(settings::AccessKeyOf("Tom && &Jerry"), QString("j"));
    EXPECT_EQ(settings::AccessKeyOf("A && B"), QString());
}
