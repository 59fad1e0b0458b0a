// A private X server (Xvfb) for tests that need a real display, with helpers
// to run X clients on it.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

class XServer {
public:
    XServer();
    ~XServer();
    bool isRunning() const { return !display_.isEmpty(); }
    // ":N"
    QString display() const { return display_; }
    // Runs an X client to its end on this display; its standard output.
    QString run(const QString &program, const QStringList &arguments, int timeoutMs = 30000) const;
    // WaitForWindowManager on this display; prints why when it fails.
    bool waitForWindowManager(int timeoutMs = 30000) const;

    static bool Available();   // Xvfb is installed

private:
    QProcess server_;
    QString display_;
};

// Waits until a window manager runs on display and carries out requests: it
// announces itself on the root window before it reads its events, and a
// window mapped in between is never framed. Asks for another number of
// desktops until the root window shows it. False after timeoutMs, with what
// the root window showed and how often it was asked in why.
bool WaitForWindowManager(const QString &display, int timeoutMs, QString *why = nullptr);

} // namespace testsupport
