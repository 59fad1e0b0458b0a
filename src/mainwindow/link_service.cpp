#include "mainwindow/link_service.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>

namespace mainwindow {

namespace {

class LinkAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vondrel.Link")
public:
    explicit LinkAdaptor(LinkService *service) : QDBusAbstractAdaptor(service), service_(service) {
        connect(service, &LinkService::itemChanged, this, &LinkAdaptor::Changed);
    }

public slots:
    QString Request(const QString &item, const QDBusMessage &message) {
        if (!LinkService::ItemNames().contains(item)) {
            // An item that is not in the table is refused.
            message.setDelayedReply(true);
            QDBusConnection::sessionBus().send(message.createErrorReply(
                QStringLiteral("org.vondrel.Link.UnknownItem"), QStringLiteral("No such item: ") + item));
            return QString();
        }
        return service_->item(item);
    }
    QStringList Items() { return LinkService::ItemNames(); }

signals:
    void Changed(const QString &item, const QString &text);

private:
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
    for (const QString &n : ItemNames())
        items_.insert(n, QString());
    for (const char *n : {"DDEAccount", "DDESpeedDown", "DDESpeedUp", "DDESiteDate", "DDESiteUsed", "DDESiteMax", "DDESiteURL"})
        items_[QString::fromLatin1(n)] = QStringLiteral("Unknown");
    new LinkAdaptor(this);
}

LinkService::~LinkService() {
    if (published_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
        bus.unregisterService(QString::fromLatin1(kServiceName));
    }
}

bool LinkService::publish() {
    if (published_)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (!bus.registerService(QString::fromLatin1(kServiceName)))
        return false;
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors)) {
        bus.unregisterService(QString::fromLatin1(kServiceName));
        return false;
    }
    published_ = true;
    return true;
}

QString LinkService::item(const QString &name) const { return items_.value(name); }

void LinkService::setItem(const QString &name, const QString &text) {
    auto it = items_.find(name);
    if (it == items_.end() || *it == text)
        return;
    *it = text;
    emit itemChanged(name, text);
}

} // namespace mainwindow

#include "link_service.moc"
