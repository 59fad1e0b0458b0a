#include "mainwindow/frmmain.h"

#include "base/values.h"
#include "core/context.h"
#include "core/debuglog.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "core/usage_stats_store.h"
#include "lang/binder.h"
#include "lang/language.h"
#include "lang/window_stack.h"
#include "mainwindow/command_line.h"
#include "mainwindow/forms.h"
#include "mainwindow/context_menu.h"
#include "mainwindow/link_service.h"
#include "mainwindow/log_graph_widget.h"
#include "mainwindow/log_grid.h"
#include "mainwindow/traffic_monitor_log.h"
#include "mainwindow/usage_log.h"
#include "mainwindow/speed_history.h"
#include "mainwindow/speed_icons.h"
#include "mainwindow/traffic_tick.h"
#include "mainwindow/tray_forms.h"
#include "platform/registry.h"
#include "stats/disk_counters.h"
#include "ui/docking.h"
#include "ui/position.h"
#include "ui/velnorbutton.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

namespace mainwindow {

namespace {

const QString kServiceKey = QStringLiteral("Software\\Vondrel\\Service");
const QString kAdaptersKey = QStringLiteral("Software\\Vondrel\\Service\\Adapters");

QString readServiceValue(const QString &key, const QString &name) {
    return core::RegGetString(platform::HKEY_LOCAL_MACHINE, key, name);
}

// The program's own picture: a green gauge on a dark disc.
QImage programPicture() {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(32, 48, 64));
    p.setPen(Qt::NoPen);
    p.drawEllipse(0, 0, 16, 16);
    p.setBrush(QColor(64, 200, 96));
    p.drawPie(2, 2, 12, 12, 90 * 16, -200 * 16);
    return img;
}

QAction *addNamed(QMenu *menu, const QString &name, const QString &text) {
    QAction *a = menu->addAction(text);
    a->setObjectName(name);
    return a;
}

template <typename Parent>
QMenu *addNamedMenu(Parent *parent, const QString &name, const QString &text) {
    QMenu *m = parent->addMenu(text);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    return m;
}

} // namespace

frmMain::frmMain(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(kProductName));
    setWindowIcon(QIcon(QPixmap::fromImage(programPicture())));
    buildMenus();
    buildControls();

    link_ = new LinkService(this);

    Stats.setObjectName(QStringLiteral("Stats"));
    Stats.setInterval(1000);
    connect(&Stats, &QTimer::timeout, this, &frmMain::Stats_Timer);
    struct { QTimer *t; const char *name; int ms; } timers[] = {
        {&tmrStart, "tmrStart", 1000},         {&tmrUpdate, "tmrUpdate", 60000},
        {&tmrSpeedTest, "tmrSpeedTest", 60000}, {&tmrPremiumDisk, "tmrPremiumDisk", 60000},
        {&tmrDiskActivity, "tmrDiskActivity", 500}, {&tmrDiskVolume, "tmrDiskVolume", 30000},
        {&tmrFlashFxP, "tmrFlashFxP", 60000},   {&tmrWinAmp, "tmrWinAmp", 5000},
        {&tmrUpdateBackup, "tmrUpdateBackup", 60000},
    };
    for (auto &t : timers) {
        t.t->setObjectName(QString::fromLatin1(t.name));
        t.t->setInterval(t.ms);
    }
    connect(&tmrStart, &QTimer::timeout, this, [this] { tmrStart.stop(); });
    connect(&tmrDiskActivity, &QTimer::timeout, this, [] { stats::FillHardDiskActivityInfo(); });
    connect(&tmrDiskVolume, &QTimer::timeout, this, [] { stats::FillHardDiskVolumeInfo(); });
}

frmMain::~frmMain() {
    if (core::ctx().settingsEffects == this)
        core::ctx().settingsEffects = nullptr;
    lang::UnbindWindow(this);
}

