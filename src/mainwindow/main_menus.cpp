/*
 * Builds the main window's menu bar and pop-up menus and carries out what their items do. Build
 * makes the actions, mostly as members of frmMain, and ends by connecting them; each click passes
 * through onClick, which hands the handler the mark the item had before. Handlers then save the
 * setting, change the window and have it laid out or filled again. The same object is the event
 * filter for two jobs: presses on the details and network controls open pop-ups, and closing a
 * guarded dialog gives the main window its input back. AdaptorMenu and DetailsMenu make their
 * menus on first use.
 */
#include "mainwindow/main_menus.h"

#include "core/context.h"
#include "core/hosts.h"
#include "core/lang_texts.h"
#include "core/provider_catalogue.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "core/settings_values.h"
#include "lang/lang_data.h"
#include "lang/language.h"
#include "lang/window_stack.h"
#include "mainwindow/context_menu.h"
#include "mainwindow/forms.h"
#include "mainwindow/frm_disk_info.h"
#include "mainwindow/frmgraph.h"
#include "mainwindow/frmmain.h"
#include "ui/status_strip.h"
#include "ui/log_graph_widget.h"
#include "mainwindow/premium.h"
#include "mainwindow/update_check.h"
#include "nettools/frmspeedtest.h"
#include "nettools/frmupdate.h"
#include "stats/uptime.h"
#include "platform/registry.h"
#include "providers/provider_menu.h"
#include "ui/coolmenu.h"
#include "ui/coolmenu_style.h"
#include "ui/defaultbrowser.h"
#include "ui/frmabout.h"
#include "ui/velnorbutton.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include "mainwindow/log_grid.h"

