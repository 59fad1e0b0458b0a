/*
 * Shows one tray icon through the StatusNotifierItem D-Bus interface. An item starts off the bus;
 * show() opens a connection for it, exports the item and its menu, and then registers with the
 * desktop's watcher, waiting for its turn if turns are shared. Setters store the new state and
 * mark it as due, and one function decides what the host is told and when. Calls from the host
 * come in through an adaptor and leave as queued activation signals. When the watcher's owner
 * changes, pending replies are made void and the item registers again with the new owner.
 */
#include "mainwindow/status_notifier_item.h"

#include "mainwindow/registration_turns.h"
#include "mainwindow/tray_host.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QtEndian>

#include <atomic>
#include <utility>
#include <mutex>

namespace mainwindow {

namespace {

// Hosts look for an item at this path when it registers by service name, so it is the same for
// every item.
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// QtDBus can only marshal these types once they are registered, so the constructor calls this
// before anything is exported. The flag keeps it to one run per process, whichever item comes
// first.
void registerTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<DBusImage>();
        qDBusRegisterMetaType<DBusImageList>();
        // The interface's properties name the list by its alias.
        qRegisterMetaType<DBusImageList>("mainwindow::DBusImageList");
        qDBusRegisterMetaType<DBusToolTip>();
    });
}

// Bus names are the process's: each item takes the next number.
int nextItemNumber() {
    // Atomic, so that items created in different threads could not share a number; the first item
    // gets 1.
    static std::atomic<int> last{0};
    return ++last;
}

} // namespace

// Sizes are compared before the pixel data, so pictures of different size are told apart cheaply.
bool operator==(const DBusImage &a, const DBusImage &b) {
    return a.width == b.width && a.height == b.height && a.data == b.data;
}

bool operator==(const DBusToolTip &a, const DBusToolTip &b) {
    return a.iconName == b.iconName && a.images == b.images && a.title == b.title && a.text == b.text;
}

// The order of the fields makes the wire type (iiay), as the introspection text declares it. The
// reading operator must take them in the same order.
QDBusArgument &operator<<(QDBusArgument &arg, const DBusImage &image) {
    arg.beginStructure();
    arg << image.width << image.height << image.data;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusImage &image) {
    arg.beginStructure();
    arg >> image.width >> image.height >> image.data;
    arg.endStructure();
    return arg;
}

// Written as (sa(iiay)ss); fields moved here must move in the reader and the introspection text
// too.
QDBusArgument &operator<<(QDBusArgument &arg, const DBusToolTip &tip) {
    arg.beginStructure();
    arg << tip.iconName << tip.images << tip.title << tip.text;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusToolTip &tip) {
    arg.beginStructure();
    arg >> tip.iconName >> tip.images >> tip.title >> tip.text;
    arg.endStructure();
    return arg;
}

// The list holds one picture in its own size, or nothing for a null image. A 16 x 16 picture takes
// 1024 bytes.
DBusImageList DBusPictures(const QImage &picture) {
    if (picture.isNull())
        return {};
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    // The bytes are left uninitialised because the loops below write every one of them.
    DBusImage out{argb.width(), argb.height(), QByteArray(argb.width() * argb.height() * 4, Qt::Uninitialized)};
    auto *to = reinterpret_cast<uchar *>(out.data.data());
    for (int y = 0; y < argb.height(); ++y) {
        // Rows are fetched one by one, so padding at the end of a row would not get into the data.
        const auto *row = reinterpret_cast<const quint32 *>(argb.constScanLine(y));
        // The interface wants ARGB in network byte order: 0xFF102030 goes out as FF 10 20 30 on
        // any machine.
        for (int x = 0; x < argb.width(); ++x, to += 4)
            qToBigEndian<quint32>(row[x], to);
    }
    return {out};
}

