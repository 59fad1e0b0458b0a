// The per-drive tray icons: one icon per shown drive with data and one for all
// drives, picturing used space, read and write activity, or both, with the
// free space as tip. The set follows the drive table at each settings load;
// the disk timers repaint the icons.
#pragma once

#include "core/disk_stat.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace core { struct LangTexts; }

namespace mainwindow {

class frmMain;
class frm_tray_harddisk;

// The 16 x 16 picture by DriveTrayIconType (1 used-space bar, 2 activity,
// 3 both; any other style the plain background). Pixels of the mask colour
// (the button face) come out transparent.
QImage DrawHardDiskPicture(int style, int usedPercent, bool readActive, bool writeActive,
                           const QColor &maskColor);
// The bar's top row for a used share: 15 - p / 100 x 14, halves to even, p capped at 100.
int HardDiskBarTop(int usedPercent);
// The tip of drive n (0: all drives).
QString HardDiskTip(int driveIndex, const core::DiskStatRecord &record, const core::LangTexts &texts);
// The pieces of the wanted list, in order ("0" first when the all-drives item is
// chosen); empty for icon type 0. Each piece still needs its drive's Visible.
QStringList HardDiskTrayList(const core::DiskTable &table, int iconType);

class DiskTrayIcons : public QObject {
    Q_OBJECT
public:
    explicit DiskTrayIcons(frmMain *host);
    ~DiskTrayIcons() override;

    void UpdateHardDiskTrayList();
    void ShowNewForm(int driveIndex);
    bool RemoveTrayForm(const QStringList &list);
    void DrawHardDiskIcons();
    void DrawHardDiskIcon(frm_tray_harddisk *frm, int driveIndex);

    // The icons' forms in the order they were made; each one's "Tag" is its drive number.
    QList<QPointer<frm_tray_harddisk>> DiskTrayForms;

private:
    QPointer<frmMain> host_;
};

} // namespace mainwindow
