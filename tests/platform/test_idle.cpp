// The session's idle time from its real sources: an X server (Xvfb) driven
// by xdotool, and a desktop's idle monitor on a private session bus, asked
// without waiting for its answer.
#include "platform/idle.h"
#include "support/idle_monitor_standin.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "support/xserver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::IdleSource;
using platform::UserIdleTime;
using testsupport::DisplayNumberHold;
using testsupport::IdleMonitorStandIn;
using testsupport::TempEnv;
using testsupport::XServer;

namespace {

// Lets real time pass while events are served.
void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A bus that no service answers on.
UserIdleTime::BusSource noBus() {
    return [] { return QDBusConnection(QStringLiteral("no-such-connection")); };
}

void xdotool(const QString &display, const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(p.waitForFinished(20000)) << args.join(' ').toStdString();
    ASSERT_EQ(p.exitCode(), 0) << args.join(' ').toStdString() << ": " << p.readAllStandardError().toStdString();
}

// A display that passes its clients on to a real server, and for its first
// client goes away just as that client's request number `cutAt` (counted
// from 1, after the connection's setup) comes in: it closes both ends of
// the connection unanswered, as a server that ended would.
class CuttingRelay {
public:
    CuttingRelay(const QString &serverDisplay, int cutAt)
        : server_("/tmp/.X11-unix/X" + serverDisplay.mid(1).toStdString()), cutAt_(cutAt) {
        if (!hold_.held())
            return;
        // Served on the abstract socket, which clients try first.
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const std::string name = '\0' + std::string("/tmp/.X11-unix/X") + std::to_string(hold_.number());
        const sockaddr_un address = Address(name);
        // An abstract name is as long as the address given says.
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + name.size());
        if (bind(listener_, reinterpret_cast<const sockaddr *>(&address), length) != 0 ||
            listen(listener_, 8) != 0)
            return;
        thread_ = std::thread([this] { serve(); });
    }
    ~CuttingRelay() {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            (void)!write(stop_, &one, sizeof one);
            thread_.join();
        }
        for (const Link &link : links_)
            CloseLink(link);
        close(listener_);
        close(stop_);
    }
    bool isListening() const { return thread_.joinable(); }
    QString display() const { return QStringLiteral(":%1").arg(hold_.number()); }
    bool hasCut() const { return cut_; }

