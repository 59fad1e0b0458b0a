// The main window: the program's start-up proper, its timers, the traffic
// tick, the usage displays and the fetch cycle. It lives until the program
// ends and is mostly hidden, the program then running in the tray.
#pragma once

#include "core/interfaces.h"
#include "core/version.h"

#include <QDBusConnection>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QProgressBar;
class QGroupBox;
class QMenu;
class QScrollBar;
namespace ui { class VelnorButton; class LogGraphWidget; class StatusStrip; }
namespace platform { class InetControl; }
namespace providers { class TextBox; class FrameInstall; }

namespace mainwindow {

class FrmSysTray;
class HiddenTexts;
class FrmDUIcon;
class LinkService;
class MainMenus;
class Signatures;
class DiskTrayIcons;
class UsageLogView;
class SpeedIconColourCache;
class LogGrid;
class TrayReach;

class frmMain : public QMainWindow, public core::SettingsEffects, public core::StatusSink, public core::MonthMenu {
    Q_OBJECT
public:
    static constexpr const char *kProductName = core::kProgramTitle;
    static constexpr const char *kVersion = core::kProgramVersion;

    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // The load handler: single instance, debug switch, command-line account,
    // language, settings, statistics, tray forms, timers.
    void Form_Load();
    bool isLoaded() const { return loaded_; }

    // End quits the program; Hide hides the main window (minimizes it
    // without a tray host).
    enum class ExitMode { End, Hide };
    void ExitProgram(ExitMode mode);
    void cmdExit_Click();
    void cmdUpdate_Click();
    // The log button: shows or hides the log grid.
    void cmdLogs_Click();
    void CloseAll();

    // The traffic tick.
    void Stats_Timer();

    // One refresh of every usage display: SetType, SetPowerBar, SetLabels,
    // SetIcon(false) and RebuildVisual.
    void SetProviderValues();
    void SetType();
    void SetPowerBar();
    void SetLabels();
    // The usage tray icon; updating shows the program icon and the updating tip.
    void SetIcon(bool updating);
    void SetVisual();
    void RebuildVisual();
    QString AccountSummary(bool withHeader);
    // Writes Vondrel.xml in the data folder.
    bool OutputXML();
    // The display type of the provider and its figures.
    QString DisplayType() const { return displayType_; }
    bool HasWebSpace() const { return hasWebSpace_; }
    bool HasPack() const { return hasPack_; }

    // The fetch cycle: one fetch of the account's usage from the provider.
    // A second fetch while one runs is refused, whatever asks for it.
    void UpdateStats(bool webSpaceOnly, const QString &month);
    bool isFetching() const { return fetching_; }
    // The transfer control's state changes: a completed reply goes to the page buffer.
    void Inet_StateChanged(int State);
    // One HTTP GET through a control of its own (60 seconds, 1 MiB); empty on failure.
    QString InetConnect(const QString &url);
    void mMonthItem_Click(int index);
    void mFileWebSpace_Click();

    // The schedule.
    void tmrStart_Timer();
    void tmrUpdate_Timer();
    void tmrUpdateBackup_Timer();
    // Idle minutes and the daily automatic speed test.
    void tmrSpeedTest_Timer();
    // The File menu's speed test: this window disabled, the speed-test window shown.
    void mFileSpeedTest_Click();
    int UpdateMinuteCounter = 0;
    // The check for a newer build (update_check.cpp) and the traffic-log sync
    // with the online account (log_sync.cpp).
    void CheckForUpdates();
    void PremiumSyncLog();
    // Signature texts for the online account: one request, the now-playing
    // line, and the timers that send the player's and FlashFXP's texts.
    void UpdatePremium(const QString &kind, const QString &text);
    QString WinAmpSummary();
    void tmrWinAmp_Timer();
    void tmrFlashFxP_Timer();
    // Every 15th minute: the disk, newsreader and uptime signatures, and a pending log sync.
    void tmrPremiumDisk_Timer();
    Signatures &signatures() { return *signatures_; }
    // The per-drive tray icons.
    DiskTrayIcons &diskIcons() { return *diskIcons_; }

