// How long the user has left keyboard and pointer alone, as the session
// tells it: the X server's idle time through one connection kept for the
// object's life, or on a Wayland session (or without X) the desktop's idle
// monitor on the session bus, asked without waiting for its answer.
#pragma once

#include <QDBusConnection>
#include <QDateTime>
#include <QObject>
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

// What a read gives: the reading (none when no source answered in time),
// the times between which the source took it (it was asked for at asked
// and its answer came at answered), and where it came from.
struct IdleAnswer {
    std::optional<IdleReading> reading;
    QDateTime asked, answered;
    IdleSource source = IdleSource::NoSource;
};

// True when the session is a Wayland one (WAYLAND_DISPLAY set, or
// XDG_SESSION_TYPE "wayland"): the X server there sees only its own
// clients' input, so its idle time says nothing about the user.
bool IsWaylandSession();

class UserIdleTime {
public:
    using BusSource = std::function<QDBusConnection()>;
    using Clock = std::function<QDateTime()>;
    // bus: the session bus to ask (the process's session bus when empty).
    explicit UserIdleTime(BusSource bus = {});
    ~UserIdleTime();
    UserIdleTime(const UserIdleTime &) = delete;
    UserIdleTime &operator=(const UserIdleTime &) = delete;

    // What stamps the readings' times (the system's clock until set).
    void setClock(Clock clock);

    // On an X session the X screen-saver extension of the display named by
    // DISPLAY, read now through a connection opened on first use and kept
    // (opened again when DISPLAY names another display or the server went
    // away).
    //
    // Otherwise, or when X gives nothing, the desktop's idle monitor on the
    // session bus, which is never waited for: a read gives the answer to the
    // question that went out after an earlier handler's read, and a new
    // question goes out once the running handler is done (so every read of
    // one handler gives the same answer). The question is
    // org.gnome.Mutter.IdleMonitor's GetIdletime, then
    // org.freedesktop.ScreenSaver's GetSessionIdleTime; each call is given
    // up after 25 seconds. An answer still on its way at the next read is
    // late: that read has no reading, the late answer counts for nothing,
    // and a new question goes out. The first read on the bus has none yet.
    IdleAnswer read();
    // A question to the session bus waits to go out or is on its way.
    bool asking() const { return question_ != Question::None; }
    // Where the last reading came from.
    IdleSource lastSource() const { return last_; }

private:
    enum class Question { None, Due, Out };

    std::optional<IdleReading> readX();
    IdleAnswer answerFromBus(const QDateTime &now);
    void sendQuestion();
    // Step 0 asks Mutter's monitor, steps 1 and 2 the screen saver at its
    // two paths.
    void ask(const QDBusConnection &bus, int step, int generation);
    void closeX();
    QDateTime now() const;

    BusSource bus_;
    Clock clock_;
    void *connection_ = nullptr;   // the kept X connection (xcb_connection_t *)
    QString displayName_;          // the display it was opened on
    std::uint32_t root_ = 0;       // its screen's root window
    IdleSource last_ = IdleSource::NoSource;

    // The bus's answers come to callbacks owned by this object.
    QObject context_;
    Question question_ = Question::None;
    int generation_ = 0;           // a question abandoned as late is one behind
    QDateTime askedAt_;            // when the question on its way went out
    std::optional<IdleAnswer> answer_;   // the answer to the last question
};

} // namespace platform
