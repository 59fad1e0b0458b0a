/*
 * Publishes a QMenu as com.canonical.dbusmenu, so that a tray host can draw it and report what the
 * user does. DBusMenuAdaptor takes the host's calls and hands them to DBusMenuExporter, which gets
 * the menu from its source and reads it into a table of nodes by id, with 0 for the root. Changes
 * in a watched menu mark that table dirty; refresh() reads the menu again, compares and signals
 * the difference. Events from the host trigger actions and keep the open state that openChanged
 * reports. The stream operators must keep to the signatures in the introspection text.
 */
#include "mainwindow/tray_menu_export.h"

#include "ui/coolmenu.h"
#include "ui/menu_separators.h"

#include <QAction>
#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMetaType>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

#include <mutex>

namespace mainwindow {

// Writes (ia{sv}av). Each child travels inside a variant because a D-Bus signature cannot refer to
// itself, so the nesting has to be hidden from it.
QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuLayoutItem &item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    // The element type is named up front, so an item without children still sends a correctly
    // typed empty array.
    arg.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DBusMenuLayoutItem &child : item.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuLayoutItem &item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    // An item that is read into twice must not keep the children of the first reading.
    item.children.clear();
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        DBusMenuLayoutItem inner;
        // A structure inside a variant arrives still packed as a QDBusArgument, and unpacking it
        // calls this operator again for the next level.
        child.variant().value<QDBusArgument>() >> inner;
        item.children.append(inner);
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

// Writes (ia{sv}), an item without its children, as used for property lists and updates.
QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuItem &item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuItem &item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}

// Writes (ias): the id and just the names of properties that an item no longer has.
QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuItemKeys &keys) {
    arg.beginStructure();
    arg << keys.id << keys.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuItemKeys &keys) {
    arg.beginStructure();
    arg >> keys.id >> keys.properties;
    arg.endStructure();
    return arg;
}

// Writes (isvu), in the order of the Event method's arguments; the reader below must take the
// fields in the same order.
QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuEvent &event) {
    arg.beginStructure();
    arg << event.id << event.eventId << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuEvent &event) {
    arg.beginStructure();
    arg >> event.id >> event.eventId >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

// Runs its body once per process, however many menus are exported. QtDBus can marshal these types
// only after they are registered, so the exporter calls this before it creates its adaptor.
void RegisterDBusMenuTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItem>();
        qDBusRegisterMetaType<DBusMenuItemList>();
        // The interface's signatures name the lists by their aliases.
        qRegisterMetaType<DBusMenuItemList>("mainwindow::DBusMenuItemList");
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qRegisterMetaType<DBusMenuItemKeysList>("mainwindow::DBusMenuItemKeysList");
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        qRegisterMetaType<DBusMenuEventList>("mainwindow::DBusMenuEventList");
    });
}

// Turns Qt's access key mark '&' into the '_' of dbusmenu labels. "&File && &Edit" becomes "_File
// & Edit": the first mark is kept, the doubled one gives a plain '&', and the second mark is
// dropped.
QString DBusMenuLabel(const QString &caption) {
    QString out;
    out.reserve(caption.size() + 2);
    bool keyMarked = false;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar ch = caption[i];
        // A plain underscore would be read as a key mark by the host, so it is doubled: "a_b"
        // becomes "a__b".
        if (ch == QLatin1Char('_')) {
            out += QStringLiteral("__");
        } else if (ch == QLatin1Char('&') && i + 1 < caption.size()) {
            // Moving on past the next character keeps the second '&' of a pair from being read as
            // a new mark.
            const QChar next = caption[++i];
            if (next == QLatin1Char('&')) {
                out += next;
            } else {
                // Only the first mark names the access key; a later one shows nothing.
                if (!keyMarked)
                    out += QLatin1Char('_');
                keyMarked = true;
                // The key itself may be an underscore, which still needs doubling: "&_x" becomes
                // "___x", one mark and one escaped character.
                out += next == QLatin1Char('_') ? QStringLiteral("__") : QString(next);
            }
        } else {
            // A '&' at the very end has nothing to mark and comes through here unchanged.
            out += ch;
        }
    }
    return out;
}