// The org.kde.StatusNotifierItem interface of one item.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_CLASSINFO("D-Bus Introspection", "  <interface name=\"org.kde.StatusNotifierItem\">\n"
                                       "    <property name=\"Category\" type=\"s\" access=\"read\"/>\n"
                                       "    <property name=\"Id\" type=\"s\" access=\"read\"/>\n"
                                       "    <property name=\"Title\" type=\"s\" access=\"read\"/>\n"
                                       "    <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
                                       "    <property name=\"WindowId\" type=\"i\" access=\"read\"/>\n"
                                       "    <property name=\"IconThemePath\" type=\"s\" access=\"read\"/>\n"
                                       "    <property name=\"Menu\" type=\"o\" access=\"read\"/>\n"
                                       "    <property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>\n"
                                       "    <property name=\"IconName\" type=\"s\" access=\"read\"/>\n"
                                       "    <property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                                       "    <property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>\n"
                                       "    <property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                                       "    <property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>\n"
                                       "    <property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                                       "    <property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>\n"
                                       "    <property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>\n"
                                       "    <method name=\"Activate\">\n"
                                       "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                                       "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"SecondaryActivate\">\n"
                                       "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                                       "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"ContextMenu\">\n"
                                       "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                                       "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"Scroll\">\n"
                                       "      <arg name=\"delta\" type=\"i\" direction=\"in\"/>\n"
                                       "      <arg name=\"orientation\" type=\"s\" direction=\"in\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"ProvideXdgActivationToken\">\n"
                                       "      <arg name=\"token\" type=\"s\" direction=\"in\"/>\n"
                                       "    </method>\n"
                                       "    <signal name=\"NewTitle\"/>\n"
                                       "    <signal name=\"NewIcon\"/>\n"
                                       "    <signal name=\"NewAttentionIcon\"/>\n"
                                       "    <signal name=\"NewOverlayIcon\"/>\n"
                                       "    <signal name=\"NewToolTip\"/>\n"
                                       "    <signal name=\"NewStatus\">\n"
                                       "      <arg name=\"status\" type=\"s\"/>\n"
                                       "    </signal>\n"
                                       "  </interface>\n")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ noName)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QString IconName READ noName)
    Q_PROPERTY(mainwindow::DBusImageList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ noName)
    Q_PROPERTY(mainwindow::DBusImageList OverlayIconPixmap READ noPictures)
    Q_PROPERTY(QString AttentionIconName READ attentionIconName)
    Q_PROPERTY(mainwindow::DBusImageList AttentionIconPixmap READ noPictures)
    Q_PROPERTY(QString AttentionMovieName READ noName)
    Q_PROPERTY(mainwindow::DBusToolTip ToolTip READ toolTip)

public:
    // Only the adaptor's signals go out on the bus, so those of the item are passed on here.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem *item) : QDBusAbstractAdaptor(item), item_(item) {
        connect(item, &StatusNotifierItem::NewTitle, this, &StatusNotifierItemAdaptor::NewTitle);
        connect(item, &StatusNotifierItem::NewIcon, this, &StatusNotifierItemAdaptor::NewIcon);
        connect(item, &StatusNotifierItem::NewAttentionIcon, this, &StatusNotifierItemAdaptor::NewAttentionIcon);
        connect(item, &StatusNotifierItem::NewToolTip, this, &StatusNotifierItemAdaptor::NewToolTip);
        connect(item, &StatusNotifierItem::NewStatus, this, &StatusNotifierItemAdaptor::NewStatus);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return item_->id(); }
    QString title() const { return item_->title(); }
    QString status() const { return item_->status(); }
    int windowId() const { return 0; }
    QDBusObjectPath menu() const { return QDBusObjectPath(kMenuPath); }
    // A left click has an action of its own; the menu is for the right one.
    bool itemIsMenu() const { return false; }
    QString noName() const { return QString(); }
    DBusImageList iconPixmap() const { return item_->pictures(); }
    DBusImageList noPictures() const { return {}; }
    QString attentionIconName() const { return item_->attentionIconName(); }
    DBusToolTip toolTip() const { return item_->toolTip(); }

