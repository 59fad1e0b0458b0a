/*
 * Shows the log bar graph in a widget and draws it lazily. DrawLogGraph only stores its arguments
 * and marks a drawing as due; draw() makes the picture when a paint event or one of the header's
 * getters asks for it, so several changes in between cost one drawing.
 */
#include "ui/log_graph_widget.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {

LogGraphWidget::LogGraphWidget(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("picDUMeter"));
    // The paint event lays the picture over the whole widget, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize LogGraphWidget::sizeHint() const { return QSize(361, 145); }   // 5415 x 2175 twips

LogGraphLook LogGraphWidget::look() const {
    LogGraphLook out;
    out.background = palette().color(QPalette::Button);
    out.text = palette().color(QPalette::ButtonText);
    out.font = font();
    return out;
}

void LogGraphWidget::DrawLogGraph(const LogTable &table, int barColumn, int secondColumn, int scrollPos,
                                  int visibleBars) {
    // Only the address is kept: the drawing reads the table as it stands when draw() runs, not as
    // it was at this call.
    table_ = &table;
    barColumn_ = barColumn;
    secondColumn_ = secondColumn;
    scrollPos_ = scrollPos;
    visibleBars_ = visibleBars;
    render();
}

void LogGraphWidget::render() {
    due_ = true;
    update();
}

void LogGraphWidget::draw() const {
    if (!due_)
        return;
    due_ = false;
    // A widget of no width or height still gets a picture of at least 1 x 1, since a QImage
    // without pixels is null and cannot be painted on.
    if (picture_.size() != size().expandedTo(QSize(1, 1)))
        picture_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    if (table_)
        complete_ = ui::DrawLogGraph(picture_, *table_, barColumn_, secondColumn_, scrollPos_, visibleBars_,
                                             look());
    else
        picture_.fill(look().background);
}

void LogGraphWidget::paintEvent(QPaintEvent *) {
    draw();
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

void LogGraphWidget::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    render();
}

void LogGraphWidget::mousePressEvent(QMouseEvent *event) {
    emit mouseDown(MouseButtonCode(event->button()));
    QWidget::mousePressEvent(event);
}

int MouseButtonCode(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

} // namespace ui