    // StatusSink: the first panel of the status bar.
    void SetStatusText(const QString &text) override { SetStatusText(1, text); }
    // MonthMenu: the check marks of mMonthItem.
    void SetMonthItemChecked(int index, bool checked) override;

    // The usage warnings (completed by the warnings).
    bool NeedToWarn(QString &warningDate, int repeat);
    void EmailWarning(bool provider);
    // Cuts the watched adapter's connection (the count-down's end).
    void ConnectionDisconnect();
    // The bus on which NetworkManager is asked; the system bus when unset.
    std::function<QDBusConnection()> networkManagerBus;

    // Adapter selection.
    void FillAdapterBox(QComboBox *cmb);
    void mAdaptor_Click(int index);

    // View toggles the tray calls.
    void mShowDUMeter_Click();
    void mShowDiskInfo_Click();
    // The menus, their pictures and handlers.
    MainMenus &Menus() { return *menus_; }
    // The owner-drawn menus on and off (the language switch calls them).
    Q_INVOKABLE void LoadMenu();
    Q_INVOKABLE void UnloadMenu();

    // The speed tray pictures.
    void DrawHistogramIcon();
    void DrawVUMeter();

    // A link item for chat scripts.
    void setLinkItem(const QString &item, const QString &text);
    LinkService *linkService() const { return link_; }
    // The label texts waiting for the hidden window to be shown.
    HiddenTexts *hiddenTexts() const { return hiddenTexts_; }

    // SettingsEffects
    bool Docked() const override;
    void DockingHook(const QString &formName) override;
    void DockingUnhook(const QString &formName) override;
    void SetProgramTaskbar(bool shown) override;
    void UpdateSpeedTrayIcon(int action) override;
    void SetTimerEnabled(const QString &timerName, bool enabled) override;
    void LoadTrafficMonitorLog() override;
    void LoadProviderLog(const QString &providerKey) override;
    void SetProviderMenu(const QString &formName) override;
    void SetDriveShowProperties() override;
    void FillHardDiskActivityInfo() override;
    void FillHardDiskVolumeInfo() override;
    void UpdateHardDiskTrayList() override;
    int DiskTrayFormCount() const override;

    // The window's status bar panels (1 and 2).
    void SetStatusText(int panel, const QString &text);
    QString StatusText(int panel) const;

    // Controls.
    QMenu *mFile = nullptr, *mView = nullptr, *mOptions = nullptr, *mMonth = nullptr, *mHelp = nullptr;
    QMenu *mOptionsLanguage = nullptr, *mLogWindow = nullptr, *mLogSizeMenu = nullptr, *mLogSort = nullptr;
    QMenu *mProvider = nullptr, *mAdaptorMenu = nullptr;
    QAction *mFileUpdate = nullptr, *mFileWebSpace = nullptr, *mFileSpeedTest = nullptr, *mClipboard = nullptr,
            *mFileExit = nullptr;
    QAction *mShowButtons = nullptr, *mShowDetails = nullptr, *mShowLogs = nullptr, *mShowNetwork = nullptr,
            *mShowStatistics = nullptr, *mShowWebspace = nullptr, *mShowStatusBar = nullptr,
            *mShowDUMeter = nullptr, *mShowDiskInfo = nullptr, *mShowGraph = nullptr, *mAlwaysOnTop = nullptr;
    QAction *mOptionsSettings = nullptr;
    QAction *mOptionsLanguageSelect[4] = {};
    QAction *mHelpAbout = nullptr, *mHelpForum = nullptr, *mHelpUpdate = nullptr, *mHelpSMS = nullptr;
    QAction *mLogDU = nullptr, *mLogISP = nullptr;
    QAction *mLogSize[5] = {};
    QAction *mLogSortBy[3] = {};
    QAction *mMonthItem[12] = {};
    QAction *mProviderItem[12] = {};
    // The adapter pop-up, built on first use (Menus().AdaptorMenu()).
    QAction *mAdaptor[10] = {};