public slots:
    // The host's coordinates are dropped; only the kind of click goes on to the item.
    void Activate(int, int) { item_->activate(QSystemTrayIcon::Trigger); }
    void SecondaryActivate(int, int) { item_->activate(QSystemTrayIcon::MiddleClick); }
    void ContextMenu(int, int) { item_->activate(QSystemTrayIcon::Context); }
    void Scroll(int, const QString &) { item_->scroll(); }
    void ProvideXdgActivationToken(const QString &token) { item_->takeActivationToken(token); }

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString &status);

private:
    StatusNotifierItem *item_;
};

// Nothing reaches the bus here: bus_ starts as an unconnected handle that show() replaces.
StatusNotifierItem::StatusNotifierItem(const QString &id, std::function<QString()> title, DBusMenuExporter::Source menu,
                                       RegistrationTurns &turns, QObject *parent)
    : QObject(parent), id_(id), title_(std::move(title)), bus_(QString()), turns_(&turns) {
    registerTypes();
    const int number = nextItemNumber();
    // Object paths belong to a connection, so a connection per item lets several icons in one
    // process export the same two paths.
    connectionName_ = QStringLiteral("pellor-tray-item-%1").arg(number);
    // Process 4242 names its first item org.kde.StatusNotifierItem-4242-1.
    service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(number);
    // Owned by this object as its child, which is also how ExportAdaptors finds it.
    new StatusNotifierItemAdaptor(this);
    menu_ = new DBusMenuExporter(std::move(menu), this);
    // Sends the title and tip that were held back while the menu was open.
    connect(menu_, &DBusMenuExporter::openChanged, this, [this](bool open) {
        if (!open)
            tellHost();
    });
    // Each failed attempt starts the timer anew with its own delay, so it must not repeat by
    // itself.
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &StatusNotifierItem::registerWithWatcher);
    attentionTimer_.setSingleShot(true);
    connect(&attentionTimer_, &QTimer::timeout, this, &StatusNotifierItem::endAttention);
}

StatusNotifierItem::~StatusNotifierItem() {
    // Given back even by an item that was never shown, so that no other item waits for one that is
    // gone.
    if (turns_)
        turns_->done(this);
    if (!shown_)
        return;
    // As a child it would otherwise be deleted only after this body, when its connection has been
    // closed already.
    delete watcher_;
    bus_.unregisterService(service_);
    bus_.unregisterObject(kMenuPath);
    bus_.unregisterObject(kItemPath);
    QDBusConnection::disconnectFromBus(connectionName_);
}

// Returns true at once if the item is shown already. Without a session bus it returns false and
// leaves the item unshown, so it can be called again.
bool StatusNotifierItem::show() {
    if (shown_)
        return true;
    bus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_);
    if (!bus_.isConnected())
        return false;
    shown_ = true;
    // The objects are exported before the service name is taken, so whoever sees the name finds
    // them in place.
    bus_.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors);
    menu_->exportOn(bus_, kMenuPath);
    bus_.registerService(service_);
    // The host reads everything when the item registers.
    toldTitle_ = title();
    // The told values record what the host knows; later changes are compared with them, and
    // nothing is due at this point.
    toldPictures_ = pictures_;
    toldTip_ = toolTip();
    iconDue_ = tipDue_ = false;
    // Set up before registering, so that a watcher that starts or restarts later is noticed.
    watcher_ = new QDBusServiceWatcher(kStatusNotifierWatcher, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &owner) { onWatcherOwnerChanged(owner); });
    registerInTurn();
    return true;
}

// Without shared turns the item registers at once. Otherwise the call is made when the turn comes,
// with a fresh count of attempts.
void StatusNotifierItem::registerInTurn() {
    if (!turns_) {
        registerWithWatcher();
        return;
    }
    turns_->ask(this, [this] {
        attempts_ = 0;
        registerWithWatcher();
    });
}

