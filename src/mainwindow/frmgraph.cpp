#include "mainwindow/frmgraph.h"

#include "base/colors.h"
#include "base/values.h"
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "core/settings_values.h"
#include "lang/binder.h"
#include "lang/lang_data.h"
#include "lang/window_stack.h"
#include "mainwindow/context_menu.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/main_menus.h"
#include "mainwindow/tray_forms.h"
#include "platform/registry.h"
#include "ui/appearance.h"
#include "ui/coolmenu.h"
#include "ui/menu_table.h"
#include "ui/docking.h"
#include "ui/position.h"
#include "ui/fonts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <iterator>
#include <utility>

namespace mainwindow {

namespace {

const QString kGraph = QStringLiteral("Graph");

QFont graphFont() { return ui::DesignFont(QStringLiteral("Arial"), 8); }

int px(int twips) { return static_cast<int>(vb::TwipsToPixels(twips)); }

// A stored colour; a text that is no colour (no number, or a system colour
// that does not exist, such as -1) leaves the fallback.
QColor storedColor(const QString &text, const QColor &fallback) {
    const auto v = vb::ParseColorText(text);
    if (!v)
        return fallback;
    const auto bits = static_cast<uint32_t>(*v);
    if ((bits & 0x80000000u) && !vb::SystemColor(static_cast<int>(bits & 0x00FFFFFFu)))
        return fallback;
    return vb::ColorFromLong(*v);
}

// The menu's pictures, in the order of the image list: style, caption, tray
// icon, show last, grid lines, clear.
enum class MenuPicture { Style, Caption, Tray, ShowLast, GridLines, Clear };

QImage menuPicture(MenuPicture kind) {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(QColor(40, 40, 40));
    switch (kind) {
    case MenuPicture::Style: // bars
        p.fillRect(2, 8, 3, 6, QColor(0, 0, 255));
        p.fillRect(6, 4, 3, 10, QColor(0, 0, 255));
        p.fillRect(10, 6, 3, 8, QColor(0, 0, 255));
        break;
    case MenuPicture::Caption: // a window with its title bar
        p.drawRect(1, 2, 13, 11);
        p.fillRect(2, 3, 12, 3, QColor(0, 0, 128));
        break;
    case MenuPicture::Tray: // a small screen
        p.drawRect(1, 3, 14, 9);
        p.fillRect(3, 13, 10, 2, QColor(40, 40, 40));
        break;
    case MenuPicture::ShowLast: // a clock
        p.drawEllipse(2, 2, 11, 11);
        p.drawLine(7, 7, 7, 4);
        p.drawLine(7, 7, 10, 7);
        break;
    case MenuPicture::GridLines: // a grid
        p.drawRect(1, 1, 13, 13);
        p.drawLine(5, 1, 5, 14);
        p.drawLine(10, 1, 10, 14);
        p.drawLine(1, 5, 14, 5);
        p.drawLine(1, 10, 14, 10);
        break;
    case MenuPicture::Clear: // an empty frame
        p.drawRect(2, 2, 11, 11);
        break;
    }
    p.end();
    // A copy without the paint engine the painter left on the picture (a
    // few kB, kept as long as the picture is).
    return img.copy();
}

} // namespace

void GraphPicture_Box::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (!picture_.isNull())
        p.drawImage(0, 0, picture_);
}

namespace {
// The mouse-over check's interval while the window is shown, and while it is
// hidden: a hidden window is under no pointer, so its check has nothing to
// do, and the program (hidden in the tray most of its life) need not wake
// five times a second for it. The timer stays enabled or disabled as the
// settings say either way.
constexpr int kMouseCheckMs = 200;
constexpr int kHiddenMouseCheckMs = 3600 * 1000;
} // namespace

