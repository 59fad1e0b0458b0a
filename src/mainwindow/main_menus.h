// The main window's menus: the menu bar in its design order, the pop-up
// menus over the details and traffic areas, the menu pictures, and every
// item's handler. Checkable items flip their mark before their handler
// runs; each handler takes the mark as it was before the click.
#pragma once

#include "core/settings_values.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;
class QWidget;
namespace ui { class HelpCallBack; class ImageList; }

namespace mainwindow {

class frmMain;

class MainMenus : public QObject {
    Q_OBJECT
public:
    explicit MainMenus(frmMain &window);

    // Builds the menu bar and the pop-up menus on the window and fills the
    // window's menu members.
    void Build();
    // The presses on the details and traffic areas, once the window's
    // controls exist.
    void HookPresses();
    // The owner-drawn menus on and off (a language switch goes around them).
    void LoadMenu();
    void UnloadMenu();

    // The pop-up menus of the adapter choice (the window's mAdaptorMenu) and
    // of the details unit, built when they are first asked for (their items
    // are null until then).
    QMenu *AdaptorMenu();
    QMenu *DetailsMenu();

    // Items that only this class knows.
    QAction *mFilePremium = nullptr, *mHelpPremium = nullptr;
    QMenu *mShowGraphOptions = nullptr;
    QAction *mShowGraphDownload = nullptr, *mShowGraphUpload = nullptr;
    QMenu *mDetails = nullptr;
    QAction *mDetail[2] = {};
    ui::ImageList *imgMenu = nullptr;

    // Handlers; wasChecked is the item's mark before the click.
    void mDetail_Click(int index);
    void mFileExit_Click();
    void mFilePremium_Click();
    void mFileSpeedTest_Click();
    void mHelpAbout_Click();
    void mHelpForum_Click();
    void mHelpPremium_Click();
    void mHelpSMS_Click();
    void mHelpUpdate_Click();
    void mLogDU_Click();
    void mLogISP_Click();
    void mLogSize_Click(int index);
    void mLogSortBy_Click(int index);
    void mMonthItem_Click(int index);
    void mOptionsLanguageSelect_Click(int index);
    void mOptionsSettings_Click();
    void mProviderItem_Click(int index);
    void mShowDUMeter_Click(bool wasChecked);
    void mShowDiskInfo_Click(bool wasChecked);
    void FrameToggle(QAction *item, bool wasChecked);
    void mShowLogs_Click(bool wasChecked);
    void mShowGraph_Click(bool wasChecked);
    void mAlwaysOnTop_Click(bool wasChecked);
    void mClipboard_Click();

    // Mouse presses on the details and traffic areas (buttons 1 left, 2
    // right, 4 middle).
    void DetailsMouseDown(int button);
    void AdapterMouseDown(int button);

    // Shows the graph window (the design mark of "DUMeter" at start).
    void ShowGraphWindow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectHandlers();
    void hookMouse(QWidget *control, bool details);
    // The dialog pattern: the main window stays disabled until the dialog
    // is gone, however it ends. The caller then activates the dialog.
    void openDialog(QWidget *dialog);
    void guardDialog(QWidget *dialog);
    // Hides the window (when made) or shows it (made when asked), as the item was checked.
    template <class W> void windowToggle(QAction *item, bool wasChecked, W *form, core::FlagSetting setting);

    frmMain &w_;
    QPointer<ui::HelpCallBack> help_;
};

} // namespace mainwindow
