// The main window's link items for chat scripts and other programs, served on
// the session bus: service "org.vondrel.pellor", object "/Vondrel" (the link
// topic), interface "org.vondrel.Link" with Request(item) -> text, Items() ->
// names, and the signal Changed(item, text) for clients that follow an item.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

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
    // Sets an item's text; clients are told when it changed. Unknown names are ignored.
    void setItem(const QString &name, const QString &text);

signals:
    void itemChanged(const QString &name, const QString &text);

private:
    QMap<QString, QString> items_;
    bool published_ = false;
};

} // namespace mainwindow
