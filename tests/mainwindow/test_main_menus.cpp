// The main window's menus, right-click menus and provider links on the
// offscreen platform over a real store; web links reach a fake browser
// started from a fake desktop's default handler.
#include "core/clock.h"
#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "core/settings_values.h"
#include "lang/language.h"
#include "mainwindow/context_menu.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/frm_disk_info.h"
#include "mainwindow/frmgraph.h"
#include "mainwindow/update_check.h"
#include "ui/status_strip.h"
#include "ui/log_graph_widget.h"
#include "mainwindow/main_menus.h"
#include "mainwindow/tray_forms.h"
#include "nettools/frmspeedtest.h"
#include "nettools/frmupdate.h"
#include "platform/registry.h"
#include "providers/provider_menu.h"
#include "support/fixed_clock.h"
#include "support/tempenv.h"
#include "ui/coolmenu.h"
#include "ui/fakebrowser.h"
#include "ui/frmabout.h"
#include "ui/velnorbutton.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include "mainwindow/log_grid.h"
#include <QTest>
#include <gtest/gtest.h>

using namespace mainwindow;

namespace {

// Each test gets its own store, a clock standing at 20 January 2027 and a hook that records the
// exit status instead of ending the process. Settings that must be there at start are saved before
// load(); choices made afterwards are checked in the store with stored(), and often in the
// settings in memory as well.
class MenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        clock.when = QDateTime(QDate(2027, 1, 20), QTime(10, 0));
        core::ctx().clock = &clock;
        // Keeps the test process alive when a menu item ends the program. endedWith starts at -1,
        // so a recorded 0 can only come from this hook.
        forms().endProcess = [this](int code) { endedWith = code; };
        QDir().mkpath(env.dataFolder());
        // The section "-1" is used for settings that stored() reads back without a section,
        // directly under the Vondrel key.
        save("AutoUpdate", "0", "-1");
    }
    // The context holds a pointer to the clock, which is declared after it and so would be
    // destroyed first. Dropping the context here ends it while the clock still exists.
    void TearDown() override { context.reset(); }

    void save(const char *name, const QString &value, const char *section) {
        core::SaveSetting(QString::fromLatin1(name), value, QString(), QString::fromLatin1(section),
                          platform::HKEY_CURRENT_USER);
    }
    QString stored(const QString &name, const QString &section = QString()) {
        const QString key = section.isEmpty() ? QStringLiteral("Software\\Vondrel") : "Software\\Vondrel\\" + section;
        return core::ctx().registry().getString(platform::HKEY_CURRENT_USER, key, name).value_or("<none>");
    }
    frmMain *load() {
        frmMain *w = forms().main();
        w->Form_Load();
        return w;
    }
    static QStringList names(const QWidget *menu) {
        QStringList out;
        // The object names are listed rather than the captions, so the order can be checked in any
        // language and separators appear by name too.
        for (QAction *a : menu->actions())
            out << a->objectName();
        return out;
    }
    // The items a menu lists once it has been opened (and closed again).
    static QStringList openedNames(QMenu *menu) {
        // popup() returns at once, where exec() would wait for a choice. The menu has to be really
        // shown, because its items enter its list on opening; after hide() they are still there to
        // be read.
        menu->popup(QPoint(10, 10));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu)) << menu->objectName().toStdString();
        menu->hide();
        return names(menu);
    }
    static void press(QWidget *control, Qt::MouseButton button) {
        // The event is delivered directly and handled before sendEvent returns, so a menu opened
        // by the press can be checked on the next line. No release follows.
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), control->mapToGlobal(QPointF(2, 2)), button, button,
                      Qt::NoModifier);
        QApplication::sendEvent(control, &e);
    }

    testsupport::TempEnv env;
    std::unique_ptr<core::ScopedContext> context;
    testsupport::FixedClock clock;
    int endedWith = -1;
};

} // namespace

TEST_F(MenusTest, TheMenusStandInTheirDesignOrderWithTheirDesignMarks) {
    frmMain *w = load();
    EXPECT_EQ(names(w->menuBar()), QStringList({"mFile", "mView", "mLogWindow", "mOptions", "mMonth", "mProvider",
                                                "mHelp"}));
    // The drop-down menus take their items into their lists as they are first
    // opened; until then the items are there by name with their marks (below).
    for (QMenu *menu : {w->mFile, w->mView, w->mLogWindow, w->mOptions, w->mMonth, w->mProvider, w->mHelp,
                        w->Menus().mShowGraphOptions})
        EXPECT_TRUE(menu->actions().isEmpty()) << menu->objectName().toStdString();
    // The item is found by name as a descendant of the window although no menu lists it yet.
    EXPECT_EQ(w->findChild<QAction *>(QStringLiteral("mFileExit")), w->mFileExit);
    EXPECT_EQ(openedNames(w->mFile), QStringList({"mFileSpeedTest", "mClipboard", "mFileDash", "mFileUpdate",
                                            "mFileWebSpace", "mFilePremium", "mFileDash2", "mFileExit"}));
    EXPECT_EQ(openedNames(w->mView),
              QStringList({"mAlwaysOnTop", "mOptionsDash1", "mShowDUMeter", "mShowDiskInfo", "mOptionsDash2",
                           "mShowStatistics", "mShowDetails", "mShowNetwork", "mShowWebspace", "mShowButtons",
                           "mShowLogs", "mShowStatusBar"}));
    EXPECT_EQ(openedNames(w->mLogWindow), QStringList({"mLogDU", "mLogISP", "mOptionsDash3", "mLogSort", "mLogSizeMenu",
                                                 "mOptionsDash4", "mShowGraph", "mShowGraphOptions"}));
    EXPECT_EQ(openedNames(w->Menus().mShowGraphOptions), QStringList({"mShowGraphDownload", "mShowGraphUpload"}));
    EXPECT_EQ(openedNames(w->mHelp), QStringList({"mHelpUpdate", "mHelpLine1", "mHelpSMS", "mHelpPremium", "mHelpForum",
                                            "mHelpLine2", "mHelpAbout"}));
    // The pop-ups are built when first asked for.
    EXPECT_EQ(w->Menus().mDetails, nullptr);
    // Asking through Menus() builds the pop-up and also fills in the window's own mAdaptorMenu
    // pointer, which is null until then. Code that uses that pointer directly has to ask for the
    // menu first.
    EXPECT_EQ(w->mAdaptorMenu, nullptr);
    EXPECT_EQ(names(w->Menus().DetailsMenu()), QStringList({"mDetail_0", "mDetail_1"}));
    EXPECT_EQ(w->Menus().AdaptorMenu(), w->mAdaptorMenu);
    EXPECT_EQ(w->mAdaptorMenu->parentWidget(), w);
    // Pop-ups only: not in the bar.
    for (QAction *a : w->menuBar()->actions())
        EXPECT_NE(a->menu(), w->mAdaptorMenu);
    // A native bar would be handed to the platform instead of being drawn as part of the window.
    EXPECT_FALSE(w->menuBar()->isNativeMenuBar());
    // Design marks (with the default view settings nothing is taken away but web space).
    EXPECT_TRUE(w->mShowStatistics->isChecked());
    EXPECT_TRUE(w->mShowDetails->isChecked());
    EXPECT_TRUE(w->mShowNetwork->isChecked());
    EXPECT_TRUE(w->mShowStatusBar->isChecked());
    EXPECT_TRUE(w->mShowButtons->isChecked());
    EXPECT_FALSE(w->mShowDUMeter->isChecked());
    // The window's menus are owner-drawn, and so is the tray menu.
    EXPECT_NE(ui::CoolMenuWindow(w->mFile), nullptr);
    EXPECT_FALSE(ui::CoolMenuComplexChecks(w));
    EXPECT_EQ(forms().sysTray()->mPopupMenu, nullptr);   // built when first asked for
    EXPECT_NE(ui::CoolMenuWindow(forms().sysTray()->Menu()), nullptr);
    EXPECT_TRUE(forms().sysTray()->trayIcon()->contextMenu() == nullptr);
}

