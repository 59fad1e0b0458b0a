// A private X server (Xvfb) for tests that need a real display, with helpers
// to run X clients on it.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace testsupport {

// A display number kept from X servers for the object's life, with the lock
// file that a server keeps while it runs (here naming this process): a
// server that finds one naming a live process leaves the number alone.
class DisplayNumberHold {
public:
    // Holds `number`; held() is false when a lock file was there already.
    explicit DisplayNumberHold(int number);
    // Holds a free number far above those Xvfb picks by itself (the lowest
    // free one), which a stand-in may serve without a server taking it.
    DisplayNumberHold();
    ~DisplayNumberHold();
    DisplayNumberHold(const DisplayNumberHold &) = delete;
    DisplayNumberHold &operator=(const DisplayNumberHold &) = delete;
    bool held() const { return held_; }
    int number() const { return number_; }

private:
    void hold(int number);

    int number_ = -1;
    bool held_ = false;
};

class XServer {
public:
    // A server on the lowest free display number, which Xvfb picks.
    XServer();
    // A server on a number of its own, far above those picked as above, for
    // tests of a client whose server goes away: see stopAndHoldNumber().
    struct ApartTag {};
    static constexpr ApartTag Apart{};
    explicit XServer(ApartTag);
    ~XServer();
    bool isRunning() const { return !display_.isEmpty(); }
    // ":N"
    QString display() const { return display_; }
    // Runs an X client to its end on this display; its standard output.
    QString run(const QString &program, const QStringList &arguments, int timeoutMs = 30000) const;
    // WaitForWindowManager on this display; prints why when it fails.
    bool waitForWindowManager(int timeoutMs = 30000) const;

    static bool Available();   // Xvfb is installed

    // Ends the server and keeps other servers off its number until this
    // object goes, so that the display stays one with no server: without it,
    // the next server started anywhere on the machine may take the number
    // and answer for it. False when the server did not run or another
    // server took the number first.
    bool stopAndHoldNumber();

private:
    // Starts Xvfb; display() is empty when it did not come up.
    void start(const QStringList &displayArguments);
    void stop();

    QProcess server_;
    QString display_;
    std::unique_ptr<DisplayNumberHold> hold_;
};

// Waits until a window manager runs on display and carries out requests: it
// announces itself on the root window before it reads its events, and a
// window mapped in between is never framed. Asks for another number of
// desktops until the root window shows it. False after timeoutMs, with what
// the root window showed and how often it was asked in why.
// Before the first ask it presses and releases Shift, which nothing binds:
// the first key the tests send switches the server's keyboard to the one
// xdotool types on, and the window manager then takes its key bindings
// (Alt+F4) again. A combination sent in that moment reaches the focused
// window instead. The answer comes after the bindings are back.
bool WaitForWindowManager(const QString &display, int timeoutMs, QString *why = nullptr);

} // namespace testsupport
