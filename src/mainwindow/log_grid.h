// The log grid: a read-only table whose header row names the log's columns.
// A mouse press reports its button.
#pragma once

#include <QTableWidget>

namespace mainwindow {

class LogGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit LogGrid(QWidget *parent = nullptr);

signals:
    // Button in the original's codes: 1 left, 2 right, 4 middle.
    void mouseDown(int button);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace mainwindow