void frmMain::buildMenus() {
    QMenuBar *bar = menuBar();
    mFile = addNamedMenu(bar, QStringLiteral("mFile"), QStringLiteral("File"));
    mFileUpdate = addNamed(mFile, QStringLiteral("mFileUpdate"), QStringLiteral("Update Statistics"));
    mFileWebSpace = addNamed(mFile, QStringLiteral("mFileWebSpace"), QStringLiteral("Update Webspace Statistics"));
    mFileSpeedTest = addNamed(mFile, QStringLiteral("mFileSpeedTest"), QStringLiteral("Test Speed..."));
    mClipboard = addNamed(mFile, QStringLiteral("mClipboard"), QStringLiteral("Copy to Clipboard"));
    mFile->addSeparator();
    mFileExit = addNamed(mFile, QStringLiteral("mFileExit"), QStringLiteral("Exit"));

    mView = addNamedMenu(bar, QStringLiteral("mView"), QStringLiteral("View"));
    auto viewItem = [this](const char *name, const char *text) {
        QAction *a = addNamed(mView, QString::fromLatin1(name), QString::fromLatin1(text));
        a->setCheckable(true);
        return a;
    };
    mShowButtons = viewItem("mShowButtons", "Show Buttons");
    mShowDetails = viewItem("mShowDetails", "Show Details");
    mShowLogs = viewItem("mShowLogs", "Show Logs");
    mShowNetwork = viewItem("mShowNetwork", "Show Connection");
    mShowStatistics = viewItem("mShowStatistics", "Show Statistics");
    mShowWebspace = viewItem("mShowWebspace", "Show Webspace Statistics");
    mShowStatusBar = viewItem("mShowStatusBar", "Show Statusbar");
    mView->addSeparator();
    mShowDUMeter = viewItem("mShowDUMeter", "Show Traffic Monitor");
    mShowDiskInfo = viewItem("mShowDiskInfo", "Show Disk Monitor");
    mShowGraph = viewItem("mShowGraph", "Show Graph");
    mView->addSeparator();
    mLogWindow = addNamedMenu(mView, QStringLiteral("mLogWindow"), QStringLiteral("Log Window"));
    mLogDU = addNamed(mLogWindow, QStringLiteral("mLogDU"), QStringLiteral("Traffic Monitor Statistics"));
    mLogISP = addNamed(mLogWindow, QStringLiteral("mLogISP"), QStringLiteral("Statistics"));
    mLogSizeMenu = addNamedMenu(mLogWindow, QStringLiteral("mLogSizeMenu"), QStringLiteral("Size"));
    const char *sizes[] = {"Smallest", "Smaller", "Normal", "Larger", "Largest"};
    for (int i = 0; i < 5; ++i)
        mLogSize[i] = addNamed(mLogSizeMenu, QStringLiteral("mLogSize_%1").arg(i), QString::fromLatin1(sizes[i]));
    mLogSort = addNamedMenu(mLogWindow, QStringLiteral("mLogSort"), QStringLiteral("Sort by"));
    const char *sorts[] = {"Day", "Month", "Year"};
    for (int i = 0; i < 3; ++i)
        mLogSortBy[i] = addNamed(mLogSort, QStringLiteral("mLogSortBy_%1").arg(i), QString::fromLatin1(sorts[i]));

    mOptions = addNamedMenu(bar, QStringLiteral("mOptions"), QStringLiteral("Options"));
    mOptionsLanguage = addNamedMenu(mOptions, QStringLiteral("mOptionsLanguage"), QStringLiteral("Language"));
    const char *languages[] = {"English", "Français", "Nederlands", "Deutsch"};
    for (int i = 0; i < 4; ++i) {
        mOptionsLanguageSelect[i] = addNamed(mOptionsLanguage, QStringLiteral("mOptionsLanguageSelect_%1").arg(i),
                                             QString::fromUtf8(languages[i]));
        mOptionsLanguageSelect[i]->setCheckable(true);
    }
    mOptionsSettings = addNamed(mOptions, QStringLiteral("mOptionsSettings"), QStringLiteral("Settings..."));
    mAlwaysOnTop = addNamed(mOptions, QStringLiteral("mAlwaysOnTop"), QStringLiteral("Always On Top"));
    mAlwaysOnTop->setCheckable(true);

    mMonth = addNamedMenu(bar, QStringLiteral("mMonth"), QStringLiteral("Month"));
    for (int i = 0; i < 12; ++i) {
        mMonthItem[i] = addNamed(mMonth, QStringLiteral("mMonthItem_%1").arg(i), QLocale(QLocale::English).monthName(i + 1));
        mMonthItem[i]->setCheckable(true);
    }

    mProvider = addNamedMenu(bar, QStringLiteral("mProvider"), QString());
    for (int i = 0; i < 12; ++i) {
        mProviderItem[i] = addNamed(mProvider, QStringLiteral("mProviderItem_%1").arg(i), QString());
        mProviderItem[i]->setVisible(false);
    }
    mProvider->menuAction()->setVisible(false);

    mHelp = addNamedMenu(bar, QStringLiteral("mHelp"), QStringLiteral("Help"));
    mHelpUpdate = addNamed(mHelp, QStringLiteral("mHelpUpdate"), QStringLiteral("Update..."));
    mHelpForum = addNamed(mHelp, QStringLiteral("mHelpForum"), QStringLiteral("Support Forum..."));
    mHelpSMS = addNamed(mHelp, QStringLiteral("mHelpSMS"), QStringLiteral("Site..."));
    mHelpAbout = addNamed(mHelp, QStringLiteral("mHelpAbout"), QStringLiteral("About..."));

    // The adapter choice pops up over the traffic labels.
    mAdaptorMenu = new QMenu(this);
    mAdaptorMenu->setObjectName(QStringLiteral("mAdaptorMenu"));
    for (int i = 0; i < 10; ++i) {
        mAdaptor[i] = addNamed(mAdaptorMenu, QStringLiteral("mAdaptor_%1").arg(i), QString());
        mAdaptor[i]->setCheckable(true);
        mAdaptor[i]->setVisible(false);
        connect(mAdaptor[i], &QAction::triggered, this, [this, i] { mAdaptor_Click(i); });
    }

    connect(mFileExit, &QAction::triggered, this, [this] { ExitProgram(QStringLiteral("0")); });
    connect(mFileUpdate, &QAction::triggered, this, [this] { UpdateStats(false, QStringLiteral("-1")); });
    connect(mShowDUMeter, &QAction::triggered, this, [this] { mShowDUMeter_Click(); });
    connect(mShowDiskInfo, &QAction::triggered, this, [this] { mShowDiskInfo_Click(); });
    for (int i = 0; i < 4; ++i) {
        connect(mOptionsLanguageSelect[i], &QAction::triggered, this, [this, i] {
            static const lang::Language order[] = {lang::Language::EN, lang::Language::FR, lang::Language::NL,
                                                   lang::Language::DE};
            lang::ApplyLanguageTo(order[i], QString());
            lang::ApplyLanguage(false, QString());
            SetProviderValues();
        });
    }
}