TEST_F(MenusTest, FrameTogglesStoreHideAndRebuildTheColumn) {
    frmMain *w = load();
    w->setVisible(true);
    // Each row ties a View item to the setting it stores and to the widgets that must disappear
    // with it. The buttons item governs three widgets at once.
    const struct {
        QAction *item;
        const char *setting;
        QList<QWidget *> blocks;
    } rows[] = {
        {w->mShowStatistics, "Statistics", {w->fraStatistics}},
        {w->mShowDetails, "Details", {w->fraDetails}},
        {w->mShowNetwork, "Network", {w->fraNetwork}},
        {w->mShowStatusBar, "StatusBar", {w->staStatus}},
        {w->mShowButtons, "Buttons", {w->cmdLogs, w->cmdExit, w->cmdUpdate}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.setting);
        // Hiding a block must make the column shorter, and showing it again must give back exactly
        // this height, so the rebuild may not add up small differences. Each round ends as it
        // began, which lets the next row measure from a full column.
        const int height = w->centralWidget()->height();
        ASSERT_TRUE(row.item->isChecked());
        row.item->trigger();
        EXPECT_EQ(stored(row.setting), QString("0"));
        EXPECT_FALSE(row.item->isChecked());
        for (QWidget *b : row.blocks)
            EXPECT_TRUE(b->isHidden());
        EXPECT_LT(w->centralWidget()->height(), height);
        row.item->trigger();
        EXPECT_EQ(stored(row.setting), QString("1"));
        EXPECT_TRUE(row.item->isChecked());
        for (QWidget *b : row.blocks)
            EXPECT_FALSE(b->isHidden());
        EXPECT_EQ(w->centralWidget()->height(), height);
    }
    // Web space: shown by the toggle, whatever the provider offers.
    ASSERT_FALSE(w->mShowWebspace->isChecked());
    // The item starts unmarked, so this toggle runs the other way from the rows above: the first
    // click stores 1 and shows the frame.
    w->mShowWebspace->trigger();
    EXPECT_EQ(stored("WebSpace"), QString("1"));
    EXPECT_TRUE(w->mShowWebspace->isChecked());
    EXPECT_FALSE(w->fraWebSpace->isHidden());
}

TEST_F(MenusTest, HidingABlockThenChoosingALogSizeKeepsItHidden) {
    frmMain *w = load();
    w->mShowStatistics->trigger();
    ASSERT_TRUE(w->fraStatistics->isHidden());
    // Choosing a log size also lays the window out again. That pass has to respect the block
    // hidden just before and may not bring back every frame.
    w->mLogSize[3]->trigger();
    EXPECT_EQ(stored("LogWindowSize"), QString("3"));
    EXPECT_EQ(core::ctx().settings.LogWindowSize, QString("3"));
    EXPECT_TRUE(w->fraStatistics->isHidden());
    EXPECT_TRUE(w->mLogSize[3]->isChecked());
    EXPECT_FALSE(w->mLogSize[2]->isChecked());
}

TEST_F(MenusTest, TheLogsToggleStoresEveryTimeAndTheGraphToggleOnlyShows) {
    frmMain *w = load();
    const bool gridShown = !w->Grid->isHidden();
    // The mark is first brought in line with the grid, so the outcome of the click is known
    // whichever way the grid starts: a shown grid is hidden and stores 0, a hidden one is shown
    // and stores 1.
    w->mShowLogs->setChecked(gridShown);
    w->mShowLogs->trigger();
    EXPECT_EQ(stored("Logs"), gridShown ? QString("0") : QString("1"));
    EXPECT_EQ(w->Grid->isHidden(), gridShown);
    w->mShowLogs->trigger();
    EXPECT_EQ(stored("Logs"), gridShown ? QString("1") : QString("0"));

    ASSERT_TRUE(w->picDUMeter->isHidden());
    // The marks are set by hand here because no menu is opened in this test. An unmarked item
    // shows the graph and a marked one hides it, so the second click needs the mark that an opened
    // menu would have given it.
    w->mShowGraph->setChecked(false);
    w->mShowGraph->trigger();
    EXPECT_FALSE(w->picDUMeter->isHidden());
    EXPECT_FALSE(w->mShowGraph->isChecked());   // the mark follows the graph when the menu opens
    // The log sizes are out of the menu while the graph is shown and come back once it is hidden.
    EXPECT_FALSE(w->mLogSizeMenu->menuAction()->isVisible());
    w->mShowGraph->setChecked(true);
    w->mShowGraph->trigger();
    EXPECT_TRUE(w->picDUMeter->isHidden());
    EXPECT_TRUE(w->mLogSizeMenu->menuAction()->isVisible());
}

