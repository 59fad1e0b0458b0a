#include "mainwindow/registration_turns.h"

#include <algorithm>

namespace mainwindow {

RegistrationTurns::RegistrationTurns(QObject *parent) : QObject(parent) {
    spacing_.setSingleShot(true);
    spacing_.setInterval(kSpacingMs);
    connect(&spacing_, &QTimer::timeout, this, &RegistrationTurns::next);
}

bool RegistrationTurns::waiting(const QObject *who) const {
    return std::any_of(line_.cbegin(), line_.cend(), [who](const Turn &t) { return t.who == who; });
}

void RegistrationTurns::ask(QObject *who, std::function<void()> begin) {
    if (!who)
        return;
    if (holds(who)) {
        // Asked again while its registration runs (a watcher that came
        // back): it starts over at once and keeps the turn.
        begin();
        return;
    }
    for (Turn &t : line_)
        if (t.who == who) {
            t.begin = std::move(begin);
            return;
        }
    // One that goes away leaves the line, and its turn passes on.
    connect(who, &QObject::destroyed, this, &RegistrationTurns::done, Qt::UniqueConnection);
    line_.append({who, std::move(begin)});
    if (!current_ && !spacing_.isActive())
        nextLater();
}

void RegistrationTurns::done(QObject *who) {
    line_.erase(std::remove_if(line_.begin(), line_.end(), [who](const Turn &t) { return !t.who || t.who == who; }),
                line_.end());
    if (current_ == who || !current_) {
        const bool was = current_ == who;
        current_ = nullptr;
        if (was)
            spacing_.start();
        else if (!spacing_.isActive())
            nextLater();
    }
}

void RegistrationTurns::nextLater() {
    // Never from inside the caller's own answer handling.
    QTimer::singleShot(0, this, [this] {
        if (!current_ && !spacing_.isActive())
            next();
    });
}

void RegistrationTurns::next() {
    if (current_)
        return;
    while (!line_.isEmpty()) {
        Turn t = line_.takeFirst();
        if (!t.who)
            continue;
        current_ = t.who;
        t.begin();
        return;
    }
}

} // namespace mainwindow
