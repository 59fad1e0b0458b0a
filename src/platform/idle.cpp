#include "platform/idle.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QLatin1String>
#include <QTimer>
#include <cstdlib>
#include <iterator>
#include <utility>

#ifdef VONDREL_HAVE_XSS
#include <xcb/screensaver.h>
#include <xcb/xcb.h>
#endif

namespace platform {

namespace {

// How long a desktop's idle monitor may take to answer. A busy machine
// answers late, and a late answer is still the user's idle time; nothing
// waits for it meanwhile, and a hung service runs out this bound (then the
// call ends with an error: no reading).
constexpr int kBusReplyBoundMs = 25000;

// The desktops' idle monitors, asked in this order.
struct BusMonitor {
    const char *service, *path, *interface, *method;
    IdleSource source;
};
constexpr BusMonitor kMonitors[] = {
    {"org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor",
     "GetIdletime", IdleSource::MutterIdleMonitor},
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
     "GetSessionIdleTime", IdleSource::ScreenSaver},
    {"org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver", "GetSessionIdleTime",
     IdleSource::ScreenSaver},
};
constexpr int kMonitorSteps = int(std::size(kMonitors));

QString envText(const char *name) { return QString::fromLocal8Bit(qgetenv(name)); }

// The reading in a monitor's reply; none for an error or a reply of
// another type.
std::optional<IdleReading> readingOf(const BusMonitor &monitor, const QDBusMessage &reply) {
    if (monitor.source == IdleSource::MutterIdleMonitor) {
        const QDBusReply<qulonglong> milliseconds = reply;
        if (milliseconds.isValid())
            return IdleReading{milliseconds.value(), 1};
        return std::nullopt;
    }
    // The interface counts in seconds. A desktop that answers in
    // milliseconds instead still reads as a time that grows while the user
    // is away and falls back at input, which is all the counter needs.
    const QDBusReply<uint> seconds = reply;
    if (seconds.isValid())
        return IdleReading{std::uint64_t(seconds.value()) * 1000u, 1000};
    return std::nullopt;
}

} // namespace

bool IsWaylandSession() {
    return !envText("WAYLAND_DISPLAY").isEmpty() ||
           envText("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

UserIdleTime::UserIdleTime(BusSource bus) : bus_(std::move(bus)) {}

UserIdleTime::~UserIdleTime() { closeX(); }

void UserIdleTime::setClock(Clock clock) { clock_ = std::move(clock); }

QDateTime UserIdleTime::now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

IdleAnswer UserIdleTime::read() {
    const QDateTime asked = now();
    if (!IsWaylandSession()) {
        if (const std::optional<IdleReading> reading = readX()) {
            last_ = IdleSource::X;
            return {reading, asked, now(), IdleSource::X};
        }
    }
    return answerFromBus(asked);
}

IdleAnswer UserIdleTime::answerFromBus(const QDateTime &at) {
    IdleAnswer out{std::nullopt, at, at, IdleSource::NoSource};
    if (question_ == Question::Out) {
        // Late: whatever it answers counts for nothing; a new one goes out.
        ++generation_;
        question_ = Question::None;
    } else if (answer_ && answer_->reading) {
        out = *answer_;
    }
    last_ = out.source;
    // Asked once the running handler is done, so that its other reads give
    // the same answer; there are no handlers without an application.
    if (question_ == Question::None && QCoreApplication::instance()) {
        question_ = Question::Due;
        QTimer::singleShot(0, &context_, [this] { sendQuestion(); });
    }
    return out;
}

void UserIdleTime::sendQuestion() {
    if (question_ != Question::Due)
        return;
    answer_.reset();
    const QDBusConnection bus = bus_ ? bus_() : QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        question_ = Question::None;
        return;
    }
    question_ = Question::Out;
    askedAt_ = now();
    ask(bus, 0, generation_);
}

void UserIdleTime::ask(const QDBusConnection &bus, int step, int generation) {
    const BusMonitor &monitor = kMonitors[step];
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(monitor.service), QLatin1String(monitor.path),
                                       QLatin1String(monitor.interface), QLatin1String(monitor.method));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kBusReplyBoundMs), &context_);
    // A watcher of a call that has finished meanwhile still signals it.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_, [this, watcher, bus, step, generation] {
        watcher->deleteLater();
        if (generation != generation_)
            return;
        const QDBusMessage reply = watcher->reply();
        const BusMonitor &asked = kMonitors[step];
        if (const std::optional<IdleReading> reading = readingOf(asked, reply)) {
            answer_ = IdleAnswer{reading, askedAt_, now(), asked.source};
            question_ = Question::None;
            return;
        }
        // No screen saver at its first path: the other would not answer
        // either.
        const bool noService = reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown");
        if (step + 1 < kMonitorSteps && !(asked.source == IdleSource::ScreenSaver && noService)) {
            ask(bus, step + 1, generation);
            return;
        }
        answer_ = IdleAnswer{std::nullopt, askedAt_, now(), IdleSource::NoSource};
        question_ = Question::None;
    });
}

void UserIdleTime::closeX() {
#ifdef VONDREL_HAVE_XSS
    if (connection_)
        xcb_disconnect(static_cast<xcb_connection_t *>(connection_));
#endif
    connection_ = nullptr;
}

// Through XCB rather than Xlib: a server that goes away at any point, even
// while the connection is being opened, leaves the connection in error and
// the call returns, where Xlib would end the whole process.
std::optional<IdleReading> UserIdleTime::readX() {
#ifdef VONDREL_HAVE_XSS
    const QString name = envText("DISPLAY");
    if (connection_ &&
        (xcb_connection_has_error(static_cast<xcb_connection_t *>(connection_)) || name != displayName_))
        closeX();
    if (name.isEmpty())
        return std::nullopt;
    if (!connection_) {
        int screen = 0;
        xcb_connection_t *connection = xcb_connect(name.toLocal8Bit().constData(), &screen);
        connection_ = connection;
        displayName_ = name;
        if (xcb_connection_has_error(connection)) {
            closeX();
            return std::nullopt;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (; it.rem > 0 && screen > 0; --screen)
            xcb_screen_next(&it);
        const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
        if (it.rem == 0 || !extension || !extension->present) {
            closeX();
            return std::nullopt;
        }
        root_ = it.data->root;
    }
    auto *connection = static_cast<xcb_connection_t *>(connection_);
    xcb_screensaver_query_info_reply_t *info =
        xcb_screensaver_query_info_reply(connection, xcb_screensaver_query_info(connection, root_), nullptr);
    if (!info) {
        // The server went away (the next read opens the display again), or
        // refused the request.
        if (xcb_connection_has_error(connection))
            closeX();
        return std::nullopt;
    }
    const IdleReading reading{info->ms_since_user_input, 1};
    std::free(info);
    return reading;
#else
    return std::nullopt;
#endif
}

} // namespace platform