// The log grid is shown after the load: its View item carries the mark, so
// its first click hides the grid (and the log button offers to show it).
TEST_F(MenusTest, TheLogsItemIsCheckedWhileTheGridIsShown) {
    frmMain *w = load();
    ASSERT_FALSE(w->Grid->isHidden());
    EXPECT_TRUE(w->mShowLogs->isChecked());
    w->mShowLogs->trigger();
    EXPECT_TRUE(w->Grid->isHidden());
    EXPECT_FALSE(w->mShowLogs->isChecked());
    // The item's mark, the grid and the button's caption must change together. The button names
    // the next action, so it offers Show Logs while the grid is hidden.
    EXPECT_EQ(w->cmdLogs->Caption(), QString("Show Logs"));
    w->mShowLogs->trigger();
    EXPECT_FALSE(w->Grid->isHidden());
    EXPECT_TRUE(w->mShowLogs->isChecked());
    EXPECT_EQ(w->cmdLogs->Caption(), QString("Hide Logs"));
    // The log button keeps the item in step.
    emit w->cmdLogs->Click();
    EXPECT_TRUE(w->Grid->isHidden());
    EXPECT_FALSE(w->mShowLogs->isChecked());
}

TEST_F(MenusTest, WindowTogglesGoThroughTheRegistryAndStoreTheirValue) {
    frmMain *w = load();
    w->mShowDUMeter->trigger();
    // The pointer is kept over the second click, which must hide the graph window and not destroy
    // it: the same object is asked for its visibility afterwards. A QPointer would become null if
    // the window were deleted.
    QPointer<frmGraph> graph = forms().graphIfCreated();
    ASSERT_TRUE(graph);
    EXPECT_TRUE(graph->isVisible());
    EXPECT_TRUE(w->mShowDUMeter->isChecked());
    EXPECT_EQ(stored("DUMeter"), QString("1"));
    EXPECT_EQ(core::ctx().settings.DUMeter, QString("1"));
    w->mShowDUMeter->trigger();
    EXPECT_FALSE(graph->isVisible());
    EXPECT_EQ(stored("DUMeter"), QString("0"));
    EXPECT_EQ(core::ctx().settings.DUMeter, QString("0"));
    // The disk window, made by the main window's load, is shown and hidden.
    w->mShowDiskInfo->trigger();
    EXPECT_EQ(stored("DiskMonitor"), QString("1"));
    EXPECT_TRUE(w->mShowDiskInfo->isChecked());
    // A count of one shows that the toggle used the disk window that was already there and did not
    // load a second one.
    EXPECT_EQ(forms().countLoaded("frmDiskInfo"), 1);
    QWidget *disk = forms().diskInfoIfCreated();
    ASSERT_TRUE(disk);
    EXPECT_TRUE(disk->isVisible());
    w->mShowDiskInfo->trigger();
    EXPECT_FALSE(disk->isVisible());
    EXPECT_EQ(stored("DiskMonitor"), QString("0"));
}

TEST_F(MenusTest, AStoredGraphWindowIsShownAtStartAndStaysStored) {
    save("DUMeter", "1", "-1");
    frmMain *w = load();
    EXPECT_TRUE(w->mShowDUMeter->isChecked());
    QPointer<frmGraph> graph = forms().graphIfCreated();
    ASSERT_TRUE(graph);
    EXPECT_TRUE(graph->isVisible());
    // The start-up may show the window but must not store the setting the other way, or the graph
    // would be gone at the next start.
    EXPECT_EQ(stored("DUMeter"), QString("1"));
}

TEST_F(MenusTest, AMonthItemFetchesThatMonthAndKeepsOnlyItsMark) {
    save("Provider", "Other", "Account");
    QFile log(env.dataFolder() + "/PELLOR-TrafficMonitor.log");
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // The lines hold day, upload, download and total. The fixed clock stands in January 2027, so
    // the January totals 32 + 11 give 43, and the December line with 55 must be left out.
    log.write("30/12/2026;5;50;55\r\n02/01/2027;2;30;32\r\n03/01/2027;1;10;11\r\n");
    // Closing the file writes its buffered lines to disk before the load and the month item read
    // them.
    log.close();
    frmMain *w = load();
    // Items are numbered from zero, so 0 is January and 4 is May.
    w->mMonthItem[0]->trigger();
    // January is the current period of the local traffic: fetched.
    EXPECT_TRUE(core::ctx().app.FetchOK);
    EXPECT_EQ(stored("UsedTotal", "Account\\DUMeter"), QString("43"));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(w->mMonthItem[i]->isChecked(), i == 0) << i;
    w->mMonthItem[0]->trigger();   // a checked item stays the only one
    EXPECT_TRUE(w->mMonthItem[0]->isChecked());
    w->mMonthItem[4]->trigger();   // May: nothing to fetch, the saved figures stay
    EXPECT_EQ(stored("UsedTotal", "Account\\DUMeter"), QString("43"));
    EXPECT_TRUE(w->mMonthItem[4]->isChecked());
    EXPECT_FALSE(w->mMonthItem[0]->isChecked());
}

TEST_F(MenusTest, LanguageItemsSwitchTheTextsReloadTheSettingsAndKeepOneMark) {
    save("Provider", "Telenet Belgium", "Account");
    frmMain *w = load();
    const char *files[] = {"File", "Fichier", "Bestand", "Datei"};
    const char *codes[] = {"EN", "FR", "NL", "DE"};
    // English comes last because the program starts in English; in this order every click is a
    // real change, and the round ends where it began.
    for (int i : {1, 2, 3, 0}) {
        // The other text makes sure that the ready message found below was set by the language
        // switch.
        w->SetStatusText(1, "busy");
        w->mOptionsLanguageSelect[i]->trigger();
        int checked = 0;
        // The marks are counted as well as looked up, so a mark left behind on the previous
        // language is noticed.
        for (QAction *a : w->mOptionsLanguageSelect)
            checked += a->isChecked();
        EXPECT_EQ(checked, 1);
        EXPECT_TRUE(w->mOptionsLanguageSelect[i]->isChecked());
        EXPECT_EQ(w->mFile->title(), QString::fromLatin1(files[i]));
        EXPECT_EQ(stored("Language"), QString::fromLatin1(codes[i]));
        // The expected text is read after the switch and is therefore already in the new language.
        EXPECT_EQ(w->StatusText(1), core::ctx().texts.TxtStatusReady);
        // The provider menu was rebuilt in the new language.
        EXPECT_EQ(w->mProviderItem[9]->text(), core::ctx().texts.TxtLinkWebmail);
    }
}

