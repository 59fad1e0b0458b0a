#include "mainwindow/tray_item_names.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMetaClassInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace mainwindow {

namespace {

const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The toolkit's adaptor of the item interface on its item object.
QObject *itemAdaptor(QObject *item) {
    // QtDBus adaptors are direct children of the object they export, so deeper descendants need no
    // look.
    for (QDBusAbstractAdaptor *a : item->findChildren<QDBusAbstractAdaptor *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QMetaObject *mo = a->metaObject();
        const int info = mo->indexOfClassInfo("D-Bus Interface");
        // The adaptor is known by the interface it declares, as its class is not available here;
        // indexOfClassInfo gives -1 for one that declares none.
        if (info >= 0 && kItemInterface == QLatin1String(mo->classInfo(info).value()))
            return a;
    }
    return nullptr;
}

} // namespace

// The item object as the host sees it: Id and Title of its own, the rest the
// toolkit's.
class NamedTrayItem final : public QDBusVirtualObject {
    Q_OBJECT
public:
    NamedTrayItem(QObject *adaptor, const QDBusConnection &bus, const QString &id, std::function<QString()> title,
                  QObject *parent)
        : QDBusVirtualObject(parent), adaptor_(adaptor), bus_(bus), id_(id), title_(std::move(title)) {
        // Counting from methodOffset leaves out inherited signals such as destroyed(), which are
        // no part of the item interface. relay() takes no arguments, so signals of differing
        // signatures can all be connected to it.
        const QMetaObject *mo = adaptor->metaObject();
        const QMetaMethod relay = metaObject()->method(metaObject()->indexOfSlot("relay()"));
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
            if (mo->method(i).methodType() == QMetaMethod::Signal)
                connect(adaptor, mo->method(i), this, relay);
    }

    QString introspect(const QString &) const override {
        if (!adaptor_)
            return QString();
        const QMetaObject *mo = adaptor_->metaObject();
        const int info = mo->indexOfClassInfo("D-Bus Introspection");
        return info >= 0 ? QString::fromUtf8(mo->classInfo(info).value()) : QString();
    }

    // Returning false leaves the message to QtDBus; true means a reply or an error was sent from
    // here.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        if (!adaptor_)
            return false;
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (message.interface() == kProperties) {
            if (member == QLatin1String("Get") && args.size() == 2) {
                // Another interface and an unknown name both end as an invalid value, which
                // becomes an UnknownProperty error.
                const QVariant v = args[0].toString() == kItemInterface ? value(args[1].toString()) : QVariant();
                if (!v.isValid())
                    return connection.send(message.createErrorReply(
                        QDBusError::UnknownProperty, QStringLiteral("No such property ") + args[1].toString()));
                return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(v))));
            }
            if (member == QLatin1String("GetAll") && args.size() == 1) {
                QVariantMap all;
                if (args[0].toString() == kItemInterface) {
                    // The names come from the adaptor's own class, past the inherited objectName,
                    // and the values through value(), so Id and Title are replaced here just as
                    // they are in Get.
                    const QMetaObject *mo = adaptor_->metaObject();
                    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
                        const QString name = QString::fromLatin1(mo->property(i).name());
                        all.insert(name, value(name));
                    }
                }
                return connection.send(message.createReply(QVariant::fromValue(all)));
            }
            // Set ends here, and so does a Get or GetAll with the wrong number of arguments.
            return connection.send(
                message.createErrorReply(QDBusError::PropertyReadOnly, QStringLiteral("The item's properties are read-only")));
        }
        // D-Bus lets a method call leave its interface out, so an empty one is taken as meant for
        // the item.
        if (message.interface().isEmpty() || message.interface() == kItemInterface) {
            bool called = false;
            // invokeMethod looks the slot up by name and argument types and returns false if the
            // adaptor has none that fits; the host then gets the UnknownMethod error below instead
            // of an empty reply.
            if ((member == QLatin1String("Activate") || member == QLatin1String("ContextMenu") ||
                 member == QLatin1String("SecondaryActivate")) && args.size() == 2)
                called = QMetaObject::invokeMethod(adaptor_, member.toLatin1().constData(),
                                                   Q_ARG(int, args[0].toInt()), Q_ARG(int, args[1].toInt()));
            else if (member == QLatin1String("Scroll") && args.size() == 2)
                called = QMetaObject::invokeMethod(adaptor_, "Scroll", Q_ARG(int, args[0].toInt()),
                                                   Q_ARG(QString, args[1].toString()));
            if (called)
                return connection.send(message.createReply());
            return connection.send(
                message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method ") + member));
        }
        return false;
    }

