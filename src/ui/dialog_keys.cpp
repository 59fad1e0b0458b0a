/*
 * Gives a window dialog-like keys through an event filter that is a child of the window and goes
 * with it. The filter acts only on key presses that reach the window itself, which Qt passes up
 * when the focused control ignores them. What it does not handle returns false and takes its usual
 * course.
 */
#include "ui/dialog_keys.h"

#include "ui/velnorbutton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace ui {

namespace {

class DialogKeys : public QObject {
public:
    DialogKeys(QWidget *window, std::function<void()> cancel)
        : QObject(window), window_(window), cancel_(std::move(cancel)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != window_ || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift and the keypad flag are let through; Enter on the keypad carries the latter.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        if (key->key() == Qt::Key_Escape && cancel_) {
            cancel_();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // A guarded pointer, because the press may run code that deletes the button; the
            // release is then skipped.
            QPointer<VelnorButton> button = qobject_cast<VelnorButton *>(window_->focusWidget());
            if (!button || !button->isEnabled() || !button->isVisible())
                return false;
            // Pressed and released as the button's own key, Space, so the
            // face, the sound, the click and the link are those of Space.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QApplication::sendEvent(button, &press);
            if (button) {
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                QApplication::sendEvent(button, &release);
            }
            return true;
        }
        return false;
    }

private:
    QWidget *window_;
    std::function<void()> cancel_;
};

} // namespace

void InstallDialogKeys(QWidget *window, std::function<void()> cancel) {
    if (window)
        new DialogKeys(window, std::move(cancel));
}

} // namespace ui