void StatusNotifierItem::registerWithWatcher() {
    // Each call carries its own number, so a reply can be recognised as outdated.
    const int generation = ++generation_;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kStatusNotifierWatcher, kStatusNotifierWatcherPath, kStatusNotifierWatcher,
                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    // Sent asynchronously, so a slow watcher does not block the event loop.
    auto *pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, kDesktopCallTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, generation] {
        // Comes before the check below, so outdated calls are freed as well; deletion is deferred
        // because the object is still emitting.
        pending->deleteLater();
        // If the owner changes while call 3 is out, the number becomes 4 and the late reply can
        // neither mark the item as registered nor end its new turn.
        if (generation != generation_)
            return;
        const QDBusMessage reply = pending->reply();
        registered_ = reply.type() == QDBusMessage::ReplyMessage;
        if (registered_) {
            attempts_ = 0;
        } else if (WatcherNotReady(reply.errorName()) && attempts_ < kWatcherMaxAttempts) {
            // A watcher's name comes on the bus before its object does; the
            // item keeps its turn meanwhile.
            retry_.start(WatcherRetryDelayMs(attempts_++));
            return;
        }
        // Reached after success and after a final failure alike, so an item that is refused does
        // not hold up the others.
        if (turns_)
            turns_->done(this);
    });
}

// A new owner knows nothing of earlier registrations, so the state starts over: replies on their
// way are made void and a waiting retry is cancelled.
void StatusNotifierItem::onWatcherOwnerChanged(const QString &owner) {
    ++generation_;
    retry_.stop();
    registered_ = false;
    // A host that went away closed no menu.
    menu_->forgetOpen();
    // An empty owner means that the name has left the bus. The item gives up its turn and waits
    // for the next owner.
    if (owner.isEmpty()) {
        if (turns_)
            turns_->done(this);
        return;
    }
    registerInTurn();
}

QString StatusNotifierItem::title() const { return title_ ? title_() : QString(); }

// While a message is up it takes the place of the normal tip, with its icon, title and text.
DBusToolTip StatusNotifierItem::toolTip() const {
    if (attention_)
        return {attentionIcon_, {}, messageTitle_, messageText_};
    return {QString(), {}, tip_, QString()};
}

// No comparison here: tellHost checks the converted picture against the last one announced.
void StatusNotifierItem::setIcon(const QImage &picture) {
    pictures_ = DBusPictures(picture);
    iconDue_ = true;
    tellHost();
}

void StatusNotifierItem::setToolTip(const QString &text) {
    if (text == tip_)
        return;
    tip_ = text;
    tipDue_ = true;
    tellHost();
}

// The due flags say that something may have changed, and the told values decide whether it really
// did. If the menu is open, the tip's flag stays set and closing the menu brings control back
// here.
void StatusNotifierItem::tellHost() {
    if (!shown_)
        return;
    // A picture goes out as it is painted, menu or not: the speed and drive
    // icons move every second, and a host draws them beside its menu.
    if (iconDue_) {
        iconDue_ = false;
        // A repaint with the same pixels sends no signal.
        if (!(pictures_ == toldPictures_)) {
            toldPictures_ = pictures_;
            emit NewIcon();
        }
    }
    // A tip waits while the menu is open, or may be: a host shows a changed
    // tooltip over it.
    if (menu_->isOpen())
        return;
    // The title is asked for only when a tip is due, and is announced before the tip.
    if (tipDue_) {
        // A title may follow the tip (a drive's name).
        const QString now = title();
        if (now != toldTitle_) {
            toldTitle_ = now;
            emit NewTitle();
        }
    }
    if (tipDue_) {
        tipDue_ = false;
        const DBusToolTip now = toolTip();
        // A tip that changed and changed back while the menu was open is not announced.
        if (!(now == toldTip_)) {
            toldTip_ = now;
            emit NewToolTip();
        }
    }
}