void frmMain::buildControls() {
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("picMain"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);

    auto group = [&](const char *name, const char *title) {
        auto *g = new QGroupBox(QString::fromLatin1(title), central);
        g->setObjectName(QString::fromLatin1(name));
        layout->addWidget(g);
        return g;
    };
    fraStatistics = group("fraStatistics", "Statistics");
    fraDetails = group("fraDetails", "Details");
    fraWebSpace = group("fraWebSpace", "Webspace Statistics");
    fraNetwork = group("fraNetwork", "Connection");

    auto *grid = new QGridLayout(fraNetwork);
    auto label = [&](const char *name, const char *text, int row, int col) {
        auto *l = new QLabel(QString::fromLatin1(text), fraNetwork);
        l->setObjectName(QString::fromLatin1(name));
        grid->addWidget(l, row, col);
        return l;
    };
    lblNetworkSent = label("lblNetworkSent", "Sent:", 0, 0);
    lblSentMB = label("lblSentMB", "", 0, 1);
    lblNetworkReceived = label("lblNetworkReceived", "Received:", 1, 0);
    lblReceivedMB = label("lblReceivedMB", "", 1, 1);
    lblNetworkDownstream = label("lblNetworkDownstream", "Downstream Speed:", 2, 0);
    lblDownloadSpeed = label("lblDownloadSpeed", "", 2, 1);
    lblNetworkUpstream = label("lblNetworkUpstream", "Upstream Speed:", 3, 0);
    lblUploadSpeed = label("lblUploadSpeed", "", 3, 1);
    fraNetwork->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fraNetwork, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        FillAdapterBox(cmbAdapter);
        mAdaptorMenu->popup(fraNetwork->mapToGlobal(pos));
    });

    lbl_NET_FRAMEWORK_20 = new QLabel(central);
    lbl_NET_FRAMEWORK_20->setObjectName(QStringLiteral("lbl_NET_FRAMEWORK_20"));
    lbl_NET_FRAMEWORK_20->setVisible(false);
    layout->addWidget(lbl_NET_FRAMEWORK_20);

    auto *buttons = new QWidget(central);
    buttons->setObjectName(QStringLiteral("picButtons"));
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const char *name, const char *caption) {
        auto *b = new ui::VelnorButton(buttons, QString::fromLatin1(name));
        b->setObjectName(QString::fromLatin1(name));
        b->SetButtonStyle(3);
        b->SetCaption(QString::fromLatin1(caption));
        b->setMinimumSize(75, 23);
        row->addWidget(b);
        return b;
    };
    cmdUpdate = button("cmdUpdate", "Update");
    cmdLogs = button("cmdLogs", "Show Logs");
    cmdExit = button("cmdExit", "Exit");
    layout->addWidget(buttons);
    connect(cmdExit, &ui::VelnorButton::Click, this, &frmMain::cmdExit_Click);

    // ---- usage log: the grid, the bar graph over its top, the graph's scroll bar ----
    auto *logBox = new QWidget(central);
    logBox->setObjectName(QStringLiteral("picLogBox"));
    auto *logLayout = new QGridLayout(logBox);
    logLayout->setContentsMargins(0, 0, 0, 0);
    auto *logGrid = new LogGrid(logBox);
    Grid = logGrid;
    picDUMeter = new LogGraphWidget(logBox);
    picDUMeter->setFixedHeight(145);
    picDUMeter->setVisible(false);
    DUScroll = new QScrollBar(Qt::Horizontal, picDUMeter);
    DUScroll->setObjectName(QStringLiteral("DUScroll"));
    DUScroll->setVisible(false);
    auto *graphLayout = new QVBoxLayout(picDUMeter);
    graphLayout->setContentsMargins(0, 0, 0, 0);
    graphLayout->addStretch(1);
    graphLayout->addWidget(DUScroll);
    logLayout->addWidget(Grid, 0, 0);
    logLayout->addWidget(picDUMeter, 0, 0, Qt::AlignTop);
    layout->addWidget(logBox);
    usageLog_ = std::make_unique<UsageLogView>();
    usageLog_->Grid = Grid;
    usageLog_->picDUMeter = picDUMeter;
    usageLog_->DUScroll = DUScroll;
    usageLog_->mLogSort = mLogSort;
    for (int i = 0; i < 3; ++i)
        usageLog_->mLogSortBy[static_cast<size_t>(i)] = mLogSortBy[i];
    usageLog_->setLogLine = [this](const QString &line) { setLinkItem(QStringLiteral("DDELogLine"), line); };
    usageLog_->ConnectScroll();
    connect(cmdLogs, &ui::VelnorButton::Click, this, &frmMain::cmdLogs_Click);
    connect(logGrid, &LogGrid::mouseDown, this, [](int button) { ShowContextMenu(QStringLiteral("Grid"), button); });
    connect(picDUMeter, &LogGraphWidget::mouseDown, this,
            [](int button) { ShowContextMenu(QStringLiteral("Grid"), button); });
    // ---- end usage log ----
    connect(cmdUpdate, &ui::VelnorButton::Click, this, [this] { UpdateStats(false, QStringLiteral("-1")); });

    cmbAdapter = new QComboBox(central);
    cmbAdapter->setObjectName(QStringLiteral("cmbAdapter"));
    cmbAdapter->setVisible(false);

    setCentralWidget(central);

    staStatus = new QStatusBar(this);
    staStatus->setObjectName(QStringLiteral("staStatus"));
    for (int i = 0; i < 2; ++i) {
        staPanel[i] = new QLabel(staStatus);
        staPanel[i]->setObjectName(QStringLiteral("staStatus_%1").arg(i + 1));
        staStatus->addWidget(staPanel[i], i == 0 ? 1 : 0);
    }
    setStatusBar(staStatus);
}

