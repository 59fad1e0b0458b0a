/*
 * Keeps a table of named texts and serves it on the session bus. The program writes through
 * setItem, which signals inside the process and, for followed items, a second time; the adaptor
 * passes that second signal on to the bus. Bus calls come in through the adaptor, which checks the
 * item name before it reaches the service. The service works without a bus, as publish is a
 * separate step that may fail.
 */
#include "mainwindow/link_service.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>

#include <iterator>
#include <utility>

namespace mainwindow {

namespace {

// The bus face of LinkService: its public slots become the methods of the interface and its signal
// the bus signal. The trailing QDBusMessage parameter is filled in by Qt and is not part of the
// call's signature; it tells who is calling.
class LinkAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vondrel.Link")
public:
    explicit LinkAdaptor(LinkService *service) : QDBusAbstractAdaptor(service), service_(service) {
        connect(service, &LinkService::advisedItemChanged, this, &LinkAdaptor::Changed);
    }

public slots:
    QString Request(const QString &item, const QDBusMessage &message) {
        if (!known(item, message))
            return QString();
        return service_->item(item);
    }
    QStringList Items() { return LinkService::ItemNames(); }
    QString Advise(const QString &item, const QDBusMessage &message) {
        if (!known(item, message))
            return QString();
        service_->advise(message.service(), item);
        return service_->item(item);
    }
    // An empty item is refused here like an unknown one, so a bus client drops one item per call.
    void Unadvise(const QString &item, const QDBusMessage &message) {
        if (known(item, message))
            service_->unadvise(message.service(), item);
    }

signals:
    void Changed(const QString &item, const QString &text);

private:
    // An item that is not in the table is refused.
    static bool known(const QString &item, const QDBusMessage &message) {
        if (LinkService::ItemNames().contains(item))
            return true;
        // Holds back the automatic reply, so the caller receives the error alone and not the empty
        // text the slot returns.
        message.setDelayedReply(true);
        QDBusConnection::sessionBus().send(message.createErrorReply(QStringLiteral("org.vondrel.Link.UnknownItem"),
                                                                    QStringLiteral("No such item: ") + item));
        return false;
    }

    LinkService *service_;
};

} // namespace

const QStringList &LinkService::ItemNames() {
    static const QStringList names = {
        "DDEPath", "DDESpeedUp", "DDESpeedDown", "DDEDUUp", "DDEDUDown", "DDEProviderType", "DDEProvider",
        "DDEAccount", "DDEUsedTotal", "DDEUsedUpstream", "DDEUsedDownstream", "DDEUsedPack", "DDEMaxTotal",
        "DDEMaxUpstream", "DDEMaxDownstream", "DDETotal", "DDEUpstream", "DDEDownstream", "DDEPack", "DDEPacks",
        "DDEDate", "DDELogTotal", "DDEVersion", "DDESiteURL", "DDESiteMax", "DDESiteUsed", "DDESiteDate",
        "DDELogLine", "DDENetType", "DDENetSpeed", "DDENetIP", "DDENetName"};
    return names;
}

LinkService::LinkService(QObject *parent) : QObject(parent) {
    // Every name gets its entry here, because setItem changes existing entries and never adds one.
    for (const QString &n : ItemNames())
        items_.insert(n, QString());
    for (const char *n : {"DDEAccount", "DDESpeedDown", "DDESpeedUp", "DDESiteDate", "DDESiteUsed", "DDESiteMax", "DDESiteURL"})
        items_[QString::fromLatin1(n)] = QStringLiteral("Unknown");
    // Owned by this object as its child; publish exports it through ExportAdaptors.
    new LinkAdaptor(this);
}

LinkService::~LinkService() {
    // A service that never got the name has nothing on the bus to take back.
    if (published_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QString::fromLatin1(kServiceName));
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
    }
}

bool LinkService::publish() {
    if (published_)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The object first, then the name: a client may call the moment it
    // sees the name, and finds the object there.
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors))
        return false;
    if (!bus.registerService(QString::fromLatin1(kServiceName))) {
        // Undoes the first step, so a failed attempt leaves nothing registered and publish can be
        // called again.
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
        return false;
    }
    published_ = true;
    // A client that leaves the bus follows nothing any more.
    watcher_ = new QDBusServiceWatcher(this);
    watcher_->setConnection(bus);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &LinkService::clientLeft);
    return true;
}

// An unknown name gives an empty text, the same as an item not yet filled.
QString LinkService::item(const QString &name) const { return items_.value(name); }

void LinkService::setItem(const QString &name, const QString &text) {
    auto it = items_.find(name);
    // Writing the same text again signals nothing, so callers may set items repeatedly without
    // traffic on the bus.
    if (it == items_.end() || *it == text)
        return;
    *it = text;
    emit itemChanged(name, text);
    // A key in advised_ means at least one follower, since unadvise erases emptied sets.
    if (advised_.contains(name))
        emit advisedItemChanged(name, text);
}

bool LinkService::advise(const QString &client, const QString &item) {
    if (!items_.contains(item))
        return false;
    advised_[item].insert(client);
    // One watch serves all items of a client, so following a second item adds no other. Before
    // publish there is no watcher.
    if (watcher_ && !client.isEmpty() && !watcher_->watchedServices().contains(client))
        watcher_->addWatchedService(client);
    return true;
}

void LinkService::unadvise(const QString &client, const QString &item) {
    for (auto it = advised_.begin(); it != advised_.end();) {
        if (item.isEmpty() || it.key() == item)
            it->remove(client);
        // Takes the next position from erase, as the erased iterator is no longer valid.
        it = it->isEmpty() ? advised_.erase(it) : std::next(it);
    }
    // The watch stays while another item needs it: a client following DDEPack and DDEDate that
    // drops DDEPack is still watched for DDEDate.
    bool stillFollows = false;
    for (const auto &clients : std::as_const(advised_))
        stillFollows = stillFollows || clients.contains(client);
    if (watcher_ && !stillFollows)
        watcher_->removeWatchedService(client);
}

QStringList LinkService::advisors(const QString &item) const {
    QStringList out = advised_.value(item).values();
    // A set has no fixed order; sorting makes the result repeatable.
    out.sort();
    return out;
}

// With the item left at its empty default, this drops the client from every item.
void LinkService::clientLeft(const QString &client) { unadvise(client); }

} // namespace mainwindow

#include "link_service.moc"
