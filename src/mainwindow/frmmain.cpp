/*
 * Builds the program's main window and runs the program around it: the start sequence, the
 * once-a-second traffic tick, the usage fetches, the block layout and the end. The constructor
 * makes menus, controls and timers without starting anything; Form_Load then fills the shared
 * context, registers the window as the target of settings effects and starts the timers last.
 * Stats_Timer turns the traffic service's text into labels, link items, graph samples and tray
 * icons. UpdateStats replaces the figures in the context, and SetProviderValues redraws from them.
 * Sizes are worked out in twips and turned into pixels when applied, and a hidden window puts off
 * its texts and placing until it is shown.
 */
#include "mainwindow/frmmain.h"

#include "base/colors.h"
#include "base/values.h"
#include "core/adapter_records.h"
#include "core/context.h"
#include "core/datafolder.h"
#include "core/debuglog.h"
#include "core/lang_texts.h"
#include "core/provider_catalogue.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "core/settings_values.h"
#include "core/traffic_service.h"
#include "core/usage_stats_store.h"
#include "lang/binder.h"
#include "lang/language.h"
#include "lang/window_stack.h"
#include "mainwindow/command_line.h"
#include "nettools/disconnect_failure.h"
#include "nettools/frmdisconnect.h"
#include "nettools/frmupdate.h"
#include "nettools/netmanager.h"
#include "nettools/warning.h"
#include "nettools/winsock.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmgraph.h"
#include "mainwindow/context_menu.h"
#include "mainwindow/hidden_texts.h"
#include "mainwindow/link_service.h"
#include "ui/log_graph_widget.h"
#include "mainwindow/log_grid.h"
#include "mainwindow/signatures.h"
#include "mainwindow/disk_tray_icons.h"
#include "mainwindow/frm_disk_info.h"
#include "mainwindow/main_menus.h"
#include "mainwindow/premium.h"
#include "providers/provider_menu.h"
#include "mainwindow/traffic_monitor_log.h"
#include "mainwindow/usage_log.h"
#include "mainwindow/speed_history.h"
#include "mainwindow/speed_icons.h"
#include "mainwindow/traffic_tick.h"
#include "mainwindow/usage_display.h"
#include "mainwindow/usage_tray_icon.h"
#include "mainwindow/window_layout.h"
#include "mainwindow/xml_export.h"
#include "mainwindow/tray_forms.h"
#include "mainwindow/no_tray_host.h"
#include "platform/inet.h"
#include "platform/registry.h"
#include "providers/dispatch.h"
#include "providers/frame.h"
#include "providers/textbox.h"
#include "core/timeutils.h"
#include "core/utils.h"
#include "stats/disk_counters.h"
#include "ui/after_shown.h"
#include "ui/appearance.h"
#include "ui/docking.h"
#include "ui/position.h"
#include "ui/velnorbutton.h"
#include "ui/fit_label.h"
#include "ui/group_frame.h"
#include "ui/status_strip.h"
#include "ui/fonts.h"

#include <QDebug>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>
#include <utility>

