// What a desktop's D-Bus tray host reads of a StatusNotifierItem (its
// properties and its exported menu) and sends it (menu events).
#pragma once

#include "support/processes.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace snihost {

// One line of an exported menu.
struct MenuEntry {
    int id = 0;
    QVariantMap properties;
    QList<MenuEntry> children;

    bool visible() const { return properties.value(QStringLiteral("visible"), true).toBool(); }
    bool separator() const { return properties.value(QStringLiteral("type")).toString() == QLatin1String("separator"); }
    // The caption without its access-key mark.
    QString label() const {
        QString l = properties.value(QStringLiteral("label")).toString();
        return l.remove(QLatin1Char('_'));
    }
    bool checked() const { return properties.value(QStringLiteral("toggle-state")).toInt() == 1; }
    // The visible lines, separators as "-".
    QStringList shown() const {
        QStringList out;
        for (const MenuEntry &c : children)
            if (c.visible())
                out << (c.separator() ? QStringLiteral("-") : c.label());
        return out;
    }
    const MenuEntry *find(const QString &label) const {
        for (const MenuEntry &c : children) {
            if (c.visible() && c.label() == label)
                return &c;
            if (const MenuEntry *inner = c.find(label))
                return inner;
        }
        return nullptr;
    }
};

inline MenuEntry ReadEntry(const QDBusArgument &arg) {
    MenuEntry e;
    arg.beginStructure();
    arg >> e.id >> e.properties;
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        e.children << ReadEntry(child.variant().value<QDBusArgument>());
    }
    arg.endArray();
    arg.endStructure();
    return e;
}

class Item {
public:
    Item(const QDBusConnection &bus, const QString &service) : bus_(bus), service_(service) {}

    QString service() const { return service_; }
    QVariant property(const char *name) const {
        const QDBusMessage r = call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                    {QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(name)});
        return r.arguments().isEmpty() ? QVariant() : r.arguments().first().value<QDBusVariant>().variant();
    }
    QString text(const char *name) const { return property(name).toString(); }
    QString menuPath() const { return property("Menu").value<QDBusObjectPath>().path(); }
    QString tipTitle() const {
        const QDBusArgument arg = property("ToolTip").value<QDBusArgument>();
        QString icon, title, text;
        arg.beginStructure();
        arg >> icon;
        arg.beginArray();
        while (!arg.atEnd()) {
            int w, h;
            QByteArray data;
            arg.beginStructure();
            arg >> w >> h >> data;
            arg.endStructure();
        }
        arg.endArray();
        arg >> title >> text;
        arg.endStructure();
        return title;
    }
    // The whole menu as the host reads it, after telling the item it opens.
    MenuEntry menu() const {
        const QString path = menuPath();
        call(path, "com.canonical.dbusmenu", "AboutToShow", {0});
        const QDBusMessage r =
            call(path, "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
        if (r.arguments().size() < 2)
            return {};
        return ReadEntry(r.arguments().at(1).value<QDBusArgument>());
    }
    bool click(int id) const { return menuEvent(id, "clicked"); }

    // A menu event as a host sends it ("opened", "closed", "hovered", ...).
    bool menuEvent(int id, const char *eventId) const {
        const QDBusMessage r = call(menuPath(), "com.canonical.dbusmenu", "Event",
                                    {id, QString::fromLatin1(eventId), QVariant::fromValue(QDBusVariant(0)),
                                     static_cast<uint>(QDateTime::currentSecsSinceEpoch())});
        return r.type() == QDBusMessage::ReplyMessage;
    }

    // A method of the item or its menu, answered while the caller's own
    // services are served; an empty message when no answer came.
    QDBusMessage call(const QString &path, const char *interface, const char *member, const QVariantList &args) const {
        QDBusMessage m = QDBusMessage::createMethodCall(service_, path, QString::fromLatin1(interface),
                                                        QString::fromLatin1(member));
        m.setArguments(args);
        // The watcher lives in this thread: keep serving it while waiting.
        const QDBusPendingCall pending = bus_.asyncCall(m, 30000);
        testsupport::WaitUntil([&] { return pending.isFinished(); }, 35000);
        return pending.isFinished() ? pending.reply() : QDBusMessage();
    }

private:

    QDBusConnection bus_;
    QString service_;
};

} // namespace snihost