namespace {

const QString kType = QStringLiteral("type");
const QString kLabel = QStringLiteral("label");
const QString kEnabled = QStringLiteral("enabled");
const QString kVisible = QStringLiteral("visible");
const QString kToggleType = QStringLiteral("toggle-type");
const QString kToggleState = QStringLiteral("toggle-state");
const QString kChildrenDisplay = QStringLiteral("children-display");

QVariantMap rootProperties() { return {{kChildrenDisplay, QStringLiteral("submenu")}}; }

// Builds what the host is told about one action. Separators carry only a type and visibility, and
// the toggle keys are there only for checkable actions, so a change of kind makes keys vanish,
// which refresh() reports as removed.
QVariantMap itemProperties(const QAction *action, bool shown) {
    QVariantMap p;
    if (action->isSeparator()) {
        p.insert(kType, QStringLiteral("separator"));
    } else {
        // The shortcut after a tab is the owner-drawn menu's own.
        const QString text = ui::CoolMenuParseCaption(action->text()).sMenuText.section(QLatin1Char('\t'), 0, 0);
        // Only the part before the first tab is sent: a menu text of "Open", a tab and "Ctrl+O"
        // gives the label "Open".
        p.insert(kLabel, DBusMenuLabel(text));
        p.insert(kEnabled, action->isEnabled());
        if (action->menu())
            p.insert(kChildrenDisplay, QStringLiteral("submenu"));
        if (action->isCheckable()) {
            p.insert(kToggleType, QStringLiteral("checkmark"));
            p.insert(kToggleState, action->isChecked() ? 1 : 0);
        }
    }
    // A hidden line stays in the layout with visible set to false, so showing it again is a change
    // of a property and not of the layout.
    p.insert(kVisible, shown);
    return p;
}

// An empty list of names asks for all properties; names the item does not have are left out
// without an error.
QVariantMap only(const QVariantMap &properties, const QStringList &names) {
    if (names.isEmpty())
        return properties;
    QVariantMap out;
    for (const QString &name : names)
        if (const auto it = properties.constFind(name); it != properties.constEnd())
            out.insert(name, it.value());
    return out;
}

} // namespace

