// The settings dialog: a tree of page names on the left, one page at a time
// on the right. The pages that are always saved are filled when the dialog
// opens, the others each time the user opens them; the save writes the
// always-saved values and the pages that were opened, then reloads the
// settings and refreshes the open windows.
#pragma once

#include <QDBusConnection>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>
#include <set>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui {
class VelnorButton;
class HyperLink;
class OpenSaveDialog;
class clsUpDown;
} // namespace ui

namespace mainwindow { class frmMain; }

namespace settings {

class ColorBox;
class FlagCheckBox;
class NumberBox;
struct SettingBinding;

struct TreeNodeText;

class frmUserData : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageCount = 26;
    // Left of the page shown, in twips.
    static constexpr int kPageLeftTwips = 2520;

    explicit frmUserData(QWidget *parent = nullptr);
    ~frmUserData() override;

    // ---- Public members ----
    // Fills the subscription list and the account fields of the chosen
    // provider, then selects the stored subscription type.
    void ProviderCheck();
    // Fills a spin button for a text box.
    void CreateUpDown(std::unique_ptr<ui::clsUpDown> &upDown, QLineEdit *textBox, long min, long max, long value);
    // Fills the dialog from the settings (the pages filled at opening).
    // False when a control refused its stored value (the filling stopped there).
    bool SetSettings();
    // Fills a drive list from DriveList and the machine's drives.
    void FillDriveList(QListWidget *list);
    static int GraphComboIndex(const QString &value);
    // Called after the dialog was loaded and shown.
    void ActivateForm();
    // Re-captions the tree's nodes in the language applied last.
    Q_INVOKABLE void FillNodes();

    // ---- Life ----
    // Everything the load handler does; a failing step ends it with the
    // message "Error in settings".
    void Form_Load();
    bool isLoaded() const { return loaded_; }
    bool isUnloaded() const { return unloaded_; }

    // ---- Event handlers ----
    void Tree_NodeClick(QTreeWidgetItem *node);
    void cmdSave_Click();
    void cmdCancel_Click();
    void chkTrafficMonitor_Click();
    void chkUpdate_Click();
    void chkTimeLimit_Click();
    void chkUpdateRetry_Click();
    void chkWarningDisconnect_Click();
    void cmbGraphStyle_Click();
    void cmbTrayIcon_Click();
    void cmdBackColor_Click();
    void cmdColor_Click();
    void cmdDUColor_Click(int index);
    void cmdScaleColor_Click();
    void cmdBrowse_Click(int index);
    void cmdSMTPConfigure_Click();
    void cmdSMTPCancel_Click();
    void cmdSMTPSave_Click();
    void txtTimeMin_Change();
    void txtTimeMax_Change();
    void cmbProviders_Click();
    void cmbAdapter_Click();
    // ---- Account page (account_page.cpp) ----
    // Shows or hides the provider-dependent controls; adds or removes the
    // tree node "Update".
    void ProviderSelect(bool showSkynetOptions, bool showTrayUpload, bool enableTrayIcon, bool showUpdateWebSpace,
                        bool showType, bool showLogin, bool showPassword, bool showAutoUpdate, bool showDoubleLimit,
                        bool showUpstreamWarning, bool showTrayDouble, bool showSecureUsername);
    // ---- Adapter page (adapter_page.cpp) ----
    void cmdRelease_Click();
    void cmdRenew_Click();
    // The bus on which NetworkManager is asked; the system bus when unset.
    std::function<QDBusConnection()> networkManagerBus;
    void cmdPremium_Click(int index);
    void cmdSubscriptionChange_Click();
    // The user's pick in the subscription list, stored at once.
    void cmbSubscription_Click();

    // ---- Inspection ----
    // Page keys opened since the dialog was filled; element 0 is always empty.
    const QStringList &VisitedPages() const { return visitedPages_; }
    // The page of a tree key (0 for an unknown key).
    static int PageOfKey(const QString &key);
    // The tree node of a key, or null.
    QTreeWidgetItem *NodeOfKey(const QString &key) const;
    // The page shown (-1 when none).
    int ShownPage() const;
    // Pages whose filling at opening stopped or failed, and lazily filled
    // pages whose last filling failed: the save leaves their values alone.
    const std::set<QString> &OpeningFailedPages() const { return openingFailed_; }
    const std::set<QString> &PageFillFailed() const { return pageFillFailed_; }
    // A control by its object name (array elements: name_index).
    QWidget *control(const QString &name) const;
    // The spin button of a text box, or null.
    ui::clsUpDown *upDownOf(const QLineEdit *textBox) const;

    // ---- Controls ----
    QTreeWidget *Tree = nullptr;
    QWidget *picSettings[kPageCount] = {};
    ui::VelnorButton *cmdSave = nullptr, *cmdCancel = nullptr;
    ui::OpenSaveDialog *Dialog = nullptr;

