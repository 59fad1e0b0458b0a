// The program's tray items register with the desktop's StatusNotifierWatcher
// one at a time: each once the watcher has answered for the one before, and
// a moment after it, the same when a watcher comes back. A panel handed
// several items of one program at once may draw only some of them (XFCE's
// panel does so when another program's item is already there), although its
// watcher lists them all.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace mainwindow {

class RegistrationTurns : public QObject {
    Q_OBJECT
public:
    // The moment between the watcher's answer for one item and the next
    // item's registration: time for the host to take the item it was given.
    static constexpr int kSpacingMs = 300;

    explicit RegistrationTurns(QObject *parent = nullptr);

    // Puts who in line; begin runs when its turn comes. Asking again while
    // in line or holding the turn keeps the place and takes the new begin.
    void ask(QObject *who, std::function<void()> begin);
public slots:
    // who is done (its registration answered, given up or no longer
    // wanted), or leaves the line: the next turn follows.
    void done(QObject *who);

public:
    bool holds(const QObject *who) const { return current_ && current_ == who; }
    // Waiting for a turn (not holding it).
    bool waiting(const QObject *who) const;

private:
    struct Turn {
        QPointer<QObject> who;
        std::function<void()> begin;
    };
    void nextLater();
    void next();

    QList<Turn> line_;
    QPointer<QObject> current_;
    QTimer spacing_;
};

} // namespace mainwindow
