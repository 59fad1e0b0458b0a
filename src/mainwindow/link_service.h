// The main window's link items for chat scripts and other programs, served on
// the session bus: service "org.vondrel.pellor", object "/Vondrel" (the link
// topic), interface "org.vondrel.Link" with Request(item) -> text, Items() ->
// names, Advise(item) -> text and Unadvise(item), and the signal
// Changed(item, text).
//
// Request answers an item's current text once. A client that follows an item
// (an advise link) calls Advise: it answers the current text, and from then
// on every change of the item is signalled with Changed until the client
// calls Unadvise or leaves the bus. Items that no client follows are not
// signalled, so the bus stays quiet while nobody listens.
#pragma once

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QDBusServiceWatcher;

namespace mainwindow {

class LinkService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kServiceName = "org.vondrel.pellor";
    static constexpr const char *kObjectPath = "/Vondrel";
    static constexpr const char *kInterface = "org.vondrel.Link";

    explicit LinkService(QObject *parent = nullptr);
    ~LinkService() override;

    // The 32 item names in their order.
    static const QStringList &ItemNames();

    // Registers on the session bus; false when there is no bus or the name is
    // taken (a second instance): the items still work inside the program.
    bool publish();
    bool isPublished() const { return published_; }

    QString item(const QString &name) const;
    // Sets an item's text; clients that follow it are told when it changed.
    // Unknown names are ignored.
    void setItem(const QString &name, const QString &text);

    // Follows item for the bus client client (its unique name); false for
    // an unknown item.
    bool advise(const QString &client, const QString &item);
    // Stops following item (every item when item is empty) for client.
    void unadvise(const QString &client, const QString &item = QString());
    // The clients that follow item.
    QStringList advisors(const QString &item) const;

signals:
    // Every change of an item, inside the program.
    void itemChanged(const QString &name, const QString &text);
    // A change of an item that a client follows (sent on the bus).
    void advisedItemChanged(const QString &name, const QString &text);

private:
    void clientLeft(const QString &client);

    QMap<QString, QString> items_;
    // Item -> the clients following it.
    QHash<QString, QSet<QString>> advised_;
    QDBusServiceWatcher *watcher_ = nullptr;
    bool published_ = false;
};

} // namespace mainwindow
