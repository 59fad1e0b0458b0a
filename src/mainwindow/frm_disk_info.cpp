/*
 * Shows the drive table as one row per shown drive and a bold total row fed from slot 0. The
 * constructor makes only the bare window; InitForm() builds the contents once, fills them, applies
 * stacking, transparency and columns from the settings, and starts the main window's disk timers.
 * UpdateVolume() settles how many rows there are and how tall the window is, while
 * UpdateActivity() refreshes rows already there. Both take their drives from shownDrives(), so a
 * row index follows the same order in each. The menu commands save a setting and run InitForm()
 * again.
 */
#include "mainwindow/frm_disk_info.h"

#include "base/colors.h"
#include "core/context.h"
#include "core/debuglog.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "core/settings_values.h"
#include "lang/binder.h"
#include "lang/lang_data.h"
#include "lang/window_stack.h"
#include "mainwindow/context_menu.h"
#include "mainwindow/disk_info_control.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/main_menus.h"
#include "platform/registry.h"
#include "stats/disk_counters.h"
#include "ui/appearance.h"
#include "ui/coolmenu.h"
#include "ui/docking.h"
#include "ui/fit_label.h"
#include "ui/menu_table.h"
#include "ui/position.h"
#include "ui/fonts.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

namespace mainwindow {

namespace {

const QString kDisk = QStringLiteral("Disk");

// The right-click menu, in its design order and captions; the check marks
// and the transparency captions are set before each popup.
constexpr ui::MenuEntry kDiskMenu[] = {
    {"mPopupAlwaysOnTop", nullptr, "Always On Top", 0, false, true},
    {"mDash", nullptr, "-"},
    {"mShowVolumeName", nullptr, "Show Volume Name", 0, false, true},
    {"mShowFree", nullptr, "Show Free Space", 0, false, true},
    {"mShowTotal", nullptr, "Show Total Space", 0, false, true},
    {"mShowUsed", nullptr, "Show Used Space", 0, false, true},
    {"mShowRW", nullptr, "Show R/W Activity", 0, false, true},
    {"mShowSpeed", nullptr, "Show Speed", 0, false, true},
    {"mDash2", nullptr, "-"},
    {"mTransparancy", nullptr, "Transparancy", 0, true},
    {"mTransparancyLevel", "mTransparancy", "0 %\n10 %\n20 %\n30 %\n40 %\n50 %\n60 %\n70 %\n80 %\n90 %\n100 %", 11,
     false, true},
};

const QString kDiskMenuName = QStringLiteral("mPopup");

bool driveShown(const core::DiskStatRecord &r) {
    // The show-all setting overrides the drive's own Visible.
    return core::ctx().settings.flag(core::setting::DrivePanelShowAll) || r.Visible;
}

// Drive numbers of DriveNumberList that are real slots, in order.
QList<int> listedDrives() {
    QList<int> out;
    // The numbers later index DiskStat, so anything but 1 to 26 is dropped, slot 0 being the
    // total. "3;x;0;27; 5" gives 3 and 5; an empty list gives no drives, and a number listed twice
    // stays twice.
    for (const QString &piece : core::ctx().disks.DriveNumberList.split(QLatin1Char(';'))) {
        bool ok = false;
        const int n = piece.trimmed().toInt(&ok);
        if (ok && n >= 1 && n <= 26)
            out.append(n);
    }
    return out;
}

// Drive numbers of the rows, in order: the listed drives that are shown.
QList<int> shownDrives() {
    QList<int> out;
    for (int n : listedDrives())
        if (driveShown(core::ctx().disks.DiskStat[n]))
            out.append(n);
    return out;
}

// Whole megabytes without an exponent: 1234567.8 becomes "1234568", where the default format would
// give "1.23457e+06".
QString numberText(double v) { return QString::number(v, 'f', 0); }

void fillRow(DiskInfoControl *row, const core::DiskStatRecord &r, const QString &name, int64_t back) {
    row->SetVolumeName(name);
    row->SetVolumeTotal(numberText(r.TotalMB));
    row->SetVolumeFree(numberText(r.FreeMB));
    row->SetVolumeUsed(numberText(r.UsedMB));
    row->SetBarColor(DiskBarColor(DiskUsedPercent(r.UsedMB, r.TotalMB)));
    row->SetBackColor(back);
    row->UpdateVolumeInfo();
    // Needed for row 0, which UpdateVolume() hides while no drive is shown and fills again later.
    row->setVisible(true);
}

} // namespace

int DiskNameMode(bool showVolumeName) {
    return showVolumeName ? 2 : 0;
}

frmDiskInfo::frmDiskInfo(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmDiskInfo"));
    ui::UseWindowFont(this);
    setWindowTitle(QStringLiteral("Disk Monitor"));
    // Its contents are built when it is first set up to be shown
    // (InitForm), its menu when it is first asked for (Menu()); until then
    // the language tables pass over them.
    lang::DeferControls(this, contentNames());
    lang::DeferControls(this, ui::MenuTableNames(kDiskMenuName, kDiskMenu));
    lang::BindWindow(this);
}

QStringList frmDiskInfo::contentNames() {
    QStringList names;
    // These must match the object names set in buildContents(): the constructor defers the
    // headings by this list, and buildContents() binds them by it.
    for (int i = 0; i < kDiskHeadings; ++i)
        names << lang::ElementName(QStringLiteral("lblDiskInfo"), i);
    return names;
}

void frmDiskInfo::buildContents() {
    // The panel pointer doubles as the mark that the contents exist: a second InitForm() changes
    // nothing here, and the two update methods return while it is null.
    if (picDiskInfo)
        return;
    picDiskInfo = new QWidget(this);
    picDiskInfo->setObjectName(QStringLiteral("picDiskInfo"));
    // The panel fills itself from its palette, whose Window colour UpdateVolume() sets from the
    // background setting.
    picDiskInfo->setAutoFillBackground(true);
    // A press on the panel or a heading goes to that child first; the filter brings it to
    // eventFilter() of this window.
    picDiskInfo->installEventFilter(this);
    const char *captions[kDiskHeadings] = {"Volume", "Free", "Total", "Used", "R/W", "MB/s"};
    for (int i = 0; i < kDiskHeadings; ++i) {
        auto *l = new ui::FitLabel(QString::fromLatin1(captions[i]), picDiskInfo);
        l->setObjectName(QStringLiteral("lblDiskInfo_%1").arg(i));
        l->setFont(DiskWindowFont());
        l->setGeometry(5, kDiskHeadingTop, i == 0 ? 80 : i == 4 ? 28 : 60, 15);
        if (i == 0)
            l->move(l->x(), kDiskHeadingTop - 1);
        l->installEventFilter(this);
        lblDiskInfo.append(l);
    }
    auto line = [this](const char *name, int y) {
        auto *f = new QFrame(picDiskInfo);
        f->setObjectName(QString::fromLatin1(name));
        f->setFrameShape(QFrame::HLine);
        f->setFrameShadow(QFrame::Plain);
        f->setGeometry(0, y, 389, 1);
        return f;
    };
    Line1 = line("Line1", kDiskLine1Top);
    Line2 = line("Line2", kDiskRowTop + kDiskRowHeight);
    // Row 0 is made here and never removed, so ctlDiskInfo[0] can be used even when no drive is
    // shown.
    ctlDiskInfo.append(makeRow());
    ctlDiskInfo[0]->move(0, kDiskRowTop);
    ctlDiskInfoTotal = makeRow();
    ctlDiskInfoTotal->setObjectName(QStringLiteral("ctlDiskInfoTotal"));
    ctlDiskInfoTotal->SetBoldText(true);
    // The total row is given the headings, so they have to be made before it.
    ctlDiskInfoTotal->setHeadings(lblDiskInfo);
    ctlDiskInfoTotal->move(0, Line2->y() + kDiskTotalGap);

    // Qt leaves a child added to a visible parent hidden until it is shown; what lies inside the
    // panel appears with it.
    if (isVisible())
        picDiskInfo->show();
    // The headings in the language applied last; later ones reach them with
    // the rest of the window.
    lang::BindDeferred(this, contentNames());
}

QMenu *frmDiskInfo::Menu() {
    if (mPopup)
        return mPopup;
    mPopup = ui::BuildMenuTable(this, kDiskMenuName, QStringLiteral("Menu"), kDiskMenu);
    // Items are found by name, so a name changed in kDiskMenu has to change here as well.
    const auto item = [this](const char *name) { return ui::MenuTableItem(mPopup, QString::fromLatin1(name)); };
    mPopupAlwaysOnTop = item("mPopupAlwaysOnTop");
    mShowVolumeName = item("mShowVolumeName");
    mShowFree = item("mShowFree");
    mShowTotal = item("mShowTotal");
    mShowUsed = item("mShowUsed");
    mShowRW = item("mShowRW");
    mShowSpeed = item("mShowSpeed");
    mTransparancy = ui::MenuTableSubmenu(mPopup, QStringLiteral("mTransparancy"));
    ui::MenuTableItems(mPopup, QStringLiteral("mTransparancyLevel"), mTransparancyLevel);
    namespace setting = core::setting;
    const struct { QAction *a; core::FlagSetting setting; } flags[] = {
        {mPopupAlwaysOnTop, setting::DiskAlwaysOnTop}, {mShowVolumeName, setting::ShowVolumeName},
        {mShowFree, setting::ShowFree},                {mShowTotal, setting::ShowTotal},
        {mShowUsed, setting::ShowUsed},                {mShowRW, setting::ShowRW},
        {mShowSpeed, setting::ShowSpeed},
    };
    // Each connection keeps its own copy of the setting, because the flags array is gone by the
    // time an item is triggered.
    for (const auto &f : flags)
        connect(f.a, &QAction::triggered, this, [this, setting = f.setting] { toggleFlag(setting); });
    for (int i = 0; i <= 10; ++i) {
        // The item's index is what gets saved: "30 %" is item 3 and saves 3. InitForm() then sets
        // the window up again with it.
        connect(mTransparancyLevel[i], &QAction::triggered, this, [this, i] {
            core::SaveNumber(core::setting::DiskTransparent, i);
            InitForm();
        });
    }
    // The captions of the language applied last; later ones reach the menu
    // with the rest of the window.
    lang::BindDeferred(this, ui::MenuTableNames(kDiskMenuName, kDiskMenu));
    return mPopup;
}

DiskInfoControl *frmDiskInfo::makeRow() {
    // The caller has to place the new row and lay it out; fillRow() makes it visible.
    auto *row = new DiskInfoControl(picDiskInfo);
    connect(row, &DiskInfoControl::MouseDown, this, [this, row](int16_t button, int16_t, float x, float y) {
        // The row reports the press in its own coordinates, while Pressed() wants the place on the
        // screen.
        Pressed(button, row->mapToGlobal(QPointF(x, y)).toPoint());
    });
    return row;
}

void frmDiskInfo::layoutRow(DiskInfoControl *row, bool bold) {
    const core::SettingsValues &s = core::ctx().settings;
    using namespace core::setting;
    // A column shows unless its flag is "0".
    const int width = row->SetLayout(DiskNameMode(s.flag(ShowVolumeName)), s.notZero(ShowFree), s.notZero(ShowTotal),
                                     s.notZero(ShowUsed), s.notZero(ShowRW), s.notZero(ShowSpeed), bold);
    // The width follows from the columns just chosen. InitForm() later takes the total row's width
    // for the whole window.
    row->resize(width, kDiskRowHeight);
    row->Refresh();
}

void frmDiskInfo::toggleFlag(core::FlagSetting flag) {
    // Saved first, because InitForm() reads the settings afresh.
    core::ToggleFlag(flag);
    InitForm();
}

void frmDiskInfo::LoadMenu() {
    // The helper is made once and owned by this window, so a repeated call uses the same one.
    if (!help_)
        help_ = new ui::HelpCallBack(this);
    frmMain *main = forms().mainIfCreated();
    // The menu pictures come from the main window; without one the menu is installed with a null
    // image list.
    ui::CoolMenuInstall(this, help_, main ? main->Menus().imgMenu : nullptr);
    ui::CoolMenuComplexChecks(this, false);
}

void frmDiskInfo::ActivateForm() {
    // Comes before InitForm(), whose call of UpdateActivity() saves the present place: in the
    // other order the stored place could be overwritten before it was read.
    ui::RestoreFormPosition(this);
    // Hidden during the set-up, so that rows and sizes do not change in view one after another.
    setVisible(false);
    InitForm();
    setVisible(true);
}

void frmDiskInfo::InitForm() {
    buildContents();
    const core::SettingsValues &s = core::ctx().settings;
    setWindowFlag(Qt::FramelessWindowHint, true);
    // The samples start again with this window when they had stopped: what
    // was counted since the last sample long ago is no rate.
    if (frmMain *main = forms().mainIfCreated(); main && !main->tmrDiskActivity.isActive())
        stats::RestartDiskActivity();
    core::WriteDebugLog(QStringLiteral("--------- UpdateActivity..."), false, false);
    UpdateActivity();
    core::WriteDebugLog(QStringLiteral("--------- UpdateVolume..."), false, false);
    // Has to run before the layout below, since it adds and removes rows.
    UpdateVolume();
    // "0" and "1" set the stacking; any other text leaves it.
    if (const std::optional<bool> onTop = s.exactFlag(core::setting::DiskAlwaysOnTop))
        lang::SetTopMost(this, *onTop, false);
    const QString level = core::GetSetting(QStringLiteral("Transparent"), QStringLiteral("0"), QStringLiteral("0"),
                                           QStringLiteral("10"), 0, kDisk)
                              .value_or(QStringLiteral("0"));
    ui::ApplyTransparency(this, level);
    if (frmMain *main = forms().mainIfCreated()) {
        // Started after the isActive() test above: in the other order the timer would already look
        // active and the samples would not start again. Without a main window the values filled in
        // here stay until the next call.
        main->tmrDiskActivity.start();
        main->tmrDiskVolume.start();
    }
    for (DiskInfoControl *row : ctlDiskInfo)
        layoutRow(row, false);
    layoutRow(ctlDiskInfoTotal, true);
    // UpdateVolume() kept the panel's former width, which the chosen columns may have changed.
    // Only the width is corrected here; the height it worked out from the rows stays.
    const int width = ctlDiskInfoTotal->width();
    picDiskInfo->resize(width, picDiskInfo->height());
    Line1->resize(width, 1);
    Line2->resize(width, 1);
    // Sized by its rows alone: the window manager offers no resizing.
    setFixedSize(width, height());
    // Qt hides a window when its window flags change, and ActivateForm() hides it as well, so each
    // set-up ends by showing it.
    setVisible(true);
}

void frmDiskInfo::UpdateVolume() {
    if (!picDiskInfo)
        return;   // not set up yet: its set-up fills it
    core::Context &c = core::ctx();
    const core::SettingsValues &s = c.settings;
    const core::DiskTable &t = c.disks;
    // When the background setting holds no readable colour, the rows take the total row's present
    // colour and the panel keeps its palette.
    int64_t back = ctlDiskInfoTotal->backColor();
    if (const auto v = vb::ParseColorText(s.BackgroundColor)) {
        back = *v;
        QPalette p = picDiskInfo->palette();
        p.setColor(QPalette::Window, vb::ColorFromLong(back));
        picDiskInfo->setPalette(p);
    }
    int row = -1;
    for (int n : shownDrives()) {
        const core::DiskStatRecord &r = t.DiskStat[n];
        // Rows count shown drives, not drive numbers: with drives 3 and 5 shown, drive 5 fills row
        // 1.
        ++row;
        if (row >= ctlDiskInfo.size()) {
            DiskInfoControl *added = makeRow();
            ctlDiskInfo.append(added);
            // A row added while the window is open takes the current layout.
            layoutRow(added, false);
        }
        DiskInfoControl *ctl = ctlDiskInfo[row];
        // Row 0 keeps its place from buildContents() and each later one sits one row height below
        // its neighbour, so rows have to be placed in order.
        if (row > 0)
            ctl->move(0, ctlDiskInfo[row - 1]->y() + kDiskRowHeight);
        fillRow(ctl, r, r.Name + QStringLiteral(" (") + stats::DriveLetterOf(static_cast<int16_t>(n)) +
                            QStringLiteral(":)"), back);
    }
    // Surplus rows go; row 0 stays loaded and is hidden when no drive is shown.
    while (ctlDiskInfo.size() > std::max(row + 1, 1)) {
        // With four rows and two drives shown, row ends at 1 and two rows go. With none shown row
        // stays -1, and the floor of 1 keeps element 0. Hiding acts at once, while deleteLater()
        // waits for the event loop.
        DiskInfoControl *gone = ctlDiskInfo.takeLast();
        gone->hide();
        gone->deleteLater();
    }
    if (row < 0)
        ctlDiskInfo[0]->setVisible(false);
    // Without rows the line takes the first row's place at 21, and the total row moves up to 25.
    const int line2 = row >= 0 ? ctlDiskInfo[row]->y() + kDiskRowHeight : kDiskRowTop;
    Line2->move(0, line2);
    const core::DiskStatRecord &all = t.DiskStat[0];
    ctlDiskInfoTotal->SetBoldText(true);
    ctlDiskInfoTotal->move(0, line2 + kDiskTotalGap);
    fillRow(ctlDiskInfoTotal, all, c.texts.TxtAllDrives, back);
    const int h = ctlDiskInfoTotal->y() + kDiskRowHeight;
    // Only the height depends on the drives; the width stays as InitForm() left it. The window has
    // a fixed size, so it has to be fixed anew or it would not follow the panel.
    picDiskInfo->resize(picDiskInfo->width(), h);
    setFixedSize(picDiskInfo->width(), h);
}

void frmDiskInfo::UpdateActivity() {
    if (!picDiskInfo)
        return;   // not set up yet: its set-up fills it
    // The place is kept at every activity refresh while the window shows, as
    // the graph window keeps its own at every painting, so it is there at the
    // next start however the window was moved.
    ui::SaveFormPosition(this);
    const core::DiskTable &t = core::ctx().disks;
    int row = -1;
    for (int n : shownDrives()) {
        const core::DiskStatRecord &r = t.DiskStat[n];
        ++row;
        // A drive shown since the last UpdateVolume() has no row yet and waits for the next one,
        // which adds it with its name, place and layout.
        if (row >= ctlDiskInfo.size())
            break;
        ctlDiskInfo[row]->SetWriteActivity(r.WriteActive);
        ctlDiskInfo[row]->SetReadActivity(r.ReadActive);
        ctlDiskInfo[row]->SetSpeed(QString::number(r.Speed));
        ctlDiskInfo[row]->UpdateActivityInfo();
    }
    // Slot 0 has its own figures; nothing is added up from the rows, so drives left out of the
    // window do not change what is read here.
    const core::DiskStatRecord &all = t.DiskStat[0];
    ctlDiskInfoTotal->SetWriteActivity(all.WriteActive);
    ctlDiskInfoTotal->SetReadActivity(all.ReadActive);
    ctlDiskInfoTotal->SetSpeed(QString::number(all.Speed));
    ctlDiskInfoTotal->UpdateActivityInfo();
}

void frmDiskInfo::Pressed(int button, QPoint at) {
    // Called for every button; the number tells the menu code which one went down. 0 stands for a
    // left press on a heading.
    ShowContextMenu(kDisk, button);
    // Only a left press moves the window; a right press has shown the menu.
    if (button == 1 || button == 0)
        ui::DragWindow(this, at);
}

void frmDiskInfo::mousePressEvent(QMouseEvent *event) {
    // Left becomes 1, right 2 and any other button 4, so a middle press does not move the window.
    Pressed(event->button() == Qt::LeftButton ? 1 : event->button() == Qt::RightButton ? 2 : 4,
            event->globalPosition().toPoint());
}

bool frmDiskInfo::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto *e = static_cast<QMouseEvent *>(event);
        // The cast gives null for anything that is not a label, and null is not in the list.
        const bool heading = lblDiskInfo.contains(qobject_cast<QLabel *>(watched));
        if (heading) {
            // Other buttons on a heading are swallowed by the return below, so a right press there
            // opens no menu.
            if (e->button() == Qt::LeftButton)
                Pressed(0, e->globalPosition().toPoint());
            return true;
        }
        if (watched == picDiskInfo) {
            // The handler uses just the button and the screen position, so it does not matter that
            // the event is relative to the panel. Returning true stops the press here; passed on,
            // it could reach the window itself and run Pressed() twice.
            mousePressEvent(e);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mainwindow