frmGraph::frmGraph(QWidget *parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("frmGraph"));
    ui::UseWindowFont(this);
    setWindowTitle(QStringLiteral("Vondrel"));
    setAutoFillBackground(true);
    for (int i = 0; i < 2; ++i) {
        picDUMeter[i] = new GraphPicture_Box(this);
        picDUMeter[i]->setObjectName(QStringLiteral("picDUMeter_%1").arg(i));
        picDUMeter[i]->setAutoFillBackground(true);
        picDUMeter[i]->resize(px(2170), px(780));
        lblScaleBox[i] = new QLabel(picDUMeter[i]);
        lblScaleBox[i]->setObjectName(QStringLiteral("lblScaleBox_%1").arg(i));
        lblScaleBox[i]->setFont(graphFont());
        lblScaleBox[i]->move(0, 0);
        lblScaleBox[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    picDUMeter[1]->move(0, px(820));
    lblStats = new QLabel(this);
    lblStats->setObjectName(QStringLiteral("lblStats"));
    lblStats->setFont(graphFont());
    lblStats->setAutoFillBackground(true);
    lblStats->resize(px(2170), px(255));
    lblStats->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget *w : {static_cast<QWidget *>(picDUMeter[0]), static_cast<QWidget *>(picDUMeter[1])})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    tmrMouse = new QTimer(this);
    tmrMouse->setObjectName(QStringLiteral("tmrMouse"));
    // 200 ms while shown; see showEvent.
    tmrMouse->setInterval(isVisible() ? kMouseCheckMs : kHiddenMouseCheckMs);
    connect(tmrMouse, &QTimer::timeout, this, &frmGraph::tmrMouse_Timer);
    tmrMouse->start();

    // The menu and its pictures are built when the menu is first asked
    // for (Menu()); until then the language tables pass over them.
    imgMenu = new ui::ImageList(QStringLiteral("imgMenu"), this);
    lang::DeferControls(this, menuControlNames());
    LoadMenu();
    // The captions of the language applied last, and of every later one.
    lang::BindWindow(this);
}

frmGraph::~frmGraph() = default;

namespace {

// The context menu, in its design order and captions (the language tables
// replace them; the check marks and the transparency captions are set before
// each popup).
constexpr ui::MenuEntry kGraphMenu[] = {
    {"mGraphClear", nullptr, "Clear"},
    {"mDash3", nullptr, "-"},
    {"mShowDownstream", nullptr, "Show Downstream"},
    {"mShowUpstream", nullptr, "Show Upstream"},
    {"mShowStats", nullptr, "Show Stats"},
    {"mShowScale", nullptr, "Show Scale"},
    {"mLockWindow", nullptr, "Lock Window"},
    {"mWindowStyle", nullptr, "Always On Top"},
    {"mTransparancy", nullptr, "Transparancy", 0, true},
    {"mTransparancyLevel", "mTransparancy", "0 %\n10 %\n20 %\n30 %\n40 %\n50 %\n60 %\n70 %\n80 %\n90 %\n100 %", 11},
    {"mDash", nullptr, "-"},
    {"mStyle", nullptr, "Style", 0, true},
    {"mStyle2D", "mStyle", "2D"},
    {"mStyle3D", "mStyle", "3D"},
    {"mStyle2DReal", "mStyle", "Histogram"},
    {"mCaption", nullptr, "Caption", 0, true},
    {"mCaptionSmall", "mCaption", "Small"},
    {"mCaptionNone", "mCaption", "None"},
    {"mShowLast", nullptr, "Show Last", 0, true},
    {"mShow", "mShowLast",
     "1 Minuts\n2 Minutes\n3 Minutes\n4 Minutes\n5 Minutes\n6 Minutes\n7 Minutes\n8 Minutes\n9 Minutes\n10 Minutes", 10},
    {"mGridLines", nullptr, "Grid Lines", 0, true},
    {"mGrid", "mGridLines", "None\n10 Seconds\n20 Seconds\n30 Seconds\n60 Seconds", 5},
    {"mDash2", nullptr, "-"},
    {"mTray", nullptr, "Tray Icon", 0, true},
    {"mTrayIcon", "mTray", "None\nHistogram\nVU Meter", 3},
};

// The menu's pictures with their tags, in the order of the image list.
constexpr std::pair<const char *, MenuPicture> kGraphMenuPictures[] = {
    {"Style", MenuPicture::Style},         {"Caption", MenuPicture::Caption},
    {"Tray Icon", MenuPicture::Tray},      {"Show Last", MenuPicture::ShowLast},
    {"Grid Lines", MenuPicture::GridLines}, {"Clear", MenuPicture::Clear},
};

const QString kGraphMenuName = QStringLiteral("mMenu");

} // namespace