// The com.canonical.dbusmenu interface of one exported menu.
class DBusMenuAdaptor final : public QDBusAbstractAdaptor, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_CLASSINFO("D-Bus Introspection", "  <interface name=\"com.canonical.dbusmenu\">\n"
                                       "    <property name=\"Version\" type=\"u\" access=\"read\"/>\n"
                                       "    <property name=\"TextDirection\" type=\"s\" access=\"read\"/>\n"
                                       "    <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
                                       "    <property name=\"IconThemePath\" type=\"as\" access=\"read\"/>\n"
                                       "    <method name=\"GetLayout\">\n"
                                       "      <arg name=\"parentId\" type=\"i\" direction=\"in\"/>\n"
                                       "      <arg name=\"recursionDepth\" type=\"i\" direction=\"in\"/>\n"
                                       "      <arg name=\"propertyNames\" type=\"as\" direction=\"in\"/>\n"
                                       "      <arg name=\"revision\" type=\"u\" direction=\"out\"/>\n"
                                       "      <arg name=\"layout\" type=\"(ia{sv}av)\" direction=\"out\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"GetGroupProperties\">\n"
                                       "      <arg name=\"ids\" type=\"ai\" direction=\"in\"/>\n"
                                       "      <arg name=\"propertyNames\" type=\"as\" direction=\"in\"/>\n"
                                       "      <arg name=\"properties\" type=\"a(ia{sv})\" direction=\"out\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"GetProperty\">\n"
                                       "      <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
                                       "      <arg name=\"name\" type=\"s\" direction=\"in\"/>\n"
                                       "      <arg name=\"value\" type=\"v\" direction=\"out\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"Event\">\n"
                                       "      <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
                                       "      <arg name=\"eventId\" type=\"s\" direction=\"in\"/>\n"
                                       "      <arg name=\"data\" type=\"v\" direction=\"in\"/>\n"
                                       "      <arg name=\"timestamp\" type=\"u\" direction=\"in\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"EventGroup\">\n"
                                       "      <arg name=\"events\" type=\"a(isvu)\" direction=\"in\"/>\n"
                                       "      <arg name=\"idErrors\" type=\"ai\" direction=\"out\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"AboutToShow\">\n"
                                       "      <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
                                       "      <arg name=\"needUpdate\" type=\"b\" direction=\"out\"/>\n"
                                       "    </method>\n"
                                       "    <method name=\"AboutToShowGroup\">\n"
                                       "      <arg name=\"ids\" type=\"ai\" direction=\"in\"/>\n"
                                       "      <arg name=\"updatesNeeded\" type=\"ai\" direction=\"out\"/>\n"
                                       "      <arg name=\"idErrors\" type=\"ai\" direction=\"out\"/>\n"
                                       "    </method>\n"
                                       "    <signal name=\"ItemsPropertiesUpdated\">\n"
                                       "      <arg name=\"updatedProps\" type=\"a(ia{sv})\" direction=\"out\"/>\n"
                                       "      <arg name=\"removedProps\" type=\"a(ias)\" direction=\"out\"/>\n"
                                       "    </signal>\n"
                                       "    <signal name=\"LayoutUpdated\">\n"
                                       "      <arg name=\"revision\" type=\"u\" direction=\"out\"/>\n"
                                       "      <arg name=\"parent\" type=\"i\" direction=\"out\"/>\n"
                                       "    </signal>\n"
                                       "    <signal name=\"ItemActivationRequested\">\n"
                                       "      <arg name=\"id\" type=\"i\" direction=\"out\"/>\n"
                                       "      <arg name=\"timestamp\" type=\"u\" direction=\"out\"/>\n"
                                       "    </signal>\n"
                                       "  </interface>\n")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // The adaptor is a child of the exporter, so menu_ stays valid for as long as host calls can
    // arrive. The exporter's signals are repeated as the adaptor's own because only the adaptor is
    // exported on the bus.
    explicit DBusMenuAdaptor(DBusMenuExporter *menu) : QDBusAbstractAdaptor(menu), menu_(menu) {
        connect(menu, &DBusMenuExporter::LayoutUpdated, this, &DBusMenuAdaptor::LayoutUpdated);
        connect(menu, &DBusMenuExporter::ItemsPropertiesUpdated, this, &DBusMenuAdaptor::ItemsPropertiesUpdated);
    }

    uint version() const { return 3; }
    QString textDirection() const {
        return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
    }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    // The return value is the first out argument and the reference the second, in the order of the
    // introspection text.
    uint GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                   mainwindow::DBusMenuLayoutItem &layout) {
        if (!menu_->layout(parentId, recursionDepth, propertyNames, &layout))
            unknown(parentId);
        // Read after layout(), which may refresh the table and raise the revision, so that the
        // number belongs to the layout sent with it.
        return menu_->revision();
    }
    mainwindow::DBusMenuItemList GetGroupProperties(const QList<int> &ids, const QStringList &propertyNames) {
        return menu_->groupProperties(ids, propertyNames);
    }
    QDBusVariant GetProperty(int id, const QString &name) {
        QVariant value;
        if (!menu_->itemProperty(id, name, &value)) {
            unknown(id);
            // Over D-Bus the error reply has already been sent, so this value only satisfies the
            // return type.
            return QDBusVariant(QString());
        }
        return QDBusVariant(value);
    }
    // The event's data and timestamp are not used; the id and the event's name decide everything.
    void Event(int id, const QString &eventId, const QDBusVariant &, uint) {
        if (!menu_->hostEvent(id, eventId))
            unknown(id);
    }
    // An unknown id does not stop the rest: with events for 3, 99 and 4, where 99 is unknown, 3
    // and 4 are handled and 99 is returned.
    QList<int> EventGroup(const mainwindow::DBusMenuEventList &events) {
        QList<int> errors;
        for (const DBusMenuEvent &e : events)
            if (!menu_->hostEvent(e.id, e.eventId))
                errors.append(e.id);
        return errors;
    }
    bool AboutToShow(int id) { return menu_->aboutToShow(id); }
    // The returned ids are those whose preparation sent out a change; unknown ids go to idErrors
    // instead.
    QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors) {
        QList<int> updates;
        idErrors.clear();
        for (int id : ids) {
            QVariant unused;
            // Serves only to test whether the id exists, as aboutToShow() takes any id without
            // checking it.
            if (!menu_->itemProperty(id, kVisible, &unused))
                idErrors.append(id);
            else if (menu_->aboutToShow(id))
                updates.append(id);
        }
        return updates;
    }

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const mainwindow::DBusMenuItemList &updatedProps,
                                const mainwindow::DBusMenuItemKeysList &removedProps);
    void ItemActivationRequested(int id, uint timestamp);

