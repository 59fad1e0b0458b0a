/*
 * Changes where a top-level window stands among the others and whether it takes the focus. The
 * overloads taking a native id look the widget up with QWidget::find and hand it on; an unknown id
 * gives null, which the widget overloads ignore. Those step from the given widget to its top-level
 * window, so a child widget may be passed too.
 */
#include "lang/window_stack.h"

namespace lang {

namespace {

// Shows a window, without taking the focus unless asked to.
void ShowWindow(QWidget *window, bool activate) {
    if (!activate && !window->isVisible()) {
        // Qt reads this attribute while showing, so it is set just for the show() call and the
        // previous value is put back.
        const bool before = window->testAttribute(Qt::WA_ShowWithoutActivating);
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, before);
    } else {
        window->show();
    }
}

} // namespace

void SetTopMost(QWidget *window, bool onTop, bool activate) {
    if (!window)
        return;
    window = window->window();
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        // Changing the flags re-creates the native window; keep its place.
        const QPoint position = window->pos();
        const bool wasVisible = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (wasVisible)
            window->move(position);
    }
    // Qt hides a window whose flags change, so it has to be shown again before it is raised.
    ShowWindow(window, activate);
    window->raise();
    if (activate)
        window->activateWindow();
}

void SetTopMost(WId window, bool onTop, bool activate) { SetTopMost(QWidget::find(window), onTop, activate); }

void RaiseWindow(QWidget *window, bool activate) {
    if (!window)
        return;
    window = window->window();
    if (activate) {
        window->raise();
        window->activateWindow();
    } else {
        ShowWindow(window, false);
        window->raise();
    }
}

void RaiseWindow(WId window, bool activate) { RaiseWindow(QWidget::find(window), activate); }

void HideWindow(QWidget *window) {
    if (window)
        window->window()->hide();
}

void HideWindow(WId window) { HideWindow(QWidget::find(window)); }

} // namespace lang
