// A tray icon on a desktop whose tray speaks StatusNotifierItem over the
// session bus: an object of the program's own under a bus name of its own
// (org.kde.StatusNotifierItem-<pid>-<n>), with the org.kde.StatusNotifierItem
// interface at /StatusNotifierItem and its menu over com.canonical.dbusmenu at
// /MenuBar, registered with the StatusNotifierWatcher in its turn among the
// program's items, and again whenever a watcher comes back. Balloons go to
// the desktop's notification service.
#pragma once

#include "mainwindow/tray_menu_export.h"

#include <QDBusArgument>
#include <QByteArray>
#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>

class QDBusServiceWatcher;
class QMenu;

namespace mainwindow {

class RegistrationTurns;

// One picture of an icon: (iiay), the pixels ARGB32 in network byte order.
struct DBusImage {
    int width = 0;
    int height = 0;
    QByteArray data;
};
using DBusImageList = QList<DBusImage>;

// A tooltip: (sa(iiay)ss), an icon name, its pictures, a title and a text.
struct DBusToolTip {
    QString iconName;
    DBusImageList images;
    QString title;
    QString text;
};

bool operator==(const DBusImage &a, const DBusImage &b);
bool operator==(const DBusToolTip &a, const DBusToolTip &b);
QDBusArgument &operator<<(QDBusArgument &arg, const DBusImage &image);
const QDBusArgument &operator>>(const QDBusArgument &arg, DBusImage &image);
QDBusArgument &operator<<(QDBusArgument &arg, const DBusToolTip &tip);
const QDBusArgument &operator>>(const QDBusArgument &arg, DBusToolTip &tip);

// A picture as the item's pictures: one entry of its own size, its pixels
// unpremultiplied ARGB32 with the bytes of each in network order (alpha,
// red, green, blue). Empty for a null picture.
DBusImageList DBusPictures(const QImage &picture);

class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    // id names the icon for the host (the same from start to start); title
    // is read afresh whenever the host asks; menu gives the icon's menu
    // (see DBusMenuExporter); turns orders the registrations of the
    // program's items.
    StatusNotifierItem(const QString &id, std::function<QString()> title, DBusMenuExporter::Source menu,
                       RegistrationTurns &turns, QObject *parent = nullptr);
    // Leaves the bus: the watcher drops the item.
    ~StatusNotifierItem() override;

    // Takes the item's bus name and registers it with the watcher once its
    // turn comes. False when the session bus cannot be reached.
    bool show();

    // The picture and the tip. A changed picture is announced at once,
    // whatever the menu does. While the host has the icon's menu open, or
    // may have it open without saying so, a changed tip (and the title that
    // follows it) is announced once the menu closes or the host acts again
    // (the latest only, and only when it is not what the host has), so that
    // no tooltip comes over the open menu.
    void setIcon(const QImage &picture);
    void setToolTip(const QString &text);
    // A balloon: a desktop notification, and the item asks for attention
    // for the time given with the message as its tooltip.
    void showMessage(const QString &title, const QString &text, QSystemTrayIcon::MessageIcon kind, int msecs);

    QString serviceName() const { return service_; }
    // The watcher has taken the item.
    bool isRegistered() const { return registered_; }
    DBusMenuExporter *menu() { return menu_; }

    // What the interface answers.
    QString id() const { return id_; }
    QString title() const;
    QString status() const { return attention_ ? QStringLiteral("NeedsAttention") : QStringLiteral("Active"); }
    const DBusImageList &pictures() const { return pictures_; }
    QString attentionIconName() const { return attention_ ? attentionIcon_ : QString(); }
    DBusToolTip toolTip() const;

    // What the host asks of the item. Any of it ends a hold of the tip for
    // a menu the host was about to show (see
    // DBusMenuExporter::aboutToShow). An activation token the host gives
    // serves the next activation only: it is in the process's environment
    // (where the toolkit reads it to raise the window the activation shows)
    // while that activation is handled, and taken out again, so that no
    // program started later inherits it.
    void activate(QSystemTrayIcon::ActivationReason reason);
    // The program has no action of its own for a scroll on its icons.
    void scroll();
    void takeActivationToken(const QString &token);

signals:
    // The host's clicks, as the toolkit's icon reports them.
    void activated(QSystemTrayIcon::ActivationReason reason);
    // Sent to the host through the interface.
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewToolTip();
    void NewStatus(const QString &status);

private:
    // Asks for a turn to register; registers when it comes.
    void registerInTurn();
    void registerWithWatcher();
    void onWatcherOwnerChanged(const QString &owner);
    void tellHost();
    void endAttention();

    QString id_;
    std::function<QString()> title_;
    QString connectionName_;
    QString service_;
    QDBusConnection bus_;
    DBusMenuExporter *menu_ = nullptr;
    QDBusServiceWatcher *watcher_ = nullptr;
    QPointer<RegistrationTurns> turns_;
    bool shown_ = false;
    bool registered_ = false;
    QTimer retry_;
    int attempts_ = 0;
    int generation_ = 0;

    QString tip_;
    DBusImageList pictures_;
    // What the host was last told of.
    QString toldTitle_;
    DBusImageList toldPictures_;
    DBusToolTip toldTip_;
    bool tipDue_ = false;
    bool iconDue_ = false;

    bool attention_ = false;
    QString attentionIcon_;
    QString messageTitle_;
    QString messageText_;
    QTimer attentionTimer_;

    QByteArray activationToken_;
};

} // namespace mainwindow

Q_DECLARE_METATYPE(mainwindow::DBusImage)
Q_DECLARE_METATYPE(mainwindow::DBusToolTip)