// Sends a desktop notification and also puts the item into its attention state for the same time.
// An unshown item only stores the message.
void StatusNotifierItem::showMessage(const QString &title, const QString &text, QSystemTrayIcon::MessageIcon kind,
                                     int msecs) {
    QStringList actions;
    switch (kind) {
    case QSystemTrayIcon::Information: attentionIcon_ = QStringLiteral("dialog-information"); break;
    case QSystemTrayIcon::Warning: attentionIcon_ = QStringLiteral("dialog-warning"); break;
    case QSystemTrayIcon::Critical:
        attentionIcon_ = QStringLiteral("dialog-error");
        // Actions go as pairs of key and label; only critical messages carry one.
        actions << QStringLiteral("default") << QStringLiteral("OK");
        break;
    default: attentionIcon_.clear(); break;
    }
    messageTitle_ = title;
    messageText_ = text;
    if (!shown_)
        return;
    // The notification's urgency: low, normal, critical.
    const uchar urgency = kind == QSystemTrayIcon::Critical ? 2 : kind == QSystemTrayIcon::Warning ? 1 : 0;
    QDBusMessage notify =
        QDBusMessage::createMethodCall(kNotifications, kNotificationsPath, kNotifications, QStringLiteral("Notify"));
    // The argument types must match the Notify signature exactly: the 0 is an unsigned id meaning
    // a new notification, and the urgency hint has to be a byte.
    notify << QCoreApplication::applicationName() << uint(0) << attentionIcon_ << title << text << actions
           << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue(urgency)}} << msecs;
    bus_.asyncCall(notify, kDesktopCallTimeoutMs);
    // Remembered so that a second message during attention does not announce the status again; the
    // icon is announced each time, as its kind may differ.
    const bool was = attention_;
    attention_ = true;
    // A further message restarts the time. A negative one counts as 0 here, though the
    // notification receives it unchanged.
    attentionTimer_.start(qMax(msecs, 0));
    emit NewAttentionIcon();
    if (!was)
        emit NewStatus(status());
    tipDue_ = true;
    tellHost();
}

void StatusNotifierItem::endAttention() {
    // Cleared before the signals and the tip check, because toolTip() goes by this flag.
    attention_ = false;
    messageTitle_.clear();
    messageText_.clear();
    emit NewAttentionIcon();
    emit NewStatus(status());
    // The normal tip has to replace the message the host was told about.
    tipDue_ = true;
    tellHost();
}

void StatusNotifierItem::activate(QSystemTrayIcon::ActivationReason reason) {
    // Tells the menu at once that the host acted, while the action itself waits for the event
    // loop. A queued call is dropped if the item is destroyed first.
    menu_->hostActed();
    // Acted on once the host has its answer: an action may open a window
    // that waits for the user.
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            // The toolkit raises the window the action activates with the
            // token the host gave (on Wayland; an X server needs none). The
            // token is this activation's: no program started afterwards
            // (the browser for a link) inherits it.
            const QByteArray token = std::exchange(activationToken_, QByteArray());
            // Without a token the environment is left as it is, both before and after the action.
            if (!token.isEmpty())
                qputenv("XDG_ACTIVATION_TOKEN", token);
            // After this only the local token is used, not the item's members.
            emit activated(reason);
            if (!token.isEmpty())
                qunsetenv("XDG_ACTIVATION_TOKEN");
        },
        Qt::QueuedConnection);
}

// Scrolling has no action of its own; it only counts as a sign of the host for the menu.
void StatusNotifierItem::scroll() { menu_->hostActed(); }

// The host sends the token ahead of the activation it belongs to, so it is kept until then; a
// newer one replaces it.
void StatusNotifierItem::takeActivationToken(const QString &token) { activationToken_ = token.toUtf8(); }

} // namespace mainwindow

#include "status_notifier_item.moc"
