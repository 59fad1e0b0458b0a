#include "platform/idle.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QEventLoop>
#include <QVariant>
#include <cstdlib>

#ifdef VONDREL_HAVE_XSS
#include <xcb/screensaver.h>
#include <xcb/xcb.h>
#endif

namespace platform {

namespace {

// How long a desktop's idle monitor may take to answer. A busy machine
// answers late, and a late answer is still the user's idle time; the wait
// serves events, so the windows stay live while a hung service runs out this
// bound (then the call ends with an error: no reading).
constexpr int kBusReplyBoundMs = 25000;

QString envText(const char *name) { return QString::fromLocal8Bit(qgetenv(name)); }

// The reply to call, awaited serving events, within kBusReplyBoundMs.
QDBusMessage callServingEvents(const QDBusConnection &bus, const QDBusMessage &call) {
    QDBusPendingCall pending = bus.asyncCall(call, kBusReplyBoundMs);
    if (!pending.isFinished()) {
        // A watcher of a call that has finished meanwhile still signals it.
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return pending.reply();
}

} // namespace

bool IsWaylandSession() {
    return !envText("WAYLAND_DISPLAY").isEmpty() ||
           envText("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

UserIdleTime::UserIdleTime(BusSource bus) : bus_(std::move(bus)) {}

UserIdleTime::~UserIdleTime() { closeX(); }

std::optional<IdleReading> UserIdleTime::read() {
    std::optional<IdleReading> reading;
    if (!IsWaylandSession()) {
        reading = readX();
        if (reading) {
            last_ = IdleSource::X;
            return reading;
        }
    }
    return readBus();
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

std::optional<IdleReading> UserIdleTime::readBus() {
    last_ = IdleSource::NoSource;
    const QDBusConnection bus = bus_ ? bus_() : QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;

    QDBusMessage mutter = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
        QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime"));
    const QDBusReply<qulonglong> fromMutter = callServingEvents(bus, mutter);
    if (fromMutter.isValid()) {
        last_ = IdleSource::MutterIdleMonitor;
        return IdleReading{fromMutter.value(), 1};
    }

    // The interface counts in seconds. A desktop that answers in
    // milliseconds instead still reads as a time that grows while the user
    // is away and falls back at input, which is all the counter needs.
    for (const char *path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}) {
        QDBusMessage saver = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.ScreenSaver"), QString::fromLatin1(path),
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetSessionIdleTime"));
        const QDBusReply<uint> fromSaver = callServingEvents(bus, saver);
        if (fromSaver.isValid()) {
            last_ = IdleSource::ScreenSaver;
            return IdleReading{std::uint64_t(fromSaver.value()) * 1000u, 1000};
        }
        // No such service: the other path would not answer either.
        if (fromSaver.error().type() == QDBusError::ServiceUnknown)
            break;
    }
    return std::nullopt;
}

} // namespace platform