TEST_F(MenusTest, DialogsKeepTheMainWindowDisabledUntilTheyAreGone) {
    frmMain *w = load();
    // The main window is disabled by hand while a dialog is up, and trigger() returns with the
    // dialog still open. Every way the dialog can go must therefore enable the window again:
    // closing, rejecting and outright deletion are each tried here.
    w->mHelpAbout->trigger();
    QWidget *about = forms().aboutIfCreated();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(w->isEnabled());
    about->close();
    EXPECT_TRUE(w->isEnabled());

    w->mFileSpeedTest->trigger();
    QPointer<QDialog> speed = forms().speedTestIfCreated();
    ASSERT_TRUE(speed);
    EXPECT_TRUE(speed->isVisible());
    EXPECT_FALSE(w->isEnabled());
    speed->reject();
    EXPECT_TRUE(w->isEnabled());
    w->mFileSpeedTest->trigger();
    EXPECT_FALSE(w->isEnabled());
    // The test relies on the second click showing the same dialog again, so the pointer taken
    // earlier is the one to delete. Deletion sends no answer from the dialog, so enabling the main
    // window cannot depend on an accepted or rejected result alone.
    delete speed.data();   // a dialog that fails on the way
    EXPECT_TRUE(w->isEnabled());

    // No update window yet: the main window stays as it is.
    w->setVisible(true);
    w->mHelpUpdate->trigger();
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(MenusTest, ExitFromTheFileAndTrayMenusEndsTheProgramWithStatusZero) {
    frmMain *w = load();
    w->mFileExit->trigger();
    EXPECT_EQ(endedWith, 0);
    // Reset so that the second check cannot pass on the status left by the File menu.
    endedWith = -1;
    // The tray menu is built on request; its exit item is triggered only after this call.
    forms().sysTray()->Menu();
    forms().sysTray()->mExit->trigger();
    EXPECT_EQ(endedWith, 0);
}

TEST_F(MenusTest, AlwaysOnTopStoresOneThenZero) {
    // Stored before the load so that the window starts without the mark and the first click has to
    // switch it on.
    save("AlwaysOnTop", "0", "-1");
    frmMain *w = load();
    ASSERT_FALSE(w->mAlwaysOnTop->isChecked());
    w->mAlwaysOnTop->trigger();
    EXPECT_EQ(stored("AlwaysOnTop"), QString("1"));
    EXPECT_TRUE(w->mAlwaysOnTop->isChecked());
    // The stored value and the mark are not enough: the window flag itself has to change, since
    // that is what keeps the window above the others.
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    w->mAlwaysOnTop->trigger();
    EXPECT_EQ(stored("AlwaysOnTop"), QString("0"));
    EXPECT_FALSE(w->mAlwaysOnTop->isChecked());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(MenusTest, TheClipboardHoldsTheAccountSummaryWithItsHeading) {
    save("UsedTotal", "1234", "Account\\DUMeter");
    frmMain *w = load();
    // A known old text shows that the copy replaces what the clipboard held. The check for a
    // non-empty summary below rules out that two empty texts are being compared.
    QGuiApplication::clipboard()->setText("old");
    w->mClipboard->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), w->AccountSummary(true));
    EXPECT_FALSE(w->AccountSummary(true).isEmpty());
}

TEST_F(MenusTest, DetailsUnitStoresTheChoiceAndItsMenuOpensShowingIt) {
    frmMain *w = load();
    MainMenus &m = w->Menus();
    m.DetailsMenu();
    m.mDetail[1]->trigger();
    EXPECT_EQ(stored("DetailsSize"), QString("1"));
    EXPECT_EQ(core::ctx().settings.DetailsSize, QString("1"));
    m.mDetails->hide();
    // Only the exact texts 0 and 1 mark an item. Everything else, such as 1.5, -1 or an empty
    // text, must leave both items unmarked and still open the menu. The -1 in the second column
    // equals neither index, so it expects no mark.
    const struct {
        const char *setting;
        int checked;   // -1: none
    } cases[] = {{"0", 0}, {"1", 1}, {"abc", -1}, {"-1", -1}, {"9", -1}, {"1.5", -1}, {"", -1}};
    for (const auto &c : cases) {
        // The setting is changed in memory only, so the marks must be worked out again each time
        // the menu opens.
        core::ctx().settings.DetailsSize = QString::fromLatin1(c.setting);
        ShowContextMenu("Details", 2);
        EXPECT_TRUE(m.mDetails->isVisible()) << c.setting;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(m.mDetail[i]->isChecked(), i == c.checked) << c.setting << " item " << i;
        m.mDetails->hide();
    }
    // Button 2 is the right one. The left button must not open the menu, and neither must a menu
    // name in another case.
    ShowContextMenu("Details", 1);
    ShowContextMenu("details", 2);
    EXPECT_FALSE(m.mDetails->isVisible());
}

