/*
 * Works out which kind of tray the desktop offers and announces a change of kind once it has held
 * still. The constructor asks the D-Bus watcher with a blocking call; later questions go out
 * asynchronously through askWatcher(), set off by a new watcher owner, a host signing off or the
 * retry timer. The answers end up in one flag, which kind() weighs against an embedded X11 tray.
 * Events that may alter the kind start the settle timer, and only its timeout emits changed().
 */
#include "mainwindow/tray_host.h"

#include "ui/x11.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QVariant>

#include <algorithm>

namespace mainwindow {

namespace {

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// How long the kinds of host must hold still before the icons follow.
constexpr int kSettleMs = 1000;

QDBusMessage hostRegisteredQuestion() {
    QDBusMessage get = QDBusMessage::createMethodCall(kStatusNotifierWatcher, kStatusNotifierWatcherPath, kProperties,
                                                      QStringLiteral("Get"));
    get << kStatusNotifierWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
    return get;
}

// Get wraps the property in a variant, so the bool is unwrapped from a QDBusVariant. An error or
// an empty reply counts as no host.
bool hostRegisteredAnswer(const QDBusMessage &reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

} // namespace

// Doubles from 100 ms: attempt 0 gives 100, attempt 5 gives 3200, and attempt 6 reaches 6400,
// which is cut to 5000. The loop stops once the limit is passed, so a large attempt cannot
// overflow the delay.
int WatcherRetryDelayMs(int attempt) {
    constexpr int kFirstMs = 100;
    constexpr int kLongestMs = 5000;
    int delay = kFirstMs;
    for (int i = 0; i < attempt && delay < kLongestMs; ++i)
        delay *= 2;
    return std::min(delay, kLongestMs);
}

// Errors that mean "ask again later"; askWatcher() takes any other error as the answer that no
// host is registered.
bool WatcherNotReady(const QString &errorName) {
    static const QLatin1String kNotReady[] = {
        QLatin1String("org.freedesktop.DBus.Error.UnknownObject"),
        QLatin1String("org.freedesktop.DBus.Error.UnknownInterface"),
        QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"),
        QLatin1String("org.freedesktop.DBus.Error.UnknownProperty"),
        QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"),
        QLatin1String("org.freedesktop.DBus.Error.NoReply"),
    };
    return std::any_of(std::begin(kNotReady), std::end(kNotReady),
                       [&](QLatin1String name) { return errorName == name; });
}

TrayHostWatch::TrayHostWatch(QObject *parent) : QObject(parent), bus_(QDBusConnection::sessionBus()) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    // Comparing with the last announced kind keeps a host that leaves and returns within the
    // settle time from causing a signal.
    connect(&settle_, &QTimer::timeout, this, [this] {
        const TrayKind now = kind();
        if (now != announced_) {
            announced_ = now;
            emit changed();
        }
    });
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &TrayHostWatch::askWatcher);

    if (bus_.isConnected()) {
        watcher_ =
            new QDBusServiceWatcher(kStatusNotifierWatcher, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString &, const QString &, const QString &owner) { onWatcherOwnerChanged(owner); });
        bus_.connect(kStatusNotifierWatcher, kStatusNotifierWatcherPath, kStatusNotifierWatcher,
                     QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(onHostRegistered()));
        bus_.connect(kStatusNotifierWatcher, kStatusNotifierWatcherPath, kStatusNotifierWatcher,
                     QStringLiteral("StatusNotifierHostUnregistered"), this, SLOT(onHostUnregistered()));
        // The first answer before the program decides how it starts.
        if (bus_.interface() && bus_.interface()->isServiceRegistered(kStatusNotifierWatcher).value()) {
            const QDBusMessage reply = bus_.call(hostRegisteredQuestion(), QDBus::Block, kDesktopCallTimeoutMs);
            statusNotifierHost_ = hostRegisteredAnswer(reply);
            if (reply.type() == QDBusMessage::ErrorMessage && WatcherNotReady(reply.errorName()))
                retry_.start(WatcherRetryDelayMs(attempts_++));
        }
    }
    // An embedded tray that comes or goes.
    trays_ = ui::x11::WatchSystemTrays([this] { settleLater(); });
    // The starting kind is the baseline, so changed() is emitted only for a departure from it.
    announced_ = kind();
}

TrayHostWatch::~TrayHostWatch() = default;

bool TrayHostWatch::embeddedTray() const { return ui::x11::SystemTrayPresent().value_or(false); }

TrayKind TrayHostWatch::kind() const {
    // A D-Bus host wins when an embedded tray is present too.
    if (statusNotifierHost_)
        return TrayKind::StatusNotifier;
    return embeddedTray() ? TrayKind::Embedded : TrayKind::None;
}

// Starting a running timer restarts it, so each new event prolongs the wait.
void TrayHostWatch::settleLater() { settle_.start(); }

void TrayHostWatch::onWatcherOwnerChanged(const QString &owner) {
    ++generation_; // answers of a former watcher no longer count
    retry_.stop();
    attempts_ = 0;
    // No host is assumed until the new owner answers; an empty owner means the watcher has left
    // the bus, so nobody is asked.
    statusNotifierHost_ = false;
    if (!owner.isEmpty())
        askWatcher();
    settleLater();
}

void TrayHostWatch::onHostRegistered() {
    statusNotifierHost_ = true;
    settleLater();
}

void TrayHostWatch::onHostUnregistered() {
    // Another host may still be there.
    attempts_ = 0;
    askWatcher();
}

void TrayHostWatch::askWatcher() {
    // Each question outdates the earlier ones, so a late answer cannot overwrite a newer one.
    const int generation = ++generation_;
    auto *pending = new QDBusPendingCallWatcher(bus_.asyncCall(hostRegisteredQuestion(), kDesktopCallTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, generation] {
        // Released before the generation check so that outdated calls are freed as well.
        pending->deleteLater();
        if (generation != generation_)
            return;
        const QDBusMessage reply = pending->reply();
        // While retries last, the flag keeps its value; once they are used up, the error falls
        // through and reads as no host.
        if (reply.type() == QDBusMessage::ErrorMessage && WatcherNotReady(reply.errorName()) &&
            attempts_ < kWatcherMaxAttempts) {
            retry_.start(WatcherRetryDelayMs(attempts_++));
            return;
        }
        attempts_ = 0;
        const bool registered = hostRegisteredAnswer(reply);
        if (registered != statusNotifierHost_) {
            statusNotifierHost_ = registered;
            settleLater();
        }
    });
}

} // namespace mainwindow
