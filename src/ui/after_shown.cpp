/*
 * Hands a job to a zero-delay timer tied to the widget, either at once or from an event filter
 * that waits on the native window for its first expose event. Until then the filter owns the job
 * and is itself a child of the native window, so if that window is destroyed first, the job goes
 * with it unrun.
 */
#include "ui/after_shown.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace ui {

namespace {

// Watches a window's first exposure, then queues the job behind it and goes.
class FirstExposure : public QObject {
public:
    FirstExposure(QWidget *widget, QWindow *window, std::function<void()> job)
        : QObject(window), widget_(widget), job_(std::move(job)) {}

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            // Behind the exposure, so the window draws first.
            if (widget_)
                queue(widget_, std::move(job_));
            // The filter comes off here because deleteLater() acts only back in the event loop: a
            // second expose before then would queue a job already moved away.
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

    static void queue(QWidget *widget, std::function<void()> job) {
        QTimer::singleShot(0, widget, std::move(job));
    }

private:
    QPointer<QWidget> widget_;
    std::function<void()> job_;
};

} // namespace

void RunAfterShown(QWidget *window, std::function<void()> job) {
    if (!window || !job)
        return;
    // A widget without a native window of its own has a null handle and nothing to watch, so its
    // job is queued at once.
    QWindow *handle = window->isVisible() ? window->windowHandle() : nullptr;
    if (!handle || handle->isExposed()) {
        FirstExposure::queue(window, std::move(job));
        return;
    }
    handle->installEventFilter(new FirstExposure(window, handle, std::move(job)));
}

} // namespace ui
