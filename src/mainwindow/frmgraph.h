// The floating traffic graph window: its pictures and labels laid out by its
// settings, its right-click menu, dragging, the mouse-over opacity timer and
// closing. Made by the window registry (forms().graph()).
#pragma once

#include "mainwindow/graph_drawing.h"
#include "mainwindow/graph_layout.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <array>

class QAction;
class QMenu;
namespace ui { class HelpCallBack; class ImageList; class CoolMenu; }

namespace mainwindow {

// A picture box: shows the last picture drawn into it.
class GraphPicture_Box : public QWidget {
public:
    using QWidget::QWidget;
    void setPicture(const QImage &image) {
        picture_ = image;
        update();
    }
    const QImage &picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage picture_;
};

class frmGraph : public QWidget {
    Q_OBJECT
public:
    explicit frmGraph(QWidget *parent = nullptr);
    ~frmGraph() override;

    void ActivateForm();
    void InitForm();
    void LoadMenu();
    // The context menu, built with its pictures when it is first asked for
    // (the items below are null until then).
    ui::CoolMenu *Menu();
    void ClearGraph();
    void DrawGraphBox();
    // The program is ending: a close then goes ahead.
    void setEnding(bool ending) { ending_ = ending; }

    std::array<GraphPicture_Box *, 2> picDUMeter{};
    std::array<QLabel *, 2> lblScaleBox{};
    QLabel *lblStats = nullptr;
    QTimer *tmrMouse = nullptr;
    ui::ImageList *imgMenu = nullptr;
    ui::HelpCallBack *HelpObj = nullptr;
    ui::CoolMenu *mMenu = nullptr;
    QAction *mGraphClear = nullptr, *mShowDownstream = nullptr, *mShowUpstream = nullptr, *mShowStats = nullptr,
            *mShowScale = nullptr, *mLockWindow = nullptr, *mWindowStyle = nullptr, *mStyle2D = nullptr,
            *mStyle3D = nullptr, *mStyle2DReal = nullptr, *mCaptionSmall = nullptr, *mCaptionNone = nullptr;
    QMenu *mTransparancy = nullptr, *mStyle = nullptr, *mCaption = nullptr, *mShowLast = nullptr,
          *mGridLines = nullptr, *mTray = nullptr;
    std::array<QAction *, 11> mTransparancyLevel{};
    std::array<QAction *, 10> mShow{};
    std::array<QAction *, 5> mGrid{};
    std::array<QAction *, 3> mTrayIcon{};

    bool MouseInside = false;
    GraphColors colors{};

    void tmrMouse_Timer();
    // A close request: true when the close goes ahead. One by the user (the
    // close box, Alt+F4) only hides the window and turns the graph off.
    bool QueryUnload(bool byUser);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // New window flags, the window kept in its place (and hidden when they change).
    void setFlagsInPlace(Qt::WindowFlags flags);
    void saveGraph(const QString &name, const QString &value, QString &variable, bool init = true);
    void mTrayIcon_Click(int index);
    // The names of the menu's controls and pictures, built or not.
    static QStringList menuControlNames();
    bool ending_ = false;
};

} // namespace mainwindow