TEST_F(MenusTest, RightPressesOnTheFourteenControlsOpenTheirMenusAndOthersDoNothing) {
    frmMain *w = load();
    MainMenus &m = w->Menus();
    // The four label arrays count once each in the test's name: with the frame they make five
    // controls here and nine in the traffic list, fourteen in all, though eighteen widgets are
    // pressed.
    QList<QWidget *> details = {w->fraDetails};
    for (int i = 0; i < 2; ++i)
        details << w->lblDetails[i] << w->lblLeft[i] << w->lblMax[i] << w->lblUsed[i];
    const QList<QWidget *> traffic = {w->fraNetwork,       w->lblDownloadSpeed,   w->lblUploadSpeed,
                                      w->lblNetworkDownstream, w->lblNetworkUpstream, w->lblNetworkReceived,
                                      w->lblNetworkSent,   w->lblReceivedMB,      w->lblSentMB};
    // The pop-ups do not exist before the first right press, so a null pointer counts as not
    // shown.
    const auto shown = [](const QMenu *menu) { return menu && menu->isVisible(); };
    for (QWidget *c : details) {
        press(c, Qt::LeftButton);
        press(c, Qt::MiddleButton);
        EXPECT_FALSE(shown(m.mDetails)) << c->objectName().toStdString();
        press(c, Qt::RightButton);
        EXPECT_TRUE(m.mDetails->isVisible()) << c->objectName().toStdString();
        m.mDetails->hide();
    }
    // The made-up entry shows whether the adapter list was rebuilt. A left press must leave it
    // there, count 1, while a right press empties the list, count 0, since no adapters are
    // published. It is added again at the end of each round for the next control.
    w->cmbAdapter->addItem("stale");
    for (QWidget *c : traffic) {
        press(c, Qt::LeftButton);
        EXPECT_FALSE(shown(w->mAdaptorMenu)) << c->objectName().toStdString();
        EXPECT_EQ(w->cmbAdapter->count(), 1);   // left alone
        press(c, Qt::RightButton);
        EXPECT_TRUE(w->mAdaptorMenu->isVisible()) << c->objectName().toStdString();
        // No adapters published: every item hidden.
        EXPECT_EQ(w->cmbAdapter->count(), 0);
        for (QAction *a : w->mAdaptor)
            EXPECT_FALSE(a->isVisible());
        w->mAdaptorMenu->hide();
        w->cmbAdapter->addItem("stale");
    }
}

TEST_F(MenusTest, TheAdapterChoiceIsStoredAndItsMarkComesFromTheList) {
    // The adapters are published under the local machine key as values with fields divided by
    // semicolons. The third field, wlan0 in the second entry, is the name that ends up in
    // MonitorAdapter.
    core::ctx().registry().setString(platform::HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Adapters", "Adapter0",
                                     "0;00:11;eth0;10.0.0.2;1000000000;Ethernet");
    core::ctx().registry().setString(platform::HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service\\Adapters", "Adapter1",
                                     "1;00:12;wlan0;10.0.0.3;54000000;Ethernet");
    frmMain *w = load();
    // Stands for a right press: it reads the published adapters and builds the menu, which has to
    // happen before an item can be chosen.
    w->Menus().AdapterMouseDown(2);
    ASSERT_TRUE(w->mAdaptor[1]->isVisible());
    w->mAdaptor[1]->trigger();
    EXPECT_EQ(core::ctx().settings.MonitorAdapter, QString("wlan0"));
    EXPECT_FALSE(w->mAdaptor[1]->isChecked());   // marks are set when the menu is built again
    w->mAdaptorMenu->hide();
    // Building the menu a second time compares each adapter with the stored choice, and this moves
    // the mark to wlan0.
    w->Menus().AdapterMouseDown(2);
    EXPECT_TRUE(w->mAdaptor[1]->isChecked());
    EXPECT_FALSE(w->mAdaptor[0]->isChecked());
    w->mAdaptorMenu->hide();
}

// ---- Provider menus --------------------------------------------------------------

namespace {

// Takes the twelve provider items of either host. The index is kept in each line, so an item in
// the wrong place is noticed even when the order of the captions is right: Webmail at place 9
// gives "9:Webmail".
QStringList visibleCaptions(QAction *const *items) {
    QStringList out;
    for (int i = 0; i < 12; ++i)
        if (items[i]->isVisible())
            out << QStringLiteral("%1:%2").arg(i).arg(items[i]->isSeparator() ? QStringLiteral("-") : items[i]->text());
    return out;
}

} // namespace

TEST_F(MenusTest, ProviderMenusFollowTheKeyOnBothHosts) {
    frmMain *w = load();
    FrmSysTray *sys = forms().sysTray();
    // The tray's provider items are read directly below, so the tray menu is built first.
    sys->Menu();
    core::Context &c = core::ctx();
    // The flags after the captions tell which entries of the main window are visible for that
    // provider: details, statistics, month menu, provider menu and the provider's log.
    const struct {
        const char *key;
        const char *maxTotal;
        QStringList captions;
        bool details, statistics, month, provider, logIsp;
    } cases[] = {
        {"Telenet", "10240",
         {"0:Home Page", "1:Telenet Portal", "2:Telenet Games", "3:-", "4:Network Status", "5:My Telenet",
          "6:Telemeter", "7:Helpdesk", "8:-", "9:Webmail", "10:-", "11:Pandora User Base"},
         true, true, false, true, true},
        {"Surfadsl", "10240", {"0:Home Page"}, true, true, false, true, true},
        {"Skynet", "10240", {"0:Home Page", "1:-", "2:My Subscription", "3:Info && Help Center", "4:-", "5:Webmail"},
         true, true, true, true, true},
        {"Edpnet", "1", {"0:Home Page", "1:-", "2:Webmail", "3:-", "4:Control Panel"}, true, true, false, true, true},
        {"Chellonl", "500", {"0:Home Page", "1:-", "2:Webmail"}, true, true, false, true, true},
        {"Chellonl", "0", {"0:Home Page", "1:-", "2:Webmail"}, true, false, false, true, true},
        {"Chellonl", "", {"0:Home Page", "1:-", "2:Webmail"}, true, false, false, true, true},
        {"Chellonl", "x", {"0:Home Page", "1:-", "2:Webmail"}, true, false, false, true, true},
        {"Chellonl", "-5", {"0:Home Page", "1:-", "2:Webmail"}, true, false, false, true, true},
        {"Xs4allnl", "500", {"0:Home Page", "1:-", "2:Helpdesk", "3:Service Centre", "4:-", "5:Webmail"}, true, false,
         false, true, true},
        {"Speedlinq", "500", {"0:Home Page", "1:-", "2:Webmail"}, true, false, true, true, true},
        {"Tudelft", "0",
         {"0:Home Page", "1:-", "2:Blackboard", "3:Tentamen Aanmeld Systeem", "4:Dienst Technishe Ondersteuning",
          "5:Bibliotheek"},
         true, true, true, true, true},
        {"Other", "0", {}, true, false, false, false, false},
        {"", "0", {}, false, false, false, true, true},
        {"telenet", "0", {}, false, false, false, true, true},
        {"Nowhere", "0", {}, false, false, false, true, true},
    };
    // Keys match by exact case, so "telenet" behaves like an unknown key. For Chellonl the
    // statistics need a MaxTotal that is a number above zero: 500 shows them, while 0, an empty
    // text, x and -5 hide them. Other providers decide by key alone, as Tudelft shows them with 0
    // and Xs4allnl hides them with 500. In captions, && is Qt's way of writing a plain ampersand.
    for (const auto &row : cases) {
        SCOPED_TRACE(std::string(row.key) + " " + row.maxTotal);
        c.settings.ProviderKey = QString::fromLatin1(row.key);
        c.settings.ProviderShortName = QStringLiteral("Short ") + row.key;
        c.stats.MaxTotal = QString::fromLatin1(row.maxTotal);
        // The argument chooses the host whose menu is rebuilt. One call does not update the other
        // host, so both are made for each row.
        w->SetProviderMenu("frmMain");
        w->SetProviderMenu("FrmSysTray");
        EXPECT_EQ(visibleCaptions(w->mProviderItem), row.captions);
        EXPECT_EQ(visibleCaptions(sys->mProviderItem), row.captions);
        EXPECT_EQ(w->mProvider->title(), c.settings.ProviderShortName);
        EXPECT_EQ(sys->mProvider->title(), c.settings.ProviderShortName);
        EXPECT_EQ(w->mShowDetails->isVisible(), row.details);
        EXPECT_EQ(w->mShowStatistics->isVisible(), row.statistics);
        EXPECT_EQ(w->mMonth->menuAction()->isVisible(), row.month);
        // For an unknown key the main window keeps its provider menu although no item in it is
        // visible; only "Other" hides it there. The tray goes by the items alone.
        EXPECT_EQ(w->mProvider->menuAction()->isVisible(), row.provider);
        EXPECT_EQ(w->mLogISP->isVisible(), row.logIsp);
        // The tray menu shows no provider submenu without items ("Other", unknown keys).
        EXPECT_EQ(sys->mProvider->menuAction()->isVisible(), !row.captions.isEmpty());
    }
}