private:
    struct Link {
        int client, server;
        bool first;             // the relay's first client
        std::string pending;    // the client's bytes not yet passed on
        bool setUp = false;     // its connection setup was passed on
        int requests = 0;       // its requests passed on
        bool littleEndian = true;
    };

    static sockaddr_un Address(const std::string &path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
        return address;
    }
    static void CloseLink(const Link &link) {
        close(link.client);
        close(link.server);
    }
    unsigned number(const Link &link, std::size_t at, int bytes) const {
        unsigned value = 0;
        for (int i = 0; i < bytes; ++i) {
            const unsigned byte = static_cast<unsigned char>(link.pending[at + std::size_t(i)]);
            value |= byte << (8 * (link.littleEndian ? i : bytes - 1 - i));
        }
        return value;
    }
    // Passes on each whole message the client sent; false once the link is cut.
    bool passOn(Link &link) {
        for (;;) {
            std::size_t size = 0;
            if (!link.setUp) {
                if (link.pending.size() < 12)
                    return true;
                link.littleEndian = link.pending[0] == 'l';
                const auto padded = [](unsigned n) { return (n + 3) / 4 * 4; };
                size = 12 + padded(number(link, 6, 2)) + padded(number(link, 8, 2));
            } else {
                if (link.pending.size() < 4)
                    return true;
                if (link.first && link.requests + 1 == cutAt_) {
                    cut_ = true;
                    return false;
                }
                size = 4 * std::size_t(number(link, 2, 2));
                if (size == 0) {   // a big request: the length follows
                    if (link.pending.size() < 8)
                        return true;
                    size = 4 * std::size_t(number(link, 4, 4));
                }
            }
            if (link.pending.size() < size)
                return true;
            if (send(link.server, link.pending.data(), size, MSG_NOSIGNAL) != ssize_t(size))
                return false;
            link.pending.erase(0, size);
            if (link.setUp)
                ++link.requests;
            link.setUp = true;
        }
    }
    void serve() {
        bool first = true;
        for (;;) {
            std::vector<pollfd> fds{{stop_, POLLIN, 0}, {listener_, POLLIN, 0}};
            for (const Link &link : links_) {
                fds.push_back({link.client, POLLIN, 0});
                fds.push_back({link.server, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents)
                return;
            // The links polled, then a new one.
            for (std::size_t i = 0, at = 2; at < fds.size(); at += 2) {
                Link &link = links_[i];
                char buffer[65536];
                bool open = true;
                if (fds[at].revents) {
                    const ssize_t n = recv(link.client, buffer, sizeof buffer, 0);
                    open = n > 0 && (link.pending.append(buffer, std::size_t(n)), passOn(link));
                }
                if (fds[at + 1].revents && open) {
                    const ssize_t n = recv(link.server, buffer, sizeof buffer, 0);
                    open = n > 0 && send(link.client, buffer, std::size_t(n), MSG_NOSIGNAL) == n;
                }
                if (open) {
                    ++i;
                } else {
                    CloseLink(link);
                    links_.erase(links_.begin() + std::ptrdiff_t(i));
                }
            }
            if (fds[1].revents) {
                const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_un address = Address(server_);
                if (client >= 0 && connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
                    links_.push_back(Link{client, server, first, {}});
                else
                    CloseLink(Link{client, server, false, {}});
                first = false;
            }
        }
    }

    DisplayNumberHold hold_;
    std::string server_;
    int cutAt_;
    int listener_ = -1;
    int stop_ = eventfd(0, EFD_CLOEXEC);
    std::vector<Link> links_;
    std::atomic<bool> cut_{false};
    std::thread thread_;
};

#define NEED_X_AND_XDOTOOL(server)                                                                                 \
    if (!XServer::Available() || QStandardPaths::findExecutable("xdotool").isEmpty())                              \
        GTEST_SKIP() << "Xvfb or xdotool is not installed";                                                        \
    ASSERT_TRUE((server).isRunning()) << "Xvfb did not start"

} // namespace

TEST(UserIdleTime, OneConnectionReadsAnIdleTimeThatGrowsUntilInputResetsIt) {
    XServer server;
    NEED_X_AND_XDOTOOL(server);
    TempEnv env;
    env.setEnv("DISPLAY", server.display());
    env.setEnv("WAYLAND_DISPLAY", "");
    env.setEnv("XDG_SESSION_TYPE", "x11");
    UserIdleTime idle(noBus());

    // Reads a second and a half apart: the time keeps growing from one to
    // the next, as it does for the user's own session.
    const auto first = idle.read().reading;
    ASSERT_TRUE(first);
    EXPECT_EQ(idle.lastSource(), IdleSource::X);
    EXPECT_EQ(first->resolution, 1u);
    pause(1500);
    const auto second = idle.read().reading;
    ASSERT_TRUE(second);
    EXPECT_GE(second->milliseconds, first->milliseconds + 1400);
    pause(1500);
    const auto third = idle.read().reading;
    ASSERT_TRUE(third);
    EXPECT_GE(third->milliseconds, first->milliseconds + 2900);

    for (const QStringList &input : {QStringList{"mousemove", "200", "150"}, QStringList{"key", "a"}}) {
        SCOPED_TRACE(input.join(' ').toStdString());
        pause(1200);
        const auto before = idle.read().reading;
        ASSERT_TRUE(before);
        ASSERT_GE(before->milliseconds, 1100u);
        xdotool(server.display(), input);
        const auto after = idle.read().reading;
        ASSERT_TRUE(after);
        EXPECT_LT(after->milliseconds, 1000u);
    }
}

TEST(UserIdleTime, AServerThatGoesAwayLeavesTheProgramRunningAndANewOneIsRead) {
    if (!XServer::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    // Apart, and its number held once it has gone: the reader opens the
    // display again after the break, and another test's server that took
    // the freed number would answer it.
    XServer server(XServer::Apart);
    ASSERT_TRUE(server.isRunning());
    TempEnv env;
    env.setEnv("DISPLAY", server.display());
    env.setEnv("WAYLAND_DISPLAY", "");
    env.setEnv("XDG_SESSION_TYPE", "");
    UserIdleTime idle(noBus());
    ASSERT_TRUE(idle.read().reading);

    // The kept connection breaks under the reader.
    ASSERT_TRUE(server.stopAndHoldNumber()) << "another server took " << server.display().toStdString();
    EXPECT_FALSE(idle.read().reading);
    EXPECT_EQ(idle.lastSource(), IdleSource::NoSource);
    EXPECT_FALSE(idle.read().reading);

    XServer next;
    ASSERT_TRUE(next.isRunning());
    env.setEnv("DISPLAY", next.display());
    EXPECT_TRUE(idle.read().reading);
    EXPECT_EQ(idle.lastSource(), IdleSource::X);
}

// The server may go away at any point of the reader's talk with it: while
// the connection is opened, at its first reading, or between readings. Each
// time the reader gives nothing and the process goes on (Xlib would end it),
// and the next reading opens the display again.
TEST(UserIdleTime, AServerThatGoesAwayAtAnyRequestLeavesTheProgramRunning) {
    if (!XServer::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    XServer server;
    ASSERT_TRUE(server.isRunning());
    TempEnv env;
    env.setEnv("WAYLAND_DISPLAY", "");
    env.setEnv("XDG_SESSION_TYPE", "");
    for (int cutAt = 1; cutAt <= 3; ++cutAt) {
        SCOPED_TRACE("gone at request " + std::to_string(cutAt));
        CuttingRelay relay(server.display(), cutAt);
        ASSERT_TRUE(relay.isListening());
        env.setEnv("DISPLAY", relay.display());
        UserIdleTime idle(noBus());
        // Readings come until the relay has gone away for the reader.
        int readings = 0;
        while (!relay.hasCut() && readings < 5) {
            const bool read = idle.read().reading.has_value();
            EXPECT_EQ(read, !relay.hasCut()) << "reading " << readings;
            ++readings;
        }
        EXPECT_TRUE(relay.hasCut());
        EXPECT_TRUE(idle.read().reading);
        EXPECT_EQ(idle.lastSource(), IdleSource::X);
    }
}

// A reader kept for the whole run (the program keeps one in its shared
// state, which goes at exit) that first read the X server after the program
// started closes its connection cleanly at the end: what it needs at that
// point is still there. Run in a process of its own (this program again,
// with only the case below), whose end is the test.
TEST(UserIdleTime, AReaderKeptUntilTheProcessEndsClosesCleanlyAtExit) {
    if (!XServer::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    XServer server;
    ASSERT_TRUE(server.isRunning());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), server.display());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QString());
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QString());
    env.insert(QStringLiteral("VONDREL_TEST_KEPT_READER"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=UserIdleTime.KeptReaderUntilTheEnd")});
    ASSERT_TRUE(child.waitForFinished(60000)) << "the process did not end";
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << qPrintable(output);
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(output);
}

// The process of the case above.
TEST(UserIdleTime, KeptReaderUntilTheEnd) {
    if (qEnvironmentVariableIsEmpty("VONDREL_TEST_KEPT_READER"))
        GTEST_SKIP() << "run by AReaderKeptUntilTheProcessEndsClosesCleanlyAtExit";
    // Made before the first read, so it goes after everything the first
    // read made for itself.
    static std::unique_ptr<UserIdleTime> kept;
    kept = std::make_unique<UserIdleTime>(noBus());
    if (!kept->read().reading)
        std::_Exit(3);
    std::exit(0);
}

TEST(UserIdleTime, OnAWaylandSessionTheXServerIsNotAskedAndWithoutAMonitorTheUserIsActive) {
    XServer server;
    if (!XServer::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server.isRunning());
    TempEnv env;
    env.setEnv("DISPLAY", server.display());
    for (const auto &[wayland, type] : {std::pair{"wayland-0", ""}, std::pair{"", "wayland"}}) {
        SCOPED_TRACE(std::string(wayland) + "/" + type);
        env.setEnv("WAYLAND_DISPLAY", wayland);
        env.setEnv("XDG_SESSION_TYPE", type);
        EXPECT_TRUE(platform::IsWaylandSession());
        UserIdleTime idle(noBus());
        EXPECT_FALSE(idle.read().reading);
    }
    env.setEnv("WAYLAND_DISPLAY", "");
    env.setEnv("XDG_SESSION_TYPE", "x11");
    EXPECT_FALSE(platform::IsWaylandSession());
}

namespace {

// A Wayland session whose desktop's idle monitor is served on the stand-in's
// private bus; false with the reason in skip (not installed) or a failure
// added.
bool StartMonitorBus(TempEnv &env, IdleMonitorStandIn &monitor, QString &skip) {
    env.setEnv("DISPLAY", "");
    env.setEnv("WAYLAND_DISPLAY", "wayland-0");
    QString why;
    if (monitor.startBus(&why))
        return true;
    if (why.contains("not installed"))
        skip = why;
    else
        ADD_FAILURE() << why.toStdString();
    return false;
}

// The answer to a question that went out after a read: serves events until
// it came, then reads.
platform::IdleAnswer ReadAnswered(UserIdleTime &idle) {
    idle.read();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !idle.asking(); }, 30000)) << "no answer";
    return idle.read();
}

} // namespace