void frmMain::SetStatusText(int panel, const QString &text) {
    if (panel >= 1 && panel <= 2)
        staPanel[panel - 1]->setText(text);
}

QString frmMain::StatusText(int panel) const {
    return panel >= 1 && panel <= 2 ? staPanel[panel - 1]->text() : QString();
}

void frmMain::Form_Load() {
    core::Context &c = core::ctx();
    const QString commandLine = c.app.CommandLine;
    // 1. One instance per store, unless a command line asks for another.
    if (forms().anotherInstanceRunning() && commandLine.size() < 3) {
        forms().endProcess(0);
        return;
    }
    // 2-5.
    c.app.UpdateCheckRunning = false;
    c.app.CommandLineMode = false;
    c.app.WarningBusy = false;
    c.app.SyncPending = false;
    stats::EnableDiskCounters();
    tmrPremiumDisk.setProperty("Tag", QStringLiteral("0"));
    // 6-8.
    c.app.DebugMode = core::DebugModeFromCommandLine(commandLine);
    core::WriteDebugLog(QString::fromLatin1(kProductName) + QStringLiteral(" - ") +
                            c.clock->now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                        false, true);
    setWindowTitle(QString::fromLatin1(kProductName) + (c.app.DebugMode ? QStringLiteral(" Debug") : QString()));
    // 9. The program's folder for chat scripts.
    setLinkItem(QStringLiteral("DDEPath"), QCoreApplication::applicationDirPath());
    link_->publish();
    // 10. The usage tray icon's host; its load adds the icon.
    core::WriteDebugLog(QStringLiteral("Hooking Tray..."), false, false);
    FrmSysTray *sys = forms().sysTray();
    sys->SetPicture(windowIcon().pixmap(16, 16).toImage());
    sys->LoadMenu();
    sys->UpdateIcon(TrayForm::NIM_ADD);
    // 12. The traffic service's first sample.
    core::WriteDebugLog(QStringLiteral("Gathering Network Stats..."), false, false);
    AcceptTrafficSample(c.traffic, readServiceValue(kServiceKey, QStringLiteral("NetworkStats")));
    // 13. A one-off account from the command line.
    applyCommandLineAccount();
    // 14-16. Language, settings, statistics and the usage displays.
    core::WriteDebugLog(QStringLiteral("Set Language..."), false, false);
    lang::ApplyLanguage(false, QString());
    core::WriteDebugLog(QStringLiteral("Setting Provider Values..."), false, true);
    DesignedHeight = QString::number(height() * 15);
    c.settingsEffects = this;
    core::LoadSettings();
    core::LoadStats();
    SetProviderValues();
    core::WriteDebugLog(QStringLiteral("Set Language..."), false, false);
    lang::ApplyLanguage(true, QString());
    core::WriteDebugLog(QStringLiteral("Set Language..."), false, false);
    lang::ApplyLanguage(false, QString());
    lang::BindWindow(this);
    // 17. Provider menus.
    core::WriteDebugLog(QStringLiteral("Provider Menu Settings..."), false, false);
    SetProviderMenu(QStringLiteral("frmMain"));
    SetProviderMenu(QStringLiteral("FrmSysTray"));
    // 20-23.
    const int month = c.clock->now().date().month();
    for (int i = 0; i < 12; ++i)
        mMonthItem[i]->setChecked(i == month - 1);
    ShowPopups = QStringLiteral("1");
    SetStatusText(1, QStringLiteral("Ready"));
    UpdateCheckDone = false;
    // 24.
    if (c.settings.MinToTray != QLatin1String("1")) {
        SetVisual();
        setVisible(true);
    }
    // 25.
    const QString onTop = core::GetSetting(QStringLiteral("AlwaysOnTop"), QStringLiteral("1"), QStringLiteral("0"),
                                           QStringLiteral("1"), 0, QStringLiteral("-1")).value_or(QString());
    const QString duMeter = core::GetSetting(QStringLiteral("DUMeter"), QStringLiteral("0"), QStringLiteral("0"),
                                             QStringLiteral("1"), 0, QStringLiteral("-1")).value_or(QString());
    const QString diskMonitor = core::GetSetting(QStringLiteral("DiskMonitor"), QStringLiteral("0"),
                                                 QStringLiteral("0"), QStringLiteral("1"), 0, QStringLiteral("-1"))
                                    .value_or(QString());
    mAlwaysOnTop->setChecked(onTop == QLatin1String("1"));
    if (duMeter == QLatin1String("1"))
        mShowDUMeter->setChecked(true);
    if (diskMonitor == QLatin1String("1"))
        mShowDiskInfo->setChecked(true);
    // 26. No framework to look for here.
    DotNet20Present = true;
    // 27. The tray forms call back into this window.
    core::WriteDebugLog(QStringLiteral("Initialising Tray Icons..."), false, false);
    forms().sysTray()->host = this;
    FrmDUIcon *du = forms().duIcon();
    du->host = this;
    lang::BindWindow(du);
    // 28-30.
    RebuildVisual();
    tmrStart.start();
    Stats.start();
    loaded_ = true;
    core::WriteDebugLog(QStringLiteral("END LOAD"), false, false);
}