private:
    void unknown(int id) {
        // An error reply needs a D-Bus call to answer, and there is none when a slot is called
        // directly.
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No menu item %1").arg(id));
    }

    DBusMenuExporter *menu_;
};

// The source is only stored here; it is first called when the host reads the menu. The types are
// registered before the adaptor is made, whose slots and signals use them.
DBusMenuExporter::DBusMenuExporter(Source source, QObject *parent) : QObject(parent), source_(std::move(source)) {
    RegisterDBusMenuTypes();
    new DBusMenuAdaptor(this);
    showing_.setSingleShot(true);
    // Never early: a coarse timer may fire a little before its time.
    showing_.setTimerType(Qt::PreciseTimer);
    showing_.setInterval(kShownWithoutEventsMs);
    // The host asked for the menu but sent no event in time. Unless something still counts as
    // open, the openChanged(true) sent by aboutToShow() is taken back.
    connect(&showing_, &QTimer::timeout, this, [this] {
        if (!isOpen())
            emit openChanged(false);
    });
}

void DBusMenuExporter::readFirst() {
    if (readOnce_)
        return;
    // The menu is asked for when the host first reads it, not when the icon
    // is made: a menu built on first use is not built for nothing. What the
    // host reads first needs no telling.
    readOnce_ = true;
    // A menu that the source does not have yet is not asked for here; layout() tries again while
    // there is none.
    takeSource(false);
    // Fills the table directly instead of through refresh(), so nothing is compared, no signal
    // goes out and the revision stays as it is.
    readMenu(root_, 0, nodes_);
    dirty_ = false;
}

// Destroyed menus take themselves out of watched_, so the pointers left here are all to living
// menus.
DBusMenuExporter::~DBusMenuExporter() {
    for (QMenu *m : std::as_const(watched_))
        m->removeEventFilter(this);
}

bool DBusMenuExporter::exportOn(QDBusConnection &bus, const QString &path) {
    // Exports the adaptor alone, so the exporter's own signals and methods do not appear on the
    // bus. It fails if the path is already taken.
    return bus.registerObject(path, this, QDBusConnection::ExportAdaptors);
}

// Asks the source for the menu, with create true only from aboutToShow(). While the source runs,
// refreshLater() sets dirty_ but schedules nothing, so the caller must read the menu afterwards.
void DBusMenuExporter::takeSource(bool create) {
    // Bringing check marks in line sets and clears them: whatever it really
    // changed is read once it is done.
    takingSource_ = true;
    QMenu *menu = source_ ? source_(create) : nullptr;
    takingSource_ = false;
    if (menu != root_) {
        // The table still describes the previous menu at this point, hence dirty_.
        root_ = menu;
        dirty_ = true;
    }
}

// An action keeps its id for as long as it lives, so ids the host holds stay right when lines
// move. The counter only rises, so an id is not handed to another action later.
int DBusMenuExporter::idOf(QAction *action) {
    if (const auto it = ids_.constFind(action); it != ids_.constEnd())
        return it.value();
    const int id = nextId_++;
    ids_.insert(action, id);
    actions_.insert(id, action);
    // Both directions are cleared together. Otherwise a new action allocated at the same address
    // would inherit the old id, and a late click would reach a dead pointer. The action serves
    // only as a key here, as it is already being destroyed.
    connect(action, &QObject::destroyed, this, [this, action, id] {
        ids_.remove(action);
        actions_.remove(id);
    });
    return id;
}

void DBusMenuExporter::watch(QMenu *menu) {
    // A menu is met again at each reading; without this test its destroyed signal would be
    // connected once more every time.
    if (watched_.contains(menu))
        return;
    watched_.insert(menu);
    menu->installEventFilter(this);
    connect(menu, &QObject::destroyed, this, [this, menu] {
        watched_.remove(menu);
        refreshLater();
    });
}

