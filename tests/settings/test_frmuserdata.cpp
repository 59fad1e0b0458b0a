// The settings dialog from opening to closing, on the offscreen platform over
// a real store: the page tree, the lazily filled pages, what the save writes
// and in which order, cancel and the close box, the refresh of the main
// window, and stored values the dialog's controls cannot take.
#include "settings_fixture.h"

#include "base/colors.h"
#include "core/settings_catalogue.h"
#include "lang/binder.h"
#include "mainwindow/link_service.h"
#include "settings/controls.h"
#include "settings/setting_bindings.h"
#include "support/storedump.h"
#include "ui/updown.h"
#include "ui/velnorbutton.h"

#include <QAction>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <set>

using settings::frmUserData;
using settingstest::DialogMachine;
using settingstest::ModalAnswerer;
using settingstest::WriteJournal;

namespace {

const QString kRoot = QStringLiteral("-1");

// GoogleTest builds a new fixture object for each test, so each test works with its own
// DialogMachine. Within a looped test the same machine serves every round, and what an earlier
// round stored or saved is still there in the next one.
class SettingsDialog : public ::testing::Test {
protected:
    DialogMachine m;

    // An account and a mail server, so that the reload after a save finds
    // nothing to repair.
    void storeAccount() {
        // The arguments are name, value and section. Login and password go in scrambled because
        // the dialog unscrambles them when it fills its fields: from these rows
        // StoredValuesFillTheirControlsWhenTheDialogOpens expects plain "alice" and "secret".
        m.store("Provider", "Telenet Belgium", "Account");
        m.store("Login", core::ScrambleString("alice"), "Account");
        m.store("Password", core::ScrambleString("secret"), "Account");
        m.store("SMTPServer", "mail.example.org", "SMTP");
        m.store("SMTPEmail", "alice@example.org", "SMTP");
    }

    // Opens the dialog while answering the error box it may show.
    frmUserData *openAnswering(QString *message) {
        // The answerer has to be in place before the dialog opens, because a modal message box
        // would keep m.open() from returning until something closes it. When no box appears,
        // *message keeps what the caller put there, so callers pass an empty string and read
        // emptiness as "no error".
        ModalAnswerer answerer;
        answerer.add([message](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box)
                return false;
            *message = box->text();
            box->accept();
            return true;
        });
        return m.open();
    }
};

// The iterator walks the tree depth first, so children follow directly after their parent, and it
// also reaches nodes inside collapsed branches. The key is kept in the user role of column 0,
// apart from the caption, and so does not change with the language. The const_cast is needed
// because QTreeWidgetItemIterator takes a non-const tree; nothing is changed through it.
QStringList NodeKeys(const QTreeWidget *tree) {
    QStringList keys;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it)
        keys << (*it)->data(0, Qt::UserRole).toString();
    return keys;
}

} // namespace

// The account page is on view from the start, yet it does not count as visited. That matters for
// saving, where a lazy page is written only once it has been visited.
TEST_F(SettingsDialog, OpeningShowsTheAccountPageWithNothingVisitedAndTheMainWindowDisabled) {
    frmUserData *form = m.open();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(mainwindow::forms().main()->isEnabled());
    EXPECT_EQ(form->windowTitle(), QString("Settings..."));
    EXPECT_EQ(form->Tree->currentItem(), form->NodeOfKey("Account"));
    EXPECT_EQ(form->ShownPage(), 0);
    EXPECT_EQ(form->picSettings[0]->x(), settingstest::PageColumn(form));
    // The list does not start out empty: it holds one entry without a key, and visited keys are
    // appended after it.
    EXPECT_EQ(form->VisitedPages(), QStringList{QString()});
    EXPECT_EQ(form->cmbProviders->currentText(), QString("Telenet Belgium"));
    EXPECT_EQ(form->cmbWebspaceDomain->count(), 11);
    EXPECT_EQ(form->cmbWebspaceDomain->currentText(), QString("users.skynet.be"));
}

// The expected list is in depth-first order, so "Update" and "Warning" stand after their parent
// "Settings", and "DUColors" after "Network". The two parent checks below pin the nesting, which
// the flat list alone would not show.
TEST_F(SettingsDialog, TheTreeHoldsTheSeventeenPagesInOrderCaptionedInTheAppliedLanguage) {
    frmUserData *form = m.open();
    EXPECT_EQ(NodeKeys(form->Tree),
              (QStringList{"Premium", "PremiumOptions", "Account", "Settings", "Update", "Warning", "Visual", "Tray",
                           "Network", "NetworkAdaptor", "VisualDUMeter", "DUTray", "DUColors", "DiskMonitor",
                           "SpeedTest", "mIRC", "Command-Line"}));
    EXPECT_EQ(form->NodeOfKey("Update")->parent(), form->NodeOfKey("Settings"));
    EXPECT_EQ(form->NodeOfKey("DUColors")->parent(), form->NodeOfKey("Network"));
    EXPECT_EQ(form->NodeOfKey("Premium")->text(0), QString("My Vondrel"));
    EXPECT_EQ(form->NodeOfKey("Network")->text(0), QString("Traffic Monitor"));

    // Another language re-captions every node, wherever it stands.
    lang::ApplyLanguageNL(QStringLiteral("Settings"));
    for (QTreeWidgetItemIterator it(form->Tree); *it; ++it) {
        const QString key = (*it)->data(0, Qt::UserRole).toString();
        EXPECT_FALSE((*it)->text(0).isEmpty()) << key.toStdString();
    }
    // The expected captions are read from the text table after the language was applied, so this
    // compares the node with the table and not with a fixed translation.
    EXPECT_EQ(form->NodeOfKey("Account")->text(0), core::ctx().texts.TxtNodeAccount);
    EXPECT_EQ(form->NodeOfKey("SpeedTest")->text(0), core::ctx().texts.TxtNodeSpeedTest);
    // The caption carries an ampersand that marks its access key. Which letter gets it depends on
    // the other captions, so the mark is removed before comparing.
    EXPECT_EQ(form->cmdSave->Caption().remove('&'), QString("Opslaan"));
}