void frmMain::applyCommandLineAccount() {
    core::Context &c = core::ctx();
    const auto account = ParseCommandLineAccount(c.app.CommandLine);
    if (!account)
        return;
    c.settings.ProviderKey = account->ProviderKey;
    c.settings.Login = account->Login;
    c.settings.Password = account->Password;
    core::RegisterDebugSecret(account->Password);
    c.app.CommandLineMode = true;
    mOptionsSettings->setEnabled(false);
    setWindowTitle(QString::fromLatin1(kProductName) + QStringLiteral(" CLI - Account: ") + account->Login);
}

void frmMain::closeEvent(QCloseEvent *event) {
    if (!unloading_) {
        // The close box hides the window; the program stays in the tray.
        event->ignore();
        ExitProgram(QStringLiteral("1"));
        return;
    }
    event->accept();
}

void frmMain::Form_Unload() {
    unloading_ = true;
    ui::SaveFormPositionOnUnload(this);
    setVisible(false);
    ui::DockingUnhook(this);
    if (auto *sys = forms().sysTray())
        sys->UpdateIcon(TrayForm::NIM_DELETE);
    CloseAll();
}

void frmMain::ExitProgram(const QString &mode) {
    if (mode != QLatin1String("0")) {
        setVisible(false);
        return;
    }
    forms().sysTray()->UpdateIcon(TrayForm::NIM_DELETE);
    forms().duIcon()->UpdateIcon(TrayForm::NIM_DELETE);
    Stats.stop();
    Form_Unload();
    forms().endProcess(0);
}

