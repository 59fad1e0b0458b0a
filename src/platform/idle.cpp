#include "platform/idle.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QVariant>
#include <cstdlib>
#include <set>

#ifdef VONDREL_HAVE_XSS
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace platform {

namespace {

// A desktop's idle monitor answers at once or not at all: the call waits no
// longer than this, so a hung service holds the windows up only briefly.
constexpr int kBusTimeoutMs = 1500;

QString envText(const char *name) { return QString::fromLocal8Bit(qgetenv(name)); }

#ifdef VONDREL_HAVE_XSS
// Xlib reports a connection that broke to one handler for the whole process,
// whose default ends the process. The idle readers' connections are taken
// out of it: for them the handler returns, and the connection's own exit
// handler marks it broken; every other connection goes on to the handler
// that was there before.
// Made once and never destroyed: a reader may close its connection at the
// process's end, after the objects of static life made later than it are gone
// (the program keeps its reader in its shared state until then).
std::set<Display *> &readerDisplays() {
    static auto *displays = new std::set<Display *>;
    return *displays;
}
XIOErrorHandler &previousIOErrorHandler() {
    static XIOErrorHandler previous = nullptr;
    return previous;
}
int onIOError(Display *display) {
    if (readerDisplays().count(display))
        return 0;
    if (XIOErrorHandler previous = previousIOErrorHandler())
        return previous(display);
    return 0;
}
void takeOutOfIOErrorExit(Display *display) {
    static const bool installed = [] {
        previousIOErrorHandler() = XSetIOErrorHandler(onIOError);
        return true;
    }();
    (void)installed;
    readerDisplays().insert(display);
}
#endif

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
    // A connection that broke is closed without talking to the server
    // (Xlib skips its last exchange on a connection marked broken).
    if (display_) {
        XCloseDisplay(static_cast<Display *>(display_));
        readerDisplays().erase(static_cast<Display *>(display_));
    }
#endif
    display_ = nullptr;
    broken_ = false;
}

std::optional<IdleReading> UserIdleTime::readX() {
#ifdef VONDREL_HAVE_XSS
    const QString name = envText("DISPLAY");
    if (display_ && (broken_ || name != displayName_))
        closeX();
    if (name.isEmpty())
        return std::nullopt;
    if (!display_) {
        Display *display = XOpenDisplay(name.toLocal8Bit().constData());
        if (!display)
            return std::nullopt;
        int eventBase = 0, errorBase = 0;
        if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
            XCloseDisplay(display);
            return std::nullopt;
        }
        // A server that goes away must not end the program, as Xlib does by
        // default: the handler marks the connection broken and returns.
        takeOutOfIOErrorExit(display);
        XSetIOErrorExitHandler(
            display, [](Display *, void *self) { static_cast<UserIdleTime *>(self)->broken_ = true; }, this);
        display_ = display;
        displayName_ = name;
    }
    auto *display = static_cast<Display *>(display_);
    std::optional<IdleReading> result;
    if (XScreenSaverInfo *info = XScreenSaverAllocInfo()) {
        if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) && !broken_)
            result = IdleReading{info->idle, 1};
        XFree(info);
    }
    if (broken_)
        closeX();
    return result;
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
    const QDBusReply<qulonglong> fromMutter = bus.call(mutter, QDBus::Block, kBusTimeoutMs);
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
        const QDBusReply<uint> fromSaver = bus.call(saver, QDBus::Block, kBusTimeoutMs);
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
