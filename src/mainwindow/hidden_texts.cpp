#include "mainwindow/hidden_texts.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

#include <utility>

namespace mainwindow {

HiddenTexts::HiddenTexts(QWidget *window) : QObject(window), window_(window) { window->installEventFilter(this); }

void HiddenTexts::setText(QLabel *label, const QString &text) {
    if (!label)
        return;
    if (window_->isVisible()) {
        waiting_.remove(label);
        label->setText(text);
        return;
    }
    auto it = waiting_.find(label);
    if (it == waiting_.end() || it->label.isNull() || it->label->text() != it->shownThen) {
        // The label's own text is the starting point (another writer may
        // have set it since).
        if (label->text() == text) {
            waiting_.remove(label);
            return;
        }
        waiting_.insert(label, Waiting{label, label->text(), text});
        return;
    }
    it->text = text;
}

QString HiddenTexts::text(const QLabel *label) const {
    if (!label)
        return QString();
    const auto it = waiting_.constFind(label);
    // A text set on the label directly after this one was put aside is the newer.
    if (it != waiting_.constEnd() && !it->label.isNull() && it->label->text() == it->shownThen)
        return it->text;
    return label->text();
}

void HiddenTexts::apply() {
    const QHash<const QLabel *, Waiting> waiting = std::exchange(waiting_, {});
    for (const Waiting &w : waiting) {
        if (!w.label.isNull() && w.label->text() == w.shownThen)
            w.label->setText(w.text);
    }
}

bool HiddenTexts::eventFilter(QObject *watched, QEvent *event) {
    // The show event comes before the window is mapped and drawn.
    if (watched == window_ && event->type() == QEvent::Show && !waiting_.isEmpty())
        apply();
    return QObject::eventFilter(watched, event);
}

} // namespace mainwindow
