/*
 * Keeps the caption in a waiting string until the first show event moves it onto the frame;
 * captions set after that go straight there.
 */
#include "ui/group_frame.h"

#include <utility>

namespace ui {

GroupFrame::GroupFrame(const QString &title, QWidget *parent) : QGroupBox(parent), waiting_(title) {}

void GroupFrame::SetCaption(const QString &text) {
    if (shownOnce_)
        setTitle(text);
    else
        waiting_ = text;
}

void GroupFrame::showEvent(QShowEvent *event) {
    if (!shownOnce_) {
        shownOnce_ = true;
        setTitle(std::exchange(waiting_, QString()));
    }
    QGroupBox::showEvent(event);
}

} // namespace ui
