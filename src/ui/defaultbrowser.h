// Opens a web address in the user's default browser: the desktop's default
// handler of "text/html" (asked from xdg-mime), started from its desktop
// entry with the address as one argument. No shell ever sees the address.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace ui {

// Lookup codes: 32 and above means a browser was found.
inline constexpr long kBrowserFound = 42;
inline constexpr long kBrowserNoProgram = 2;    // the entry names no program that can be found
inline constexpr long kBrowserNoEntry = 3;      // no readable desktop entry of that name
inline constexpr long kBrowserNoAssociation = 31; // no handler of text/html

// A desktop entry's command: the program and its arguments, field codes
// kept as written.
struct DesktopCommand {
    QString program;
    QStringList arguments;
};

// Reads the Exec key of a desktop entry's [Desktop Entry] group and splits it
// into words by the desktop-entry quoting rules; nothing when there is none.
std::optional<DesktopCommand> ReadDesktopEntryCommand(const QString &file);

// The arguments to start the browser with: each field code %u, %U, %f or %F
// becomes the address (the first only; the others are dropped), %i the
// entry's icon option, %c its name, %k the entry file; "%%" is "%"; other
// codes go. Without a file or address code the address is added last.
QStringList BrowserArguments(const QStringList &templ, const QString &url, const QString &icon = QString(),
                             const QString &name = QString(), const QString &entryFile = QString());

// The desktop entry file of a desktop file id, searched in $XDG_DATA_HOME
// and $XDG_DATA_DIRS ("applications" folders; a "-" in the id may stand for a
// sub-folder). Empty when none exists or the id is no plain file name.
QString FindDesktopEntry(const QString &desktopId);

// The browser's program path, looked up once per run (again while the
// cached path is shorter than 4 characters). code receives the lookup code.
QString FindDefaultBrowser(long &code);

// Starts the default browser with the address; true when a browser process
// was started. Nothing is started and nothing is shown when no browser is
// found.
bool OpenUrlInBrowser(const QString &url);

} // namespace ui