QStringList frmGraph::menuControlNames() {
    QStringList names = ui::MenuTableNames(kGraphMenuName, kGraphMenu);
    for (size_t i = 1; i <= std::size(kGraphMenuPictures); ++i)
        names << QStringLiteral("imgMenu_%1").arg(i);
    return names;
}

ui::CoolMenu *frmGraph::Menu() {
    if (mMenu)
        return mMenu;
    for (const auto &[tag, picture] : kGraphMenuPictures)
        imgMenu->Add(QString::fromLatin1(tag), menuPicture(picture));
    mMenu = ui::BuildMenuTable(this, kGraphMenuName, QString(), kGraphMenu);
    const auto item = [this](const QString &name) { return ui::MenuTableItem(mMenu, name); };
    const auto submenu = [this](const char *name) { return ui::MenuTableSubmenu(mMenu, QString::fromLatin1(name)); };
    mGraphClear = item(QStringLiteral("mGraphClear"));
    mShowDownstream = item(QStringLiteral("mShowDownstream"));
    mShowUpstream = item(QStringLiteral("mShowUpstream"));
    mShowStats = item(QStringLiteral("mShowStats"));
    mShowScale = item(QStringLiteral("mShowScale"));
    mLockWindow = item(QStringLiteral("mLockWindow"));
    mWindowStyle = item(QStringLiteral("mWindowStyle"));
    mStyle2D = item(QStringLiteral("mStyle2D"));
    mStyle3D = item(QStringLiteral("mStyle3D"));
    mStyle2DReal = item(QStringLiteral("mStyle2DReal"));
    mCaptionSmall = item(QStringLiteral("mCaptionSmall"));
    mCaptionNone = item(QStringLiteral("mCaptionNone"));
    mTransparancy = submenu("mTransparancy");
    mStyle = submenu("mStyle");
    mCaption = submenu("mCaption");
    mShowLast = submenu("mShowLast");
    mGridLines = submenu("mGridLines");
    mTray = submenu("mTray");
    ui::MenuTableItems(mMenu, QStringLiteral("mTransparancyLevel"), mTransparancyLevel);
    ui::MenuTableItems(mMenu, QStringLiteral("mShow"), mShow);
    ui::MenuTableItems(mMenu, QStringLiteral("mGrid"), mGrid);
    ui::MenuTableItems(mMenu, QStringLiteral("mTrayIcon"), mTrayIcon);
    core::SettingsValues &s = core::ctx().settings;
    connect(mGraphClear, &QAction::triggered, this, [this] { ClearGraph(); });
    connect(mShowDownstream, &QAction::triggered, this,
            [this, &s] { saveGraph(QStringLiteral("GraphShow"), ToggleGraphShow(s.GraphShow, false), s.GraphShow); });
    connect(mShowUpstream, &QAction::triggered, this,
            [this, &s] { saveGraph(QStringLiteral("GraphShow"), ToggleGraphShow(s.GraphShow, true), s.GraphShow); });
    const std::pair<QAction *, core::FlagSetting> twoStates[] = {{mShowStats, core::setting::GraphStats},
                                                                 {mShowScale, core::setting::GraphScale},
                                                                 {mLockWindow, core::setting::GraphLockWindow},
                                                                 {mWindowStyle, core::setting::GraphWindowStyle}};
    for (const auto &[a, flag] : twoStates)
        connect(a, &QAction::triggered, this, [this, flag = flag] {
            core::ToggleFlag(flag);
            InitForm();
        });
    for (int i = 0; i <= 10; ++i)
        connect(mTransparancyLevel[i], &QAction::triggered, this, [this, i] {
            core::SaveNumber(core::setting::GraphTransparent, i);
            InitForm();
        });
    const std::pair<QAction *, int> styles[] = {{mStyle2D, 0}, {mStyle3D, 1}, {mStyle2DReal, 2}};
    for (const auto &[a, v] : styles)
        connect(a, &QAction::triggered, this, [this, v = v] {
            core::SaveNumber(core::setting::GraphStyle, v);
            InitForm();
        });
    for (const auto &[a, on] : {std::pair{mCaptionNone, false}, std::pair{mCaptionSmall, true}})
        connect(a, &QAction::triggered, this, [this, on = on] {
            core::SaveFlag(core::setting::GraphBorderStyle, on);
            InitForm();
        });
    for (int i = 0; i <= 9; ++i)
        connect(mShow[i], &QAction::triggered, this, [this, i] {
            core::SaveNumber(core::setting::ShowLast, i);
            InitForm();
        });
    for (int i = 0; i < 5; ++i)
        connect(mGrid[i], &QAction::triggered, this, [this, i] {
            core::SaveNumber(core::setting::ShowGridEvery, i);
            InitForm();
        });
    for (int i = 0; i < 3; ++i)
        connect(mTrayIcon[i], &QAction::triggered, this, [this, i] { mTrayIcon_Click(i); });
    // The captions of the language applied last; later ones reach the menu
    // with the rest of the window.
    lang::BindDeferred(this, menuControlNames());
    return mMenu;
}