void frmMain::cmdExit_Click() { ExitProgram(core::ctx().settings.CloseButtonMinimize); }

void frmMain::cmdLogs_Click() {
    ToggleLogGrid(Grid, picDUMeter, mShowLogs, cmdLogs);
    RebuildVisual();
}

void frmMain::CloseAll() {
    QList<QWidget *> all = forms().loaded();
    for (qsizetype n = all.size(); n > 0; --n) {
        QWidget *w = all[n - 1];
        if (w == this)
            continue;
        w->close();
        w->hide();
    }
}

void frmMain::Stats_Timer() {
    core::Context &c = core::ctx();
    FrmSysTray *sys = forms().sysTray();
    sys->UpdateIcon(TrayForm::NIM_MODIFY);
    // The framework notice never shows here: nothing is missing.
    lbl_NET_FRAMEWORK_20->setVisible(!DotNet20Present);
    if (!DotNet20Present)
        lbl_NET_FRAMEWORK_20->setText(c.texts.TxtDotNetRequired);
    if (c.settings.TrafficMonitor == QLatin1String("0"))
        return;
    ui::SaveFormPosition(this);

    TickSettings ts;
    ts.NetworkTotals = c.settings.NetworkTotals;
    ts.NetworkSpeed = c.settings.NetworkSpeed;
    ts.ProviderKey = c.settings.ProviderKey;
    const TickResult r = ComputeTrafficTick(c.traffic, readServiceValue(kServiceKey, QStringLiteral("NetworkStats")), ts);
    if (r.markerChanged)
        c.app.SyncPending = true;
    if (!r.computed)
        return;
    setLinkItem(QStringLiteral("DDEDUUp"), r.DDEDUUp);
    setLinkItem(QStringLiteral("DDEDUDown"), r.DDEDUDown);
    if (r.SentCaption)
        lblSentMB->setText(*r.SentCaption);
    if (r.ReceivedCaption)
        lblReceivedMB->setText(*r.ReceivedCaption);
    if (r.UploadCaption)
        lblUploadSpeed->setText(*r.UploadCaption);
    if (r.DownloadCaption)
        lblDownloadSpeed->setText(*r.DownloadCaption);
    setLinkItem(QStringLiteral("DDESpeedUp"), lblUploadSpeed->text());
    setLinkItem(QStringLiteral("DDESpeedDown"), lblDownloadSpeed->text());
    if (c.settings.DUTrayIcon != QLatin1String("0") || mShowDUMeter->isChecked())
        UpgradeGraphTable(c.traffic, c.traffic.UploadSpeed, c.traffic.DownloadSpeed);
    if (r.OtherUsedTotal) {
        c.stats.UsedTotal = *r.OtherUsedTotal;
        if (r.OtherUsedUpstream)
            c.stats.UsedUpstream = *r.OtherUsedUpstream;
        SetLabels();
    }
    if (!c.app.CommandLineMode) {
        if (c.settings.DUTrayIcon == QLatin1String("1"))
            DrawHistogramIcon();
        else if (c.settings.DUTrayIcon == QLatin1String("2"))
            DrawVUMeter();
    }
    // The local-traffic warning.
    if (c.settings.WarningNetwork != QLatin1String("0") &&
        !(c.settings.WarningMail == QLatin1String("0") && c.settings.WarningDisconnect == QLatin1String("0")) &&
        !c.app.WarningBusy && vb::Val(c.settings.WarningNetworkMB) < vb::Val(c.traffic.LocalTotalMB)) {
        if (NeedToWarn(c.settings.WarningNetworkDate, QStringLiteral("1")))
            EmailWarning(false);
    }
}

