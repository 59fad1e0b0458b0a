/*
 * Queues panels until the first show event builds the status bar and moves them into it in order;
 * later panels go straight to the bar.
 */
#include "ui/status_strip.h"

#include <QStatusBar>

namespace ui {

StatusStrip::StatusStrip(QWidget *parent) : QWidget(parent) {}

void StatusStrip::addPanel(QWidget *panel, int stretch) {
    if (bar_) {
        bar_->addWidget(panel, stretch);
        return;
    }
    panel->setParent(this);
    panel->hide();
    panels_.append({panel, stretch});
}

void StatusStrip::showEvent(QShowEvent *event) {
    if (!bar_) {
        bar_ = new QStatusBar(this);
        bar_->setSizeGripEnabled(false);
        bar_->setGeometry(rect());
        for (const Panel &p : std::as_const(panels_)) {
            bar_->addWidget(p.widget, p.stretch);
            // addPanel hid the panel explicitly, so it would stay hidden in the bar without this.
            p.widget->show();
        }
        panels_.clear();
        bar_->show();
    }
    QWidget::showEvent(event);
}

void StatusStrip::resizeEvent(QResizeEvent *event) {
    if (bar_)
        bar_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

} // namespace ui