void frmGraph::saveGraph(const QString &name, const QString &value, QString &variable, bool init) {
    core::SaveSetting(name, value, QString(), kGraph, platform::HKEY_CURRENT_USER);
    variable = value;
    if (init)
        InitForm();
}

void frmGraph::mTrayIcon_Click(int index) {
    core::SaveNumber(core::setting::DUTrayIcon, index);
    forms().duIcon()->UpdateIcon(index != 0 ? TrayForm::NIM_ADD : TrayForm::NIM_DELETE);
}

void frmGraph::LoadMenu() {
    if (!HelpObj)
        HelpObj = new ui::HelpCallBack(this);
    ui::CoolMenuInstall(this, HelpObj, imgMenu);
    ui::CoolMenuComplexChecks(this, false);
}

void frmGraph::ActivateForm() {
    ui::RestoreFormPosition(this);
    // A shown window is laid out again where it is, not hidden first: the
    // load shows the window twice in a row, and a window unmapped and at
    // once mapped again can stay unmapped under a window manager. A change
    // of its flags still hides it for the change.
    InitForm();
    setVisible(true);
}

void frmGraph::InitForm() {
    core::SettingsValues &s = core::ctx().settings;
    // 1. Background of the pictures and the statistics line.
    {
        QColor back = storedColor(s.BackgroundColor, picDUMeter[0]->palette().color(QPalette::Window));
        for (QWidget *w : {static_cast<QWidget *>(picDUMeter[0]), static_cast<QWidget *>(picDUMeter[1]),
                           static_cast<QWidget *>(lblStats)}) {
            QPalette p = w->palette();
            p.setColor(QPalette::Window, back);
            w->setPalette(p);
        }
    }
    // 2. Read again, validated.
    auto read = [](const char *name, const char *def, const char *max, QString &target) {
        if (auto v = core::GetSetting(QString::fromLatin1(name), QString::fromLatin1(def), QStringLiteral("0"),
                                      QString::fromLatin1(max), 0, kGraph))
            target = *v;
    };
    read("GraphShow", "3", "3", s.GraphShow);
    read("GraphStats", "0", "1", s.GraphStats);
    read("GraphBorderStyle", "1", "1", s.GraphBorderStyle);
    read("GraphLockWindow", "0", "1", s.GraphLockWindow);
    read("Transparent", "0", "10", s.GraphTransparent);
    read("GraphWindowStyle", "1", "1", s.GraphWindowStyle);
    // 3, 4, 6, 7, 8. Layout.
    GraphLayoutInput in;
    in.GraphStyle = s.choice(core::setting::GraphStyle).value_or(-1);
    in.GraphShow = s.choice(core::setting::GraphShow).value_or(-1);
    // The statistics line shows only for "0"; the border changes only for
    // "0" and "1".
    in.GraphStats = s.notZero(core::setting::GraphStats);
    const std::optional<bool> smallTitle = s.exactFlag(core::setting::GraphBorderStyle);
    in.GraphBorderStyle = smallTitle ? (*smallTitle ? 1 : 0) : -1;
    in.ShowLast = s.number(core::setting::ShowLast);
    const GraphLayout l = LayoutGraphWindow(in);
    picDUMeter[0]->resize(GraphPixels(l.pictureWidth), GraphPixels(l.pictureHeight));
    if (l.border) {
        // A tool window either way (no taskbar entry): frameless, or a small
        // title bar with its close box. The flags change at most once here,
        // and the window is shown once at the end: a window mapped and at
        // once unmapped again can stay unmapped under a window manager.
        Qt::WindowFlags flags = *l.border == 0
                                    ? Qt::Tool | Qt::FramelessWindowHint
                                    : Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        flags |= windowFlags() & (Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint);
        setFlagsInPlace(flags);
        setProperty("BorderStyle", QVariant::fromValue(*l.border));
    }
    if (l.background) {
        QPalette p = palette();
        p.setColor(QPalette::Window, vb::ColorFromLong(*l.background));
        setPalette(p);
    }
    const int left = l.left ? px(*l.left) : picDUMeter[0]->x();
    if (l.statsWidth)
        lblStats->resize(px(*l.statsWidth), lblStats->height());
    // 5. Colour sets.
    GetColorShades(colors, s.DownloadColor, 0);
    GetColorShades(colors, s.UploadColor, 1);
    GetColorShades(colors, s.MixedColor, 2);
    picDUMeter[0]->setVisible(l.showDownload);
    picDUMeter[0]->move(left, px(l.downloadTop));
    picDUMeter[1]->setVisible(l.showUpload);
    picDUMeter[1]->move(left, px(l.uploadTop));
    lblStats->setVisible(l.showStats);
    lblStats->move(left, px(l.statsTop));
    const int width = l.width ? px(*l.width) : this->width();
    setFixedSize(width, px(l.height));
    // 9. The mouse-over timer.
    if (s.flag(core::setting::ActivateMouseOver))
        tmrMouse->start();
    else
        tmrMouse->stop();
    // 10, 11. Transparency and stacking.
    ui::ApplyTransparency(this, s.GraphTransparent);
    if (const std::optional<bool> onTop = s.exactFlag(core::setting::GraphWindowStyle)) {
        setFlagsInPlace(windowFlags().setFlag(Qt::WindowStaysOnTopHint, *onTop));
        lang::SetTopMost(this, *onTop, false);
    }
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    // 12, 13.
    DrawGraphBox();
    setVisible(true);
}

