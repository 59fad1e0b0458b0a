/*
 * Brings the check marks and some labels of the right-click menus in line with the current
 * settings, then pops the menu up at the mouse pointer. ShowContextMenu picks the menu by context
 * name; for the disk and graph windows it uses the same prepare functions as PrepareContextMenu,
 * which hands the menu back without opening it. State flows one way here, from
 * core::ctx().settings to the menu actions; nothing is written back to the settings.
 */
#include "mainwindow/context_menu.h"

#include "base/values.h"
#include "core/context.h"
#include "core/settings_values.h"
#include "mainwindow/forms.h"
#include "mainwindow/frm_disk_info.h"
#include "mainwindow/frmgraph.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/main_menus.h"
#include "nettools/frmspeedtest.h"
#include "ui/coolmenu.h"
#include "ui/log_graph_widget.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace mainwindow {

namespace {

// Clears every item's check mark, then checks the one the setting names
// (none when the setting is no whole number or names no item).
void checkChoice(QAction *const *items, int count, const QString &setting) {
    // All marks are cleared first, so the old choice does not stay checked beside the new one.
    // Null entries are skipped.
    for (int i = 0; i < count; ++i)
        if (items[i]) {
            items[i]->setCheckable(true);
            items[i]->setChecked(false);
        }
    const std::optional<int32_t> index = vb::ToLong(setting);
    // With a count of 5, "3" checks items[3], while "5", "-1" or unreadable text leaves the whole
    // group clear.
    if (index && *index >= 0 && *index < count && items[*index])
        items[*index]->setChecked(true);
}

void showGridMenu() {
    frmMain *w = forms().mainIfCreated();
    if (!w)
        return;
    checkChoice(w->mLogSize, 5, core::ctx().settings.LogWindowSize);
    if (w->mShowGraph) {
        w->mShowGraph->setCheckable(true);
        // isHidden() tells whether the graph itself was hidden; isVisible() would also be false
        // while the window around it is not shown.
        w->mShowGraph->setChecked(w->picDUMeter && !w->picDUMeter->isHidden());
    }
    if (w->mLogWindow)
        w->mLogWindow->popup(QCursor::pos());
}

void showDetailsMenu() {
    frmMain *w = forms().mainIfCreated();
    if (!w)
        return;
    MainMenus &m = w->Menus();
    QMenu *menu = m.DetailsMenu();
    checkChoice(m.mDetail, 2, core::ctx().settings.DetailsSize);
    menu->popup(QCursor::pos());
}

void checkFlag(QAction *item, bool on) {
    if (!item)
        return;
    item->setCheckable(true);
    item->setChecked(on);
}

// With create false a window that does not exist yet stays uncreated and the result is null, which
// popup() accepts and callers of PrepareContextMenu have to expect.
QMenu *prepareDiskMenu(bool create) {
    frmDiskInfo *w = create ? forms().diskInfo() : forms().diskInfoIfCreated();
    if (!w)
        return nullptr;
    w->Menu();   // built on first use
    const core::SettingsValues &s = core::ctx().settings;
    checkFlag(w->mPopupAlwaysOnTop, s.flag(core::setting::DiskAlwaysOnTop));
    checkFlag(w->mShowFree, s.flag(core::setting::ShowFree));
    checkFlag(w->mShowRW, s.flag(core::setting::ShowRW));
    checkFlag(w->mShowSpeed, s.flag(core::setting::ShowSpeed));
    checkFlag(w->mShowTotal, s.flag(core::setting::ShowTotal));
    checkFlag(w->mShowUsed, s.flag(core::setting::ShowUsed));
    checkFlag(w->mShowVolumeName, s.flag(core::setting::ShowVolumeName));
    for (int i = 0; i <= 10; ++i)
        if (w->mTransparancyLevel[i])
            w->mTransparancyLevel[i]->setText(QStringLiteral("%1 %").arg(i * 10));
    // The setting holds the index, not the percentage: "3" checks the entry labelled "30 %".
    checkChoice(w->mTransparancyLevel, 11, s.DiskTransparent);
    return w->mPopup;
}

QMenu *prepareGraphMenu(bool create) {
    frmGraph *g = create ? forms().graph() : forms().graphIfCreated();
    if (!g)
        return nullptr;
    g->Menu();   // built on first use
    const core::SettingsValues &s = core::ctx().settings;
    auto check = [](QAction *a, bool on) {
        a->setCheckable(true);
        a->setChecked(on);
    };
    checkChoice(g->mTrayIcon.data(), 3, s.DUTrayIcon);
    checkChoice(g->mShow.data(), 10, s.ShowLast);
    for (int i = 0; i <= 10; ++i)
        g->mTransparancyLevel[i]->setText(QStringLiteral("%1 %").arg(i * 10));
    checkChoice(g->mTransparancyLevel.data(), 11, s.GraphTransparent);
    checkChoice(g->mGrid.data(), 5, s.ShowGridEvery);
    // mCaptionSmall is set again below just when its setting is on, so without this pass an old
    // mark would stay.
    for (QAction *a : {g->mWindowStyle, g->mLockWindow, g->mStyle2D, g->mStyle3D, g->mStyle2DReal, g->mCaptionNone,
                       g->mCaptionSmall, g->mShowScale, g->mShowStats, g->mShowDownstream, g->mShowUpstream})
        check(a, false);
    check(g->mWindowStyle, s.flag(core::setting::GraphWindowStyle));
    check(g->mLockWindow, s.flag(core::setting::GraphLockWindow));
    check(g->mStyle2D, s.number(core::setting::GraphStyle) == 0);
    check(g->mStyle3D, s.number(core::setting::GraphStyle) == 1);
    // GraphStyle 0, 1 and 2 check one style entry each. Style 2 also shows the mShowLast and
    // mGridLines submenus and hides the downstream and upstream entries; other values do the
    // reverse.
    const bool histogram = s.number(core::setting::GraphStyle) == 2;
    check(g->mStyle2DReal, histogram);
    g->mShowLast->menuAction()->setVisible(histogram);
    g->mGridLines->menuAction()->setVisible(histogram);
    g->mShowDownstream->setVisible(!histogram);
    g->mShowUpstream->setVisible(!histogram);
    // "0" checks these three; "1" and any other text leave them clear.
    check(g->mCaptionNone, !s.notZero(core::setting::GraphBorderStyle));
    if (s.flag(core::setting::GraphBorderStyle)) {
        check(g->mCaptionSmall, true);
        // Overrides the GraphLockWindow mark set above, so this block has to stay after it.
        check(g->mLockWindow, false);
    }
    check(g->mShowScale, !s.notZero(core::setting::GraphScale));
    check(g->mShowStats, !s.notZero(core::setting::GraphStats));
    // GraphShow works like two bits: 1 checks downstream, 2 upstream, 3 both; another number
    // checks neither.
    check(g->mShowDownstream, s.number(core::setting::GraphShow) == 1 || s.number(core::setting::GraphShow) == 3);
    check(g->mShowUpstream, s.number(core::setting::GraphShow) == 2 || s.number(core::setting::GraphShow) == 3);
    return g->mMenu;
}

void popup(QMenu *menu) {
    if (menu)
        menu->popup(QCursor::pos());
}

} // namespace

void ShowContextMenu(const QString &context, int button) {
    if (button != 2)
        return;
    // "Disk" and "Graph" pass true, so their window is created if need be, whereas "Details" and
    // "Grid" do nothing without a main window.
    if (context == QLatin1String("Details"))
        showDetailsMenu();
    else if (context == QLatin1String("Grid"))
        showGridMenu();
    else if (context == QLatin1String("SpeedTestGrid"))
        nettools::ShowSpeedTestGridMenu(*forms().speedTest(), button);
    else if (context == QLatin1String("Disk"))
        popup(prepareDiskMenu(true));
    else if (context == QLatin1String("Graph"))
        popup(prepareGraphMenu(true));
}

QMenu *PrepareContextMenu(const QString &context, bool create) {
    if (context == QLatin1String("Disk"))
        return prepareDiskMenu(create);
    if (context == QLatin1String("Graph"))
        return prepareGraphMenu(create);
    return nullptr;
}

} // namespace mainwindow
