// A window's status bar that is made when it is first shown. A status bar
// measures its font as it is made and as each panel is added, which takes the
// font system; a window that starts in the tray and is never opened needs
// none of it. The panels are made at once (their texts can be set and read
// from the start) and go into the bar when it is made.
#pragma once

#include <QList>
#include <QWidget>

class QStatusBar;

namespace ui {

class StatusStrip : public QWidget {
    Q_OBJECT
public:
    explicit StatusStrip(QWidget *parent = nullptr);

    // Adds a panel, at its stretch, after those added before.
    void addPanel(QWidget *panel, int stretch);
    // The bar; null until the strip is first shown.
    QStatusBar *bar() const { return bar_; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Panel {
        QWidget *widget;
        int stretch;
    };
    QList<Panel> panels_;
    QStatusBar *bar_ = nullptr;
};

} // namespace ui