void frmGraph::setFlagsInPlace(Qt::WindowFlags flags) {
    if (windowFlags() == flags)
        return;
    const QPoint position = pos();
    setWindowFlags(flags);   // hides the window
    move(position);
}

void frmGraph::ClearGraph() {
    ClearHistories(core::ctx().traffic);
    DrawGraphBox();
}

void frmGraph::DrawGraphBox() {
    const core::Context &c = core::ctx();
    const core::SettingsValues &s = c.settings;
    GraphSettings gs;
    // A stored text that names no style draws the cleared pictures.
    gs.GraphStyle = s.choice(core::setting::GraphStyle).value_or(-1);
    gs.GraphScale = s.notZero(core::setting::GraphScale);
    gs.ShowGridEvery = s.choice(core::setting::ShowGridEvery).value_or(-1);
    gs.OverHead = s.OverHead;
    gs.ScaleColor = storedColor(s.ScaleColor, Qt::black);
    gs.BackgroundColor = picDUMeter[0]->palette().color(QPalette::Window);
    gs.scale.GraphScaleDownload = s.GraphScaleDownload;
    gs.scale.GraphScaleUpload = s.GraphScaleUpload;
    gs.scale.AutoScaleKbps = c.traffic.AutoScaleKbps;
    gs.scale.NetworkSpeed = s.notZero(core::setting::NetworkSpeed);
    auto draw = [&](int index) {
        if (isVisible())
            ui::SaveFormPosition(this);
        const GraphPicture p = DrawGraph(index, c.traffic, gs, colors, picDUMeter[0]->size());
        picDUMeter[index]->setPicture(p.image);
        lblScaleBox[index]->setText(p.scaleCaption);
        lblScaleBox[index]->adjustSize();
        lblScaleBox[index]->setVisible(p.scaleShown);
    };
    if (s.number(core::setting::GraphStyle) != 2) {
        if (!picDUMeter[0]->isHidden())
            draw(0);
        if (!picDUMeter[1]->isHidden())
            draw(1);
    } else if (!picDUMeter[0]->isHidden()) {
        draw(0);
    }
    // KB/s for "0", Kbps for any other unit.
    if (auto line = GraphStatsLine(c.traffic.DownloadSpeed, c.traffic.UploadSpeed, s.notZero(core::setting::NetworkSpeed)))
        lblStats->setText(*line);
}


