#include "mainwindow/tray_menu_export.h"

#include "ui/coolmenu.h"
#include "ui/menu_separators.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTimer>

namespace mainwindow {

bool StatusNotifierHostRegistered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.interface()->isServiceRegistered(watcher).value())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

ExportedTrayMenu::ExportedTrayMenu(Source source, QObject *parent)
    : QObject(parent), source_(std::move(source)), menu_(new QMenu) {
    // A host asks before it opens the menu: the check marks are read then.
    connect(menu_, &QMenu::aboutToShow, this, [this] { sync(true); });
}

ExportedTrayMenu::~ExportedTrayMenu() { delete menu_.data(); }

void ExportedTrayMenu::Sync() { sync(false); }

void ExportedTrayMenu::scheduleSync() {
    if (syncDue_)
        return;
    syncDue_ = true;
    QTimer::singleShot(0, this, [this] {
        syncDue_ = false;
        sync(false);
    });
}

void ExportedTrayMenu::sync(bool create) {
    if (!menu_)
        return;
    if (QMenu *from = source_(create))
        mirror(from, menu_);
}

void ExportedTrayMenu::mirror(QMenu *from, QMenu *to) {
    const QList<QAction *> actions = from->actions();
    QList<QPointer<QAction>> &known = originals_[to];
    bool same = known.size() == actions.size();
    for (int i = 0; same && i < actions.size(); ++i)
        same = known[i] == actions[i];
    if (!same) {
        // New items in the original: the copy is made again.
        for (QAction *old : to->actions()) {
            if (QMenu *sub = old->menu())
                originals_.remove(sub);
            to->removeAction(old);
            if (old->menu())
                old->menu()->deleteLater();
            else
                old->deleteLater();
        }
        known.clear();
        for (QAction *a : actions) {
            QAction *copy;
            if (a->menu()) {
                auto *sub = new QMenu(to);
                connect(sub, &QMenu::aboutToShow, this, [this] { sync(true); });
                copy = to->addMenu(sub);
            } else {
                copy = new QAction(to);
                to->addAction(copy);
                const QPointer<QAction> original(a);
                connect(copy, &QAction::triggered, this, [this, original] {
                    if (original && original->isEnabled())
                        original->trigger();
                    // What the item changed shows in the copy at once.
                    if (menu_)
                        sync(false);
                });
            }
            copy->setSeparator(a->isSeparator());
            connect(a, &QAction::changed, this, &ExportedTrayMenu::scheduleSync, Qt::UniqueConnection);
            known.append(a);
        }
    }

    QList<ui::MenuLine> lines;
    for (QAction *a : actions) {
        const ui::CMyItemData item = ui::CoolMenuParseCaption(a->text());
        lines.append({a->isSeparator(), ui::MenuLineWanted(a) && !ui::CoolMenuInvisible(item)});
    }
    const QList<bool> shown = ui::ShownMenuLines(lines);
    const QList<QAction *> copies = to->actions();
    for (int i = 0; i < actions.size() && i < copies.size(); ++i) {
        QAction *a = actions[i];
        QAction *copy = copies[i];
        if (!a->isSeparator()) {
            const ui::CMyItemData item = ui::CoolMenuParseCaption(a->text());
            // The shortcut after a tab is the owner-drawn menu's own.
            const QString text = item.sMenuText.section(QLatin1Char('\t'), 0, 0);
            if (copy->text() != text)
                copy->setText(text);
            copy->setCheckable(a->isCheckable());
            copy->setChecked(a->isCheckable() && a->isChecked());
            copy->setEnabled(a->isEnabled());
        }
        copy->setVisible(shown[i]);
        if (a->menu() && copy->menu())
            mirror(a->menu(), copy->menu());
    }
}

} // namespace mainwindow