namespace mainwindow {

namespace {

// The service's values are read from the local machine's part of the registry, while the choice of
// adapter is written under the current user by mAdaptor_Click: the two sides never write to the
// same place here.
const QString kServiceKey = QStringLiteral("Software\\Vondrel\\Service");
const QString kAdaptersKey = QStringLiteral("Software\\Vondrel\\Service\\Adapters");

QString readServiceValue(const QString &key, const QString &name) {
    return core::RegGetString(platform::HKEY_LOCAL_MACHINE, key, name);
}

// The traffic service's figures, read every second: by the live value's slot.
QString readNetworkStats() {
    // The slot is asked for on the first call only and kept for the life of the process, so the
    // read made every second does not have to name the key and value again.
    static const int slot = platform::Registry::liveValueSlot(platform::HKEY_LOCAL_MACHINE, kServiceKey,
                                                              QStringLiteral("NetworkStats"));
    return core::RegGetLiveValue(slot);
}

// The traffic service's adapter records, slots 0 to 9 (empty for a free slot).
QStringList readAdapterRecords() {
    // The list has ten entries whatever the service wrote: a free slot adds an empty text, so an
    // entry's position is still its slot number. FillAdapterBox drops the empty ones later by
    // their field count.
    QStringList records;
    for (int slot = 0; slot <= 9; ++slot)
        records << readServiceValue(kAdaptersKey, QStringLiteral("Adapter%1").arg(slot));
    return records;
}

// The automatic graph scale: the watched adapter's link speed, read with the records.
void takeLinkSpeed(const QStringList &records) {
    // The speed goes into the shared traffic state, from where both speedIconSettings and the
    // graph window's DrawGraphBox copy it. It is refreshed by the tick while a graph scale is set
    // to "1", and whenever the adapter box is filled.
    core::Context &c = core::ctx();
    c.traffic.AutoScaleKbps = LinkSpeedKbps(records, c.settings.MonitorAdapter);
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
    // The angles of a pie are in sixteenths of a degree and grow counter-clockwise. 90 * 16 starts
    // at twelve o'clock, and -200 * 16 sweeps 200 degrees clockwise from there, ending a little
    // past six o'clock.
    p.drawPie(2, 2, 12, 12, 90 * 16, -200 * 16);
    return img;
}

} // namespace

// The timers get names, intervals and slots here but are not started: their slots use the tray
// forms, the settings and the statistics, which exist only once Form_Load has run.
frmMain::frmMain(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    ui::UseWindowFont(this);
    setWindowTitle(QString::fromLatin1(kProductName));
    setWindowIcon(QIcon(QPixmap::fromImage(programPicture())));
    // The menus come before the controls because buildControls copies mLogSort and mLogSortBy into
    // the usage log view; built the other way round, the view would keep pointers to items not
    // made yet.
    buildMenus();
    buildControls();
    menus_->HookPresses();
    ui::OfferNoMaximize(this, true);
    // The window takes the size its blocks give it; the user cannot stretch it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    speedIconColours_ = std::make_unique<SpeedIconColourCache>();
    link_ = new LinkService(this);
    // SetStatusText, StatusText and the label setters go through hiddenTexts_, so it has to exist
    // before the first of them is called.
    hiddenTexts_ = new HiddenTexts(this);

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
    // The object name is more than a label: SetTimerEnabled finds a timer by comparing this text,
    // so a renamed timer can no longer be switched by the settings.
    for (auto &t : timers) {
        t.t->setObjectName(QString::fromLatin1(t.name));
        t.t->setInterval(t.ms);
    }
    connect(&tmrStart, &QTimer::timeout, this, &frmMain::tmrStart_Timer);
    connect(&tmrUpdate, &QTimer::timeout, this, &frmMain::tmrUpdate_Timer);
    connect(&tmrUpdateBackup, &QTimer::timeout, this, &frmMain::tmrUpdateBackup_Timer);
    connect(&tmrSpeedTest, &QTimer::timeout, this, &frmMain::tmrSpeedTest_Timer);
    connect(&tmrPremiumDisk, &QTimer::timeout, this, &frmMain::tmrPremiumDisk_Timer);
    // The Tag property holds the number of ticks so far as text; tmrUpdateBackup_Timer adds one to
    // it each minute.
    tmrUpdateBackup.setProperty("Tag", QStringLiteral("0"));

    // The provider modules' transfer control and scratch text box.
    Inet = new platform::InetControl(this);
    Inet->setObjectName(QStringLiteral("Inet"));
    // The text box has no parent, so the window does not delete it by itself; the destructor does,
    // after the frame that points to it is gone.
    txtLog = new providers::TextBox;
    connect(Inet, &platform::InetControl::StateChanged, this, &frmMain::Inet_StateChanged);
    providers::FrameControls frame;
    frame.Inet = Inet;
    frame.txtLog = txtLog;
    frame_ = std::make_unique<providers::FrameInstall>(frame);
    // The disk timers: the drive table, then the disk window and the drive icons.
    diskIcons_ = new DiskTrayIcons(this);
    // Twice a second the shared drive table is filled first, and the window and the icons then
    // draw from it; in the other order they would show the reading before. The disk window is
    // updated only if it already exists, so the timer never creates it.
    connect(&tmrDiskActivity, &QTimer::timeout, this, [this] {
        stats::FillHardDiskActivityInfo();
        if (frmDiskInfo *disk = forms().diskInfoIfCreated())
            disk->UpdateActivity();
        diskIcons_->DrawHardDiskIcons();
    });
    // The same order as for the activity, but every 30 seconds, as the space on a drive changes
    // slowly compared with its activity.
    connect(&tmrDiskVolume, &QTimer::timeout, this, [this] {
        stats::FillHardDiskVolumeInfo();
        if (frmDiskInfo *disk = forms().diskInfoIfCreated())
            disk->UpdateVolume();
        diskIcons_->DrawHardDiskIcons();
    });
    signatures_ = new Signatures(this);
    connect(&tmrWinAmp, &QTimer::timeout, this, &frmMain::tmrWinAmp_Timer);
    connect(&tmrFlashFxP, &QTimer::timeout, this, &frmMain::tmrFlashFxP_Timer);
}

// The context outlives this window, so the three pointers Form_Load set are taken back, each only
// if it still points here: another object may have registered itself since. frame_ goes before
// txtLog because it was built with a pointer to that text box.
frmMain::~frmMain() {
    if (core::ctx().settingsEffects == this)
        core::ctx().settingsEffects = nullptr;
    if (core::ctx().status == this)
        core::ctx().status = nullptr;
    if (core::ctx().monthMenu == this)
        core::ctx().monthMenu = nullptr;
    frame_.reset();
    delete txtLog;
    lang::UnbindWindow(this);
}

void frmMain::buildMenus() {
    menus_ = new MainMenus(*this);
    menus_->Build();
}

namespace {
// A rectangle of the window's design, in twips, as pixels.
QRect designRect(int left, int top, int width, int height) {
    // Each of the four values is converted on its own and the cast drops any fraction. With 15
    // twips to a pixel, 5610 x 7260 gives 374 x 484, and a left edge of 98 comes out as 6.
    return QRect(static_cast<int>(vb::TwipsToPixels(left)), static_cast<int>(vb::TwipsToPixels(top)),
                 static_cast<int>(vb::TwipsToPixels(width)), static_cast<int>(vb::TwipsToPixels(height)));
}
} // namespace

void frmMain::buildControls() {
    // The client area as designed: 5610 x 7260 twips; every block is placed
    // by RebuildVisual from the design's tops and heights.
    auto *central = new QWidget(this);
    // The width set here stays, but the height is only the designed one: RebuildVisual replaces it
    // with the height the visible blocks need. Form_Load stores the designed height before that
    // happens.
    central->setObjectName(QStringLiteral("picMain"));
    central->setFixedSize(designRect(0, 0, 5610, 7260).size());

    // The rectangle passed in is in twips. The group gets its object name before any label is put
    // into it, because the label helper looks at the parent's name.
    auto group = [&](const char *name, const char *title, QRect twips) {
        auto *g = new ui::GroupFrame(QString::fromLatin1(title), central);
        g->setObjectName(QString::fromLatin1(name));
        g->setGeometry(designRect(twips.x(), twips.y(), twips.width(), twips.height()));
        return g;
    };
    auto label = [](QWidget *parent, const QString &name, const QString &text, int l, int t, int w, int h) {
        auto *lbl = new ui::FitLabel(text, parent);
        lbl->setObjectName(name);
        // The traffic captions run right up to their values.
        lbl->setKeepsBlankAfter(parent->objectName() == QLatin1String("fraNetwork") && text.endsWith(QLatin1Char(':')));
        lbl->setGeometry(designRect(l, t, w, h));
        return lbl;
    };

    // Statistics: two usage bars and a note line.
    fraStatistics = group("fraStatistics", "Statistics", QRect(98, 20, 5415, 1275));
    const char *barCaptions[2] = {"Total", "Upstream"};
    for (int i = 0; i < 2; ++i) {
        // The two rows are 360 twips apart: captions at 300 and 660, bars at 255 and 615. The bar
        // starts 45 twips higher because it is 300 high and the caption 255.
        lblBar[i] = label(fraStatistics, QStringLiteral("lblBar_%1").arg(i), QString::fromLatin1(barCaptions[i]), 120,
                          300 + 360 * i, 1455, 255);
        PowerBar[i] = new QProgressBar(fraStatistics);
        PowerBar[i]->setObjectName(QStringLiteral("PowerBar_%1").arg(i));
        PowerBar[i]->setRange(0, PowerBars::kMaximum);
        PowerBar[i]->setValue(0);
        PowerBar[i]->setTextVisible(false);
        // The bar has to be in place before the caption's fit width is taken, which is the
        // distance between their left edges. With 15 twips to a pixel the bar is at 72 and the
        // caption at 8, leaving 64 pixels of the caption's designed 97.
        PowerBar[i]->setGeometry(designRect(1080, 255 + 360 * i, 3495, 300));
        // The caption's designed rectangle runs under the bar: its text stops at the bar.
        static_cast<ui::FitLabel *>(lblBar[i])->setFitWidth(PowerBar[i]->x() - lblBar[i]->x());
        lblPercentage[i] = label(fraStatistics, QStringLiteral("lblPercentage_%1").arg(i), QString(), 4680,
                                 300 + 360 * i, 615, i == 0 ? 225 : 255);
    }
    lblStats = label(fraStatistics, QStringLiteral("lblStats"), QString(), 518, 975, 4575, 255);

    // Details: two rows of figures.
    fraDetails = group("fraDetails", "Details", QRect(98, 1400, 5415, 795));
    const char *detailCaptions[2] = {"Total:", "Upstream:"};
    for (int i = 0; i < 2; ++i) {
        const int top = 240 + 240 * i;
        lblDetails[i] = label(fraDetails, QStringLiteral("lblDetails_%1").arg(i), QString::fromLatin1(detailCaptions[i]),
                              120, top, 855, 255);
        lblMax[i] = label(fraDetails, QStringLiteral("lblMax_%1").arg(i), QString(), 1000, top, 1400, 255);
        lblUsed[i] = label(fraDetails, QStringLiteral("lblUsed_%1").arg(i), QString(), 2420, top, 1400, 255);
        lblLeft[i] = label(fraDetails, QStringLiteral("lblLeft_%1").arg(i), QString(), 3840, top, 1500, 255);
    }

    // Network: the live traffic.
    fraNetwork = group("fraNetwork", "Current Network Traffic", QRect(98, 2300, 5415, 795));
    lblNetworkSent = label(fraNetwork, QStringLiteral("lblNetworkSent"), QStringLiteral("Sent:"), 120, 240, 900, 255);
    lblSentMB = label(fraNetwork, QStringLiteral("lblSentMB"), QString(), 1020, 240, 1300, 255);
    lblNetworkReceived =
        label(fraNetwork, QStringLiteral("lblNetworkReceived"), QStringLiteral("Received:"), 120, 480, 900, 255);
    lblReceivedMB = label(fraNetwork, QStringLiteral("lblReceivedMB"), QString(), 1020, 480, 1300, 255);
    lblNetworkDownstream = label(fraNetwork, QStringLiteral("lblNetworkDownstream"),
                                 QStringLiteral("Downstream Speed:"), 2400, 240, 1800, 255);
    lblDownloadSpeed = label(fraNetwork, QStringLiteral("lblDownloadSpeed"), QString(), 4200, 240, 1150, 255);
    lblNetworkUpstream = label(fraNetwork, QStringLiteral("lblNetworkUpstream"), QStringLiteral("Upstream Speed:"),
                               2400, 480, 1800, 255);
    lblUploadSpeed = label(fraNetwork, QStringLiteral("lblUploadSpeed"), QString(), 4200, 480, 1150, 255);

    // Web space.
    fraWebSpace = group("fraWebSpace", "Current Webspace Statistics", QRect(98, 3200, 5415, 795));
    lblSite = label(fraWebSpace, QStringLiteral("lblSite"), QString(), 120, 240, 5175, 255);
    lblSiteMax = label(fraWebSpace, QStringLiteral("lblSiteMax"), QString(), 120, 480, 1000, 255);
    lblSiteMaxMB = label(fraWebSpace, QStringLiteral("lblSiteMaxMB"), QString(), 1120, 480, 1300, 255);
    lblSiteUsed = label(fraWebSpace, QStringLiteral("lblSiteUsed"), QString(), 2420, 480, 1400, 255);
    lblSiteLeft = label(fraWebSpace, QStringLiteral("lblSiteLeft"), QString(), 3840, 480, 1500, 255);
    // Hidden until RebuildVisual finds that the layout wants it, which depends on hasWebSpace_ and
    // on the check mark of its menu item.
    fraWebSpace->setVisible(false);

    // The notice has the same designed place as the web space block. Stats_Timer decides every
    // second whether it shows, from DotNet20Present.
    lbl_NET_FRAMEWORK_20 = label(central, QStringLiteral("lbl_NET_FRAMEWORK_20"), QString(), 98, 3200, 5415, 255);
    lbl_NET_FRAMEWORK_20->setVisible(false);

    // The row of buttons.
    auto button = [&](const char *name, const char *caption, int left) {
        auto *b = new ui::VelnorButton(central, QString::fromLatin1(name));
        b->setObjectName(QString::fromLatin1(name));
        b->ApplyWindowDesign();
        b->SetCaption(QString::fromLatin1(caption));
        b->setGeometry(designRect(left, 4080, 1455, 495));
        return b;
    };
    cmdLogs = button("cmdLogs", "Show Logs", 360);
    cmdUpdate = button("cmdUpdate", "Update", 2040);
    cmdExit = button("cmdExit", "Exit", 3720);
    connect(cmdExit, &ui::VelnorButton::Click, this, &frmMain::cmdExit_Click);

    // ---- usage log: the grid, the bar graph over its top, the graph's scroll bar ----
    Grid = new LogGrid(central);
    Grid->setGeometry(designRect(120, 4680, 5415, 2175));
    // The graph view is an alternative to the grid: it starts hidden, ToggleLogGrid is handed
    // both, and RebuildVisual gives it the grid's top, so the designed top used here is only a
    // first value.
    picDUMeter = new ui::LogGraphWidget(central);
    picDUMeter->setGeometry(designRect(120, 3840, 5415, 2175));
    picDUMeter->setVisible(false);
    DUScroll = new QScrollBar(Qt::Horizontal, picDUMeter);
    DUScroll->setObjectName(QStringLiteral("DUScroll"));
    DUScroll->setVisible(false);
    auto *graphLayout = new QVBoxLayout(picDUMeter);
    graphLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes all the free height, which keeps the scroll bar at the bottom edge of the
    // graph.
    graphLayout->addStretch(1);
    graphLayout->addWidget(DUScroll);
    // The view works on widgets and menu items owned by the window, so it only borrows these
    // pointers. All of them are set before ConnectScroll, which needs the scroll bar.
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
    // The grid and the graph view open the same menu, "Grid", so the log's menu is at hand
    // whichever of the two is showing.
    connect(Grid, &LogGrid::mouseDown, this, [](int button) { ShowContextMenu(QStringLiteral("Grid"), button); });
    connect(picDUMeter, &ui::LogGraphWidget::mouseDown, this,
            [](int button) { ShowContextMenu(QStringLiteral("Grid"), button); });
    // ---- end usage log ----
    connect(cmdUpdate, &ui::VelnorButton::Click, this, &frmMain::cmdUpdate_Click);

    // The box stays hidden here. mAdaptor_Click uses it as the list that turns a position in the
    // adapter pop-up into an adapter name.
    cmbAdapter = new QComboBox(central);
    cmbAdapter->setObjectName(QStringLiteral("cmbAdapter"));
    cmbAdapter->setVisible(false);

    // The status bar is the last block of the column.
    staStatus = new ui::StatusStrip(central);
    staStatus->setObjectName(QStringLiteral("staStatus"));
    staStatus->setGeometry(designRect(0, 6960, 5610, 300));
    // The panels are stored from 0 but named from 1, the way SetStatusText counts them. Panel 1
    // takes the spare width (stretch 1) and panel 2, the date, only what its text needs (stretch
    // 0).
    for (int i = 0; i < 2; ++i) {
        staPanel[i] = new ui::FitLabel(QString(), staStatus);
        // A long message squeezes into the room the date leaves; it never pushes the date out.
        if (i == 0)
            staPanel[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        staPanel[i]->setObjectName(QStringLiteral("staStatus_%1").arg(i + 1));
        staStatus->addPanel(staPanel[i], i == 0 ? 1 : 0);
    }
    setCentralWidget(central);
    setFixedWidth(central->width());
}

// Panels count from 1, and a number other than 1 or 2 is ignored without a word. The text goes
// through hiddenTexts_, so it may be called while the window is hidden.
void frmMain::SetStatusText(int panel, const QString &text) {
    if (panel >= 1 && panel <= 2)
        hiddenTexts_->setText(staPanel[panel - 1], text);
}

// Asks hiddenTexts_ and not the label itself, since the label of a hidden window may still carry
// an older text. A panel other than 1 or 2 gives an empty text.
QString frmMain::StatusText(int panel) const {
    return panel >= 1 && panel <= 2 ? hiddenTexts_->text(staPanel[panel - 1]) : QString();
}

// The order of the steps matters: the designed height is taken before the first layout, the
// context learns of this window before the settings are loaded, and the timers start when
// everything they touch is there. The numbers in the comments mark the steps.
void frmMain::Form_Load() {
    core::Context &c = core::ctx();
    // A running instance ends this start only when the command line has fewer than three
    // characters: an empty one or "x" stops here, while "abc" starts a second instance beside the
    // first.
    const QString commandLine = c.app.CommandLine;
    // 1. One instance per store, unless a command line asks for another.
    if (forms().anotherInstanceRunning() && commandLine.size() < 3) {
        // Without a tray host a hidden window would be out of reach: bring it back.
        if (!TrayHostAvailable())
            AskRunningInstanceToShow(c.registry().path());
        forms().endProcess(0);
        return;
    }
    // Only the first instance listens for requests to show itself. A second one, started with a
    // command line, opens no channel, so a request always reaches the first.
    if (!forms().anotherInstanceRunning())
        new InstanceChannel(c.registry().path(), [this] {
            ShowAndRaise(this);
            RebuildVisual();
        }, this);
    // 2-5.
    c.app.UpdateCheckRunning = false;
    // Cleared here, well before applyCommandLineAccount below, which sets it again when the
    // command line names an account.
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
    // The traffic service that feeds the speeds: started when none counts for the store.
    const core::TrafficServiceStart service = core::EnsureTrafficService(c.registry().path());
    if (service.outcome == core::TrafficServiceStart::Started)
        core::WriteDebugLog(QStringLiteral("Traffic service started: ") + service.detail, false, false);
    else if (service.outcome == core::TrafficServiceStart::Failed) {
        // The failure is only logged at this point. Its status line is written near the end of the
        // load, since the "Ready" text set there would replace it.
        core::WriteDebugLog(QStringLiteral("Traffic service not started: ") + service.detail, false, false);
        qWarning().noquote() << QStringLiteral("the traffic service could not be started: ") + service.detail;
    }
    // 9. The program's folder for chat scripts.
    setLinkItem(QStringLiteral("DDEPath"), QCoreApplication::applicationDirPath());
    link_->publish();
    // Within reach while no tray host is there.
    trayReach_ = new TrayReach(this, [this] { return inTray(); }, [this] { ReadyToShow(); });
    // 10. The usage tray icon's host; its load adds the icon.
    core::WriteDebugLog(QStringLiteral("Hooking Tray..."), false, false);
    FrmSysTray *sys = forms().sysTray();
    // The icon gets its picture and its menu before it is added to the tray, so it does not appear
    // empty.
    sys->SetPicture(windowIcon().pixmap(16, 16).toImage());
    sys->LoadMenu();
    sys->UpdateIcon(TrayForm::NIM_ADD);
    // 12. The traffic service's first sample.
    core::WriteDebugLog(QStringLiteral("Gathering Network Stats..."), false, false);
    // Stats is started at the end of the load, so this sample is accepted before the first tick
    // computes anything.
    AcceptTrafficSample(c.traffic, readNetworkStats());
    // 13. A one-off account from the command line.
    applyCommandLineAccount();
    // 14-16. Language, settings, statistics and the usage displays.
    core::WriteDebugLog(QStringLiteral("Set Language..."), false, false);
    lang::ApplyLanguage(false, QString());
    core::WriteDebugLog(QStringLiteral("Setting Provider Values..."), false, true);
    // Read while the central widget still has the height from buildControls. SetProviderValues
    // below runs RebuildVisual, which changes that height, so a later reading would feed a
    // computed height back into the layout as the designed one. It is kept in twips, as text: 484
    // pixels at 15 twips each give "7260".
    DesignedHeight = QString::number(vb::PixelsToTwips(centralWidget()->height()));
    // Registered before LoadSettings, because settings that take effect as they are loaded reach
    // the window through these pointers, for example to hook docking or to switch a timer.
    c.settingsEffects = this;
    c.status = this;
    c.monthMenu = this;
    // While this is true LoadTrafficMonitorLog publishes only the period's figures and notes that
    // the log view is due; showLogViewWhenShown makes up for it at the end of the load.
    starting_ = true;
    core::LoadSettings();
    starting_ = false;
    // The statistics have to be in the context before SetProviderValues, which works out the bars,
    // labels and icon from them.
    core::LoadStats();
    SetProviderValues();
    core::WriteDebugLog(QStringLiteral("Set Language..."), false, false);
    lang::ApplyLanguage(true, QString());
    core::WriteDebugLog(QStringLiteral("Set Language..."), false, false);
    lang::ApplyLanguage(false, QString());
    lang::BindWindow(this);
    LoadMenu();
    // 17. Provider menus.
    core::WriteDebugLog(QStringLiteral("Provider Menu Settings..."), false, false);
    SetProviderMenu(QStringLiteral("frmMain"));
    SetProviderMenu(QStringLiteral("FrmSysTray"));
    // 18. The disk window's menu.
    forms().diskInfo()->LoadMenu();
    // 18. The graph window, created hidden with its menu.
    forms().graph();
    // 19. The socket layer keeps no state of its own.
    core::WriteDebugLog(QStringLiteral("Start Winsock..."), false, false);
    QString socketDescription;
    nettools::WinsockStartup(socketDescription);
    // 20-23.
    const int month = c.clock->now().date().month();
    // The month runs from 1 to 12 and the items from 0 to 11, so in March (3) the item at index 2
    // gets the check mark and the others lose theirs.
    for (int i = 0; i < 12; ++i)
        mMonthItem[i]->setChecked(i == month - 1);
    ShowPopups = QStringLiteral("1");
    // A store that cannot be written is read as it is: say that changes are not kept.
    SetStatusText(1, c.registry().isReadOnly() ? c.texts.TxtStoreReadOnly : QStringLiteral("Ready"));
    // A folder of the programs that is a link another could have made or
    // could change: not written into, and said once.
    const QStringList refusedLinks = core::RefusedFolderLinks(c.registry().path());
    for (const QString &why : refusedLinks)
        qWarning().noquote() << why;
    // Each text replaces the one before it in the panel: refused links win over "Ready" or the
    // read-only notice, and a traffic service that failed to start wins over both.
    if (!refusedLinks.isEmpty())
        SetStatusText(1, c.texts.TxtFolderLinkRefused + refusedLinks.join(QStringLiteral("; ")));
    // The reason goes with it, as the service or the start gave it.
    if (service.outcome == core::TrafficServiceStart::Failed)
        SetStatusText(1, c.texts.TxtNoTrafficService + QStringLiteral(" (") + service.detail + u')');
    UpdateCheckDone = false;
    // 24.
    if (!c.settings.flag(core::setting::MinToTray)) {
        // loaded_ is still false, so ReadyToShow would not set the blocks up during this first
        // showing; it is done here by hand. With MinToTray on and a tray host present neither
        // branch runs: the window stays hidden, and ReadyToShow calls SetVisual before it first
        // appears.
        SetVisual();
        setVisible(true);
    } else if (!TrayHostAvailable()) {
        // No tray to start in: the window starts minimized, in its place.
        SetVisual();
        PlaceIfDue();
        trayReach_->putInTray();
    }
    // 25.
    const bool onTop = core::ReadFlag(core::setting::AlwaysOnTop);
    const bool duMeter = core::ReadFlag(core::setting::DUMeter);
    const bool diskMonitor = core::ReadFlag(core::setting::DiskMonitor);
    mAlwaysOnTop->setChecked(onTop);
    // The check mark is set along with opening the window, because mShowDUMeter_Click later reads
    // the mark to learn what the user wants.
    if (duMeter) {
        mShowDUMeter->setChecked(true);
        menus_->ShowGraphWindow();
    }
    if (diskMonitor) {
        mShowDiskInfo->setChecked(true);
        forms().diskInfo()->ActivateForm();
    }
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
    showLogViewWhenShown();
    // Last of all, as the slots use the tray forms, the menus and the usage log set up above.
    // tmrStart fires once, a second from now. The timers not named here can be started by name
    // through SetTimerEnabled.
    tmrStart.start();
    Stats.start();
    tmrUpdate.start();
    tmrSpeedTest.start();
    tmrPremiumDisk.start();
    // From here on inTray can report the window as being in the tray, and ReadyToShow may do the
    // set-up that a start in the tray left out.
    loaded_ = true;
    core::WriteDebugLog(QStringLiteral("END LOAD"), false, false);
}

// Does nothing when the command line holds no account. Otherwise the account replaces the
// provider, login and password in the settings held in memory, and nothing here writes them to the
// store. CommandLineMode keeps Stats_Timer from drawing the speed icon, and the settings menu item
// is disabled.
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

// TrayReach asks this to learn whether the program can only be reached through the tray. That is
// not so during the load or the unload, nor while the update window is on screen, even though this
// window is hidden.
bool frmMain::inTray() const {
    const nettools::frmUpdate *update = forms().updateIfCreated();
    return loaded_ && !unloading_ && !isVisible() && !(update && update->isVisible());
}

// unloading_ tells the two kinds of close apart: it is set by Form_Unload only, so any close
// before that hides the window, and a close during the end of the program goes ahead.
void frmMain::closeEvent(QCloseEvent *event) {
    if (!unloading_) {
        // The close box hides the window; the program stays in the tray
        // (without a tray host the window is minimized instead).
        event->ignore();
        ExitProgram(ExitMode::Hide);
        return;
    }
    event->accept();
}

void frmMain::Form_Unload() {
    // Set before the window is hidden below. Otherwise inTray would answer true for a window that
    // is going away, and closeEvent would refuse a close.
    unloading_ = true;
    // The graph and disk windows shown at the end keep the place they have.
    QWidget *shownAtEnd[] = {forms().graphIfCreated(), forms().diskInfoIfCreated()};
    for (QWidget *w : shownAtEnd)
        if (w && w->isVisible())
            ui::SaveFormPositionOnUnload(w);
    // A window never shown this run was never placed: its stored place stays.
    if (shownOnce_)
        ui::SaveFormPositionOnUnload(this);
    // The positions are saved above, while the windows are still where the user left them, and
    // CloseAll comes last because it closes the graph and disk windows as well.
    setVisible(false);
    ui::DockingUnhook(this);
    if (auto *sys = forms().sysTray())
        sys->UpdateIcon(TrayForm::NIM_DELETE);
    CloseAll();
}

// Hide leaves everything running. End takes both icons out of the tray and stops Stats first, so
// no further tick updates an icon or saves a position while the windows are being closed.
void frmMain::ExitProgram(ExitMode mode) {
    if (mode == ExitMode::Hide) {
        HideOrMinimize(this);
        return;
    }
    forms().sysTray()->UpdateIcon(TrayForm::NIM_DELETE);
    forms().duIcon()->UpdateIcon(TrayForm::NIM_DELETE);
    Stats.stop();
    Form_Unload();
    forms().endProcess(0);
}

void frmMain::cmdExit_Click() {
    // Only "0" ends the program; any other stored mode hides the window.
    ExitProgram(core::ctx().settings.notZero(core::setting::CloseButtonMinimize) ? ExitMode::Hide : ExitMode::End);
}

// The new layout has to follow the toggle, because the height of the window and the place of the
// status bar depend on whether the log is visible.
void frmMain::cmdLogs_Click() {
    ToggleLogGrid(Grid, picDUMeter, mShowLogs, cmdLogs);
    RebuildVisual();
}

void frmMain::CloseAll() {
    // The loop works on its own copy of the list, from the last window back to the first, so a
    // close that changes the registry's list does not disturb it.
    QList<QWidget *> all = forms().loaded();
    for (qsizetype n = all.size(); n > 0; --n) {
        QWidget *w = all[n - 1];
        if (w == this)
            continue;
        w->close();
        // A window can refuse its close, as closeEvent does for some requests, so it is hidden as
        // well. The graph window lets a close made by the program go ahead.
        w->hide();
    }
}

// Runs every second. The usage icon is refreshed in any case; the rest needs the TrafficMonitor
// setting and a tick that computed something. From there it goes through labels and link items,
// the graph's samples, the usage figures, the speed icon and the warning, each using what the one
// before put into the context.
void frmMain::Stats_Timer() {
    core::Context &c = core::ctx();
    FrmSysTray *sys = forms().sysTray();
    sys->UpdateIcon(TrayForm::NIM_MODIFY);
    // The framework notice never shows here: nothing is missing.
    lbl_NET_FRAMEWORK_20->setVisible(!DotNet20Present);
    if (!DotNet20Present)
        lbl_NET_FRAMEWORK_20->setText(c.texts.TxtDotNetRequired);
    if (!c.settings.notZero(core::setting::TrafficMonitor))
        return;
    ui::SaveFormPosition(this);

    TickSettings ts;
    // A stored text that names no choice becomes -1, which is none of the valid values, so it is
    // not mistaken for 0.
    ts.NetworkTotals = c.settings.choice(core::setting::NetworkTotals).value_or(-1);
    // "0" and "1" pick the unit; any other text leaves the speeds as they are.
    const std::optional<bool> kbps = c.settings.exactFlag(core::setting::NetworkSpeed);
    ts.NetworkSpeed = kbps ? (*kbps ? 1 : 0) : -1;
    ts.ProviderKey = c.settings.ProviderKey;
    const TickResult r = ComputeTrafficTick(c.traffic, readNetworkStats(), ts);
    if (r.markerChanged)
        c.app.SyncPending = true;
    // Without a computed result the labels, the graph and the warning keep what they had.
    // markerChanged is handled above this return, so the sync request is not lost.
    if (!r.computed)
        return;
    setLinkItem(QStringLiteral("DDEDUUp"), r.DDEDUUp);
    setLinkItem(QStringLiteral("DDEDUDown"), r.DDEDUDown);
    // A hidden window's labels get their texts when it is shown.
    if (r.SentCaption)
        hiddenTexts_->setText(lblSentMB, *r.SentCaption);
    if (r.ReceivedCaption)
        hiddenTexts_->setText(lblReceivedMB, *r.ReceivedCaption);
    if (r.UploadCaption)
        hiddenTexts_->setText(lblUploadSpeed, *r.UploadCaption);
    if (r.DownloadCaption)
        hiddenTexts_->setText(lblDownloadSpeed, *r.DownloadCaption);
    // The two speeds are read back from the texts last set, not from the result: a tick with no
    // caption for a speed then still publishes what the label says.
    setLinkItem(QStringLiteral("DDESpeedUp"), hiddenTexts_->text(lblUploadSpeed));
    setLinkItem(QStringLiteral("DDESpeedDown"), hiddenTexts_->text(lblDownloadSpeed));
    frmGraph *graph = forms().graphIfCreated();
    const bool graphShown = graph && graph->isVisible();
    const int speedIcon = c.settings.number(core::setting::DUTrayIcon);
    // Samples are added only while something draws them, the speed icon or the visible graph
    // window. With the icon off and the graph hidden, that time leaves no trace in the graph.
    if (c.settings.notZero(core::setting::DUTrayIcon) || graphShown) {
        UpgradeGraphTable(c.traffic, c.traffic.UploadSpeedValue, c.traffic.DownloadSpeedValue);
        if (c.settings.GraphScaleDownload == QLatin1String("1") || c.settings.GraphScaleUpload == QLatin1String("1"))
            takeLinkSpeed(readAdapterRecords());
    }
    if (graphShown)
        graph->DrawGraphBox();
    if (r.OtherUsedTotal) {
        // The usage labels and the tray's tooltip (the same local total) are
        // worked out again when the figures the tick feeds them change,
        // once a megabyte: whatever else they show refreshes them where it
        // changes (a fetch, the settings, the language, a menu).
        const bool changed = c.stats.UsedTotal != *r.OtherUsedTotal ||
                             (r.OtherUsedUpstream && c.stats.UsedUpstream != *r.OtherUsedUpstream);
        // The comparison above must come before this line: once the new totals are stored there is
        // nothing left to compare with, and the labels would never be refreshed by the tick.
        c.stats.UsedTotal = *r.OtherUsedTotal;
        if (r.OtherUsedUpstream)
            c.stats.UsedUpstream = *r.OtherUsedUpstream;
        if (changed) {
            SetLabels();
            if (const auto tip = ComputeTrayIcon(c.app.Updating, c.stats, c.settings, c.texts).tooltip)
                forms().sysTray()->SetTooltip(*tip);
        }
    }
    if (!c.app.CommandLineMode) {
        if (speedIcon == 1)
            DrawHistogramIcon();
        else if (speedIcon == 2)
            DrawVUMeter();
    }
    // The local-traffic warning.
    if (c.settings.notZero(core::setting::WarningNetwork) &&
        (c.settings.notZero(core::setting::WarningMail) || c.settings.notZero(core::setting::WarningDisconnect)) &&
        !c.app.WarningBusy && vb::Val(c.settings.WarningNetworkMB) < vb::Val(c.traffic.LocalTotalMB)) {
        // Reached only when a warning is wanted, at least one action (mail or disconnect) is
        // chosen, none is in progress and the local total is above the limit: with a limit of 500
        // MB, 500 does not warn and 501 does. NeedToWarn gets the stored warning date by
        // reference, so it is asked last.
        if (NeedToWarn(c.settings.WarningNetworkDate, 1))
            EmailWarning(false);
    }
}

namespace {
// Collected anew for each drawing, so a changed colour or scale shows with the next tick. A
// TrayHist text that names no choice is passed on as -1.
SpeedIconSettings speedIconSettings() {
    const core::SettingsValues &s = core::ctx().settings;
    SpeedIconSettings out;
    out.TrayBackColor = s.TrayBackColor;
    out.TrayFrameColor = s.TrayFrameColor;
    out.TrayDownstreamColor = s.TrayDownstreamColor;
    out.TrayUpstreamColor = s.TrayUpstreamColor;
    out.TrayHist = s.choice(core::setting::TrayHist).value_or(-1);
    out.scale.GraphScaleDownload = s.GraphScaleDownload;
    out.scale.GraphScaleUpload = s.GraphScaleUpload;
    out.scale.AutoScaleKbps = core::ctx().traffic.AutoScaleKbps;
    // Samples are in Kbps for any unit but "0" (KB/s).
    out.scale.NetworkSpeed = s.notZero(core::setting::NetworkSpeed);
    return out;
}

QColor buttonFace() { return QApplication::palette().color(QPalette::Active, QPalette::Button); }
} // namespace

// The member hides the free function of the same name, so the call needs its mainwindow:: prefix;
// without it the name would mean this method. When no image comes back, the tray keeps the picture
// it has.
void frmMain::DrawHistogramIcon() {
    const SpeedIconSettings s = speedIconSettings();
    if (auto img = mainwindow::DrawHistogramIcon(core::ctx().traffic, s, speedIconColours_->colours(s, buttonFace()))) {
        FrmDUIcon *du = forms().duIcon();
        du->SetPicture(*img);
        du->UpdateIcon(TrayForm::NIM_MODIFY);
    }
}

void frmMain::DrawVUMeter() {
    const SpeedIconSettings s = speedIconSettings();
    if (auto img = mainwindow::DrawVUMeter(core::ctx().traffic, s, speedIconColours_->colours(s, buttonFace()))) {
        FrmDUIcon *du = forms().duIcon();
        du->SetPicture(*img);
        du->UpdateIcon(TrayForm::NIM_MODIFY);
    }
}

void frmMain::setLinkItem(const QString &item, const QString &text) {
    if (link_)
        link_->setItem(item, text);
}

// ---- The usage displays ----------------------------------------------------

void frmMain::SetProviderValues() {
    // SetType comes first because the labels use the display type and the web space and pack flags
    // it stores. RebuildVisual comes last because the layout depends on which rows the steps
    // before made visible.
    core::WriteDebugLog(QStringLiteral("Setting Provider Values..."), false, true);
    SetType();
    SetPowerBar();
    SetLabels();
    SetIcon(false);
    RebuildVisual();
}

void frmMain::SetType() {
    const core::Context &c = core::ctx();
    // The type found last time is passed in with the new figures, and the result is kept in three
    // members, so SetLabels can run on its own later, as Stats_Timer has it do.
    const DisplayTypeInfo info = DeriveDisplayType(c.settings.ProviderKey, c.stats, displayType_);
    displayType_ = info.DisplayType;
    hasWebSpace_ = info.HasWebSpace;
    hasPack_ = info.HasPack;
    mFileWebSpace->setVisible(info.webSpaceMenusVisible());
    mShowWebspace->setVisible(info.webSpaceMenusVisible());
}

// A caption or value that is not set leaves what the row showed before, while the percentage and
// the visibility of a row are written each time.
void frmMain::SetPowerBar() {
    const core::Context &c = core::ctx();
    const PowerBars bars = ComputePowerBar(c.stats, c.settings.ProviderKey, c.texts);
    for (int i = 0; i < 2; ++i) {
        const PowerBarRow &row = bars.row[i];
        if (row.caption)
            lblBar[i]->setText(*row.caption);
        lblPercentage[i]->setText(row.percentage);
        if (row.value)
            PowerBar[i]->setValue(*row.value);
        lblBar[i]->setVisible(row.visible);
        PowerBar[i]->setVisible(row.visible);
        lblPercentage[i]->setVisible(row.visible);
    }
    lblStats->setText(bars.note);
    lblStats->setVisible(bars.noteVisible);
}

void frmMain::SetLabels() {
    const core::Context &c = core::ctx();
    DisplayTypeInfo info;
    info.DisplayType = displayType_;
    info.HasWebSpace = hasWebSpace_;
    info.HasPack = hasPack_;
    const UsageLabels labels = ComputeLabels(c.stats, c.settings, info, c.texts);
    // An optional without a value means "leave the label alone". An empty text is a value and
    // clears the label.
    auto apply = [this](QLabel *label, const LabelText &text) {
        if (text)
            hiddenTexts_->setText(label, *text);
    };
    if (labels.webSpace) {
        apply(lblSite, labels.webSpace->lblSite);
        apply(lblSiteMax, labels.webSpace->lblSiteMax);
        apply(lblSiteMaxMB, labels.webSpace->lblSiteMaxMB);
        apply(lblSiteUsed, labels.webSpace->lblSiteUsed);
        apply(lblSiteLeft, labels.webSpace->lblSiteLeft);
    }
    for (int i = 0; i < 2; ++i) {
        apply(lblDetails[i], labels.row[i].details);
        apply(lblMax[i], labels.row[i].max);
        apply(lblUsed[i], labels.row[i].used);
        apply(lblLeft[i], labels.row[i].left);
        if (labels.leftColor[i]) {
            // The colour of an enabled window: disabled, the label greys as
            // every other label does.
            // Restyled only when the colour changes: the figures come every
            // second, a new colour seldom.
            QPalette pal = lblLeft[i]->palette();
            const QColor colour = vb::ColorFromLong(*labels.leftColor[i], pal);
            // Qt sets WA_SetPalette once a widget has been given a palette of its own. Without
            // this test a label whose inherited colour happens to match would never get its own,
            // and would change colour with the application's palette.
            if (!lblLeft[i]->testAttribute(Qt::WA_SetPalette) ||
                pal.color(QPalette::Active, QPalette::WindowText) != colour ||
                pal.color(QPalette::Inactive, QPalette::WindowText) != colour) {
                for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                    pal.setColor(group, QPalette::WindowText, colour);
                lblLeft[i]->setPalette(pal);
            }
        }
    }
    if (labels.row1Visible) {
        for (QLabel *l : {lblDetails[1], lblMax[1], lblUsed[1], lblLeft[1]})
            l->setVisible(*labels.row1Visible);
    }
    if (labels.statusDate)
        SetStatusText(2, *labels.statusDate);
    for (const auto &item : labels.linkItems)
        setLinkItem(item.first, item.second);
}

// Also used while a fetch begins, with updating true; SetProviderValues calls it with false, which
// ends that state. Keep leaves the picture alone, but the final update still hands a new tooltip
// to the tray. The computed icon setting may replace the one in memory.
void frmMain::SetIcon(bool updating) {
    core::Context &c = core::ctx();
    const UsageTrayIcon icon = ComputeTrayIcon(updating, c.stats, c.settings, c.texts);
    FrmSysTray *sys = forms().sysTray();
    if (icon.tooltip)
        sys->SetTooltip(*icon.tooltip);
    if (icon.trayIconSetting)
        c.settings.TrayIcon = *icon.trayIconSetting;
    switch (icon.picture.kind) {
    case TrayPicture::Keep:
        break;
    case TrayPicture::ProgramIcon:
        sys->SetPicture(windowIcon().pixmap(16, 16).toImage());
        break;
    case TrayPicture::Image:
        sys->SetPicture(icon.picture.image);
        break;
    }
    sys->UpdateIcon(TrayForm::NIM_MODIFY);
}

QString frmMain::AccountSummary(bool withHeader) {
    const core::Context &c = core::ctx();
    return AccountSummaryText(withHeader, c.stats, c.settings.ProviderShortName, displayType_, c.texts);
}

// Returns whether the file was written. UpdateStats calls it after every fetch, also a failed one,
// when the figures are the saved ones again.
bool frmMain::OutputXML() {
    const core::Context &c = core::ctx();
    return WriteUsageXml(UsageXmlBytes(c.stats, c.settings.ProviderShortName, displayType_, c.texts));
}

// Applies the stored choices of what is visible. The actions only ever hide blocks, so a block
// whose setting is on keeps the state it has; the closing RebuildVisual then moves the remaining
// blocks together.
void frmMain::SetVisual() {
    core::Context &c = core::ctx();
    visualSetUp_ = true;
    for (const char *name : {"Statistics", "Details", "Network", "WebSpace", "StatusBar", "Buttons", "AlwaysOnTop",
                             "DUMeter", "LogWindowSize"})
        core::LoadSetting(QString::fromLatin1(name), QStringLiteral("-1"));
    const VisualActions v = ComputeVisual(c.settings, c.stats.MaxTotal, hasWebSpace_);
    // The check mark goes off together with the blocks, so the menu agrees with the window.
    // setChecked does not raise triggered, so no click handler tied to that signal runs.
    auto hide = [](QAction *item, std::initializer_list<QWidget *> blocks) {
        item->setChecked(false);
        for (QWidget *w : blocks)
            w->setVisible(false);
    };
    if (v.hideStatistics)
        hide(mShowStatistics, {fraStatistics});
    if (v.hideDetails)
        hide(mShowDetails, {fraDetails});
    if (v.hideNetwork)
        hide(mShowNetwork, {fraNetwork});
    if (v.hideWebSpace)
        hide(mShowWebspace, {fraWebSpace});
    if (v.hideStatusBar)
        hide(mShowStatusBar, {staStatus});
    if (v.hideButtons)
        hide(mShowButtons, {cmdLogs, cmdExit, cmdUpdate});
    if (v.topMost) {
        mAlwaysOnTop->setChecked(true);
        // A window not shown yet takes the state with its first showing,
        // in whatever state it is shown (minimized, or later from the tray):
        // made topmost now it would come up normal and active, and it must
        // not be made again once the window manager has framed it.
        if (shownOnce_)
            lang::SetTopMost(this, true, true);
        else
            setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    if (v.showGraph) {
        mShowDUMeter->setChecked(true);
        menus_->ShowGraphWindow();
    }
    // All marks are cleared before one is set. An index outside 0 to 4, or none, leaves every size
    // unchecked.
    for (QAction *a : mLogSize)
        a->setChecked(false);
    if (v.logSizeIndex && *v.logSizeIndex >= 0 && *v.logSizeIndex < 5)
        mLogSize[*v.logSizeIndex]->setChecked(true);
    RebuildVisual();
}

// Describes the blocks as they are now, has ComputeLayout work out tops and heights in twips, and
// applies them in pixels. It reads the visibility of the widgets, so it has to be called after
// anything that shows or hides a block.
void frmMain::RebuildVisual() {
    PanelWidgets widgets;
    widgets.fraStatistics = fraStatistics;
    widgets.PowerBar1 = PowerBar[1];
    widgets.lblStats = lblStats;
    widgets.fraDetails = fraDetails;
    widgets.lblDetails1 = lblDetails[1];
    widgets.fraNetwork = fraNetwork;
    widgets.fraWebSpace = fraWebSpace;
    widgets.cmdLogs = cmdLogs;
    widgets.Grid = Grid;
    widgets.picDUMeter = picDUMeter;
    widgets.staStatus = staStatus;
    PanelLayoutInput base;
    base.hasWebSpace = hasWebSpace_;
    base.mShowWebspaceChecked = mShowWebspace->isChecked();
    base.LogWindowSize = core::ctx().settings.choice(core::setting::LogWindowSize).value_or(-1);
    base.designedHeight = static_cast<int>(vb::Val(DesignedHeight));
    base.gridHeight = static_cast<int>(vb::PixelsToTwips(Grid->height()));
    const PanelLayout layout = ComputeLayout(DescribePanels(widgets, base));

    // Changes only the top and, if given, the height; left edge and width stay as designed. A
    // missing value keeps the present one.
    auto place = [](QWidget *w, std::optional<int> top, std::optional<int> height = std::nullopt) {
        QRect r = w->geometry();
        if (top)
            r.moveTop(static_cast<int>(vb::TwipsToPixels(*top)));
        if (height)
            r.setHeight(static_cast<int>(vb::TwipsToPixels(*height)));
        w->setGeometry(r);
    };
    place(fraStatistics, layout.statisticsTop, layout.statisticsHeight);
    place(lblStats, layout.lblStatsTop);
    place(fraDetails, layout.detailsTop, layout.detailsHeight);
    place(fraNetwork, layout.networkTop);
    // This can show the web space block but never hides it; hiding is done by whoever clears its
    // menu item, as SetVisual does.
    if (layout.showWebSpace)
        fraWebSpace->setVisible(true);
    place(fraWebSpace, layout.webSpaceTop);
    for (QWidget *b : {static_cast<QWidget *>(cmdLogs), static_cast<QWidget *>(cmdExit), static_cast<QWidget *>(cmdUpdate)})
        place(b, layout.buttonsTop);
    place(Grid, layout.gridTop, layout.gridHeight);
    place(picDUMeter, layout.gridTop);
    place(staStatus, layout.statusBarTop);
    QWidget *central = centralWidget();
    // The layout's fixed-size constraint makes the window follow this height, so the window itself
    // is not resized here.
    central->setFixedHeight(static_cast<int>(vb::TwipsToPixels(layout.windowHeight)));
    // A hidden window takes its size and place as it is shown: its size
    // takes the menu bar's, measured in its font, which a window that stays
    // in the tray never needs.
    placeDue_ = true;
    if (isVisible())
        PlaceIfDue();
}

void frmMain::PlaceIfDue() {
    // The mark is cleared before the work is done, so a layout asked for while the window is being
    // placed sets it again and is not lost. Without a due layout the call costs nothing.
    if (!std::exchange(placeDue_, false))
        return;
    // The size is settled first, so that the stored position is restored for the window as large
    // as it is going to be.
    adjustSize();
    ui::RestoreFormPosition(this);
}

// Called by setVisible before each showing and by TrayReach. The set-up runs at most once this
// way: not during the load, not after a first showing and not when SetVisual has already run.
void frmMain::ReadyToShow() {
    // A window that stayed in the tray since the start is set up as an
    // ordinary start sets it up, before it first shows.
    if (loaded_ && !shownOnce_ && !visualSetUp_)
        SetVisual();
    PlaceIfDue();
}

// Qt's show functions all come through this virtual method, so no way of showing the window skips
// the preparation. shownOnce_ is set after ReadyToShow, which tests it, and before the base class
// shows the window.
void frmMain::setVisible(bool visible) {
    if (visible) {
        ReadyToShow();
        shownOnce_ = true;
    }
    QMainWindow::setVisible(visible);
}

// ---- The fetch cycle ---------------------------------------------------------

void frmMain::cmdUpdate_Click() {
    core::Context &c = core::ctx();
    // Both flags are tested because they cover different spans: UpdateStats clears Updating after
    // the provider's first attempt, while fetching_ stays set until its very end.
    if (fetching_ || c.app.Updating)
        return;
    c.app.Updating = true;
    UpdateStats(false, QStringLiteral("-1"));
    c.app.Updating = false;
}

void frmMain::SetMonthItemChecked(int index, bool checked) {
    if (index >= 0 && index < 12 && mMonthItem[index])
        mMonthItem[index]->setChecked(checked);
}

// Does nothing during a fetch, so the check mark stays on the month being fetched. Items count
// from 0 and months from 1: index 4 asks for month "5".
void frmMain::mMonthItem_Click(int index) {
    core::Context &c = core::ctx();
    if (fetching_ || c.app.Updating)
        return;
    // The chosen month alone carries the check mark.
    for (int i = 0; i < 12; ++i)
        SetMonthItemChecked(i, i == index);
    c.app.Updating = true;
    UpdateStats(false, QString::number(index + 1));
    c.app.Updating = false;
}

void frmMain::mFileWebSpace_Click() {
    if (fetching_ || core::ctx().app.Updating)
        return;
    UpdateStats(true, QStringLiteral("-1"));
}

// Takes a month as "1" to "12", or "-1" for the current period. The controls are blocked, the old
// figures cleared, the provider asked up to the allowed number of times, and the result saved or
// the saved figures loaded again; then come the web space, the signature and the displays.
void frmMain::UpdateStats(bool webSpaceOnly, const QString &month) {
    core::Context &c = core::ctx();
    if (fetching_)
        return;
    // 1. An account is needed, except for the local traffic.
    if ((c.settings.Login.isEmpty() || c.settings.Password.isEmpty()) &&
        !core::IsLocalProviderKey(c.settings.ProviderKey)) {
        SetStatusText(1, c.texts.TxtEnterLoginPassword);
        return;
    }
    // Set only after the account check, whose early return would otherwise leave it on. Besides
    // this method, the click handlers and the timers for updates and FlashFxP test it.
    fetching_ = true;
    // 2. Nothing else may start a fetch meanwhile.
    QAction *blocked[] = {mFileUpdate, mOptionsLanguage->menuAction(), mFileWebSpace, mLogDU, mLogISP};
    cmdUpdate->SetEnabled(false);
    for (QAction *a : blocked)
        a->setEnabled(false);
    // 3-6.
    const QString previousDate = c.stats.Date;
    SetIcon(true);
    // A web space update leaves the usage figures as they are, since it does not fetch new ones to
    // replace them.
    if (!webSpaceOnly)
        core::ResetStats();
    c.app.FetchOK = true;
    // Retry counts the extra attempts: with 3 the provider is called up to four times, and with
    // UpdateRetry off exactly once. The loop ends at the first success.
    const int attempts = c.settings.flag(core::setting::UpdateRetry) ? c.settings.number(core::setting::Retry) : 0;
    // 7. The provider's entry, with the configured attempts.
    const int currentMonth = c.clock->now().date().month();
    const bool other = core::IsLocalProviderKey(c.settings.ProviderKey);
    bool called = false;
    for (int attempt = 0; attempt <= attempts; ++attempt) {
        if (other) {
            // The local traffic: only the current period is kept.
            called = providers::EntryMonth(month, currentMonth) == QLatin1String("-1");
            if (called)
                c.app.FetchOK = mainwindow::LoadTrafficMonitorLog(*usageLog_);
        } else {
            called = providers::CallProviderEntry(c.settings.ProviderKey, month, webSpaceOnly, currentMonth);
        }
        c.app.Updating = false;
        // Asking again would not help, so the loop ends. For an update of the web space alone the
        // fetch still counts as good if the provider has a web space entry; its usage figures were
        // not cleared, so saving them below loses nothing.
        if (!called) {
            // Nothing was fetched: the cleared figures must not be saved as fetched ones.
            c.app.FetchOK = webSpaceOnly && providers::HasWebSpaceEntry(c.settings.ProviderKey);
            break;
        }
        if (c.app.FetchOK)
            break;
    }
    if (c.app.FetchOK) {
        // 8-10.
        core::SaveStats();
        SetStatusText(1, c.texts.TxtStatusStatsUpdated);
        SetStatusText(2, c.stats.Date);
        // The balloon needs new figures: when the date is the same as before the fetch, nothing
        // pops up, so a regular update does not repeat it.
        if (c.settings.flag(core::setting::TrayBalloon) && c.stats.Date != previousDate)
            forms().sysTray()->ShowTrayTip(1, 20000, forms().sysTray()->Tooltip(),
                                           UsageBalloonTitle(c.stats, c.settings.ProviderShortName, c.texts),
                                           AccountSummary(false));
        EmailWarning(true);
    } else {
        // 11. The saved figures come back.
        core::LoadStats();
    }
    // 12. Web space.
    if (providers::HasWebSpaceEntry(c.settings.ProviderKey) &&
        (c.settings.flag(core::setting::UpdateWebSpace) || webSpaceOnly)) {
        providers::CallWebSpaceEntry(c.settings.ProviderKey);
        if (c.app.FetchOK) {
            // Saved and then loaded again, so the context holds the usage and web space figures as
            // the store has them before the displays are drawn.
            core::SaveWebspaceStats();
            core::LoadStats();
            SetStatusText(1, c.texts.TxtStatusStatsUpdated);
        }
    }
    // 13. The usage signature of the online account.
    if (c.settings.flag(core::setting::PremiumSignature))
        UpdatePremium(QStringLiteral("isp"), PHPImageText(displayType_));
    // 14-16.
    SetProviderValues();
    OutputXML();
    c.app.Updating = false;
    // There is no return between the setting of fetching_ and this point. One added there would
    // leave the button and the menu items disabled and every later fetch refused.
    cmdUpdate->SetEnabled(true);
    for (QAction *a : blocked)
        a->setEnabled(true);
    fetching_ = false;
}

void frmMain::Inet_StateChanged(int State) { providers::CollectReply(*Inet, State); }

QString frmMain::InetConnect(const QString &url) {
    // A control of its own, alive for this call only, so the request does not mix with a
    // provider's transfer on the shared Inet.
    platform::InetControl inet;
    inet.setObjectName(core::RandomString(10));
    inet.RequestTimeout = 60;
    // The update check's and the log sync's answers are short texts.
    inet.MaxReplyBytes = 1024 * 1024;
    return inet.OpenURL(url);
}

void frmMain::tmrStart_Timer() {
    core::Context &c = core::ctx();
    // Stopped first, which makes it a one-time timer: the work below may take longer than its
    // interval of one second.
    tmrStart.stop();
    c.app.SyncPending = true;
    CheckForUpdates();
    if (c.settings.flag(core::setting::AutoUpdate))
        UpdateStats(false, QStringLiteral("-1"));
    if (c.settings.flag(core::setting::PremiumSyncLog))
        PremiumSyncLog();
}

void frmMain::tmrUpdate_Timer() {
    core::Context &c = core::ctx();
    if (c.app.Updating || fetching_ || !c.settings.notZero(core::setting::Update))
        return;
    // Only "0" lifts the hour window.
    const bool allowed = !c.settings.notZero(core::setting::TimeLimit) ||
                         core::IsHourInRange(c.settings.TimeMin, c.settings.TimeMax);
    if (!allowed) {
        SetStatusText(1, c.texts.TxtNoUpdateScheduled);
        // Outside the allowed hours the count starts over, so the full waiting time runs again
        // once the window opens.
        UpdateMinuteCounter = 0;
        return;
    }
    if (!cmdUpdate->isEnabled())
        return;
    // One tick is one minute. With 30 minutes set, the first tick announces 29, and the thirtieth
    // announces 0, clears the count and fetches. Ticks during a fetch return earlier and are not
    // counted.
    ++UpdateMinuteCounter;
    const int minutes = c.settings.number(core::setting::UpdateTimeMins);
    SetStatusText(1, c.texts.TxtNextUpdateIn + QString::number(minutes - UpdateMinuteCounter) + c.texts.TxtMinutesSuffix);
    if (UpdateMinuteCounter > minutes - 1) {
        UpdateMinuteCounter = 0;
        cmdUpdate_Click();
    }
}

void frmMain::tmrUpdateBackup_Timer() {
    const int tag = static_cast<int>(vb::Val(tmrUpdateBackup.property("Tag").toString())) + 1;
    tmrUpdateBackup.setProperty("Tag", QString::number(tag));
    // With a Tag that began at "0", the thirtieth tick, about half an hour after the start, stops
    // the timer and looks for updates. The "999" left behind means that a restart without
    // resetting the Tag would check on its first tick.
    if (tag > 29) {
        tmrUpdateBackup.setProperty("Tag", QStringLiteral("999"));
        tmrUpdateBackup.stop();
        CheckForUpdates();
    }
}

void frmMain::UpdatePremium(const QString &kind, const QString &text) { signatures_->UpdatePremium(kind, text); }
QString frmMain::WinAmpSummary() { return signatures_->WinAmpSummary(); }
void frmMain::tmrWinAmp_Timer() { signatures_->tmrWinAmp_Timer(); }

void frmMain::tmrFlashFxP_Timer() {
    // A tick that falls into a fetch is skipped; the next one comes a minute later.
    if (!fetching_)
        signatures_->tmrFlashFxP_Timer();
}

bool frmMain::NeedToWarn(QString &warningDate, int repeat) {
    return nettools::NeedToWarn(warningDate, repeat);
}

void frmMain::EmailWarning(bool provider) {
    // The warning code knows nothing of this window: it reaches the status bar, the account text,
    // the dialog and the disconnect through these callbacks. provider is true for the provider's
    // figures after a fetch and false for the local traffic.
    nettools::WarningCalls calls;
    calls.accountSummary = [this] { return AccountSummary(true); };
    calls.status = [this](const QString &text) { SetStatusText(1, text); };
    calls.showDisconnectDialog = [] {
        // One count-down at a time: a warning while it runs starts it again.
        forms().disconnect()->ActivateForm();
    };
    calls.connectionDisconnect = [this] { ConnectionDisconnect(); };
    nettools::EmailWarning(provider, calls);
}

void frmMain::ConnectionDisconnect() {
    // networkManagerBus, when set, supplies the bus to use; left empty, the call goes to the
    // system bus.
    const nettools::NmResult r =
        nettools::ConnectionDisconnect(networkManagerBus ? networkManagerBus() : QDBusConnection::systemBus());
    if (r.ok)
        return;
    // The status bar's line is gone at the next minute: the user, who
    // expects the line to drop, is told in a message that stays.
    const nettools::DisconnectFailureText text =
        nettools::DescribeDisconnectFailure(r, core::ctx().settings.MonitorAdapter, core::ctx().texts);
    SetStatusText(1, text.headline);
    nettools::ReportDisconnectFailure(r, text, this);
}

void frmMain::FillAdapterBox(QComboBox *cmb) {
    if (!cmb)
        return;
    const QString monitor = core::ctx().settings.MonitorAdapter;
    cmb->clear();
    // The entry whose name, as the service wrote it, is the stored adapter;
    // none when no record names it (the box selects its first entry by itself).
    int selected = -1;
    const QStringList records = readAdapterRecords();
    takeLinkSpeed(records);
    // Positions in the box are not slot numbers, because free slots, short records and the
    // loopback are left out: with loopback, eth0 and wlan0 in slots 0 to 2, eth0 is entry 0 and
    // wlan0 entry 1.
    for (const QString &record : records) {
        const QStringList fields = core::AdapterRecordFields(record);
        if (fields.size() < 4 || nettools::IsLoopbackRecord(record))
            continue;
        cmb->addItem(fields[2].trimmed());
        if (fields[2] == monitor)
            selected = cmb->count() - 1;
    }
    cmb->setCurrentIndex(selected);
    // The adapter pop-up's items, once it is built.
    for (int i = 0; i < 10 && mAdaptor[i]; ++i) {
        // The pop-up's items mirror the box by position, which mAdaptor_Click relies on; items
        // beyond the last adapter are hidden.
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
    // The index is a position in cmbAdapter, so the box must have been filled the same way as the
    // pop-up. The choice is stored and also put into memory, where the next reading of the link
    // speed finds it.
    const QString name = cmbAdapter->itemText(index);
    core::SaveSetting(QStringLiteral("MonitorAdapter"), name, QString(), QStringLiteral("Service"),
                      platform::HKEY_CURRENT_USER);
    core::ctx().settings.MonitorAdapter = name;
}

void frmMain::mShowDUMeter_Click() { menus_->mShowDUMeter_Click(mShowDUMeter->isChecked()); }

void frmMain::mShowDiskInfo_Click() { menus_->mShowDiskInfo_Click(mShowDiskInfo->isChecked()); }

void frmMain::LoadMenu() { menus_->LoadMenu(); }

void frmMain::UnloadMenu() { menus_->UnloadMenu(); }

// Settings effects.
bool frmMain::Docked() const { return core::ctx().app.Docked; }

void frmMain::DockingHook(const QString &formName) {
    // A window of its own (the graph, the disk window) is created hidden to be hooked.
    if (formName == QLatin1String("frmGraph"))
        forms().graph();
    else if (formName == QLatin1String("frmDiskInfo"))
        forms().diskInfo();
    for (QWidget *w : forms().loaded())
        if (w->objectName() == formName)
            ui::DockingHook(w);
}

// Unlike DockingHook this creates no window: one that does not exist has nothing to unhook.
void frmMain::DockingUnhook(const QString &formName) {
    for (QWidget *w : forms().loaded())
        if (w->objectName() == formName)
            ui::DockingUnhook(w);
}

void frmMain::SetProgramTaskbar(bool shown) {
    // A tool window has no taskbar entry, so the flag is the opposite of shown.
    setWindowFlag(Qt::Tool, !shown);
}

// The program's own picture stands in until the first speed drawing, so the icon is not added to
// the tray without one.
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
            // A timer already running is left alone, since starting it again would begin its
            // interval anew. A name that matches no timer does nothing.
            if (enabled && !t->isActive()) {
                // Done before the first tick, so the activity measured does not reach back over
                // the time the timer stood still.
                if (t == &tmrDiskActivity)
                    stats::RestartDiskActivity();
                t->start();
            }
            else if (!enabled)
                t->stop();
        }
}

// After the start the whole log is loaded at once. During LoadSettings only the period is
// published, and the result says whether the log view still has to be filled.
void frmMain::LoadTrafficMonitorLog() {
    if (!starting_) {
        mainwindow::LoadTrafficMonitorLog(*usageLog_);
        return;
    }
    // At start the figures are needed before the window shows; the days of
    // the log view (years of them) are read once it is on screen.
    logViewDue_ = mainwindow::PublishTrafficMonitorPeriod();
}

void frmMain::showLogViewWhenShown() {
    if (!logViewDue_)
        return;
    logViewDue_ = false;
    // The count of loads is remembered now and compared when the delayed call runs: if it has
    // grown, another load has filled the view meanwhile, and this one is dropped instead of
    // replacing it.
    const int loads = usageLog_->Loads();
    ui::RunAfterShown(this, [this, loads] {
        // A load that came meanwhile (a fetch, a menu) shows the newer log.
        if (usageLog_->Loads() == loads)
            usageLog_->LoadProviderLog(QString::fromLatin1(core::LocalProvider().key));
    });
}
void frmMain::LoadProviderLog(const QString &providerKey) { usageLog_->LoadProviderLog(providerKey); }
void frmMain::SetProviderMenu(const QString &formName) {
    // These items of the main window are passed along for both menus, so choosing the tray menu's
    // form name changes only which provider list is filled, not which main items are adjusted.
    providers::ProviderMainItems items;
    items.mShowStatistics = mShowStatistics;
    items.mShowDetails = mShowDetails;
    items.mMonth = mMonth->menuAction();
    items.mProvider = mProvider->menuAction();
    items.mLogISP = mLogISP;
    if (formName == QLatin1String("frmMain")) {
        providers::SetProviderMenu(mProvider->menuAction(), mProviderItem, 12, items);
    } else if (formName == QLatin1String("FrmSysTray")) {
        // The tray menu sets its links when it is built.
        FrmSysTray *sys = forms().sysTray();
        // Null until the tray menu is built, so the call made during the load may find nothing to
        // fill.
        if (!sys->mProvider)
            return;
        providers::SetProviderMenu(sys->mProvider->menuAction(), sys->mProviderItem, 12, items);
    }
}
void frmMain::SetDriveShowProperties() { stats::SetDriveShowProperties(); }
void frmMain::FillHardDiskActivityInfo() { stats::FillHardDiskActivityInfo(); }
void frmMain::FillHardDiskVolumeInfo() { stats::FillHardDiskVolumeInfo(); }
void frmMain::UpdateHardDiskTrayList() { diskIcons_->UpdateHardDiskTrayList(); }
int frmMain::DiskTrayFormCount() const { return static_cast<int>(diskIcons_->DiskTrayForms.size()); }

} // namespace mainwindow