// Reads a menu and its submenus into nodes, depth first. Without a menu the node is left with no
// children, so an exporter whose source has nothing yet still offers an empty root.
void DBusMenuExporter::readMenu(QMenu *menu, int id, QHash<int, Node> &nodes) {
    Node &node = nodes[id];
    // For the other ids the properties were set by the level above, before it went down into the
    // submenu.
    if (id == 0)
        node.properties = rootProperties();
    if (!menu)
        return;
    watch(menu);
    const QList<QAction *> actions = menu->actions();
    QList<ui::MenuLine> lines;
    lines.reserve(actions.size());
    for (const QAction *a : actions)
        lines.append(
            {a->isSeparator(), ui::MenuLineWanted(a) && !ui::CoolMenuInvisible(ui::CoolMenuParseCaption(a->text()))});
    // The lines of one menu are judged together, and the result has a flag for each action at the
    // same index.
    const QList<bool> shown = ui::ShownMenuLines(lines);
    QList<int> children;
    children.reserve(actions.size());
    for (int i = 0; i < actions.size(); ++i) {
        QAction *a = actions[i];
        const int child = idOf(a);
        children.append(child);
        nodes[child].properties = itemProperties(a, shown[i]);
        if (QMenu *sub = a->menu())
            readMenu(sub, child, nodes);
    }
    // Looked up again instead of using the reference from above: the insertions since then may
    // have made the hash move its nodes.
    nodes[id].children = children;
}

// Reads the menu afresh, tells the host what differs and returns whether anything was sent. A
// change of structure sends LayoutUpdated alone, other changes only the properties concerned.
bool DBusMenuExporter::refresh() {
    dirty_ = false;
    QHash<int, Node> now;
    readMenu(root_, 0, now);
    // With equal sizes, and each new id found in the old table, both hold the same ids, so the
    // loop needs no second pass for removed items. If item 4 is replaced by item 9 the sizes
    // agree, but 9 is missing from the old table.
    bool layoutChanged = now.size() != nodes_.size();
    DBusMenuItemList updated;
    DBusMenuItemKeysList removed;
    for (auto it = now.constBegin(); !layoutChanged && it != now.constEnd(); ++it) {
        const auto before = nodes_.constFind(it.key());
        if (before == nodes_.constEnd() || before->children != it->children) {
            layoutChanged = true;
            break;
        }
        DBusMenuItem changed{it.key(), {}};
        // A key that was not there before compares as an invalid value and so counts as changed.
        for (auto p = it->properties.constBegin(); p != it->properties.constEnd(); ++p)
            if (before->properties.value(p.key()) != p.value())
                changed.properties.insert(p.key(), p.value());
        DBusMenuItemKeys lost{it.key(), {}};
        for (auto p = before->properties.constBegin(); p != before->properties.constEnd(); ++p)
            if (!it->properties.contains(p.key()))
                lost.properties.append(p.key());
        if (!changed.properties.isEmpty())
            updated.append(changed);
        if (!lost.properties.isEmpty())
            removed.append(lost);
    }
    // Replaced before the signals go out, so whoever reads the menu in answer to them gets the new
    // state.
    nodes_ = std::move(now);
    if (layoutChanged) {
        // Only the structure has a revision. The parent is given as 0, so the host takes the whole
        // tree as out of date, and the lists gathered so far are dropped.
        ++revision_;
        emit LayoutUpdated(revision_, 0);
        return true;
    }
    if (updated.isEmpty() && removed.isEmpty())
        return false;
    emit ItemsPropertiesUpdated(updated, removed);
    return true;
}

// Gathers a burst of changes into one reading: the first schedules it for the next turn of the
// event loop, and the later ones only leave dirty_ set.
void DBusMenuExporter::refreshLater() {
    dirty_ = true;
    if (refreshDue_ || takingSource_)
        return;
    refreshDue_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshDue_ = false;
        // A call from the host may have refreshed the table in the meantime, and then there is
        // nothing left to do.
        if (dirty_)
            refresh();
    });
}

bool DBusMenuExporter::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionRemoved:
    // Only noted, never swallowed: the menu still handles the event itself, and the reading waits
    // until the change is complete.
    case QEvent::ActionChanged: refreshLater(); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

// A depth of 0 gives the item alone, 1 adds its children without theirs, and a negative depth is
// passed down unchanged and so goes to the end of the tree.
DBusMenuLayoutItem DBusMenuExporter::layoutOf(int id, int depth, const QStringList &names) const {
    DBusMenuLayoutItem item;
    item.id = id;
    const Node node = nodes_.value(id);
    item.properties = only(node.properties, names);
    if (depth != 0)
        for (int child : node.children)
            item.children.append(layoutOf(child, depth < 0 ? depth : depth - 1, names));
    return item;
}