namespace mainwindow {

namespace {

// The menu pictures, one per tag of the image list (16 x 16).
QImage menuPicture(int index) {
    static const QColor colours[] = {
        QColor(40, 120, 200), QColor(60, 160, 60),  QColor(40, 90, 170),  QColor(120, 120, 120),
        QColor(190, 40, 40),  QColor(40, 150, 200), QColor(200, 140, 20), QColor(120, 60, 160),
        QColor(210, 170, 20), QColor(20, 130, 130), QColor(200, 100, 40), QColor(30, 160, 90),
        QColor(90, 90, 160),  QColor(220, 80, 40),  QColor(200, 160, 40), QColor(60, 110, 180),
    };
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // The index counts from 1, and 0 would read before the table. Index 1 takes the first colour
    // and, as 1 % 4 is 1, an ellipse; index 16 takes the last colour and a rectangle.
    const QColor c = colours[(index - 1) % 16];
    p.setPen(c.darker(150));
    p.setBrush(c);
    switch (index % 4) {
    case 0: p.drawRect(2, 2, 11, 11); break;
    case 1: p.drawEllipse(2, 2, 11, 11); break;
    case 2: p.drawPolygon(QPolygon({QPoint(8, 1), QPoint(14, 13), QPoint(2, 13)})); break;
    default: p.drawRoundedRect(1, 4, 13, 8, 2, 2); break;
    }
    // The painter has to let go of the picture before it is copied.
    p.end();
    // A copy without the paint engine the painter left on the picture (a
    // few kB, kept as long as the picture is).
    return img.copy();
}

// The order ties tags to pictures: the entry at position i belongs to picture i + 1, so moving an
// entry gives its tag another picture. Build adds exactly 16.
const char *const kImageTags[16] = {
    "Update...",      "Site...",  "About...",  "Settings...",   "Exit",       "Update Statistics",
    "Support Forum...", "Send SMS", "Donate...", "Update Webspace Statistics", "Check Mail", "Traffic Monitor",
    "Copy to Clipboard", "Test Speed...", "Premium...", "Show Window",
};

// Stores a value as text under the current user's key. mShowLogs_Click uses it for "Logs", while
// the other toggles here save through core::SaveFlag.
void saveRoot(const QString &name, const QString &value) {
    core::SaveSetting(name, value, QString(), QStringLiteral("-1"), platform::HKEY_CURRENT_USER);
}

QAction *separator(QMenu *menu, const char *name) {
    return ui::AddMenuItem(menu, QString::fromLatin1(name), QStringLiteral("-"));
}

// Setting the mark here starts no handler, even on a connected item: setChecked emits toggled, and
// the handlers listen to triggered.
QAction *checkable(QMenu *menu, const QString &name, const QString &caption, bool checked = false) {
    QAction *a = ui::AddMenuItem(menu, name, caption);
    a->setCheckable(true);
    a->setChecked(checked);
    return a;
}

// Runs a handler with the mark an item had before the click (Qt flips a
// checkable item first): the mark is put back, the handler sets it.
template <typename Fn>
void onClick(QObject *owner, QAction *item, Fn fn) {
    QObject::connect(item, &QAction::triggered, owner, [item, fn](bool checked) {
        // For a checkable item the signal carries the mark after the flip: an item that was
        // checked arrives with checked false, so was is true. An item that is not checkable was
        // not flipped, and its own state is read.
        const bool was = item->isCheckable() ? !checked : item->isChecked();
        item->setChecked(was);
        fn(was);
    });
}

// The dynamic property that marks a dialog as guarded. guardDialog sets it and uses it to avoid
// guarding twice; eventFilter looks for it when a window closes.
const char *const kDialogGuard = "enablesMainWindow";

} // namespace

// Being a child of the window, this object is deleted with it. No menu exists until Build is
// called.
MainMenus::MainMenus(frmMain &window) : QObject(&window), w_(window) { setObjectName(QStringLiteral("MainMenus")); }

// Makes the actions with their English captions and starting marks. Though a drop-down holds its
// items back until it is opened, the actions themselves exist at once, so connectHandlers can
// connect them at the end. Build has to run before HookPresses has menus to serve and before
// LoadMenu, which needs imgMenu.
void MainMenus::Build() {
    frmMain &w = w_;
    // The menu style is in force before the bar is built (the bar takes its
    // extension button's picture from it).
    ui::EnsureCoolMenuStyle();
    auto *bar = new ui::CoolMenuBar(&w);
    bar->setObjectName(QStringLiteral("menuBar"));
    w.setMenuBar(bar);
    const auto name = [](const char *n) { return QString::fromLatin1(n); };
    // Names one item of an array by its index: element("mLogSortBy", 2) gives "mLogSortBy_2".
    const auto element = [](const char *n, int i) { return QStringLiteral("%1_%2").arg(QString::fromLatin1(n)).arg(i); };
    // A drop-down menu of the bar: its items join it as it is first opened.
    const auto dropDown = [bar](const QString &n, const QString &caption) {
        ui::CoolMenu *menu = ui::AddSubMenu(bar, n, caption);
        menu->HoldItemsUntilOpened();
        return menu;
    };

    // File
    w.mFile = dropDown(name("mFile"), QStringLiteral("File"));
    w.mFileSpeedTest = ui::AddMenuItem(w.mFile, name("mFileSpeedTest"), QStringLiteral("Test Speed..."));
    w.mClipboard = ui::AddMenuItem(w.mFile, name("mClipboard"), QStringLiteral("Copy to Clipboard"));
    separator(w.mFile, "mFileDash");
    w.mFileUpdate = ui::AddMenuItem(w.mFile, name("mFileUpdate"), QStringLiteral("Update Statistics"));
    w.mFileWebSpace = ui::AddMenuItem(w.mFile, name("mFileWebSpace"), QStringLiteral("Update Webspace Statistics"));
    mFilePremium = ui::AddMenuItem(w.mFile, name("mFilePremium"), QStringLiteral("Premium..."));
    separator(w.mFile, "mFileDash2");
    w.mFileExit = ui::AddMenuItem(w.mFile, name("mFileExit"), QStringLiteral("Exit"));

    // View, with the design's marks.
    w.mView = dropDown(name("mView"), QStringLiteral("View"));
    w.mAlwaysOnTop = checkable(w.mView, name("mAlwaysOnTop"), QStringLiteral("Always On Top"));
    separator(w.mView, "mOptionsDash1");
    w.mShowDUMeter = checkable(w.mView, name("mShowDUMeter"), QStringLiteral("Show Traffic Monitor"));
    w.mShowDiskInfo = checkable(w.mView, name("mShowDiskInfo"), QStringLiteral("Show Disk Monitor"));
    separator(w.mView, "mOptionsDash2");
    w.mShowStatistics = checkable(w.mView, name("mShowStatistics"), QStringLiteral("Show Statistics"), true);
    w.mShowDetails = checkable(w.mView, name("mShowDetails"), QStringLiteral("Show Details"), true);
    w.mShowNetwork = checkable(w.mView, name("mShowNetwork"), QStringLiteral("Show Connection"), true);
    w.mShowWebspace = checkable(w.mView, name("mShowWebspace"), QStringLiteral("Show Webspace Statistics"), true);
    w.mShowButtons = checkable(w.mView, name("mShowButtons"), QStringLiteral("Show Buttons"), true);
    // The log grid is shown as designed: its item is checked like the blocks above.
    w.mShowLogs = checkable(w.mView, name("mShowLogs"), QStringLiteral("Show Logs"), true);
    w.mShowStatusBar = checkable(w.mView, name("mShowStatusBar"), QStringLiteral("Show Statusbar"), true);

    // The log window (also the log grid's pop-up).
    w.mLogWindow = dropDown(name("mLogWindow"), QStringLiteral("Log Window"));
    w.mLogDU = ui::AddMenuItem(w.mLogWindow, name("mLogDU"), QStringLiteral("Traffic Monitor Statistics"));
    w.mLogISP = ui::AddMenuItem(w.mLogWindow, name("mLogISP"), QStringLiteral(" Statistics"));
    separator(w.mLogWindow, "mOptionsDash3");
    w.mLogSort = ui::AddSubMenu(w.mLogWindow, name("mLogSort"), QStringLiteral("Sort by"));
    // The position is the value mLogSortBy_Click saves as LogSort: 0 for Day, 1 for Month, 2 for
    // Year. Reordering the captions would change the meaning of saved settings.
    const char *sorts[] = {"Day", "Month", "Year"};
    for (int i = 0; i < 3; ++i)
        w.mLogSortBy[i] = checkable(w.mLogSort, element("mLogSortBy", i), QString::fromLatin1(sorts[i]));
    w.mLogSizeMenu = ui::AddSubMenu(w.mLogWindow, name("mLogSizeMenu"), QStringLiteral("Size"));
    // As with the sort order, the position is what gets saved, here as LogWindowSize from 0 to 4.
    const char *sizes[] = {"Smallest", "Smaller", "Normal", "Larger", "Largest"};
    for (int i = 0; i < 5; ++i)
        w.mLogSize[i] = checkable(w.mLogSizeMenu, element("mLogSize", i), QString::fromLatin1(sizes[i]));
    separator(w.mLogWindow, "mOptionsDash4");
    w.mShowGraph = checkable(w.mLogWindow, name("mShowGraph"), QStringLiteral("Show Graph"));
    mShowGraphOptions = ui::AddSubMenu(w.mLogWindow, name("mShowGraphOptions"), QStringLiteral("Graph Options"));
    mShowGraphDownload = checkable(mShowGraphOptions, name("mShowGraphDownload"), QStringLiteral("Download"));
    mShowGraphUpload = checkable(mShowGraphOptions, name("mShowGraphUpload"), QStringLiteral("Upload"));

    // Options
    w.mOptions = dropDown(name("mOptions"), QStringLiteral("Options"));
    w.mOptionsSettings = ui::AddMenuItem(w.mOptions, name("mOptionsSettings"), QStringLiteral("Settings..."));
    separator(w.mOptions, "mOptionsDash5");
    w.mOptionsLanguage = ui::AddSubMenu(w.mOptions, name("mOptionsLanguage"), QStringLiteral("Language"));
    // The order must match the order table in mOptionsLanguageSelect_Click, which turns the
    // position into a language. The names are read as UTF-8 for the sake of the ç.
    const char *languages[] = {"English", "Français", "Nederlands", "Deutsch"};
    for (int i = 0; i < 4; ++i)
        w.mOptionsLanguageSelect[i] =
            checkable(w.mOptionsLanguage, element("mOptionsLanguageSelect", i), QString::fromUtf8(languages[i]));

    // Month
    w.mMonth = dropDown(name("mMonth"), QStringLiteral("Month"));
    // Items count from 0 and monthName from 1, so item 0 is January. The names start in English
    // whatever the system's locale.
    for (int i = 0; i < 12; ++i)
        w.mMonthItem[i] =
            checkable(w.mMonth, element("mMonthItem", i), QLocale(QLocale::English).monthName(i + 1));

    // Provider links: captions from the provider catalogue.
    w.mProvider = dropDown(name("mProvider"), QString());
    // Twelve places are made without captions and hidden, so that their handlers can be connected
    // now; a caption has to be set before a place is of use, since mProviderItem_Click opens the
    // link by it.
    for (int i = 0; i < 12; ++i) {
        w.mProviderItem[i] = ui::AddMenuItem(w.mProvider, element("mProviderItem", i), QString());
        w.mProviderItem[i]->setVisible(false);
    }
    // The entry in the bar is hidden through its action; calling setVisible on the QMenu itself
    // would act on the pop-up, not on the entry.
    w.mProvider->menuAction()->setVisible(false);

    // Help
    w.mHelp = dropDown(name("mHelp"), QStringLiteral("Help"));
    w.mHelpUpdate = ui::AddMenuItem(w.mHelp, name("mHelpUpdate"), QStringLiteral("Update..."));
    // Offered once the update check has found a newer build.
    w.mHelpUpdate->setEnabled(false);
    separator(w.mHelp, "mHelpLine1");
    w.mHelpSMS = ui::AddMenuItem(w.mHelp, name("mHelpSMS"), QStringLiteral("Site..."));
    mHelpPremium = ui::AddMenuItem(w.mHelp, name("mHelpPremium"), QStringLiteral("Premium..."));
    w.mHelpForum = ui::AddMenuItem(w.mHelp, name("mHelpForum"), QStringLiteral("Support Forum..."));
    separator(w.mHelp, "mHelpLine2");
    w.mHelpAbout = ui::AddMenuItem(w.mHelp, name("mHelpAbout"), QStringLiteral("About..."));

    // The pop-ups only (the adapter choice and the details unit) are built
    // when they are first asked for: AdaptorMenu(), DetailsMenu().

    // The menu pictures, painted when a menu first shows them; the language
    // tables set their tags.
    imgMenu = new ui::ImageList(name("imgMenu"), &w);
    // Starts at 1 because menuPicture counts from 1. Each function keeps its own copy of i, as it
    // runs long after the loop has ended.
    for (int i = 1; i <= 16; ++i)
        imgMenu->Add(QString::fromLatin1(kImageTags[i - 1]), [i] { return menuPicture(i); });

    connectHandlers();
}

// Routes presses on these controls to eventFilter: those of the details frame and its labels to
// the details pop-up, those of the network frame and its labels to the adapter pop-up. Controls
// that are null are passed over by hookMouse. The casts give the lists one common element type.
void MainMenus::HookPresses() {
    frmMain &w = w_;
    hookMouse(w.fraDetails, true);
    for (int i = 0; i < 2; ++i)
        for (QWidget *c : {static_cast<QWidget *>(w.lblDetails[i]), static_cast<QWidget *>(w.lblLeft[i]),
                           static_cast<QWidget *>(w.lblMax[i]), static_cast<QWidget *>(w.lblUsed[i])})
            hookMouse(c, true);
    for (QWidget *c : {static_cast<QWidget *>(w.fraNetwork), static_cast<QWidget *>(w.lblDownloadSpeed),
                       static_cast<QWidget *>(w.lblUploadSpeed), static_cast<QWidget *>(w.lblNetworkDownstream),
                       static_cast<QWidget *>(w.lblNetworkUpstream), static_cast<QWidget *>(w.lblNetworkReceived),
                       static_cast<QWidget *>(w.lblNetworkSent), static_cast<QWidget *>(w.lblReceivedMB),
                       static_cast<QWidget *>(w.lblSentMB)})
        hookMouse(c, false);
}

// Runs once the actions exist, since connecting needs them. Items without use for the earlier mark
// go through plain, which drops it. An empty handler differs from none: onClick still puts the
// mark back, so a click on the graph's Download or Upload item leaves its mark as it was.
void MainMenus::connectHandlers() {
    frmMain &w = w_;
    auto plain = [this](QAction *a, auto fn) { onClick(this, a, [fn](bool) { fn(); }); };
    plain(w.mFileExit, [this] { mFileExit_Click(); });
    plain(w.mFileUpdate, [this] { w_.cmdUpdate_Click(); });
    plain(w.mFileWebSpace, [this] { w_.mFileWebSpace_Click(); });
    plain(w.mFileSpeedTest, [this] { mFileSpeedTest_Click(); });
    plain(mFilePremium, [this] { mFilePremium_Click(); });
    plain(w.mClipboard, [this] { mClipboard_Click(); });
    onClick(this, w.mAlwaysOnTop, [this](bool was) { mAlwaysOnTop_Click(was); });
    onClick(this, w.mShowDUMeter, [this](bool was) { mShowDUMeter_Click(was); });
    onClick(this, w.mShowDiskInfo, [this](bool was) { mShowDiskInfo_Click(was); });
    for (QAction *a : {w.mShowStatistics, w.mShowDetails, w.mShowNetwork, w.mShowWebspace, w.mShowButtons,
                       w.mShowStatusBar})
        onClick(this, a, [this, a](bool was) { FrameToggle(a, was); });
    onClick(this, w.mShowLogs, [this](bool was) { mShowLogs_Click(was); });
    onClick(this, w.mShowGraph, [this](bool was) { mShowGraph_Click(was); });
    plain(w.mLogDU, [this] { mLogDU_Click(); });
    plain(w.mLogISP, [this] { mLogISP_Click(); });
    for (int i = 0; i < 3; ++i)
        plain(w.mLogSortBy[i], [this, i] { mLogSortBy_Click(i); });
    for (int i = 0; i < 5; ++i)
        plain(w.mLogSize[i], [this, i] { mLogSize_Click(i); });
    // The graph's direction items have no action.
    for (QAction *a : {mShowGraphDownload, mShowGraphUpload})
        onClick(this, a, [](bool) {});
    plain(w.mOptionsSettings, [this] { mOptionsSettings_Click(); });
    for (int i = 0; i < 4; ++i)
        plain(w.mOptionsLanguageSelect[i], [this, i] { mOptionsLanguageSelect_Click(i); });
    for (int i = 0; i < 12; ++i)
        plain(w.mMonthItem[i], [this, i] { mMonthItem_Click(i); });
    for (int i = 0; i < 12; ++i)
        plain(w.mProviderItem[i], [this, i] { mProviderItem_Click(i); });
    plain(w.mHelpUpdate, [this] { mHelpUpdate_Click(); });
    plain(w.mHelpSMS, [this] { mHelpSMS_Click(); });
    plain(mHelpPremium, [this] { mHelpPremium_Click(); });
    plain(w.mHelpForum, [this] { mHelpForum_Click(); });
    plain(w.mHelpAbout, [this] { mHelpAbout_Click(); });
}

// Later calls return the same menu. The ten items start hidden and without captions, so the menu
// shows nothing until they have been filled in, which is why AdapterMouseDown fills the box before
// opening it.
QMenu *MainMenus::AdaptorMenu() {
    frmMain &w = w_;
    if (w.mAdaptorMenu)
        return w.mAdaptorMenu;
    auto *adaptors = new ui::CoolMenu(QString(), &w);
    adaptors->setObjectName(QStringLiteral("mAdaptorMenu"));
    for (int i = 0; i < 10; ++i) {
        w.mAdaptor[i] = checkable(adaptors, lang::ElementName(QStringLiteral("mAdaptor"), i), QString());
        w.mAdaptor[i]->setVisible(false);
        onClick(this, w.mAdaptor[i], [this, i](bool) { w_.mAdaptor_Click(i); });
    }
    w.mAdaptorMenu = adaptors;
    return adaptors;
}

// Made once and kept. Item 0 is MB and item 1 is GB, and mDetail_Click relies on that order.
// Neither item is marked here.
QMenu *MainMenus::DetailsMenu() {
    if (mDetails)
        return mDetails;
    mDetails = new ui::CoolMenu(QString(), &w_);
    mDetails->setObjectName(QStringLiteral("mDetails"));
    const char *units[] = {"MB", "GB"};
    for (int i = 0; i < 2; ++i) {
        mDetail[i] = checkable(mDetails, lang::ElementName(QStringLiteral("mDetail"), i), QString::fromLatin1(units[i]));
        onClick(this, mDetail[i], [this, i](bool) { mDetail_Click(i); });
    }
    return mDetails;
}

// Needs imgMenu, so Build must have run. The help object is made only when there is none, which
// lets a second call reuse it.
void MainMenus::LoadMenu() {
    if (!help_)
        help_ = new ui::HelpCallBack(this);
    ui::CoolMenuInstall(&w_, help_, imgMenu);
    ui::CoolMenuComplexChecks(&w_, false);
}

// The menus were given the help object in LoadMenu, so they are uninstalled before it is deleted.
void MainMenus::UnloadMenu() {
    ui::CoolMenuUninstall(&w_);
    delete help_.data();
}

// ---- Handlers ------------------------------------------------------------------

void MainMenus::mDetail_Click(int index) {
    // Item 1 (GB) saves true and item 0 (MB) false. The flag is saved before SetLabels, so the
    // labels are set with the new unit in force.
    core::SaveFlag(core::setting::DetailsSize, index == 1);
    w_.SetLabels();
}

void MainMenus::mFileExit_Click() { w_.ExitProgram(frmMain::ExitMode::End); }

void MainMenus::mFilePremium_Click() {
    w_.UpdatePremium(QStringLiteral("disk"), DiskSummary());
    w_.UpdatePremium(QStringLiteral("uptime"), stats::UptimeSummary());
}

void MainMenus::mFileSpeedTest_Click() {
    nettools::frmSpeedTest *test = forms().speedTest();
    // The main window is disabled and the form shown before ActivateForm runs. The input comes
    // back through the guard that openDialog puts on the form.
    openDialog(test);
    test->ActivateForm();
}

void MainMenus::mHelpAbout_Click() {
    ui::frmAbout *about = forms().about();
    about->SetMainWindow(&w_);
    openDialog(about);
    about->ActivateForm();
}

void MainMenus::mHelpForum_Click() {
    ui::OpenUrlInBrowser(core::HostUrl(QStringLiteral("MakerSite"), QStringLiteral("/forum/"), QStringLiteral("http")));
}

void MainMenus::mHelpPremium_Click() {
    ui::OpenUrlInBrowser(
        core::HostUrl(QStringLiteral("MakerSite"), QStringLiteral("/premium/"), QStringLiteral("http")));
}

void MainMenus::mHelpSMS_Click() {
    ui::OpenUrlInBrowser(core::HostUrl(QStringLiteral("MakerSite"), QStringLiteral("/"), QStringLiteral("http")));
}

void MainMenus::mHelpUpdate_Click() {
    // Does not go through openDialog: the main window is hidden here instead of disabled. The form
    // is still guarded, so closing it enables the main window in any case.
    nettools::frmUpdate *update = forms().update();
    HideMainWindowForUpdate(&w_, update);
    guardDialog(update);
    update->setEnabled(true);
    update->setVisible(true);
    update->ActivateForm(true);
}

void MainMenus::mLogDU_Click() { w_.LoadProviderLog(QString::fromLatin1(core::LocalProvider().key)); }

void MainMenus::mLogISP_Click() { w_.LoadProviderLog(core::ctx().settings.ProviderKey); }

void MainMenus::mLogSize_Click(int index) {
    core::SaveNumber(core::setting::LogWindowSize, index);
    w_.SetVisual();
}

void MainMenus::mLogSortBy_Click(int index) {
    // The new order is saved before the log is loaded. The log loaded is the local provider's, the
    // same one mLogDU_Click loads, whichever was on show.
    core::SaveNumber(core::setting::LogSort, index);
    w_.LoadProviderLog(QString::fromLatin1(core::LocalProvider().key));
}

void MainMenus::mMonthItem_Click(int index) {
    // The twelve items act as one choice: onClick has put the old mark back, and this loop marks
    // the clicked month and clears the rest. Changing marks emits no triggered signal, so the
    // handler is not entered again.
    for (int i = 0; i < 12; ++i)
        w_.mMonthItem[i]->setChecked(i == index);
    w_.mMonthItem_Click(index);
}

void MainMenus::mOptionsLanguageSelect_Click(int index) {
    // Position by position the same languages as the captions in Build: 0 English, 1 French, 2
    // Dutch, 3 German.
    static constexpr lang::Language order[] = {lang::Language::EN, lang::Language::FR, lang::Language::NL,
                                               lang::Language::DE};
    for (int i = 0; i < 4; ++i)
        w_.mOptionsLanguageSelect[i]->setChecked(i == index);
    // The language is applied first and the status text is read last, so that the strip shows the
    // ready text of the new language.
    lang::ApplyLanguageTo(order[index], QString());
    core::LoadSettings();
    w_.SetProviderValues();
    w_.SetStatusText(1, core::ctx().texts.TxtStatusReady);
}

void MainMenus::mOptionsSettings_Click() {
    // openSettings is a function that may not have been set; the item then does nothing. The guard
    // accepts a null window, so a null result does no harm either.
    if (!forms().openSettings)
        return;
    guardDialog(forms().openSettings());
}

void MainMenus::mProviderItem_Click(int index) {
    // The link is looked up by the item's caption, not by its index, so the caption has to stay as
    // the provider catalogue gave it.
    if (index >= 0 && index < 12 && w_.mProviderItem[index])
        providers::OpenProviderLink(w_.mProviderItem[index]->text());
}

// Brings up the graph window without touching the View item's mark or the saved flag;
// mShowDUMeter_Click changes both.
void MainMenus::ShowGraphWindow() { forms().graph()->ActivateForm(); }

// Hides or shows a separate window, then sets the mark and the saved flag to match. When hiding,
// form may be null; when showing, it must not be. With wasChecked true the window is hidden, the
// mark cleared and false saved.
template <class W>
void MainMenus::windowToggle(QAction *item, bool wasChecked, W *form, core::FlagSetting setting) {
    if (wasChecked) {
        if (form)
            form->setVisible(false);
    } else {
        form->ActivateForm();
    }
    item->setChecked(!wasChecked);
    core::SaveFlag(setting, !wasChecked);
}

void MainMenus::mShowDUMeter_Click(bool wasChecked) {
    // Hiding asks only for a window that may already exist, so that none is made just to be
    // hidden; showing needs a real one.
    windowToggle(w_.mShowDUMeter, wasChecked, wasChecked ? forms().graphIfCreated() : forms().graph(),
                 core::setting::DUMeter);
}

void MainMenus::mShowDiskInfo_Click(bool wasChecked) {
    windowToggle(w_.mShowDiskInfo, wasChecked, wasChecked ? forms().diskInfoIfCreated() : forms().diskInfo(),
                 core::setting::DiskMonitor);
}

// Turns one block of the main window on or off. The clicked action picks both the controls and the
// setting, and an action that is not listed changes nothing. A new block needs its branch here as
// well as its place in the list in connectHandlers.
void MainMenus::FrameToggle(QAction *item, bool wasChecked) {
    frmMain &w = w_;
    QList<QWidget *> controls;
    core::FlagSetting setting{};
    if (item == w.mShowStatistics) {
        controls = {w.fraStatistics};
        setting = core::setting::Statistics;
    } else if (item == w.mShowDetails) {
        controls = {w.fraDetails};
        setting = core::setting::Details;
    } else if (item == w.mShowNetwork) {
        controls = {w.fraNetwork};
        setting = core::setting::Network;
    } else if (item == w.mShowWebspace) {
        controls = {w.fraWebSpace};
        setting = core::setting::WebSpace;
    } else if (item == w.mShowStatusBar) {
        controls = {w.staStatus};
        setting = core::setting::StatusBar;
    } else if (item == w.mShowButtons) {
        controls = {w.cmdLogs, w.cmdExit, w.cmdUpdate};
        setting = core::setting::Buttons;
    } else {
        return;
    }
    // Visibility, mark and setting all take the opposite of the earlier mark, and RebuildVisual
    // comes last so that it lays out the window as it now is.
    for (QWidget *c : controls)
        c->setVisible(!wasChecked);
    item->setChecked(!wasChecked);
    core::SaveFlag(setting, !wasChecked);
    w.RebuildVisual();
}

// Kept apart from FrameToggle because the button's caption changes too: it names what the next
// press will do, so it reads TxtShowLogs once the grid is hidden.
void MainMenus::mShowLogs_Click(bool wasChecked) {
    frmMain &w = w_;
    const core::LangTexts &t = core::ctx().texts;
    if (wasChecked) {
        w.cmdLogs->SetCaption(t.TxtShowLogs);
        w.mShowLogs->setChecked(false);
        w.Grid->setVisible(false);
    } else {
        w.cmdLogs->SetCaption(t.TxtHideLogs);
        w.mShowLogs->setChecked(true);
        w.Grid->setVisible(true);
    }
    saveRoot(QStringLiteral("Logs"), wasChecked ? QStringLiteral("0") : QStringLiteral("1"));
    w.RebuildVisual();
}

void MainMenus::mShowGraph_Click(bool wasChecked) {
    w_.picDUMeter->setVisible(!wasChecked);
    // The size menu goes away while the graph is shown and comes back with the list: with
    // wasChecked false the graph appears and the entry is hidden.
    w_.mLogSizeMenu->menuAction()->setVisible(wasChecked);
    w_.RebuildVisual();
}

void MainMenus::mAlwaysOnTop_Click(bool wasChecked) {
    const bool on = !wasChecked;
    w_.mAlwaysOnTop->setChecked(on);
    lang::SetTopMost(&w_, on, true);
    core::SaveFlag(core::setting::AlwaysOnTop, on);
}

void MainMenus::mClipboard_Click() {
    QClipboard *clip = QGuiApplication::clipboard();
    clip->clear();
    clip->setText(w_.AccountSummary(true));
}

// ---- Presses and dialogs -----------------------------------------------------------

void MainMenus::DetailsMouseDown(int button) { ShowContextMenu(QStringLiteral("Details"), button); }

// Unlike DetailsMouseDown, which passes all buttons on to ShowContextMenu, this drops everything
// but the right button itself.
void MainMenus::AdapterMouseDown(int button) {
    if (button != 2)
        return;
    // The menu is asked for before the box is filled, because this call is what makes the mAdaptor
    // items.
    QMenu *menu = AdaptorMenu();
    w_.FillAdapterBox(w_.cmbAdapter);
    menu->popup(QCursor::pos());
}

// The property both marks the control for eventFilter and says which menu it opens, so no separate
// list of controls is kept.
void MainMenus::hookMouse(QWidget *control, bool details) {
    if (!control)
        return;
    control->setProperty("pressTarget", details ? QStringLiteral("Details") : QStringLiteral("Adapter"));
    control->installEventFilter(this);
}

// The order matters: disabling the main window disables its child widgets too, so a dialog that
// belongs to it has to be enabled afterwards or it would appear dead. The guard is in place before
// the dialog shows, so there is a way back from the start.
void MainMenus::openDialog(QWidget *dialog) {
    w_.setEnabled(false);
    guardDialog(dialog);
    dialog->setEnabled(true);
    dialog->setVisible(true);
}

// Makes sure the main window is enabled again however the dialog ends: by a close event (seen in
// eventFilter), by its destruction, or, for a QDialog, by finished, since accept and reject hide
// it without a close event. Forms are opened again and again, and the property keeps the
// connections from piling up.
void MainMenus::guardDialog(QWidget *dialog) {
    if (!dialog || dialog->property(kDialogGuard).toBool())
        return;
    dialog->setProperty(kDialogGuard, true);
    dialog->installEventFilter(this);
    connect(dialog, &QObject::destroyed, &w_, [this] { w_.setEnabled(true); });
    if (auto *box = qobject_cast<QDialog *>(dialog))
        connect(box, &QDialog::finished, &w_, [this] { w_.setEnabled(true); });
}

// Serves two kinds of object, told apart by their properties: controls with pressTarget and
// windows with the guard mark. Presses on the first kind are used up here; a close event is noted
// and still passed on to the window.
bool MainMenus::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress && watched->property("pressTarget").isValid()) {
        const auto *press = static_cast<QMouseEvent *>(event);
        // Buttons are handed on as 1, 2 and 4 for left, right and middle, the same codes the log
        // grid reports; other buttons stay 0.
        int button = 0;
        switch (press->button()) {
        case Qt::LeftButton: button = 1; break;
        case Qt::RightButton: button = 2; break;
        case Qt::MiddleButton: button = 4; break;
        default: break;
        }
        if (watched->property("pressTarget").toString() == QLatin1String("Details"))
            DetailsMouseDown(button);
        else
            AdapterMouseDown(button);
        return true;   // the frame behind a label does not see the press again
    }
    // A window that is closed gives the input back (not a mere hide: a
    // change of window flags hides and shows a window again).
    if (event->type() == QEvent::Close && watched->property(kDialogGuard).toBool())
        w_.setEnabled(true);
    return QObject::eventFilter(watched, event);
}

} // namespace mainwindow