TEST(UserIdleTime, TheDesktopsIdleMonitorsAreReadOverTheSessionBus) {
    struct Case {
        const char *service, *path, *interface, *method, *signature;
        qulonglong value;
        IdleSource source;
        std::uint64_t milliseconds, resolution;
    };
    const Case cases[] = {
        {"org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor",
         "GetIdletime", "t", 961234, IdleSource::MutterIdleMonitor, 961234, 1},
        {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
         "GetSessionIdleTime", "u", 961, IdleSource::ScreenSaver, 961000, 1000},
        {"org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver", "GetSessionIdleTime", "u", 17,
         IdleSource::ScreenSaver, 17000, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.service) + c.path);
        TempEnv env;
        IdleMonitorStandIn monitor;
        if (QString skip; !StartMonitorBus(env, monitor, skip)) {
            if (!skip.isEmpty())
                GTEST_SKIP() << skip.toStdString();
            return;
        }
        UserIdleTime idle([&monitor] { return monitor.bus(); });
        // Nothing serves the bus yet: the user counts as active.
        EXPECT_FALSE(ReadAnswered(idle).reading);
        EXPECT_EQ(idle.lastSource(), IdleSource::NoSource);

        QString why;
        ASSERT_TRUE(monitor.serve(c.service, c.path, c.interface, &why)) << why.toStdString();
        ASSERT_TRUE(monitor.answer(c.method, c.signature, c.value));
        const QDateTime before = QDateTime::currentDateTime();
        const platform::IdleAnswer answer = ReadAnswered(idle);
        ASSERT_TRUE(answer.reading);
        EXPECT_EQ(answer.source, c.source);
        EXPECT_EQ(idle.lastSource(), c.source);
        EXPECT_EQ(answer.reading->milliseconds, c.milliseconds);
        EXPECT_EQ(answer.reading->resolution, c.resolution);
        // Asked after the read before it, answered after it was asked.
        EXPECT_LE(before, answer.asked);
        EXPECT_LE(answer.asked, answer.answered);

        // Input on the desktop: the monitor's time starts again.
        ASSERT_TRUE(monitor.answer(c.method, c.signature, 0));
        const platform::IdleAnswer after = ReadAnswered(idle);
        ASSERT_TRUE(after.reading);
        EXPECT_EQ(after.reading->milliseconds, 0u);
    }
}

