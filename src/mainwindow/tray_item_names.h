// Each tray icon's own name on a D-Bus tray. The toolkit publishes every
// icon of a program under the program's name as its Id and title, so a host
// that remembers icons by Id (which to show, in which order) cannot tell the
// usage, speed and drive icons apart, and a list of hidden icons shows the
// same title three times. Once an icon is on the bus, its item object is
// answered through a stand-in that gives the icon's own Id and title and
// hands every other property, call and change signal to the toolkit's item.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QSystemTrayIcon;

namespace mainwindow {

// Shows the icon (as QSystemTrayIcon::show does) and, on a D-Bus tray, gives
// its item the Id and the title (read afresh at each ask). The stand-in lives as long as owner or until
// the icon is hidden. False when the icon's item was not found on the bus.
bool ShowNamedTrayIcon(QSystemTrayIcon &tray, const QString &id, std::function<QString()> title, QObject *owner);

} // namespace mainwindow
