// The picture the log bar graph is drawn on (a window's picDUMeter). It keeps
// the last drawing and repaints it; a change of size draws the same rows
// again at the new size. A drawing is made when it is first needed (shown or
// asked for), so a hidden graph and the sizes it passes through while its
// window is laid out cost nothing. A mouse press reports its button.
#pragma once

#include "ui/log_graph.h"

#include <QImage>
#include <QWidget>

namespace ui {

class LogTable;

class LogGraphWidget : public QWidget {
    Q_OBJECT
public:
    explicit LogGraphWidget(QWidget *parent = nullptr);

    // Draws rows scrollPos onwards of table (kept by reference for later
    // redraws; it must outlive this widget or the next call).
    void DrawLogGraph(const LogTable &table, int barColumn, int secondColumn, int scrollPos, int visibleBars);
    const QImage &picture() const {
        draw();
        return picture_;
    }
    // Whether the last drawing ran to its end.
    bool lastDrawComplete() const {
        draw();
        return complete_;
    }

    QSize sizeHint() const override;

signals:
    // Button in the original's codes: 1 left, 2 right, 4 middle.
    void mouseDown(int button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // A new drawing is due; it is made by draw().
    void render();
    void draw() const;
    LogGraphLook look() const;

    mutable QImage picture_;
    const LogTable *table_ = nullptr;
    int barColumn_ = 0, secondColumn_ = -1, scrollPos_ = 1, visibleBars_ = 30;
    mutable bool complete_ = false;
    mutable bool due_ = true;
};

// The original's code of a mouse button.
int MouseButtonCode(Qt::MouseButton button);

} // namespace ui
