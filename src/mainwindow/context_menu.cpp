#include "mainwindow/context_menu.h"

#include "base/values.h"
#include "core/context.h"
#include "mainwindow/forms.h"
#include "mainwindow/frm_disk_info.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/main_menus.h"
#include "nettools/frmspeedtest.h"
#include "ui/log_graph_widget.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace mainwindow {

namespace {

// Clears every item's check mark, then checks the one the setting names
// (none when the setting is no whole number or names no item).
void checkChoice(QAction *const *items, int count, const QString &setting) {
    for (int i = 0; i < count; ++i)
        if (items[i]) {
            items[i]->setCheckable(true);
            items[i]->setChecked(false);
        }
    const std::optional<int32_t> index = vb::ToLong(setting);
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
    checkChoice(m.mDetail, 2, core::ctx().settings.DetailsSize);
    m.mDetails->popup(QCursor::pos());
}

void checkFlag(QAction *item, const QString &setting) {
    if (!item)
        return;
    item->setCheckable(true);
    item->setChecked(setting == QLatin1String("1"));
}

void showDiskMenu() {
    auto *w = qobject_cast<frmDiskInfo *>(forms().window(QStringLiteral("frmDiskInfo")));
    if (!w)
        return;
    const core::SettingsValues &s = core::ctx().settings;
    checkFlag(w->mPopupAlwaysOnTop, s.DiskAlwaysOnTop);
    checkFlag(w->mShowFree, s.ShowFree);
    checkFlag(w->mShowRW, s.ShowRW);
    checkFlag(w->mShowSpeed, s.ShowSpeed);
    checkFlag(w->mShowTotal, s.ShowTotal);
    checkFlag(w->mShowUsed, s.ShowUsed);
    checkFlag(w->mShowVolumeName, s.ShowVolumeName);
    for (int i = 0; i <= 10; ++i)
        if (w->mTransparancyLevel[i])
            w->mTransparancyLevel[i]->setText(QStringLiteral("%1 %").arg(i * 10));
    checkChoice(w->mTransparancyLevel, 11, s.DiskTransparent);
    w->mPopup->popup(QCursor::pos());
}

} // namespace

void ShowContextMenu(const QString &context, int button) {
    if (button != 2)
        return;
    if (context == QLatin1String("Details"))
        showDetailsMenu();
    else if (context == QLatin1String("Grid"))
        showGridMenu();
    else if (context == QLatin1String("SpeedTestGrid"))
        nettools::ShowSpeedTestGridMenu(*forms().speedTest(), button);
    else if (context == QLatin1String("Disk"))
        showDiskMenu();
}

} // namespace mainwindow