private slots:
    // A change signal of the toolkit's item, sent from the item's path.
    void relay() {
        // The index is negative when relay() was not called by a signal, and then there is no name
        // to send on.
        if (!adaptor_ || senderSignalIndex() < 0)
            return;
        const QMetaMethod signal = sender()->metaObject()->method(senderSignalIndex());
        QDBusMessage out = QDBusMessage::createSignal(kItemPath, kItemInterface, QString::fromLatin1(signal.name()));
        // relay() does not receive the signal's argument, so the new status is read back from the
        // adaptor's property.
        if (signal.parameterCount() == 1 && signal.name() == "NewStatus")
            out << adaptor_->property("Status").toString();
        bus_.send(out);
    }

private:
    // The one place where the names are replaced, shared by Get and GetAll. A name the adaptor
    // lacks gives an invalid QVariant.
    QVariant value(const QString &name) const {
        if (name == QLatin1String("Id"))
            return id_;
        if (name == QLatin1String("Title"))
            return title_();
        return adaptor_->property(name.toLatin1().constData());
    }

    // Becomes null when the toolkit deletes its item, which is why each entry point tests it
    // first.
    QPointer<QObject> adaptor_;
    QDBusConnection bus_;
    QString id_;
    std::function<QString()> title_;
};

bool ShowNamedTrayIcon(QSystemTrayIcon &tray, const QString &id, std::function<QString()> title, QObject *owner) {
    // The previous stand-in went with the item when the icon was hidden.
    for (NamedTrayItem *old : owner->findChildren<NamedTrayItem *>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    // The toolkit's item for this icon is told by a tip no other icon has.
    const QString tip = tray.toolTip();
    // The address keeps two icons with the same id apart: id "speed" at address 4096 gives
    // "speed-4096" after the control character.
    const QString mark = QStringLiteral("\x01%1-%2").arg(id).arg(reinterpret_cast<quintptr>(&tray));
    // Set before show(), so the item can be told by its tooltip as soon as it is published.
    tray.setToolTip(mark);
    tray.show();
    bool named = false;
    // Each item has a connection of its own, named after the item and
    // numbered in the order the toolkit made them.
    const QString pattern =
        QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid());
    // For process 1234 the names tried are org.kde.StatusNotifierItem-1234-1, -2 and so on.
    // Numbers without a live connection are passed over, not taken as the end, because an earlier
    // icon's may be gone.
    for (int n = 1; n <= 100000 && !named; ++n) {
        // Constructing by name only looks up an existing connection; it opens none.
        QDBusConnection bus(pattern.arg(n));
        if (!bus.isConnected())
            continue;
        QObject *item = bus.objectRegisteredAt(kItemPath);
        if (!item || item->property("tooltip").toString() != mark)
            continue;
        QObject *adaptor = itemAdaptor(item);
        // The mark is unique, so no later connection could match either.
        if (!adaptor)
            break;
        auto *stand = new NamedTrayItem(adaptor, bus, id, title, owner);
        bus.unregisterObject(kItemPath, QDBusConnection::UnregisterNode);
        named = bus.registerVirtualObject(kItemPath, stand, QDBusConnection::SingleNode);
        if (!named) {
            // Puts the toolkit's item back, so the icon still answers, under the program's name.
            delete stand;
            bus.registerObject(kItemPath, item, QDBusConnection::ExportAdaptors);
        }
    }
    // Reached on success and failure alike, so the mark does not stay behind as the user's
    // tooltip.
    tray.setToolTip(tip);
    return named;
}

} // namespace mainwindow

#include "tray_item_names.moc"