namespace {
SpeedIconSettings speedIconSettings() {
    const core::SettingsValues &s = core::ctx().settings;
    SpeedIconSettings out;
    out.TrayBackColor = s.TrayBackColor;
    out.TrayFrameColor = s.TrayFrameColor;
    out.TrayDownstreamColor = s.TrayDownstreamColor;
    out.TrayUpstreamColor = s.TrayUpstreamColor;
    out.TrayHist = s.TrayHist;
    out.scale.GraphScaleDownload = s.GraphScaleDownload;
    out.scale.GraphScaleUpload = s.GraphScaleUpload;
    out.scale.AutoScaleKbps = core::ctx().traffic.AutoScaleKbps;
    return out;
}

QColor buttonFace() { return QApplication::palette().color(QPalette::Active, QPalette::Button); }
} // namespace

void frmMain::DrawHistogramIcon() {
    if (auto img = mainwindow::DrawHistogramIcon(core::ctx().traffic, speedIconSettings(), buttonFace())) {
        FrmDUIcon *du = forms().duIcon();
        du->SetPicture(*img);
        du->UpdateIcon(TrayForm::NIM_MODIFY);
    }
}

void frmMain::DrawVUMeter() {
    if (auto img = mainwindow::DrawVUMeter(core::ctx().traffic, speedIconSettings(), buttonFace())) {
        FrmDUIcon *du = forms().duIcon();
        du->SetPicture(*img);
        du->UpdateIcon(TrayForm::NIM_MODIFY);
    }
}

void frmMain::setLinkItem(const QString &item, const QString &text) {
    if (link_)
        link_->setItem(item, text);
}

// The usage displays as far as they exist.
void frmMain::SetProviderValues() {
    core::WriteDebugLog(QStringLiteral("Setting Provider Values..."), false, true);
    SetLabels();
    RebuildVisual();
}

void frmMain::SetLabels() {
    const core::Context &c = core::ctx();
    setLinkItem(QStringLiteral("DDEProvider"), c.settings.ProviderShortName);
    setLinkItem(QStringLiteral("DDEAccount"), c.settings.Login);
    setLinkItem(QStringLiteral("DDEVersion"), QString::fromLatin1(kVersion));
}