namespace {

// The lines a menu shows once opened, separators as "-", submenus opened
// in turn and given after their caption in brackets.
QString openedLines(QMenu *menu) {
    // The menu must be shown before its lines are read, as it takes in its items on opening. A
    // submenu is opened by the recursive call while its parent is still up, and the parent is
    // hidden last.
    menu->popup(QPoint(10, 10));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(menu)) << menu->objectName().toStdString();
    QStringList lines;
    for (QAction *a : menu->actions()) {
        // Hidden items are skipped, as they take no part in what the user sees: two separators
        // with only hidden items between them come out as "-|-".
        if (!a->isVisible())
            continue;
        if (a->isSeparator())
            lines << QStringLiteral("-");
        else if (a->menu())
            lines << a->text() + "[" + openedLines(a->menu()) + "]";
        else
            lines << a->text();
    }
    menu->hide();
    return lines.join(QLatin1Char('|'));
}

bool separatorsDivideItems(const QString &lines) {
    // With lines joined by bars and submenus in brackets, a misplaced separator shows as a
    // pattern: "-" at either end, "-|-" for two in a row, "[-" or "-]" at the edge of a submenu.
    // For example, "Show|-|Exit" passes and "Show|-|-|Exit" does not.
    return !lines.startsWith(QLatin1String("-")) && !lines.endsWith(QLatin1String("-")) &&
           !lines.contains(QLatin1String("-|-")) && !lines.contains(QLatin1String("[-")) &&
           !lines.contains(QLatin1String("-]"));
}

} // namespace

TEST_F(MenusTest, NoMenuBeginsOrEndsWithASeparatorOrShowsTwoInARowWhateverTheProvider) {
    frmMain *w = load();
    FrmSysTray *sys = forms().sysTray();
    core::Context &c = core::ctx();
    for (const char *key : {"Other", "Telenet", "Skynet", ""}) {
        SCOPED_TRACE(key);
        c.settings.ProviderKey = QString::fromLatin1(key);
        c.settings.ProviderShortName = QString::fromLatin1(key);
        // In the first round the tray menu does not exist yet, so the provider set here has to be
        // picked up when Menu() builds it; in later rounds the existing menu is changed.
        w->SetProviderMenu("frmMain");
        w->SetProviderMenu("FrmSysTray");
        const QString tray = openedLines(sys->Menu());
        EXPECT_TRUE(separatorsDivideItems(tray)) << tray.toStdString();
        if (QLatin1String(key) == QLatin1String("Other")) {
            // Without a provider submenu the tray is down to four items, and a single separator
            // may remain before Exit.
            EXPECT_EQ(tray, "Show Window|Update Statistics|Traffic Monitor|-|Exit");
        }
        // Menus that are hidden in the bar for this provider are skipped, since nobody can open
        // them.
        for (QAction *top : w->menuBar()->actions()) {
            if (!top->menu() || !top->isVisible())
                continue;
            const QString lines = openedLines(top->menu());
            EXPECT_TRUE(separatorsDivideItems(lines)) << lines.toStdString();
        }
    }
}

namespace {

// One link to follow: the provider key and caption pick the item, and the role names the host
// setting that is redirected.
struct LinkCase {
    const char *key;
    QString caption;
    const char *role;
    QString url;   // with the role pointed at the loopback address
};

} // namespace