    QGroupBox *fraDetails = nullptr, *fraNetwork = nullptr, *fraWebSpace = nullptr, *fraStatistics = nullptr;
    QLabel *lblNetworkSent = nullptr, *lblNetworkReceived = nullptr, *lblNetworkDownstream = nullptr,
           *lblNetworkUpstream = nullptr;
    QLabel *lblSentMB = nullptr, *lblReceivedMB = nullptr, *lblDownloadSpeed = nullptr, *lblUploadSpeed = nullptr;
    QLabel *lbl_NET_FRAMEWORK_20 = nullptr;
    QLabel *lblBar[2] = {}, *lblPercentage[2] = {}, *lblStats = nullptr;
    QProgressBar *PowerBar[2] = {};
    QLabel *lblDetails[2] = {}, *lblMax[2] = {}, *lblUsed[2] = {}, *lblLeft[2] = {};
    QLabel *lblSite = nullptr, *lblSiteMax = nullptr, *lblSiteMaxMB = nullptr, *lblSiteUsed = nullptr,
           *lblSiteLeft = nullptr;
    ui::StatusStrip *staStatus = nullptr;
    QLabel *staPanel[2] = {};
    ui::VelnorButton *cmdExit = nullptr, *cmdLogs = nullptr, *cmdUpdate = nullptr;
    QComboBox *cmbAdapter = nullptr;
    // The transfer control of the provider modules and their scratch text box.
    platform::InetControl *Inet = nullptr;
    providers::TextBox *txtLog = nullptr;
    // The usage log: grid, bar graph and the graph's scroll bar, and the log they show.
    LogGrid *Grid = nullptr;
    ui::LogGraphWidget *picDUMeter = nullptr;
    QScrollBar *DUScroll = nullptr;
    UsageLogView &usageLog() { return *usageLog_; }

    QTimer Stats, tmrStart, tmrUpdate, tmrSpeedTest, tmrPremiumDisk, tmrDiskActivity, tmrDiskVolume, tmrFlashFxP,
        tmrWinAmp, tmrUpdateBackup;

    // State of the window.
    QString DesignedHeight;
    QString ShowPopups;
    bool DotNet20Present = true;
    bool UpdateCheckDone = false;
    bool UpdateFound = false;

    // The size and place the last layout gave a hidden window wait for its
    // showing, or for a window placed beside it (PlaceIfDue).
    void setVisible(bool visible) override;
    Q_INVOKABLE void PlaceIfDue();
    // Set up, laid out and placed as its showing does it; a window shown
    // minimized takes its place before (see ShowMinimizedAtStart).
    void ReadyToShow();

    // Keeps the window within reach while no tray host is there (made by
    // the load handler; null before).
    TrayReach *trayReach() const { return trayReach_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildControls();
    void Form_Unload();
    void applyCommandLineAccount();
    void showLogViewWhenShown();
    bool anotherInstanceRunning();
    // Hidden in the tray: loaded and not shown, and not hidden while the
    // update window holds it.
    bool inTray() const;

    QString displayType_;
    bool hasWebSpace_ = false;
    bool hasPack_ = false;
    bool fetching_ = false;
    std::unique_ptr<providers::FrameInstall> frame_;
    bool loaded_ = false;
    bool unloading_ = false;
    // While the load handler runs: the traffic-monitor log's figures are
    // published at once, its view is filled once the window is on screen.
    bool starting_ = false;
    bool logViewDue_ = false;
    // The size and place of the last layout wait for the window to be shown.
    bool placeDue_ = false;
    bool shownOnce_ = false;
    // SetVisual has run: a window first shown from the tray runs it before.
    bool visualSetUp_ = false;
    LinkService *link_ = nullptr;
    HiddenTexts *hiddenTexts_ = nullptr;
    Signatures *signatures_ = nullptr;
    DiskTrayIcons *diskIcons_ = nullptr;
    MainMenus *menus_ = nullptr;
    TrayReach *trayReach_ = nullptr;
    std::unique_ptr<UsageLogView> usageLog_;
    // The speed icon's colours, read again only when their settings change.
    std::unique_ptr<SpeedIconColourCache> speedIconColours_;
};

} // namespace mainwindow