void frmMain::SetVisual() {}

void frmMain::RebuildVisual() {}

QString frmMain::AccountSummary(bool) { return QString(); }

void frmMain::UpdateStats(bool, const QString &) {}

bool frmMain::NeedToWarn(QString &, const QString &) { return false; }

void frmMain::EmailWarning(bool) {}

void frmMain::FillAdapterBox(QComboBox *cmb) {
    if (!cmb)
        return;
    const QString monitor = core::ctx().settings.MonitorAdapter;
    cmb->clear();
    for (int slot = 0; slot <= 9; ++slot) {
        const QStringList fields = readServiceValue(kAdaptersKey, QStringLiteral("Adapter%1").arg(slot)).split(u';');
        if (fields.size() < 4)
            continue;
        cmb->addItem(fields[2].trimmed());
        if (fields[2] == monitor)
            cmb->setCurrentIndex(cmb->count() - 1);
    }
    if (cmb->count() > 0 && (monitor.isEmpty() || cmb->findText(monitor) < 0)) {
        bool matched = false;
        for (int i = 0; i < cmb->count(); ++i)
            matched = matched || false;
        if (!matched)
            cmb->setCurrentIndex(-1);
    }
    for (int i = 0; i < 10; ++i) {
        if (i < cmb->count()) {
            mAdaptor[i]->setVisible(true);
            mAdaptor[i]->setText(cmb->itemText(i));
            mAdaptor[i]->setChecked(i == cmb->currentIndex());
        } else {
            mAdaptor[i]->setVisible(false);
        }
    }
}

void frmMain::mAdaptor_Click(int index) {
    const QString name = cmbAdapter->itemText(index);
    core::SaveSetting(QStringLiteral("MonitorAdapter"), name, QString(), QStringLiteral("Service"),
                      platform::HKEY_CURRENT_USER);
    core::ctx().settings.MonitorAdapter = name;
}

void frmMain::mShowDUMeter_Click() {}

void frmMain::mShowDiskInfo_Click() {}

// Settings effects.
bool frmMain::Docked() const { return core::ctx().app.Docked; }

void frmMain::DockingHook(const QString &formName) {
    for (QWidget *w : forms().loaded())
        if (w->objectName() == formName)
            ui::DockingHook(w);
}

void frmMain::DockingUnhook(const QString &formName) {
    for (QWidget *w : forms().loaded())
        if (w->objectName() == formName)
            ui::DockingUnhook(w);
}

void frmMain::SetProgramTaskbar(bool shown) {
    setWindowFlag(Qt::Tool, !shown);
}

void frmMain::UpdateSpeedTrayIcon(int action) {
    FrmDUIcon *du = forms().duIcon();
    if (du->Picture().isNull())
        du->SetPicture(windowIcon().pixmap(16, 16).toImage());
    du->UpdateIcon(action);
}

void frmMain::SetTimerEnabled(const QString &timerName, bool enabled) {
    QTimer *timers[] = {&tmrStart, &tmrUpdate, &tmrSpeedTest, &tmrPremiumDisk, &tmrDiskActivity, &tmrDiskVolume,
                        &tmrFlashFxP, &tmrWinAmp, &tmrUpdateBackup, &Stats};
    for (QTimer *t : timers)
        if (t->objectName() == timerName) {
            if (enabled && !t->isActive())
                t->start();
            else if (!enabled)
                t->stop();
        }
}

void frmMain::LoadTrafficMonitorLog() { mainwindow::LoadTrafficMonitorLog(*usageLog_); }
void frmMain::LoadProviderLog(const QString &providerKey) { usageLog_->LoadProviderLog(providerKey); }
void frmMain::SetProviderMenu(const QString &) {}
void frmMain::SetDriveShowProperties() { stats::SetDriveShowProperties(); }
void frmMain::FillHardDiskActivityInfo() { stats::FillHardDiskActivityInfo(); }
void frmMain::FillHardDiskVolumeInfo() { stats::FillHardDiskVolumeInfo(); }
void frmMain::UpdateHardDiskTrayList() {}
int frmMain::DiskTrayFormCount() const { return 0; }

} // namespace mainwindow
