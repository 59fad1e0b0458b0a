// A desktop without a tray host (no system tray available): hiding the main
// window would leave no way back to it, so it is minimized instead, and a
// second start on the same store asks the running program to show its main
// window. With a tray host, hiding stays hiding and a second start says
// nothing to the running one.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QWidget;

namespace mainwindow {

// True when a tray host can hold the program's icons.
bool TrayHostAvailable();

// Hides the window when a tray host exists, otherwise minimizes it.
void HideOrMinimize(QWidget *window);

// The local socket through which programs on the same store reach each
// other: beside the store when the path fits a socket address, otherwise in
// the user's runtime folder under a name derived from the store's path.
QString InstanceSocketPath(const QString &storePath);

// The running program's end of the channel: each request to show calls
// onShow. Listening replaces a socket left behind by a program that ended
// without removing it (the caller holds the store's instance lock).
class InstanceChannel : public QObject {
public:
    InstanceChannel(const QString &storePath, std::function<void()> onShow, QObject *parent = nullptr);
    ~InstanceChannel() override;
    bool isListening() const;

private:
    QLocalServer *server_;
    std::function<void()> onShow_;
};

// The second program's side: asks the program running on the store to show
// its main window. False when none answers.
bool AskRunningInstanceToShow(const QString &storePath);

// Shows the window minimized from the start. A window that is to take a
// place of its own takes it before: the toolkit moves a minimized window
// that is not mapped yet by mapping it as an ordinary one, which the window
// manager shows and focuses. Some window managers map a new window in the
// normal state whatever state it asked for: the first state the window
// manager gives the window is checked, and a normal one is turned into
// minimized once. Any later change is the user's or the program's.
void ShowMinimizedAtStart(QWidget *window);

// Brings a hidden or minimized window back to the front.
void ShowAndRaise(QWidget *window);

// Keeps a window that lives in the tray within the user's reach while no
// tray host is there, for as long as the window lives. A window put in the
// tray while no host is there (putInTray), or in the tray (inTray says so)
// when the last host goes, stands minimized in its place, as at a start
// without a host. Once a host comes, a window that stands so goes to the
// tray (is hidden), unless the user brought it up meanwhile (shown in the
// normal state after the window manager had it minimized): it then stays as
// the user has it. A window the user has up when the host goes stays up.
class TrayReach : public QObject {
public:
    // ready sets the window up, lays it out and places it before it stands
    // minimized.
    TrayReach(QWidget *window, std::function<bool()> inTray, std::function<void()> ready);
    ~TrayReach() override;

    // Hides the window where a tray host is; otherwise it stands minimized
    // until one comes.
    void putInTray();
    // The window stands minimized for want of a tray host (and the user
    // has not brought it up since).
    bool standsMinimized() const;

private:
    void onHostChanged();
    void standMinimized();

    QWidget *window_;
    std::function<bool()> inTray_;
    std::function<void()> ready_;
    std::unique_ptr<QObject> state_;
    bool standing_ = false;
    bool minimizedSeen_ = false;
};

// Shows a window from the tray in the normal state, also one that went to
// the tray from minimized.
void ShowFromTray(QWidget *window);

} // namespace mainwindow
