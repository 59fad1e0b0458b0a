// The disk window: a small frameless window with one row per shown drive and
// a bold total row, moved by a left press and set up from its right-click menu.
#pragma once

#include "core/settings_values.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QMenu;
namespace ui { class HelpCallBack; }

namespace mainwindow {

class DiskInfoControl;

// Designed places, in pixels.
inline constexpr int kDiskHeadingTop = 3;
inline constexpr int kDiskLine1Top = 17;
inline constexpr int kDiskRowTop = 21;
inline constexpr int kDiskTotalGap = 4;   // 65 twips below Line2
inline constexpr int kDiskHeadings = 6;   // lblDiskInfo(0..5)

// How the ShowVolumeName flag maps onto a row's name mode: off hides the name,
// on shows it wide.
int DiskNameMode(bool showVolumeName);

class frmDiskInfo : public QWidget {
    Q_OBJECT
public:
    explicit frmDiskInfo(QWidget *parent = nullptr);

    void LoadMenu();
    // The right-click menu, built when it is first asked for (the items
    // below are null until then).
    QMenu *Menu();
    void ActivateForm();
    void InitForm();
    void UpdateVolume();
    void UpdateActivity();

    // The contents: built by the first InitForm (null and empty until then).
    QWidget *picDiskInfo = nullptr;
    QList<QLabel *> lblDiskInfo;
    QFrame *Line1 = nullptr;
    QFrame *Line2 = nullptr;
    QList<DiskInfoControl *> ctlDiskInfo;   // element 0 always loaded
    DiskInfoControl *ctlDiskInfoTotal = nullptr;

    QMenu *mPopup = nullptr;
    QAction *mPopupAlwaysOnTop = nullptr, *mShowVolumeName = nullptr, *mShowFree = nullptr, *mShowTotal = nullptr,
            *mShowUsed = nullptr, *mShowRW = nullptr, *mShowSpeed = nullptr;
    QMenu *mTransparancy = nullptr;
    QAction *mTransparancyLevel[11] = {};

    // The press handler of the window and its parts: the menu on the right
    // button, the move on the left one. button 0 only moves.
    void Pressed(int button, QPoint at); // at: where the button went down, on the screen

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Builds the headings, lines and rows the first time the window is set up.
    void buildContents();
    static QStringList contentNames();
    void toggleFlag(core::FlagSetting flag);
    void layoutRow(DiskInfoControl *row, bool bold);
    DiskInfoControl *makeRow();
    QPointer<ui::HelpCallBack> help_;
};

} // namespace mainwindow
