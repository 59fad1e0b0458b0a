// A client of the program's link items on a private session bus, shared by
// the tests that run the program as a real process.
#pragma once

#include "support/dbus_signal_log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

namespace apptest {

inline constexpr const char *kLinkService = "org.vondrel.pellor";

class LinkClient {
public:
    explicit LinkClient(const QString &busAddress)
        : name_(QStringLiteral("link-client-%1").arg(++counter_)),
          connection_(QDBusConnection::connectToBus(busAddress, name_)),
          changes_(std::make_unique<testsupport::DBusSignalLog>(connection_, QString::fromLatin1(kLinkService),
                                                                QStringLiteral("/Vondrel"),
                                                                QStringLiteral("org.vondrel.Link"),
                                                                QStringLiteral("Changed"))) {}
    ~LinkClient() {
        changes_.reset();
        QDBusConnection::disconnectFromBus(name_);
    }
    LinkClient(const LinkClient &) = delete;
    LinkClient &operator=(const LinkClient &) = delete;

    bool isConnected() const { return connection_.isConnected(); }
    // True once the program has published its link items.
    bool serviceUp() const {
        return connection_.interface()->isServiceRegistered(QString::fromLatin1(kLinkService)).value();
    }
    // The item's text, "<error>" when it is refused or nobody answers.
    QString item(const QString &name) const {
        QDBusInterface link(QString::fromLatin1(kLinkService), QStringLiteral("/Vondrel"),
                            QStringLiteral("org.vondrel.Link"), connection_);
        QDBusReply<QString> reply = link.call(QStringLiteral("Request"), name);
        return reply.isValid() ? reply.value() : QStringLiteral("<error>");
    }

    // Follows the item (an advise link): from now on the program announces
    // each change of it to this client. The item's text at that moment.
    QString follow(const QString &name) const {
        QDBusInterface link(QString::fromLatin1(kLinkService), QStringLiteral("/Vondrel"),
                            QStringLiteral("org.vondrel.Link"), connection_);
        QDBusReply<QString> reply = link.call(QStringLiteral("Advise"), name);
        return reply.isValid() ? reply.value() : QStringLiteral("<error>");
    }

    // Every text the program announced for a followed item since this client
    // connected, however briefly it held it.
    QSet<QString> announced(const QString &name) const {
        QSet<QString> texts;
        for (const QVariantList &args : changes_->emissions())
            if (args.size() == 2 && args.at(0).toString() == name)
                texts.insert(args.at(1).toString());
        return texts;
    }

    // The texts the program announced for a followed item, oldest first.
    QStringList announcedInOrder(const QString &name) const {
        QStringList texts;
        for (const QVariantList &args : changes_->emissions())
            if (args.size() == 2 && args.at(0).toString() == name)
                texts << args.at(1).toString();
        return texts;
    }

private:
    static inline int counter_ = 0;
    QString name_;
    QDBusConnection connection_;
    std::unique_ptr<testsupport::DBusSignalLog> changes_;
};

} // namespace apptest
