// The tray menus for a desktop whose tray speaks StatusNotifierItem over the
// session bus (XFCE's panel, KDE Plasma, GNOME's AppIndicator extension,
// waybar...). Such a host shows only the menu an item hands it over D-Bus and
// never the pop-up the program draws itself on a right click, so each tray
// icon hands it a plain copy of its owner-drawn menu: the same items, the
// captions as they read in the user's language, check marks, enabled and
// shown states kept in line; choosing a copied item runs the original item.
#pragma once

#include <QHash>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;

namespace mainwindow {

// Whether the session bus has a StatusNotifierWatcher with a host registered:
// the tray icons then live on the D-Bus tray, not as windows embedded in a
// panel (the toolkit makes the same choice, once, when the first icon is
// made).
bool StatusNotifierHostRegistered();

class ExportedTrayMenu : public QObject {
public:
    // source gives the owner-drawn menu with its check marks brought in line
    // with the settings, null while it does not exist yet; create says
    // whether the menu's window may be made for it.
    using Source = std::function<QMenu *(bool create)>;

    explicit ExportedTrayMenu(Source source, QObject *parent = nullptr);
    ~ExportedTrayMenu() override;

    // The copy handed to the tray icon.
    QMenu *menu() { return menu_; }
    // Reads the original again (its window is not made for it) and brings
    // the copy in line.
    void Sync();

private:
    void sync(bool create);
    void mirror(QMenu *from, QMenu *to);
    void scheduleSync();

    Source source_;
    QPointer<QMenu> menu_;
    // Each copied menu's originals, in order.
    QHash<QMenu *, QList<QPointer<QAction>>> originals_;
    bool syncDue_ = false;
};

} // namespace mainwindow