TEST_F(MenusTest, HelpAndProviderLinksReachTheBrowserAsOneArgument) {
    fakebrowser::FakeDesktop desktop(env);
    frmMain *w = load();
    const core::LangTexts &t = core::ctx().texts;
    // The maker's site, pointed at the loopback address.
    core::SaveRegSetting("MakerSite", "http://127.0.0.1:8123", "Hosts");
    const struct {
        QAction *item;
        const char *url;
    } help[] = {{w->mHelpForum, "http://127.0.0.1:8123/forum/"},
                {w->Menus().mHelpPremium, "http://127.0.0.1:8123/premium/"},
                {w->mHelpSMS, "http://127.0.0.1:8123/"}};
    for (const auto &h : help) {
        h.item->trigger();
        const auto args = desktop.browserArguments();
        ASSERT_TRUE(args.has_value()) << h.url;
        // The whole list is compared, so the address must arrive as a single argument after the
        // option and may not be split or joined with it.
        EXPECT_EQ(*args, QStringList({"--new-window", QString::fromLatin1(h.url)}));
    }

    // The redirected host is stored without a scheme, so the http or https in each expected
    // address comes from the link itself. Where an address ends without a slash, the link adds no
    // path of its own.
    const LinkCase links[] = {
        {"Telenet", t.TxtLinkHomePage, "TelenetMainSite", "http://127.0.0.1:9001/"},
        {"Telenet", t.TxtLinkTelenetPortal, "TelenetPortalSite", "http://127.0.0.1:9001/"},
        {"Telenet", t.TxtLinkTelenetGames, "TelenetGamesSite", "http://127.0.0.1:9001/"},
        {"Telenet", t.TxtLinkMyTelenet, "TelenetMainSite", "http://127.0.0.1:9001/mijntelenet/"},
        {"Telenet", t.TxtLinkTelemeter, "TelenetTelemeterSite", "http://127.0.0.1:9001/"},
        {"Telenet", t.TxtLinkNetworkStatus, "TelenetMainSite",
         "http://127.0.0.1:9001/nl/klantendienst/klantendienst_thuis/internet/statuspagina/"},
        {"Telenet", t.TxtLinkWebmail, "TelenetWebmailSite", "http://127.0.0.1:9001/"},
        {"Telenet", t.TxtLinkPandoraUserBase, "TelenetUserBaseSite", "http://127.0.0.1:9001/"},
        {"Telenet", t.TxtLinkHelpdesk, "TelenetMainSite", "http://127.0.0.1:9001/nl/klantendienst/"},
        {"Skynet", t.TxtLinkMySubscription, "SkynetSubscriptionSite", "https://127.0.0.1:9001/"},
        {"Skynet", t.TxtLinkHelpCenter, "SkynetHelpSite", "http://127.0.0.1:9001/"},
        {"Scarlet", t.TxtLinkScarletHelpdesk, "ScarletMainSite", "http://127.0.0.1:9001/nl/support/"},
        {"Scarlet", t.TxtLinkMyScarlet, "ScarletCustomerSite", "http://127.0.0.1:9001/"},
        {"Scarlet", t.TxtLinkWebmail, "ScarletMainSite", "http://127.0.0.1:9001/nl/consumer/webmail/"},
        {"Edpnet", "Control Panel", "EdpnetMainSite", "http://127.0.0.1:9001/controlpanel.aspx"},
        {"Xs4allnl", t.TxtLinkWebmail, "Xs4allnlWebmailSite", "https://127.0.0.1:9001/"},
        {"Xs4allnl", t.TxtLinkHelpdesk, "Xs4allnlMainSite", "http://127.0.0.1:9001/helpdesk/index.php3"},
        {"Xs4allnl", t.TxtLinkServiceCentre, "Xs4allnlServiceSite", "https://127.0.0.1:9001/"},
        {"Speedlinq", t.TxtLinkWebmail, "SpeedlinqMainSite", "http://127.0.0.1:9001/webmail/"},
        {"Hccnet", t.TxtLinkWebmail, "HccnetWebmailSite", "https://127.0.0.1:9001/"},
        {"Cistron", t.TxtLinkWebmail, "CistronWebmailSite", "https://127.0.0.1:9001/"},
        {"Freedomnet", t.TxtLinkHomePage, "FreedomnetMainSite", "http://127.0.0.1:9001/"},
        {"Filternet", t.TxtLinkWebmail, "FilternetWebmailSite", "http://127.0.0.1:9001/"},
        {"Euphony", t.TxtLinkWebmail, "EuphonyWebmailSite", "http://127.0.0.1:9001"},
        {"Tiscalinl", t.TxtLinkWebmail, "TiscalinlWebmailSite", "http://127.0.0.1:9001/"},
        {"Zeelandnet", t.TxtLinkWebmail, "ZeelandnetMainSite", "http://127.0.0.1:9001/webmail/"},
        {"Zeelandnet", t.TxtLinkPip, "ZeelandnetSecureCustomerSite", "https://127.0.0.1:9001/pip/index.php?"},
        {"Tele2", t.TxtLinkWebmail, "Tele2WebmailSite", "http://127.0.0.1:9001/"},
        {"Yabu", t.TxtLinkHomePage, "YabuMainSite", "http://127.0.0.1:9001/"},
        {"Tudelft", "Blackboard", "TudelftBlackboardSite", "http://127.0.0.1:9001/"},
        {"Tudelft", "Tentamen Aanmeld Systeem", "TudelftExamRegistrationSite", "http://127.0.0.1:9001/"},
        {"Tudelft", "Dienst Technishe Ondersteuning", "TudelftTechnicalSupportSite", "http://127.0.0.1:9001"},
        {"Tudelft", "Bibliotheek", "TudelftLibrarySite", "http://127.0.0.1:9001/ned/"},
    };
    for (const LinkCase &l : links) {
        SCOPED_TRACE(std::string(l.key) + " " + l.caption.toStdString());
        core::SaveRegSetting(QString::fromLatin1(l.role), "127.0.0.1:9001", "Hosts");
        core::ctx().settings.ProviderKey = QString::fromLatin1(l.key);
        w->SetProviderMenu("frmMain");
        int index = -1;
        // Looks the item up by its visible caption, as a user would. The index stays -1 when the
        // caption is absent, and the check after the loop stops the test before the array is read
        // with it.
        for (int i = 0; i < 12; ++i)
            if (w->mProviderItem[i]->isVisible() && w->mProviderItem[i]->text() == l.caption)
                index = i;
        ASSERT_GE(index, 0);   // every link's caption stands in the menu
        w->mProviderItem[index]->trigger();
        const auto args = desktop.browserArguments();
        ASSERT_TRUE(args.has_value());
        EXPECT_EQ(*args, QStringList({"--new-window", l.url}));
        // Clearing the role puts its default host back in force. If a later link used the wrong
        // role, it would then not reach the loopback address and the comparison would fail.
        core::SaveRegSetting(QString::fromLatin1(l.role), QString(), "Hosts");
    }
    // The tray's items open the same pages.
    core::ctx().settings.ProviderKey = "Hetnet";
    // Another port than the one used above, so the address found at the end cannot be left over
    // from the main window's links.
    core::SaveRegSetting("HetnetWebmailSite", "127.0.0.1:9002", "Hosts");
    w->SetProviderMenu("FrmSysTray");
    FrmSysTray *sys = forms().sysTray();
    // The tray menu built now takes the provider's links.
    ASSERT_EQ(sys->mPopupMenu, nullptr);
    sys->Menu();
    ASSERT_EQ(sys->mProviderItem[2]->text(), t.TxtLinkWebmail);
    sys->mProviderItem[2]->trigger();
    const auto args = desktop.browserArguments();
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(args->value(1), QString("http://127.0.0.1:9002/"));
}