TEST_F(SettingsDialog, EveryNodeShowsItsPageAtThePageColumnAndHidesTheOthers) {
    // The page number is an index into picSettings and has nothing to do with the position in the
    // tree: "Premium" is the first node but page 18, while "Account" is the third node and page 0.
    const struct {
        const char *key;
        int page;
    } cases[] = {{"Premium", 18}, {"PremiumOptions", 23}, {"Account", 0},       {"Settings", 1},  {"Update", 7},
                 {"Warning", 16}, {"Visual", 4},          {"Tray", 8},          {"Network", 2},   {"NetworkAdaptor", 14},
                 {"VisualDUMeter", 15}, {"DUTray", 19},   {"DUColors", 20},     {"DiskMonitor", 21},
                 {"SpeedTest", 22}, {"mIRC", 3},          {"Command-Line", 5}};
    frmUserData *form = m.open();
    for (const auto &c : cases) {
        DialogMachine::visit(form, c.key);
        EXPECT_EQ(form->ShownPage(), c.page) << c.key;
        EXPECT_EQ(form->picSettings[c.page]->x(), settingstest::PageColumn(form)) << c.key;
        // Counting the visible pages catches a page that was left showing beneath the new one,
        // which the check of ShownPage() alone would miss. isVisibleTo(form) looks at the page's
        // state relative to the dialog.
        int shown = 0;
        for (QWidget *page : form->picSettings)
            shown += page->isVisibleTo(form) ? 1 : 0;
        EXPECT_EQ(shown, 1) << c.key;
    }
    // An unknown key falls back to page 0, the account page, so a misspelt key gives no error but
    // a wrong page.
    EXPECT_EQ(frmUserData::PageOfKey("NoSuchPage"), 0);
    // 18 is the entry without a key from the opening plus the 17 keys of the table. "Account" is
    // among them, because this time it was opened through its node.
    EXPECT_EQ(form->VisitedPages().size(), 18);
}

// Five visits leave three new keys: the second "Settings" and the second "Visual" neither add an
// entry nor move the existing one. The order matters because the save writes the visited pages in
// it.
TEST_F(SettingsDialog, VisitedPagesKeepEachKeyOnceInTheOrderFirstOpened) {
    frmUserData *form = m.open();
    for (const char *key : {"Settings", "Visual", "Settings", "Update", "Visual"})
        DialogMachine::visit(form, key);
    EXPECT_EQ(form->VisitedPages(), (QStringList{QString(), "Settings", "Visual", "Update"}));
}

TEST_F(SettingsDialog, ExpandingOrCollapsingABranchOpensItsPageAndSelectsItsNode) {
    frmUserData *form = m.open();
    QTreeWidgetItem *network = form->NodeOfKey("Network");
    // The tree reports an expansion only when the state really changes, so this step relies on the
    // branch being collapsed when the dialog opens.
    network->setExpanded(true);
    EXPECT_EQ(form->ShownPage(), 2);
    EXPECT_EQ(form->Tree->currentItem(), network);
    // Going to another page first gives the collapse something to change; otherwise page 2 would
    // still be showing from the expansion and the checks below would prove nothing.
    DialogMachine::visit(form, "Account");
    network->setExpanded(false);
    EXPECT_EQ(form->ShownPage(), 2);
    EXPECT_EQ(form->Tree->currentItem(), network);
    EXPECT_TRUE(form->VisitedPages().contains("Network"));
}

// A lazy page is filled each time it is opened, not just the first time. An edit that was not
// saved is therefore lost when the user leaves the page and comes back.
TEST_F(SettingsDialog, ALazyPageShowsTheStoredValuesAgainOnEachVisit) {
    m.store("MinToTray", "1");
    frmUserData *form = m.open();
    EXPECT_EQ(form->chkMinToTray->Value(), 0); // not filled before the page is opened
    DialogMachine::visit(form, "Settings");
    EXPECT_EQ(form->chkMinToTray->Value(), 1);
    // The box now differs from the stored 1. Returning to the page reads the store again, so the 0
    // set here disappears.
    form->chkMinToTray->SetValue(0);
    DialogMachine::visit(form, "Visual");
    DialogMachine::visit(form, "Settings");
    EXPECT_EQ(form->chkMinToTray->Value(), 1);
}