bool DBusMenuExporter::layout(int parentId, int depth, const QStringList &names, DBusMenuLayoutItem *out) {
    readFirst();
    // The source may have had no menu at the first reading. If it has one now, takeSource() marks
    // the table dirty and the refresh below reads it.
    if (!root_)
        takeSource(false);
    if (dirty_)
        refresh();
    // The caller's item is left untouched for an unknown parent.
    if (!nodes_.contains(parentId))
        return false;
    *out = layoutOf(parentId, depth, names);
    return true;
}

DBusMenuItemList DBusMenuExporter::groupProperties(const QList<int> &ids, const QStringList &names) {
    readFirst();
    if (dirty_)
        refresh();
    DBusMenuItemList out;
    // No ids means all items, in the hash's order, which is not that of the menu. Unknown ids are
    // left out of the answer.
    const QList<int> wanted = ids.isEmpty() ? nodes_.keys() : ids;
    for (int id : wanted)
        if (const auto it = nodes_.constFind(id); it != nodes_.constEnd())
            out.append({id, only(it->properties, names)});
    return out;
}

// The result tells only whether the id exists; a property the item lacks still returns true, with
// an invalid value.
bool DBusMenuExporter::itemProperty(int id, const QString &name, QVariant *out) {
    readFirst();
    if (dirty_)
        refresh();
    const auto it = nodes_.constFind(id);
    if (it == nodes_.constEnd())
        return false;
    *out = it->properties.value(name);
    return true;
}

bool DBusMenuExporter::hostEvent(int id, const QString &eventId) {
    readFirst();
    // The root has no action, so 0 is let through by itself; the other ids must belong to an
    // action that still exists.
    if (id != 0 && !actions_.contains(id))
        return false;
    // Whatever the host says next, the menu is no longer only about to show.
    const bool wasShowing = showing_.isActive();
    // Whether the timer ran is noted before it is stopped, because the open state from before this
    // event is worked out further down.
    showing_.stop();
    if (eventId == QLatin1String("clicked")) {
        // Run once the host has its answer: an item may open a window that
        // waits for the user.
        QPointer<QAction> action = actions_.value(id);
        // The action may be deleted or disabled before this runs, so the guarded pointer and the
        // state are tested at that moment. A click on the root finds no action, and one on a
        // submenu's entry triggers nothing.
        QTimer::singleShot(0, this, [action] {
            if (action && action->isEnabled() && !action->menu())
                action->trigger();
        });
    }
    // Waiting to be shown counts as open, so an opened event after AboutToShow announces nothing
    // new. After opened and closed for the root, the set is empty again and openChanged(false)
    // goes out.
    const bool wasOpen = wasShowing || !open_.isEmpty();
    if (eventId == QLatin1String("opened")) {
        open_.insert(id);
    } else if (eventId == QLatin1String("closed")) {
        // The menu closing closes its submenus.
        if (id == 0)
            open_.clear();
        else
            open_.remove(id);
    }
    if (wasOpen != isOpen())
        emit openChanged(isOpen());
    return true;
}

// Prepares the menu for showing, whichever id is asked about. This is where the source is told to
// create the menu if need be.
bool DBusMenuExporter::aboutToShow(int) {
    readFirst();
    takeSource(true);
    // Taken before the timer starts, so a second AboutToShow for a menu already open is not
    // announced again.
    const bool wasOpen = isOpen();
    showing_.start();
    if (!wasOpen)
        emit openChanged(true);
    // Reads even if nothing was marked dirty, and after openChanged, so changes made by directly
    // connected listeners are in the reading. The result is the needUpdate answer to the host.
    return refresh();
}

// Ends the wait that aboutToShow() began, without an event from the host. Once an event has
// stopped the timer this does nothing, so a menu reported as opened stays open.
void DBusMenuExporter::hostActed() {
    if (!showing_.isActive())
        return;
    showing_.stop();
    if (!isOpen())
        emit openChanged(false);
}

// Drops the open ids and the wait together, before the signal, so a listener that asks isOpen()
// already finds the menu closed. Does nothing if it was closed, which keeps the signal from
// repeating.
void DBusMenuExporter::forgetOpen() {
    if (!isOpen())
        return;
    open_.clear();
    showing_.stop();
    emit openChanged(false);
}

} // namespace mainwindow

#include "tray_menu_export.moc"