TEST_F(MenusTest, LinksOpenOnlyTheirOwnProvidersPagesWithValidHosts) {
    load();
    core::LangTexts &t = core::ctx().texts;
    using providers::ProviderLinkUrls;
    // Another provider's caption, an empty key, an unknown one: nothing.
    EXPECT_TRUE(ProviderLinkUrls("Skynet", "Control Panel", t).isEmpty());
    EXPECT_TRUE(ProviderLinkUrls("", t.TxtLinkHomePage, t).isEmpty());
    EXPECT_TRUE(ProviderLinkUrls("Other", t.TxtLinkHomePage, t).isEmpty());
    EXPECT_TRUE(ProviderLinkUrls("telenet", t.TxtLinkHomePage, t).isEmpty());
    EXPECT_TRUE(ProviderLinkUrls("Telenet", "", t).isEmpty());
    // Host values that are no plain host leave the default in force.
    for (const char *bad : {"www.x.example/path", "ftp://www.x.example", " ", "a b", "user@host"}) {
        // The values fail for a path, a foreign scheme, a blank, an inner space and a user name.
        // Each is ignored as a whole; no usable part is cut out of it.
        core::SaveRegSetting("HetnetMainSite", QString::fromLatin1(bad), "Hosts");
        EXPECT_EQ(ProviderLinkUrls("Hetnet", t.TxtLinkHomePage, t), QStringList({"http://www.hetnet.nl/"})) << bad;
    }
    // A web scheme and a port are allowed, and the stored scheme wins over the link's own http.
    core::SaveRegSetting("HetnetMainSite", "https://127.0.0.1:7000", "Hosts");
    EXPECT_EQ(ProviderLinkUrls("Hetnet", t.TxtLinkHomePage, t), QStringList({"https://127.0.0.1:7000/"}));
    EXPECT_EQ(core::HostUrl("MakerSite", "/forum/", "http"), QString("http://www.vondrel.example/forum/"));
}

TEST_F(MenusTest, HetnetWebmailStillOpensAfterALanguageSwitch) {
    save("Provider", "Hetnet", "Account");
    frmMain *w = load();
    core::ctx().settings.ProviderKey = "Hetnet";
    w->mOptionsLanguageSelect[2]->trigger();   // Dutch
    // The language item loads the settings again, which may replace a key set only in memory, so
    // it is put back before the menu is rebuilt.
    core::ctx().settings.ProviderKey = "Hetnet";
    w->SetProviderMenu("frmMain");
    const QString caption = w->mProviderItem[2]->text();
    EXPECT_EQ(caption, core::ctx().texts.TxtLinkWebmail);
    // Links are found by their translated caption. The menu's text and the texts passed here must
    // therefore be in the same language, or no address would be found.
    EXPECT_EQ(providers::ProviderLinkUrls("Hetnet", caption, core::ctx().texts),
              QStringList({"http://webmail.hetnet.nl/"}));
}

TEST_F(MenusTest, WithoutABrowserALinkStartsNothing) {
    fakebrowser::FakeDesktop desktop(env);
    desktop.removeHandler();
    frmMain *w = load();
    w->mHelpForum->trigger();
    // The log is what the fake browser leaves behind when it runs, so its absence shows that
    // nothing was started.
    EXPECT_FALSE(QFile::exists(desktop.log()));
}

TEST_F(MenusTest, TheMakersAddressInTheAboutBoxAndTheMailComesFromItsHostRole) {
    // Stored before the load, because the mail text is put together with the address when the
    // language texts are set.
    core::SaveRegSetting("MakerSite", "http://127.0.0.1:8124", "Hosts");
    load();
    EXPECT_TRUE(ui::frmAbout::AboutLines().contains("http://127.0.0.1:8124/"));
    EXPECT_EQ(core::ctx().texts.TxtWarnMailDownloadAt, QString(" - download at http://127.0.0.1:8124"));
    core::SaveRegSetting("MakerSite", "", "Hosts");
    // Clearing the role does not change a text already built; applying a language builds it again
    // with the default address. The defaults differ in form: the mail gives https without a final
    // slash, the About box http with one.
    lang::ApplyLanguageTo(lang::Language::NL, QString());
    EXPECT_EQ(core::ctx().texts.TxtWarnMailDownloadAt, QString(" - download op https://www.vondrel.example"));
    EXPECT_TRUE(ui::frmAbout::AboutLines().contains("http://www.vondrel.example/"));
}

TEST_F(MenusTest, ALanguageRunWithRefreshTakesTheOwnerDrawnMenusOffAndOnAgain) {
    frmMain *w = load();
    // A QPointer is needed because the old object is destroyed by the refresh. It then reads as
    // null, whereas comparing plain addresses could mislead if the new object took the same place
    // in memory.
    QPointer<ui::WndCoolMenu> before = ui::CoolMenuWindow(w);
    ASSERT_TRUE(before);
    lang::ApplyLanguage(true, QString());
    EXPECT_FALSE(before);   // uninstalled ...
    ASSERT_NE(ui::CoolMenuWindow(w), nullptr);   // ... and installed again
    EXPECT_FALSE(ui::CoolMenuComplexChecks(w));
    // The new window must be given the menus' image list again, or the items would be drawn
    // without their pictures after a language change.
    EXPECT_EQ(ui::CoolMenuWindow(w)->ilHandle, w->Menus().imgMenu);
}