TEST_F(SettingsDialog, SaveWritesTheVisitedPagesThenEveryAlwaysSavedValueThenTheDrives) {
    storeAccount();
    core::ScrambleString(QStringLiteral("key")); // the scrambling key is in the store from now on
    frmUserData *form = m.open();
    // The order of these visits decides the order of the first writes: the "Warning" values come
    // first, then "Settings". "Update" adds nothing between them, since its values belong to the
    // group written on every save.
    DialogMachine::visit(form, "Warning");
    DialogMachine::visit(form, "Update");   // a page without values of its own
    DialogMachine::visit(form, "Settings");
    form->txtWarningTotal->setText("5000");
    form->chkMinToTray->SetValue(1);

    // The snapshot is taken with the dialog already open and just before the journal starts, so
    // differences found later come from the save and the reload that follows it, not from the
    // opening.
    const testsupport::StoreRows before = testsupport::StoreReader(m.storePath()).rows();
    WriteJournal journal(m.storePath());
    form->cmdSave_Click();
    const std::vector<WriteJournal::Write> writes = journal.writes();

    const QStringList expected{
        // "Warning", in the page's save order
        "WarningWarn", "WarningMail", "WarningDisconnect", "WarningTotal", "WarningUpstream", "WarningNetwork",
        "WarningTotalMB", "WarningUpstreamMB", "WarningNetworkMB", "ShowWarning",
        // "Settings"
        "MinToTray", "AutoUpdate", "StartWithWindows", "ReverseLog", "ProgramTaskbar", "TrayBalloon",
        "CloseButtonMinimize", "UpdateWebSpace", "AutoInstall", "Dock",
        // every save
        "Login", "Password", "SecureUsername", "Provider", "Type", "DoubleLimit", "SkynetCompensate",
        "WebspaceLogin", "WebspacePassword", "WebspaceDomain", "UpdateTimeMins", "TimeMin", "TimeMax", "Retry",
        "TimeLimit", "UpdateRetry", "Update", "TrayIcon", "DUTrayIcon", "TrayHist", "TrayAction", "TrayUpload",
        "TrayDouble", "TrafficMonitor", "ReduceNetworkValue", "ReduceNetworkStart", "ReduceNetworkStop",
        "ReduceNetwork", "InternetIP", "SMTPServer", "SMTPPort", "SMTPEmail", "UploadColor", "DownloadColor",
        "MixedColor", "GraphStyle", "GraphShow", "GraphScale", "GraphStats", "Transparent", "OverHead",
        "TrayTextColor", "TrayDownstreamColor", "TrayUpstreamColor", "TrayBackColor", "TrayFrameColor",
        "ActivateMouseOver", "GraphScaleUpload", "GraphScaleDownload",
        // the drive step
        "DriveList", "DrivePanelShowAll", "DriveTrayIconType"};
    // This is an assertion because the loops below index writes up to expected.size(). More writes
    // than expected are allowed: the reload after the save may add its own at the end.
    ASSERT_GE(writes.size(), size_t(expected.size()));
    QStringList written;
    for (int i = 0; i < expected.size(); ++i)
        written << writes[i].name;
    // The store keeps a value name in the letter case it was first written in.
    EXPECT_EQ(written.join(',').toLower(), expected.join(',').toLower());

    // Sections: the traffic service's values under the machine hive.
    auto writeOf = [&](const QString &name) {
        // The search stops at expected.size(), so a later write of the same name by the reload
        // cannot be taken for the save's own. For a name that is not found, a default Write comes
        // back and the comparison fails with a readable message.
        for (int i = 0; i < expected.size(); ++i)
            if (writes[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return writes[i];
        return WriteJournal::Write{};
    };
    // The service's values are written under the machine hive, where the service's own key lies,
    // while the dialog's other values checked here stay under the "Software\\Vondrel" key or one
    // of its sections.
    EXPECT_EQ(writeOf("ReduceNetwork").hive, QString("HKLM"));
    EXPECT_EQ(writeOf("ReduceNetwork").key, QString("Software\\Vondrel\\Service\\Settings"));
    EXPECT_EQ(writeOf("WarningTotalMB").key, QString("Software\\Vondrel\\Warning"));
    EXPECT_EQ(writeOf("WarningTotalMB").data, QString("5000"));
    EXPECT_EQ(writeOf("MinToTray").key, QString("Software\\Vondrel"));
    EXPECT_EQ(writeOf("TrayHist").key, QString("Software\\Vondrel\\Graph"));
    EXPECT_EQ(writeOf("Login").data, core::ScrambleString("alice"));

    // Whatever the reload wrote after that changed none of the dialog's
    // values: among them the store differs from before only in those the
    // save names.
    const testsupport::StoreRows after = testsupport::StoreReader(m.storePath()).rows();
    // Both sets hold lower-case names because the store may return a name in a different letter
    // case from the one used here.
    std::set<QString> named, dialogValues;
    for (const QString &name : expected)
        named.insert(name.toLower());
    for (const settings::SettingBinding &row : settings::SettingBindings())
        dialogValues.insert(QString(row.value).toLower());
    int changed = 0;
    // The third element of a row's key is the value name. Rows that are not the dialog's are
    // skipped, and so are rows whose data is the same as before; a row that did not exist before
    // counts as changed.
    for (const auto &[where, data] : after) {
        const QString name = std::get<2>(where).toLower();
        const auto old = before.find(where);
        if (!dialogValues.count(name) || (old != before.end() && old->second == data))
            continue;
        ++changed;
        EXPECT_TRUE(named.count(name)) << name.toStdString();
    }
    EXPECT_EQ(changed, 3); // WarningTotalMB, MinToTray, and TrayTextColor "&H0" written as "0"
    EXPECT_EQ(m.stored("WarningTotalMB", "Warning"), QString("5000"));
    // After the save the settings in memory were loaded again, so they have to show the new limit
    // as well as the store.
    EXPECT_EQ(core::ctx().settings.WarningTotalMB, QString("5000"));
    EXPECT_EQ(m.stored("MinToTray"), QString("1"));
}

TEST_F(SettingsDialog, SavingWithoutOpeningAPageLeavesEveryLazyPageAsStored) {
    storeAccount();
    // Each row belongs to a page that is filled and saved only after a visit. The values are
    // chosen to be recognisable if kept, so that a save which wrote the untouched controls back
    // would show up as a difference.
    const struct {
        const char *name, *section, *value;
    } lazy[] = {
        {"MinToTray", "-1", "1"},           {"Dock", "-1", "0"},
        {"NetworkSpeed", "-1", "1"},        {"NetworkTotals", "-1", "2"},
        {"WarningTotalMB", "Warning", "777"}, {"WarningWarn", "Warning", "2"},
        {"PremiumLogin", "Premium", "xx"},  {"PremiumSignature", "Premium", "1"},
        {"FlashFxpPath", "Premium", "/opt/flashfxp/Stats.dat"},
        {"BackgroundColor", "Graph", "255"}, {"ScaleColor", "Graph", "65280"},
        {"SpeedTestAuto", "SpeedTest", "0"}, {"MonitorAdapter", "Service", "eth7"},
    };
    for (const auto &v : lazy)
        m.store(v.name, v.value, v.section);

    frmUserData *form = m.open();
    // Controls of unopened pages changed: still nothing of theirs is written.
    form->chkMinToTray->SetValue(0);
    // The control now holds 1 while the store has 777. Had the save gone by the controls and not
    // by the visited pages, the stored limit would be overwritten.
    form->txtWarningTotal->setText("1");
    form->lblBackColor->SetBackColor(0);
    WriteJournal journal(m.storePath());
    form->cmdSave_Click();

    // Equal data in the store is not enough, because writing the same value again would pass this
    // check. The loop over the journal therefore also requires that none of these names was
    // written.
    for (const auto &v : lazy)
        EXPECT_EQ(m.stored(v.name, v.section), QString(v.value)) << v.name;
    for (const WriteJournal::Write &w : journal.writes()) {
        for (const auto &v : lazy)
            EXPECT_NE(w.name, QString(v.name)) << "written: " << v.name;
    }
}

TEST_F(SettingsDialog, CancelAndTheCloseBoxWriteNothingAndEnableTheMainWindow) {
    // The two ways out run one after the other on the same machine. The second round opens a new
    // dialog, which is possible only because the first one was really gone after flush().
    for (const bool closeBox : {false, true}) {
        storeAccount();
        frmUserData *form = m.open();
        DialogMachine::visit(form, "Settings");
        DialogMachine::visit(form, "Warning");
        form->txtLogin->setText("mallory");
        form->chkMinToTray->SetValue(1);
        form->txtWarningTotal->setText("1");
        // The journal starts after the edits and is cleared once more, so anything it holds
        // afterwards was written by the closing itself.
        WriteJournal journal(m.storePath());
        journal.clear();
        if (closeBox)
            form->close();
        else
            form->cmdCancel_Click();
        DialogMachine::flush();
        EXPECT_TRUE(journal.writes().empty()) << "close box " << closeBox;
        EXPECT_TRUE(mainwindow::forms().main()->isEnabled());
        EXPECT_EQ(settings::UserDataForm(), nullptr);
        // The edit must not have reached the settings in memory either, since the main window
        // works from those and not from the dialog's fields.
        EXPECT_EQ(core::ctx().settings.Login, QString("alice"));
        EXPECT_EQ(m.stored("Login", "Account"), core::ScrambleString("alice"));
    }
}

TEST_F(SettingsDialog, TheMainWindowsSettingsCommandOpensTheDialogAndSaveBringsTheMainWindowBack) {
    storeAccount();
    mainwindow::frmMain *main = mainwindow::forms().main();
    main->hide(); // in the tray
    // The dialog is opened through the menu action here, not through m.open(), so the connection
    // between the main window and the dialog is tested too.
    main->mOptionsSettings->trigger();
    frmUserData *form = settings::UserDataForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(main->isEnabled());

    form->txtLogin->setText("bob");
    form->cmbProviders->setCurrentText("Skynet Belgium");
    // A QPointer turns null when its object is destroyed. After flush() this shows that the dialog
    // was deleted and not merely hidden, and it does so without touching a dangling pointer.
    const QPointer<frmUserData> saved = form;
    form->cmdSave_Click();
    DialogMachine::flush();

    EXPECT_TRUE(saved.isNull());
    EXPECT_EQ(settings::UserDataForm(), nullptr);
    EXPECT_TRUE(main->isEnabled());
    // The window was hidden before the dialog opened, so the save has to show it again as well as
    // enable it.
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(core::ctx().settings.Login, QString("bob"));
    // The provider has two names: the list shows and the store keeps the full "Skynet Belgium",
    // while the loaded settings also give the short key "Skynet", which is what the link service
    // hands out.
    EXPECT_EQ(core::ctx().settings.ProviderKey, QString("Skynet"));
    EXPECT_EQ(m.stored("Login", "Account"), core::ScrambleString("bob"));
    EXPECT_EQ(m.stored("Provider", "Account"), QString("Skynet Belgium"));
    // The main window took the new account up.
    EXPECT_EQ(main->linkService()->item("DDEAccount"), QString("bob"));
    EXPECT_EQ(main->linkService()->item("DDEProvider"), QString("Skynet"));

    // A second opening starts afresh from the store.
    frmUserData *again = m.open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->txtLogin->text(), QString("bob"));
    // The visited pages belong to one dialog object, so a new dialog starts with just the entry
    // without a key.
    EXPECT_EQ(again->VisitedPages(), QStringList{QString()});
}

TEST_F(SettingsDialog, EqualHourWindowsAreRepairedBeforeTheyAreWritten) {
    // When both hours are the same number, the end moves one hour on and wraps at midnight: 8 and
    // 8 give 9, 23 and 23 give 0. The comparison is by number, not by text, so "8" and "08" count
    // as equal, as do "00" and "0". Different hours such as 5 and 9 stay as they are.
    const struct {
        const char *first, *last, *expected;
    } cases[] = {{"8", "8", "9"},   {"0", "0", "1"},   {"23", "23", "0"}, {"8", "08", "9"},
                 {"22", "22", "23"}, {"5", "9", "9"}, {"00", "0", "1"}};
    // The hours are text that is turned into numbers, so each case runs under two locales to show
    // that the result does not depend on the user's number format.
    for (const char *locale : {"en_US", "nl_BE"})
    for (const auto &c : cases) {
        testsupport::ScopedLocale scoped{QLocale(QString::fromLatin1(locale))};
        frmUserData *form = m.open();
        // The update window and the traffic service's window get the same hours, because the
        // repair has to work on both pairs although they are stored in different sections.
        form->txtTimeMin->setText(c.first);
        form->txtTimeMax->setText(c.last);
        form->txtReduceNetworkStart->setText(c.first);
        form->txtReduceNetworkStop->setText(c.last);
        form->cmdSave_Click();
        DialogMachine::flush();
        EXPECT_EQ(m.stored("TimeMax"), QString(c.expected)) << c.first << "/" << c.last << " " << locale;
        EXPECT_EQ(m.stored("ReduceNetworkStop", "Service"), QString(c.expected)) << c.first << "/" << c.last;
        EXPECT_NE(m.stored("TimeMax"), m.stored("TimeMin"));
    }
}

TEST_F(SettingsDialog, AStoredIndexBeyondItsListStopsTheOpeningAndLeavesThoseValuesAlone) {
    storeAccount();
    m.store("TrayIcon", "3");           // the list has three entries, 0 to 2
    m.store("DriveList", "3;", "Disk");
    m.store("MinToTray", "0");
    QString message;
    frmUserData *form = openAnswering(&message);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(message, QString("Error in settings"));
    // The controls after the refused one keep their first state.
    EXPECT_EQ(form->txtSMTPServer->text(), QString());
    // The drive list is filled after the tray icon, so the refusal leaves it without entries.
    // Saving it in this state would replace the stored "3;" with no drives at all.
    EXPECT_EQ(form->lstDrives->count(), 0);
    EXPECT_EQ(form->txtLogin->text(), QString("alice")); // filled before it
    // The failure is recorded under the page of the control that refused its value, and the save
    // consults such records.
    EXPECT_TRUE(form->OpeningFailedPages().count("Tray"));

    // The save leaves what was never shown alone; an opened page still saves.
    form->txtLogin->setText("mallory");
    // "Settings" is filled on its visit, independently of the failed opening, so its values can be
    // relied on and are saved below.
    DialogMachine::visit(form, "Settings");
    form->chkMinToTray->SetValue(1);
    form->cmdSave_Click();
    EXPECT_EQ(m.stored("TrayIcon"), QString("3"));
    EXPECT_EQ(m.stored("SMTPServer", "SMTP"), QString("mail.example.org"));
    EXPECT_EQ(m.stored("DriveList", "Disk"), QString("3;"));
    // The login was filled before the refusal and then edited, yet it keeps its stored value too:
    // after a failed opening the save leaves out the whole group that was being filled, not just
    // the controls that stayed empty.
    EXPECT_EQ(m.stored("Login", "Account"), core::ScrambleString("alice"));
    EXPECT_EQ(m.stored("MinToTray"), QString("1"));
}

TEST_F(SettingsDialog, ALazyPageThatCannotShowAStoredValueIsNotSaved) {
    // The colour belongs to a lazy page, so it is not read at the opening and no box appears,
    // unlike a bad value among those filled when the dialog opens.
    m.store("BackgroundColor", "zz", "Graph");   // no colour
    m.store("ScaleColor", "255", "Graph");
    QString message;
    frmUserData *form = openAnswering(&message);
    EXPECT_TRUE(message.isEmpty());
    DialogMachine::visit(form, "DUColors");
    EXPECT_EQ(form->lblScaleColor->BackColor(), 255); // the other control is still filled
    EXPECT_TRUE(form->PageFillFailed().count("DUColors"));
    // This edit is valid, but its page is marked as failed because of the other colour. The page
    // is left out as a whole, so the store keeps 255 and not 65280.
    form->lblScaleColor->SetBackColor(65280);
    form->cmdSave_Click();
    EXPECT_EQ(m.stored("BackgroundColor", "Graph"), QString("zz"));
    EXPECT_EQ(m.stored("ScaleColor", "Graph"), QString("255"));
}

TEST_F(SettingsDialog, ColoursAreShownAndWrittenAsTheirValues) {
    // A stored colour may be decimal or "&H" hexadecimal, and it is written back as a signed
    // 32-bit decimal number. &HFF0000 becomes 16711680; &H80000005 is 2147483653 without a sign,
    // and less 4294967296 that is -2147483643.
    const struct {
        const char *stored;
        const char *written;
        bool systemColour;
    } cases[] = {
        {"&H0", "0", false},
        {"255", "255", false},
        {"&HFF0000", "16711680", false},
        {"-2147483633", "-2147483633", true},   // the button face, as a negative number
        {"&H80000005", "-2147483643", true},    // the window background, in hexadecimal
    };
    for (const char *locale : {"en_US", "nl_BE"})
    for (const auto &c : cases) {
        testsupport::ScopedLocale scoped{QLocale(QString::fromLatin1(locale))};
        m.store("TrayTextColor", c.stored);
        m.store("TrayFrameColor", c.stored, "Graph");
        QString message;
        frmUserData *form = openAnswering(&message);
        EXPECT_TRUE(message.isEmpty()) << c.stored;
        EXPECT_EQ(QString::number(form->lblColorBox->BackColor()), QString(c.written)) << c.stored;
        // The label's number and the colour it paints are separate things. The palette is compared
        // with the conversion of the label's own number, so system colours are checked without
        // fixing what they look like on the machine running the test.
        const QColor shown = form->lblTrayColor[3]->palette().color(QPalette::Window);
        EXPECT_EQ(shown, vb::ColorFromLong(form->lblTrayColor[3]->BackColor())) << c.stored;
        form->cmdSave_Click();
        DialogMachine::flush();
        EXPECT_EQ(m.stored("TrayTextColor"), QString(c.written)) << c.stored;
        EXPECT_EQ(m.stored("TrayFrameColor", "Graph"), QString(c.written)) << c.stored;
    }
    // A value that names no colour cannot be shown: the opening reports it.
    m.store("TrayTextColor", "-5");
    QString message;
    openAnswering(&message);
    EXPECT_EQ(message, QString("Error in settings"));
}

TEST_F(SettingsDialog, TheDriveListShowsTheFixedDrivesAndTheStoredChoice) {
    // Each number in the text ends with a semicolon; 0 stands for the entry for all drives, 3 for
    // C: and 4 for D:. An unknown number such as 99 and a part that is no number are passed over.
    // A last number without its semicolon does not count, so "3;4" selects just C:.
    const struct {
        const char *stored;
        bool all, c, d;
    } cases[] = {{"", false, false, false},   {"0;3;", true, true, false}, {"3;99;", false, true, false},
                 {"0;", true, false, false},  {"4;", false, false, true},  {"3;4", false, true, false},
                 {"x;4;", false, false, true}};
    for (const auto &c : cases) {
        m.store("DriveList", c.stored, "Disk");
        frmUserData *form = m.open();
        QListWidget *list = form->lstDrives;
        // The count must be right before the items are used, because item() returns null for a row
        // that does not exist.
        ASSERT_EQ(list->count(), 3) << c.stored;
        EXPECT_EQ(list->item(0)->text(), QString("All Drives"));
        EXPECT_EQ(list->item(1)->text(), QString("System (C:)"));
        EXPECT_EQ(list->item(2)->text(), QString("Data (D:)"));
        EXPECT_EQ(list->item(0)->isSelected(), c.all) << c.stored;
        EXPECT_EQ(list->item(1)->isSelected(), c.c) << c.stored;
        EXPECT_EQ(list->item(2)->isSelected(), c.d) << c.stored;
        // The current row is where the keyboard starts and is separate from the selection, so it
        // is the first row even when that row is not selected.
        EXPECT_EQ(list->currentRow(), 0) << c.stored;
        // Cancelling keeps this round from writing anything, and the next round needs the dialog
        // gone to open a new one on its own stored text.
        form->cmdCancel_Click();
        DialogMachine::flush();
    }
}

TEST_F(SettingsDialog, TheDriveChoiceIsSavedAsDriveNumbers) {
    // The text is built in list order with a semicolon after each number, also after the last,
    // which is the form the reading side needs: all drives with C: gives "0;3;", and no selection
    // gives no text.
    const struct {
        bool all, c, d;
        const char *expected;
    } cases[] = {{true, true, false, "0;3;"}, {false, true, false, "3;"}, {true, true, true, "0;3;4;"},
                 {false, false, false, ""}};
    for (const auto &c : cases) {
        frmUserData *form = m.open();
        // Each item is set explicitly, also to unselected, because the new dialog starts with the
        // choice the previous round saved.
        form->lstDrives->item(0)->setSelected(c.all);
        form->lstDrives->item(1)->setSelected(c.c);
        form->lstDrives->item(2)->setSelected(c.d);
        form->cmdSave_Click();
        DialogMachine::flush();
        EXPECT_EQ(core::ctx().settings.DriveList, QString(c.expected));
    }
}

TEST_F(SettingsDialog, GraphScalesAreFoundByTheirExactStoredText) {
    // The stored text is compared as it stands, not as a number. "14,4" with a comma is entry 2,
    // whereas "14.4" matches nothing and falls back to entry 0; "53.3" is listed with a point. A
    // save then writes the text of the chosen entry, so an unknown value ends up as "0".
    const struct {
        const char *stored;
        int position;
        const char *written;
    } cases[] = {{"102400", 23, "102400"}, {"1024000", 24, "1024000"}, {"20480", 20, "20480"},
                 {"25600", 21, "25600"},   {"51200", 22, "51200"},     {"14,4", 2, "14,4"},
                 {"14.4", 0, "0"},         {"53.3", 6, "53.3"},        {"383", 11, "383"},
                 {"384", 0, "0"}};
    for (const auto &c : cases) {
        m.store("GraphScaleUpload", c.stored, "Graph");
        frmUserData *form = m.open();
        EXPECT_EQ(form->cmbGraphScaleSize[0]->count(), 25);
        EXPECT_EQ(form->cmbGraphScaleSize[0]->currentIndex(), c.position) << c.stored;
        // The lookup function is checked directly beside the combo box, so a failure tells whether
        // the search or the filling is at fault.
        EXPECT_EQ(frmUserData::GraphComboIndex(c.stored), c.position) << c.stored;
        form->cmdSave_Click();
        DialogMachine::flush();
        EXPECT_EQ(m.stored("GraphScaleUpload", "Graph"), QString(c.written)) << c.stored;
    }
}

TEST_F(SettingsDialog, TheAdapterPageTakesTheServiceAdaptersAndSavesTheChoiceForTheService) {
    core::Context &c = core::ctx();
    // The adapters are read from text the service leaves in the machine hive, with fields
    // separated by semicolons. The third field, here "eth0", is the name that the list shows and
    // that MonitorAdapter stores.
    c.registry().setString(platform::HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Adapters", "Adapter0",
                           "1;00:11:22:33:44:55;eth0;192.168.1.10;100000000;Ethernet");
    c.registry().setString(platform::HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Adapters", "Adapter1",
                           "2;00:11:22:33:44:66;wlan0;192.168.1.11;54000000;Ethernet");
    m.store("MonitorAdapter", "eth0", "Service");
    frmUserData *form = m.open();
    EXPECT_EQ(form->cmbAdapter->count(), 3);   // the two adapters, then every adapter
    EXPECT_EQ(form->cmbAdapter->currentText(), QString("eth0"));
    // The list was already filled at the opening, but its choice is saved only if the page was
    // visited; without this step the selection of "wlan0" would be dropped.
    DialogMachine::visit(form, "NetworkAdaptor");
    form->cmbAdapter->setCurrentIndex(1);
    form->cmdSave_Click();
    EXPECT_EQ(m.stored("MonitorAdapter", "Service"), QString("wlan0"));
    EXPECT_EQ(c.settings.MonitorAdapter, QString("wlan0"));
}

// No page is opened in this test, so the values checked here are those filled at the opening. They
// need that because they are written on every save, visited or not.
TEST_F(SettingsDialog, StoredValuesFillTheirControlsWhenTheDialogOpens) {
    storeAccount();
    m.store("Update", "0");
    m.store("UpdateTimeMins", "90");
    m.store("TimeMin", "7");
    m.store("TimeMax", "19");
    m.store("ReduceNetworkValue", "25", "Service");
    m.store("TrayAction", "3");
    m.store("GraphStyle", "1", "Graph");
    m.store("Transparent", "4", "Graph");
    m.store("DriveTrayIconType", "2", "Disk");
    m.store("DrivePanelShowAll", "0", "Disk");
    frmUserData *form = m.open();
    EXPECT_EQ(form->txtLogin->text(), QString("alice"));
    EXPECT_EQ(form->txtPassword->text(), QString("secret"));
    EXPECT_EQ(form->chkUpdate->Value(), 0);
    EXPECT_EQ(form->txtTime->text(), QString("90"));
    // The text field and its up-down control hold the same number separately, and both have to
    // follow the stored value.
    EXPECT_EQ(form->udTime->Value(), 90);
    EXPECT_EQ(form->txtTimeMin->text(), QString("7"));
    EXPECT_EQ(form->txtTimeMax->text(), QString("19"));
    EXPECT_EQ(form->txtReduceNetwork->text(), QString("25"));
    EXPECT_EQ(form->cmbTrayAction->currentIndex(), 3);
    EXPECT_EQ(form->cmbGraphStyle->currentIndex(), 1);
    EXPECT_EQ(form->cmbTrans->currentIndex(), 4);
    EXPECT_EQ(form->cmbDriveTrayIconType->currentIndex(), 2);
    EXPECT_EQ(form->chkDiskShowAll->Value(), 0);
    EXPECT_EQ(form->txtSMTPServer->text(), QString("mail.example.org"));
    // No port was stored, so this is the default.
    EXPECT_EQ(form->txtSMTPPort->text(), QString("25"));
}

TEST_F(SettingsDialog, LazyPagesFillTheirControlsFromTheStore) {
    m.store("PremiumLogin", core::ScrambleString("carol"), "Premium");
    m.store("PremiumUptimeSignature", "1", "Premium");
    m.store("PremiumNewsBinSignature", "1", "Premium");
    m.store("NetworkTotals", "2");
    m.store("WarningWarn", "1", "Warning");
    m.store("WarningDisconnect", "1", "Warning");
    m.store("SpeedTestSubscriptionName", "Fibre 100", "SpeedTest");
    frmUserData *form = m.open();
    for (const char *key : {"Premium", "PremiumOptions", "Visual", "Warning", "SpeedTest"})
        DialogMachine::visit(form, key);
    EXPECT_EQ(form->txtPreLogin->text(), QString("carol"));
    QList<int> selected;
    // The rows are collected by walking the list because selectedItems() promises no particular
    // order. The uptime flag is row 2 and the news flag row 6.
    for (int i = 0; i < form->lstSignature->count(); ++i)
        if (form->lstSignature->item(i)->isSelected())
            selected << i;
    EXPECT_EQ(selected, (QList<int>{2, 6}));
    EXPECT_EQ(form->cmbTotals->currentIndex(), 2);
    EXPECT_EQ(form->cmbWarningWarn->currentIndex(), 1);
    EXPECT_EQ(form->chkWarningDisconnect->Value(), 1);
    EXPECT_TRUE(form->chkShowWarning->isEnabled());
    EXPECT_EQ(form->lblSubscription->text(), QString("Fibre 100"));

    // Saved back: the signature flags by entry, the login scrambled.
    form->lstSignature->item(0)->setSelected(true);
    // The selection goes from rows 2 and 6 to rows 0 and 2, so the save must turn one flag on,
    // leave one on and write "0" for the one now off.
    form->lstSignature->item(6)->setSelected(false);
    form->cmdSave_Click();
    EXPECT_EQ(m.stored("PremiumSignature", "Premium"), QString("1"));
    EXPECT_EQ(m.stored("PremiumUptimeSignature", "Premium"), QString("1"));
    EXPECT_EQ(m.stored("PremiumNewsBinSignature", "Premium"), QString("0"));
    EXPECT_EQ(m.stored("PremiumLogin", "Premium"), core::ScrambleString("carol"));
}

TEST_F(SettingsDialog, EveryCaptionOfTheDialogFindsItsControl) {
    frmUserData *form = m.open();
    // The dialog already has its captions, so this is a further binding over the same controls.
    // The report lists captions whose control was not found or could not take them. The counts
    // below also show that the lists are refilled and not extended.
    const lang::BindReport report = lang::BindCaptions(form, lang::Language::EN);
    EXPECT_TRUE(report.missing.isEmpty()) << report.missing.join(", ").toStdString();
    EXPECT_TRUE(report.failed.isEmpty()) << report.failed.join(", ").toStdString();
    EXPECT_EQ(form->cmbTrayIcon->count(), 3);
    EXPECT_EQ(form->cmbColor[2]->count(), 4);
    EXPECT_EQ(form->cmbGraphScaleSize[1]->count(), 25);
    EXPECT_EQ(form->lstSignature->count(), 8);
}

TEST_F(SettingsDialog, EveryBoundControlExistsWithTheKindItsRowNames) {
    frmUserData *form = m.open();
    // The binding table refers to controls, settings and pages by text, which the compiler cannot
    // check. Going through the whole table here finds a misspelt or renamed entry before a user
    // would.
    for (const settings::SettingBinding &row : settings::SettingBindings()) {
        QWidget *w = form->control(row.control.c_str());
        ASSERT_NE(w, nullptr) << row.control;
        EXPECT_NE(core::FindSetting(row.value.c_str()), nullptr) << row.value;
        const int page = frmUserData::PageOfKey(row.page.c_str());
        // Page 6 is the mail-server panel, which has no node of its own in the tree. Its controls
        // are bound under "Warning", so for that key either page is accepted.
        const bool onPage = form->picSettings[page]->isAncestorOf(w) ||
                            (QString(row.page) == "Warning" && form->picSettings[6]->isAncestorOf(w));
        EXPECT_TRUE(onPage) << row.control << " on " << row.page;
    }
}

// A login or password longer than any provider accepts is not saved: a box
// says why in the user's language, the account page shows, and nothing is
// written; one of 256 characters is saved.
TEST_F(SettingsDialog, ALoginOrPasswordLongerThanAnyProviderAcceptsIsRefusedWithTheReason) {
    storeAccount();
    // The two lengths lie on either side of the limit: 256 characters must be saved and 257
    // refused.
    const QString longest(256, u'x'), tooLong(257, u'x');
    struct Case {
        const char *name;
        QString login, password;
        const char *field;
    } cases[] = {{"login", tooLong, "secret", "txtLogin"},
                 {"password", "alice", tooLong, "txtPassword"},
                 {"both, a megabyte", QString(1024 * 1024, u'y'), tooLong, "txtLogin"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frmUserData *form = m.open();
        ASSERT_NE(form, nullptr);
        // Leaving the account page first means that the check further down can show that the
        // refusal brings it back.
        DialogMachine::visit(form, "Settings");
        form->txtLogin->setText(c.login);
        form->txtPassword->setText(c.password);
        WriteJournal journal(m.storePath());
        journal.clear();
        QStringList boxes;
        ModalAnswerer answerer;
        answerer.noteMessageBoxes(&boxes, 1);
        form->cmdSave_Click();
        // Exactly one box is expected, also in the case where both fields are too long.
        EXPECT_EQ(boxes, QStringList{core::ctx().texts.TxtAccountTextTooLong});
        EXPECT_FALSE(boxes.value(0).isEmpty());
        EXPECT_TRUE(journal.writes().empty());
        EXPECT_EQ(settings::UserDataForm(), form) << "the dialog closed";
        EXPECT_TRUE(form->picSettings[form->PageOfKey("Account")]->isVisible());
        EXPECT_EQ(m.stored("Login", "Account"), core::ScrambleString("alice"));
        // A refused save leaves the dialog open, so it has to be cancelled before the next case
        // can open a new one.
        form->cmdCancel_Click();
        DialogMachine::flush();
    }

    frmUserData *form = m.open();
    form->txtLogin->setText(longest);
    form->txtPassword->setText(longest);
    form->cmdSave_Click();
    DialogMachine::flush();
    // The dialog closing is the sign that the save was accepted, in contrast to the refused cases
    // above.
    EXPECT_EQ(settings::UserDataForm(), nullptr);
    EXPECT_EQ(m.stored("Login", "Account"), core::ScrambleString(longest));
    EXPECT_EQ(core::ctx().settings.Login, longest);
}