void frmGraph::showEvent(QShowEvent *event) {
    if (tmrMouse->isActive() && tmrMouse->interval() != kMouseCheckMs)
        tmrMouse->start(kMouseCheckMs);
    else
        tmrMouse->setInterval(kMouseCheckMs);
    QWidget::showEvent(event);
}

void frmGraph::hideEvent(QHideEvent *event) {
    if (tmrMouse->isActive())
        tmrMouse->start(kHiddenMouseCheckMs);
    else
        tmrMouse->setInterval(kHiddenMouseCheckMs);
    QWidget::hideEvent(event);
}

void frmGraph::tmrMouse_Timer() {
    // A hidden window is under no pointer: the display is not asked where the
    // pointer is (a round trip five times a second). The first tick after the
    // window shows again puts its opacity right.
    if (!isVisible())
        return;
    QWidget *under = QApplication::widgetAt(QCursor::pos());
    const bool inside = under && (under == this || isAncestorOf(under));
    if (inside && !MouseInside) {
        MouseInside = true;
        ui::ApplyTransparency(this, QStringLiteral("0"));
    } else if (!inside && MouseInside) {
        MouseInside = false;
        ui::ApplyTransparency(this, core::ctx().settings.GraphTransparent);
    }
}

void frmGraph::mousePressEvent(QMouseEvent *event) {
    const int button = event->button() == Qt::RightButton ? 2 : event->button() == Qt::LeftButton ? 1 : 4;
    ShowContextMenu(QStringLiteral("Graph"), button);
    if (!core::ctx().settings.notZero(core::setting::GraphLockWindow) && event->button() == Qt::LeftButton)
        ui::DragWindow(this, event->globalPosition().toPoint());
}

void frmGraph::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_F5)
        ClearGraph();
}

void frmGraph::closeEvent(QCloseEvent *event) {
    if (QueryUnload(event->spontaneous()))
        event->accept();
    else
        event->ignore();
}

bool frmGraph::QueryUnload(bool byUser) {
    if (ending_ || !byUser)
        return true;
    // The close box hides the window and turns the graph off, however it was shown.
    if (frmMain *w = forms().mainIfCreated()) {
        w->Menus().mShowDUMeter_Click(true);
    } else {
        setVisible(false);
        core::SaveFlag(core::setting::DUMeter, false);
    }
    return false;
}

} // namespace mainwindow
