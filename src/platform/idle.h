// How long the user has left keyboard and pointer alone, as the session
// tells it: the X server's idle time through one connection kept for the
// object's life, or on a Wayland session (or without X) the desktop's idle
// monitor on the session bus.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

// One reading: the idle time and the step in which its source counts (a
// source that answers in whole seconds reads up to a second short).
struct IdleReading {
    std::uint64_t milliseconds = 0;
    std::uint64_t resolution = 1;
};

enum class IdleSource { NoSource, X, MutterIdleMonitor, ScreenSaver };

// True when the session is a Wayland one (WAYLAND_DISPLAY set, or
// XDG_SESSION_TYPE "wayland"): the X server there sees only its own
// clients' input, so its idle time says nothing about the user.
bool IsWaylandSession();

class UserIdleTime {
public:
    using BusSource = std::function<QDBusConnection()>;
    // bus: the session bus to ask (the process's session bus when empty).
    explicit UserIdleTime(BusSource bus = {});
    ~UserIdleTime();
    UserIdleTime(const UserIdleTime &) = delete;
    UserIdleTime &operator=(const UserIdleTime &) = delete;

    // On an X session the X screen-saver extension of the display named by
    // DISPLAY, through a connection opened on first use and kept (opened
    // again when DISPLAY names another display or the server went away);
    // otherwise, or when X gives nothing, org.gnome.Mutter.IdleMonitor's
    // GetIdletime, then org.freedesktop.ScreenSaver's GetSessionIdleTime,
    // each answer awaited serving events (the windows stay live) for up to
    // 25 seconds. nullopt when none answers.
    std::optional<IdleReading> read();
    // Where the last reading came from.
    IdleSource lastSource() const { return last_; }

private:
    std::optional<IdleReading> readX();
    std::optional<IdleReading> readBus();
    void closeX();

    BusSource bus_;
    void *connection_ = nullptr;   // the kept X connection (xcb_connection_t *)
    QString displayName_;          // the display it was opened on
    std::uint32_t root_ = 0;       // its screen's root window
    IdleSource last_ = IdleSource::NoSource;
};

} // namespace platform