    // 0 account
    QLabel *lblAccount = nullptr, *lblProvider = nullptr, *lblType = nullptr, *lblSuffix = nullptr,
           *lblSkynetWebspace = nullptr, *lblWebspaceDomain = nullptr;
    QLabel *lblLogin[2] = {}, *lblPassword[2] = {}, *lblSecureUsername[2] = {};
    QComboBox *cmbProviders = nullptr, *cmbType = nullptr, *cmbWebspaceDomain = nullptr;
    QLineEdit *txtLogin = nullptr, *txtPassword = nullptr, *txtSecureUsername = nullptr, *txtWebspaceLogin = nullptr,
              *txtWebspacePassword = nullptr;
    FlagCheckBox *chkDoubleLimit = nullptr, *chkSkynetCompensate = nullptr;
    // 1 general
    QLabel *lblSettings = nullptr;
    FlagCheckBox *chkMinToTray = nullptr, *chkAutoUpdate = nullptr, *chkStartWithWindows = nullptr,
                 *chkReverseLog = nullptr, *chkProgramTaskbar = nullptr, *chkTrayBalloon = nullptr,
                 *chkCloseButtonMinimize = nullptr, *chkUpdateWebSpace = nullptr, *chkAutoInstall = nullptr,
                 *chkDock = nullptr;
    // 2 traffic monitor
    QLabel *lblNetwork = nullptr, *lblNetworkType = nullptr, *lblReduceNetwork = nullptr, *lblBetween = nullptr,
           *lblAnd = nullptr, *lblHours = nullptr;
    FlagCheckBox *chkTrafficMonitor = nullptr, *chkReduceNetwork = nullptr, *chkInternetIP = nullptr;
    QComboBox *cmbNetworkType = nullptr;
    QLineEdit *txtReduceNetwork = nullptr, *txtReduceNetworkStart = nullptr, *txtReduceNetworkStop = nullptr;
    // 3 chat-script link
    QLabel *lblmIRC = nullptr;
    QPlainTextEdit *txtDDE = nullptr;
    ui::HyperLink *hypmIRC = nullptr;
    // 4 display units
    QLabel *lblVisual = nullptr, *lblVisualNetworkSpeed = nullptr, *lblVisualNetworkTotals = nullptr,
           *lblVisualDetails = nullptr, *lblVisualLog = nullptr, *lblShowLogTotal = nullptr;
    QComboBox *cmbSpeed = nullptr, *cmbTotals = nullptr, *cmbSize = nullptr, *cmbLogSize = nullptr;
    FlagCheckBox *chkShowLogTotal = nullptr;
    // 6 mail-server panel
    QLabel *lblWarningSMTP = nullptr, *lblSMTPServer = nullptr, *lblSMTPPort = nullptr, *lblSMTPEmail = nullptr,
           *lblSMTPError = nullptr;
    QLineEdit *txtSMTPServer = nullptr, *txtSMTPPort = nullptr, *txtSMTPEmail = nullptr;
    ui::VelnorButton *cmdSMTPSave = nullptr, *cmdSMTPCancel = nullptr;
    // 7 automatic update
    QLabel *lblUpdate = nullptr, *lblUpdateAnd = nullptr, *lblUpdateRetry = nullptr, *lblUpdateTimes = nullptr,
           *lblTelenet = nullptr;
    QLabel *lblUpdateHours[2] = {};
    FlagCheckBox *chkUpdate = nullptr, *chkTimeLimit = nullptr, *chkUpdateRetry = nullptr;
    NumberBox *txtTime = nullptr;
    QLineEdit *txtTimeMin = nullptr, *txtTimeMax = nullptr, *txtRetry = nullptr;
    // 8 usage tray icon
    QLabel *lblTray = nullptr, *lblTrayIcon = nullptr, *lblTrayAction = nullptr, *lblIconTextColor = nullptr;
    QComboBox *cmbTrayIcon = nullptr, *cmbTrayAction = nullptr;
    FlagCheckBox *chkTrayUpload = nullptr, *chkTrayDouble = nullptr;
    ColorBox *lblColorBox = nullptr;
    ui::VelnorButton *cmdColor = nullptr;
    // 14 adapter
    QLabel *lblNetworkproblems = nullptr;
    QLabel *lblAdaptorTag[4] = {}, *lblAdaptorInfo[4] = {};
    QComboBox *cmbAdapter = nullptr;
    ui::VelnorButton *cmdRelease = nullptr, *cmdRenew = nullptr;
    // 15 graph window
    QLabel *lblGraph[12] = {};
    QComboBox *cmbGraphStyle = nullptr, *cmbGraphShow = nullptr, *cmbGraphStats = nullptr, *cmbGraphScale = nullptr,
              *cmbTrans = nullptr, *cmbGraphOverHead = nullptr;
    QComboBox *cmbGraphScaleSize[2] = {}, *cmbColor[3] = {};
    FlagCheckBox *chkActivateMouseOver = nullptr;
    // 16 warnings
    QLabel *lblWarning = nullptr, *lblWarningWhen = nullptr, *lblWarningActions = nullptr, *lblWarningWarn = nullptr;
    QLabel *lblMB[3] = {};
    FlagCheckBox *chkWarningMail = nullptr, *chkWarningTotal = nullptr, *chkWarningUpstream = nullptr,
                 *chkWarningNetwork = nullptr, *chkWarningDisconnect = nullptr, *chkShowWarning = nullptr;
    NumberBox *txtWarningTotal = nullptr, *txtWarningUpstream = nullptr, *txtWarningNetwork = nullptr;
    QComboBox *cmbWarningWarn = nullptr;
    ui::VelnorButton *cmdSMTPConfigure = nullptr;
    // 18 online account
    QLabel *lblPremium[2] = {};
    QLabel *lblPreLogin = nullptr, *lblPrePassword = nullptr;
    QLineEdit *txtPreLogin = nullptr, *txtPrePassword = nullptr;
    FlagCheckBox *chkPremiumSync = nullptr;
    ui::VelnorButton *cmdPremium[2] = {};
    ui::HyperLink *hypPremium = nullptr;
    // 19 traffic-monitor tray icon
    QLabel *lblDUTray[2] = {}, *lblDUTrayColor[4] = {};
    QLabel *lblDUTrayIcon = nullptr, *lblTrayHist = nullptr;
    QComboBox *cmbDUTrayIcon = nullptr, *cmbTrayHist = nullptr;
    ColorBox *lblTrayColor[4] = {};
    ui::VelnorButton *cmdDUColor[4] = {};
    // 20 graph colours
    QLabel *lblColors = nullptr;
    QLabel *lblDUColor[2] = {};
    ColorBox *lblBackColor = nullptr, *lblScaleColor = nullptr;
    ui::VelnorButton *cmdBackColor = nullptr, *cmdScaleColor = nullptr;
    // 21 disk monitor
    QLabel *lblDiskMon = nullptr, *lblDriveTrayIconType = nullptr;
    QListWidget *lstDrives = nullptr;
    FlagCheckBox *chkDiskShowAll = nullptr;
    QComboBox *cmbDriveTrayIconType = nullptr;
    // 22 speed test
    QLabel *lblSpeedTest = nullptr, *lblSpeedTestSubscription = nullptr, *lblSubscription = nullptr;
    FlagCheckBox *chkAutoSpeedTest = nullptr;
    QComboBox *cmbSubscription = nullptr;
    QPushButton *cmdSubscriptionChange = nullptr;
    // 23 signature texts
    QListWidget *lstSignature = nullptr;
    FlagCheckBox *chkPremium = nullptr;
    QLabel *lblPath[2] = {};
    QLineEdit *txtPath[2] = {};
    ui::VelnorButton *cmdBrowse[2] = {};

