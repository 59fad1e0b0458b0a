#include "mainwindow/log_grid.h"

#include "ui/log_graph_widget.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace mainwindow {

LogGrid::LogGrid(QWidget *parent) : QTableWidget(parent) {
    setObjectName(QStringLiteral("Grid"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    verticalHeader()->setVisible(false);
    setRowCount(1);
}

void LogGrid::mousePressEvent(QMouseEvent *event) {
    emit mouseDown(ui::MouseButtonCode(event->button()));
    QTableWidget::mousePressEvent(event);
}

} // namespace mainwindow