// A read never waits for the bus: it gives the answer to the question asked
// after an earlier handler, the same to every read of one handler, and a
// question whose answer is still on its way is no reading; its answer, when
// it comes, counts for nothing.
TEST(UserIdleTime, AReadGivesTheAnswerToTheQuestionBeforeItAndALateAnswerCountsForNothing) {
    TempEnv env;
    IdleMonitorStandIn monitor;
    if (QString skip; !StartMonitorBus(env, monitor, skip)) {
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        return;
    }
    QString why;
    ASSERT_TRUE(monitor.serve("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                              "org.gnome.Mutter.IdleMonitor", &why))
        << why.toStdString();
    // Every second question is answered three seconds late.
    ASSERT_TRUE(monitor.answerIdleSince("GetIdletime", "t", QDateTime::currentMSecsSinceEpoch() - 60000, 1, 3000));
    UserIdleTime idle([&monitor] { return monitor.bus(); });

    // The first question goes out once the reads that ask it are done.
    EXPECT_FALSE(idle.read().reading);
    EXPECT_FALSE(idle.read().reading);
    EXPECT_TRUE(idle.asking());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !idle.asking(); }, 30000));

    // Its answer, to each read of the next handler; they ask the second.
    const platform::IdleAnswer first = idle.read();
    ASSERT_TRUE(first.reading);
    EXPECT_GE(first.reading->milliseconds, 60000u);
    const platform::IdleAnswer again = idle.read();
    ASSERT_TRUE(again.reading);
    EXPECT_EQ(again.reading->milliseconds, first.reading->milliseconds);
    EXPECT_EQ(again.asked, first.asked);

    // The second question is on its way (late) at the next read: no reading.
    QCoreApplication::processEvents();
    const QDateTime lateRead = QDateTime::currentDateTime();
    EXPECT_FALSE(idle.read().reading);
    EXPECT_EQ(idle.lastSource(), IdleSource::NoSource);

    // The read after that gives the third question's answer, asked after the
    // late read; the late answer came before it and was passed over.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !idle.asking(); }, 30000));
    const platform::IdleAnswer third = idle.read();
    ASSERT_TRUE(third.reading);
    EXPECT_LE(lateRead, third.asked);
}

// A desktop whose monitor takes the question and never answers it: no read
// waits for it, no other handler runs inside a read, and every read finds
// no reading.
TEST(UserIdleTime, AMonitorThatNeverAnswersHoldsNoRead) {
    TempEnv env;
    IdleMonitorStandIn monitor;
    if (QString skip; !StartMonitorBus(env, monitor, skip)) {
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        return;
    }
    QString why;
    ASSERT_TRUE(monitor.serveWithoutAnswers(&why)) << why.toStdString();
    UserIdleTime idle([&monitor] { return monitor.bus(); });
    for (int question = 1; question <= 3; ++question) {
        SCOPED_TRACE(question);
        // Another handler waits behind the read.
        bool otherRan = false;
        QTimer::singleShot(0, [&] { otherRan = true; });
        EXPECT_FALSE(idle.read().reading);
        EXPECT_FALSE(otherRan) << "a handler ran inside the read";
        EXPECT_TRUE(idle.asking());
        // The question reaches the monitor, which keeps it.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return monitor.questionsTaken() >= question && otherRan; }, 30000));
    }
    EXPECT_EQ(monitor.questionsTaken(), 3);
}
