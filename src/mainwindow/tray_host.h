// Which tray host holds the program's icons. A desktop's tray either speaks
// StatusNotifierItem over the session bus (a StatusNotifierWatcher with a host
// registered: XFCE's panel, KDE Plasma, LXQt, GNOME's AppIndicator extension,
// waybar...) or takes the icons as windows embedded in a panel (a tray holds
// the X screen's system-tray selection: trayer, tint2, stalonetray). Where
// both are there the D-Bus host is taken. Hosts come and go while the program
// runs: a panel that starts after an autostarted program, a panel or watcher
// that restarts, crashes or is switched off; the watch follows them.
#pragma once

#include "mainwindow/registration_turns.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QDBusServiceWatcher;

namespace mainwindow {

enum class TrayKind { None, StatusNotifier, Embedded };

// The StatusNotifierWatcher's name (also its interface's) and object on the
// session bus.
inline const QString kStatusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString kStatusNotifierWatcherPath = QStringLiteral("/StatusNotifierWatcher");
// A desktop service that does not answer within this is taken as not answering.
constexpr int kDesktopCallTimeoutMs = 5000;

class TrayHostWatch : public QObject {
    Q_OBJECT
public:
    explicit TrayHostWatch(QObject *parent = nullptr);
    ~TrayHostWatch() override;

    // A StatusNotifierWatcher with a host registered is on the session bus
    // (as last heard from the bus).
    bool statusNotifierHost() const { return statusNotifierHost_; }
    // A tray of embedded icons holds the X screen's selection (asked now).
    bool embeddedTray() const;
    // Where the icons go now; None without a host of either kind.
    TrayKind kind() const;
    // The order in which the program's items register with the watcher.
    RegistrationTurns &registrations() { return registrations_; }

signals:
    // The kind of host changed: sent once things settle, as a panel often
    // brings both kinds within a moment of each other.
    void changed();

private slots:
    void onHostRegistered();
    void onHostUnregistered();

private:
    void onWatcherOwnerChanged(const QString &owner);
    // Asks the watcher whether a host is registered; while its object is not
    // there yet, asks again later.
    void askWatcher();
    void settleLater();

    QDBusConnection bus_;
    RegistrationTurns registrations_;
    QDBusServiceWatcher *watcher_ = nullptr;
    std::unique_ptr<QObject> trays_;
    bool statusNotifierHost_ = false;
    TrayKind announced_ = TrayKind::None;
    QTimer settle_;
    QTimer retry_;
    int attempts_ = 0;
    int generation_ = 0;
};

// The delay before the n-th try (from 0) of a call to a StatusNotifierWatcher
// whose object is not there yet: growing, and bounded.
int WatcherRetryDelayMs(int attempt);
// How many tries are made before waiting for the watcher to come again.
constexpr int kWatcherMaxAttempts = 20;
// Whether a refused call to the watcher is worth trying again: its name is
// on the bus before its object is, and a restarting one may not answer yet.
bool WatcherNotReady(const QString &errorName);

} // namespace mainwindow
