// A private X session for the tests that need a real display and window
// manager: Xvfb on a free display with openbox on it. The test program runs
// its X cases again inside the session (a child process on the xcb
// platform), since the tests' own application runs offscreen.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include "support/xserver.h"

#include <csignal>
#include <cstdio>
#include <sys/types.h>

namespace xsession {

// Set in the child run; outside it the test main leaves out every suite whose
// name ends in ChildSession (tests/support/test_main.cpp).
inline constexpr const char *kChildVariable = "VONDREL_X_SESSION";
// The window manager's process id, for the child.
inline constexpr const char *kWindowManagerVariable = "VONDREL_X_SESSION_WM";

// True inside the child run.
inline bool InChild() { return qEnvironmentVariableIsSet(kChildVariable); }

// The programs a session needs that are not installed (empty: all there).
inline QStringList MissingPrograms() {
    QStringList missing;
    for (const char *p : {"Xvfb", "openbox", "xdotool", "xprop"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
            missing << QString::fromLatin1(p);
    return missing;
}

class Session {
public:
    // How long openbox may take to announce itself, and again to answer, on a
    // loaded machine.
    static constexpr int kWindowManagerWaitMs = 60000;

    Session() = default;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session() {
        stop(wm_);
        stop(server_);
    }

    // Starts Xvfb and openbox; false with the reason in why.
    bool start(QString *why, const QString &screen = QStringLiteral("1024x768x24")) {
        if (!dir_.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        server_.setProgram(QStringLiteral("Xvfb"));
        // -displayfd 1: Xvfb picks a free display and prints its number.
        server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        // Its messages go to a file: a pipe that no one reads while the cases
        // run would stop the server once full.
        server_.setStandardErrorFile(dir_.filePath(QStringLiteral("Xvfb.log")));
        server_.start();
        if (!server_.waitForStarted(30000)) {
            *why = QStringLiteral("Xvfb did not start");
            return false;
        }
        QByteArray out;
        const QDeadlineTimer deadline(20000);
        while (!out.contains('\n') && !deadline.hasExpired() && server_.state() == QProcess::Running) {
            server_.waitForReadyRead(200);
            out += server_.readAllStandardOutput();
        }
        bool ok = false;
        const int number = QString::fromLatin1(out).trimmed().toInt(&ok);
        if (!ok) {
            QFile log(dir_.filePath(QStringLiteral("Xvfb.log")));
            *why = QStringLiteral("Xvfb gave no display number: ") +
                   (log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString());
            return false;
        }
        display_ = QStringLiteral(":%1").arg(number);

        // openbox without edge resistance, so that only the program snaps.
        QFile system(QStringLiteral("/etc/xdg/openbox/rc.xml"));
        QByteArray rc;
        if (system.open(QIODevice::ReadOnly))
            rc = system.readAll();
        rc.replace("<strength>10</strength>", "<strength>0</strength>");
        rc.replace("<screen_edge_strength>20</screen_edge_strength>", "<screen_edge_strength>0</screen_edge_strength>");
        const QString rcPath = dir_.filePath(QStringLiteral("rc.xml"));
        if (!rc.isEmpty()) {
            QFile f(rcPath);
            if (f.open(QIODevice::WriteOnly))
                f.write(rc);
        }
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir_.filePath(QStringLiteral("cache")));
        wm_.setProcessEnvironment(env);
        wm_.setProgram(QStringLiteral("openbox"));
        QStringList wmArgs;
        if (!rc.isEmpty())
            wmArgs << QStringLiteral("--config-file") << rcPath;
        wm_.setArguments(wmArgs);
        wm_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        wm_.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer waited;
        waited.start();
        wm_.start();
        if (!wm_.waitForStarted(30000)) {
            *why = QStringLiteral("openbox did not start: ") + wm_.errorString();
            return false;
        }
        // Ready once it announces itself on the root window: xprop -spy
        // prints the root window's properties as they stand and again each
        // one that changes, so the wait ends on the change itself, or when
        // openbox or xprop ends. (Named, the property would not be watched:
        // its atom does not exist before the window manager makes it.)
        QProcess spy;
        spy.setProcessEnvironment(environment());
        spy.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-spy")});
        if (!spy.waitForStarted(30000)) {
            *why = QStringLiteral("xprop did not start: ") + spy.errorString();
            return false;
        }
        QByteArray seen;
        const auto announced = [&] {
            seen += spy.readAllStandardOutput();
            return seen.contains("_NET_SUPPORTING_WM_CHECK(WINDOW): window id");
        };
        // The processes' states change only as their events are processed.
        const bool taken = QTest::qWaitFor(
            [&] { return announced() || wm_.state() == QProcess::NotRunning || spy.state() == QProcess::NotRunning; },
            kWindowManagerWaitMs);
        const bool tookIt = announced();
        if (!tookIt) {
            const QByteArray spyErrors = spy.readAllStandardError();
            const QString wmState = HowItStands(wm_);
            const QString spyState = HowItStands(spy);
            *why = QStringLiteral("openbox did not take the display %1 in %2 ms (%3): openbox %4; xprop %5, "
                                  "its output \"%6\", its errors \"%7\"; Xvfb %8")
                       .arg(display_)
                       .arg(waited.elapsed())
                       .arg(taken ? QStringLiteral("a process ended") : QStringLiteral("the wait's bound passed"))
                       .arg(wmState, spyState, QString::fromLocal8Bit(seen.right(2000)).trimmed(),
                            QString::fromLocal8Bit(spyErrors).trimmed(),
                            server_.state() == QProcess::Running ? QStringLiteral("running")
                                                                 : QStringLiteral("no longer running"));
        }
        stop(spy);
        if (!tookIt)
            return false;
        // It announces itself before it reads its events, and a window mapped
        // in between is never framed: ready once it carries out a request.
        QString unanswered;
        if (!testsupport::WaitForWindowManager(display_, kWindowManagerWaitMs, &unanswered)) {
            // The wait above runs no events: take in openbox's end, if it came.
            wm_.waitForFinished(0);
            *why = QStringLiteral("openbox took the display %1 but did not carry out requests in %2 ms: %3; "
                                  "openbox %4; Xvfb %5")
                       .arg(display_)
                       .arg(waited.elapsed())
                       .arg(unanswered, HowItStands(wm_),
                            server_.state() == QProcess::Running ? QStringLiteral("running")
                                                                 : QStringLiteral("no longer running"));
            return false;
        }
        return true;
    }

    QString display() const { return display_; }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // Runs the cases matching filter of this test program inside the session
    // (suites named ...ChildSession, which a run outside leaves out); returns
    // the exit code (-1 when it did not finish) and prints the child's output.
    int runChild(const QString &filter) {
        QProcess child;
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        env.insert(QString::fromLatin1(kWindowManagerVariable), QString::number(wm_.processId()));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=") + filter});
        const bool finished = child.waitForFinished(180000);
        const QByteArray out = child.readAll();
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        std::fflush(stdout);
        if (!finished) {
            child.kill();
            child.waitForFinished(5000);
            return -1;
        }
        if (!out.contains("[  PASSED  ]") || out.contains("[  SKIPPED ]") || out.contains("[  FAILED  ]"))
            return child.exitCode() == 0 ? 1 : child.exitCode();
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    }

private:
    // Whether p still runs, else how it ended.
    static QString HowItStands(const QProcess &p) {
        if (p.state() != QProcess::NotRunning)
            return QStringLiteral("still running");
        return p.exitStatus() == QProcess::CrashExit ? QStringLiteral("ended by signal %1").arg(p.exitCode())
                                                     : QStringLiteral("exited with status %1").arg(p.exitCode());
    }

    static void stop(QProcess &p) {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }

    QTemporaryDir dir_;
    QProcess server_;
    QProcess wm_;
    QString display_;
};

// The whole of a test that runs the child-session cases matching filter inside a
// session of its own; skipped when a program the session needs is missing.
inline void RunCasesInSession(const QString &filter) {
    const QStringList missing = MissingPrograms();
    if (!missing.isEmpty())
        GTEST_SKIP() << "not installed: " << missing.join(QStringLiteral(", ")).toStdString();
    Session session;
    QString why;
    ASSERT_TRUE(session.start(&why)) << why.toStdString();
    EXPECT_EQ(session.runChild(filter), 0);
}

// Inside the child: holds the session's window manager still, as a busy
// machine does when it answers late, until resumed or destroyed.
class WindowManagerHold {
public:
    WindowManagerHold() {
        bool ok = false;
        pid_ = qEnvironmentVariableIntValue(kWindowManagerVariable, &ok);
        if (!ok)
            pid_ = 0;
    }
    WindowManagerHold(const WindowManagerHold &) = delete;
    WindowManagerHold &operator=(const WindowManagerHold &) = delete;
    ~WindowManagerHold() { resume(); }

    bool known() const { return pid_ > 0; }
    bool hold() {
        held_ = known() && ::kill(pid_t(pid_), SIGSTOP) == 0;
        return held_;
    }
    void resume() {
        if (held_)
            ::kill(pid_t(pid_), SIGCONT);
        held_ = false;
    }

private:
    int pid_ = 0;
    bool held_ = false;
};

// Runs xdotool with args inside the child, pumping events while it runs.
inline bool Xdotool(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForStarted(30000))
        return false;
    const bool done = QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000);
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The window manager's close request for a window (openbox: Alt+F4 closes
// its active window). The toolkit may take a window for active before the
// window manager does, so the window is made active there first, and the key
// waits until the root window says so.
inline bool CloseWithWindowManager(WId window) {
    return Xdotool({"windowactivate", "--sync", QString::number(window)}) &&
           Xdotool({"key", "--clearmodifiers", "alt+F4"});
}

} // namespace xsession