    // Spin buttons of the number boxes.
    std::unique_ptr<ui::clsUpDown> udTime, udTimeMin, udTimeMax, udRetry, udReduceNetwork, udReduceNetworkStart,
        udReduceNetworkStop;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void buildPages();
    void buildLeftoverPages();
    void connectHandlers();
    void addNodes();
    // Every caption every node takes, in each language.
    static std::vector<TreeNodeText> nodeCaptions();
    void showPage(int index);
    void LoadPage(const QString &key);
    void AddVisitedPage(const QString &key);
    void SavePage(const QString &key);
    bool fillRow(const SettingBinding &row);
    void writeRow(const SettingBinding &row);
    void repairHourWindow(QLineEdit *first, QLineEdit *last);
    void pickColour(ColorBox *box);
    void enableMainWindow();
    void unload();
    void assignAccessKeys();
    mainwindow::frmMain *mainWindow() const;
    // Account page (account_page.cpp).
    void SetLoginSuffix(QLineEdit *loginBox, const QString &suffix);
    void keepStoredProvider();
    // Adapter page (adapter_page.cpp).
    QDBusConnection nmBus() const;
    void refillAdapterBox();
    void reportNetworkFailure(const QString &what, const QString &error);

    // Left of the page shown, in pixels: the designed left, or right of a
    // tree widened for its captions.
    int shownLeft_ = kPageLeftTwips / 15;
    QStringList visitedPages_{QString()};
    std::set<QString> openingFailed_;
    std::set<QString> pageFillFailed_;
    bool loaded_ = false;
    bool unloaded_ = false;
    bool accessKeysQueued_ = false;
};

// The dialog's single instance: the loaded one, or nullptr.
frmUserData *UserDataForm();

// The main window's settings command: disables the main window, loads the
// dialog, shows and enables it and activates it.
void mOptionsSettings_Click();

// Installs the settings command in the window registry so that the main
// window's settings item opens the dialog (and is given it).
void InstallSettingsCommand();

} // namespace settings
