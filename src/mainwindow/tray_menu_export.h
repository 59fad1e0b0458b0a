// The tray menus for a desktop whose tray speaks StatusNotifierItem over the
// session bus (XFCE's panel, KDE Plasma, LXQt, GNOME's AppIndicator
// extension, waybar...). Such a host shows only the menu an item exports over
// com.canonical.dbusmenu and never the pop-up the program draws itself on a
// right click, so each tray icon exports its owner-drawn menu as it stands:
// the same items, the captions as they read in the user's language, check
// marks, enabled and shown states; choosing an item there runs the item. The
// host is told of a change only when an item changed, and its check marks are
// brought in line with the settings when the host is about to show it.
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <functional>

class QAction;
class QMenu;

namespace mainwindow {

// One item of the menu with its children, as GetLayout sends it:
// (ia{sv}av), each child a variant holding the same structure.
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};

// An item's properties (ia{sv}) and the names of properties an item lost
// (ias), as ItemsPropertiesUpdated and GetGroupProperties send them.
struct DBusMenuItem {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemList = QList<DBusMenuItem>;
struct DBusMenuItemKeys {
    int id = 0;
    QStringList properties;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;

// One event of EventGroup: (isvu).
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using DBusMenuEventList = QList<DBusMenuEvent>;

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuLayoutItem &item);
const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuLayoutItem &item);
QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuItem &item);
const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuItem &item);
QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuItemKeys &keys);
const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuItemKeys &keys);
QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuEvent &event);
const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuEvent &event);

// Makes the types above known to the bus layer (once per process).
void RegisterDBusMenuTypes();

// A caption as a dbusmenu label: the first access-key mark "&x" becomes
// "_x", "&&" a plain "&", and an underscore of the caption is doubled so
// that it shows as itself.
QString DBusMenuLabel(const QString &caption);

// The menu of one tray icon on the bus: what the com.canonical.dbusmenu
// methods answer, and the change signals. Item 0 is the menu itself.
class DBusMenuExporter : public QObject {
    Q_OBJECT
public:
    // source gives the owner-drawn menu with its check marks brought in line
    // with the settings, null while it does not exist yet; create says
    // whether the menu's window may be made for it (only when the host is
    // about to show the menu). It is first asked when the host first reads
    // the menu.
    using Source = std::function<QMenu *(bool create)>;

    explicit DBusMenuExporter(Source source, QObject *parent = nullptr);
    ~DBusMenuExporter() override;

    // Puts the menu on the connection at path, with its D-Bus interface.
    bool exportOn(QDBusConnection &bus, const QString &path);

    // The layout under parentId, depth levels down (-1: all), with the
    // properties named (all when none are); false for an unknown item.
    bool layout(int parentId, int depth, const QStringList &names, DBusMenuLayoutItem *out);
    uint revision() const { return revision_; }
    DBusMenuItemList groupProperties(const QList<int> &ids, const QStringList &names);
    // False for an unknown item.
    bool itemProperty(int id, const QString &name, QVariant *out);
    // An event the host sends: "clicked" runs the item, "opened" and
    // "closed" tell that the host shows the menu or a submenu. False for an
    // unknown item.
    bool hostEvent(int id, const QString &eventId);
    // The host is about to show the menu: its check marks are brought in
    // line. True when the host was told of a change. Some hosts (XFCE's
    // panel, gtk-sni-tray) never say that they opened or closed a menu: the
    // menu counts as open from here until the host's next event on the menu
    // or its item (see hostActed), or for kShownWithoutEventsMs when none
    // comes. A host asking again (a submenu, the menu shown anew) is showing
    // a menu again: the time starts over.
    bool aboutToShow(int id);
    static constexpr int kShownWithoutEventsMs = 60000;
    // The host acted on the menu's item itself (a click, a scroll): a menu
    // it was about to show without saying so is no longer shown.
    void hostActed();

    // The host has the menu (or one of its submenus) open, or is showing
    // it without saying so.
    bool isOpen() const { return !open_.isEmpty() || showing_.isActive(); }
    // Forgets what the host had open (a host that went away says nothing).
    void forgetOpen();

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const mainwindow::DBusMenuItemList &updatedProps,
                                const mainwindow::DBusMenuItemKeysList &removedProps);
    // The host opened the menu (true) or closed the last of it (false).
    void openChanged(bool open);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Node {
        QVariantMap properties;
        QList<int> children;
    };

    // Asks for the menu and reads it the first time the host asks anything.
    void readFirst();
    // Reads the menu again and tells the host what changed; true when it
    // told it something.
    bool refresh();
    // Asks for the menu (making it when create is true) without taking the
    // changes this makes for a change of the user's.
    void takeSource(bool create);
    void readMenu(QMenu *menu, int id, QHash<int, Node> &nodes);
    int idOf(QAction *action);
    void watch(QMenu *menu);
    void refreshLater();
    DBusMenuLayoutItem layoutOf(int id, int depth, const QStringList &names) const;

    Source source_;
    QPointer<QMenu> root_;
    QHash<int, Node> nodes_; // the menu as the host was last told it
    QHash<QAction *, int> ids_;
    QHash<int, QPointer<QAction>> actions_;
    QSet<QMenu *> watched_;
    QSet<int> open_;
    // From the host's AboutToShow until its next event.
    QTimer showing_;
    int nextId_ = 1;
    uint revision_ = 1;
    bool dirty_ = false;
    bool refreshDue_ = false;
    bool takingSource_ = false;
    bool readOnce_ = false;
};

} // namespace mainwindow

Q_DECLARE_METATYPE(mainwindow::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(mainwindow::DBusMenuItem)
Q_DECLARE_METATYPE(mainwindow::DBusMenuItemKeys)
Q_DECLARE_METATYPE(mainwindow::DBusMenuEvent)
