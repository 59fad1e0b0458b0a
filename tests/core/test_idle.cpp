// The user-idle counter: its steps over readings of an injected clock, and
// against a real X server (Xvfb) driven by xdotool and a desktop's idle
// monitor on a private session bus.
#include "core/context.h"
#include "core/timeutils.h"
#include "support/fixed_clock.h"
#include "support/idle_monitor_standin.h"
#include "support/processes.h"
#include "support/tempenv.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <optional>
#include <vector>

using namespace core;
using testsupport::TempEnv;

namespace {

// Lets real time pass while events are served.
void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class XServer {
public:
    // Starts Xvfb on a display it picks itself; false with a reason when it
    // cannot.
    bool start(QString *why) {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty()) {
            *why = "Xvfb is not installed";
            return false;
        }
        // -displayfd: the server chooses a free display and writes its
        // number once it accepts connections. -noreset: the server would
        // otherwise reset (and with it the idle time) whenever its last
        // client leaves, as each query here does.
        process_.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "640x480x24"});
        if (!process_.waitForStarted(30000)) {
            *why = "Xvfb did not start";
            return false;
        }
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        while (!out.contains('\n') && timer.elapsed() < 15000 && process_.waitForReadyRead(15000))
            out += process_.readAllStandardOutput();
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (!ok) {
            *why = "Xvfb gave no display number: " + QString::fromLocal8Bit(process_.readAllStandardError());
            return false;
        }
        display_ = ":" + QString::number(number);
        return true;
    }
    ~XServer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000))
                process_.kill();
            process_.waitForFinished(2000);
        }
    }
    QString display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

void xdotool(const QStringList &args) {
    QProcess p;
    p.start("xdotool", args);
    ASSERT_TRUE(p.waitForFinished(30000)) << args.join(' ').toStdString();
    ASSERT_EQ(p.exitCode(), 0) << args.join(' ').toStdString() << ": " << p.readAllStandardError().toStdString();
}

} // namespace

TEST(UpdateIdleCounter, WithoutAnXDisplayTheUserCountsAsActive) {
    TempEnv env;
    env.setEnv("DISPLAY", "");
    ScopedContext context;
    int32_t counter = 4;
    for (int i = 0; i < 3; ++i) {
        UpdateIdleCounter(counter);
        EXPECT_EQ(counter, 0);
        counter = 4;
    }
}

TEST(UpdateIdleCounter, CountsCallsWithoutInputAndResetsOnPointerOrKey) {
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    XServer server;
    QString why;
    if (!server.start(&why)) {
        if (why.contains("not installed"))
            GTEST_SKIP() << why.toStdString();
        FAIL() << why.toStdString();
    }
    TempEnv env;
    env.setEnv("DISPLAY", server.display());
    ScopedContext context;

    int32_t counter = 4;
    UpdateIdleCounter(counter);   // nothing to compare with yet: counts as activity
    EXPECT_EQ(counter, 0);

    counter = 4;
    UpdateIdleCounter(counter);   // no input, but less than a second since the last activity
    EXPECT_EQ(counter, 4);

    pause(1100);
    UpdateIdleCounter(counter);   // no input for over a second
    EXPECT_EQ(counter, 5);

    xdotool({"mousemove", "200", "150"});
    UpdateIdleCounter(counter);
    EXPECT_EQ(counter, 0) << "pointer movement";

    pause(1100);
    UpdateIdleCounter(counter);
    EXPECT_EQ(counter, 1);

    pause(200);
    xdotool({"key", "a"});
    UpdateIdleCounter(counter);
    EXPECT_EQ(counter, 0) << "key press";
}

namespace {

// One call of the minute timer: seconds after the start, and the idle time
// read then (-1: no source answered).
struct Tick {
    int seconds;
    long long idleMs;
    std::uint64_t resolution;
    int counter;   // the counter after the call
};

void runTicks(const std::vector<Tick> &ticks) {
    ScopedContext context;
    const QDateTime start(QDate(2026, 3, 14), QTime(13, 0));
    int32_t counter = 0;
    for (const Tick &t : ticks) {
        SCOPED_TRACE(testing::Message() << "at " << t.seconds << " s, idle " << t.idleMs);
        std::optional<platform::IdleReading> reading;
        if (t.idleMs >= 0)
            reading = platform::IdleReading{static_cast<std::uint64_t>(t.idleMs), t.resolution};
        AdvanceIdleCounter(counter, start.addSecs(t.seconds), reading);
        ASSERT_EQ(counter, t.counter);
    }
}

std::vector<Tick> quietMinutes(int from, int to, long long idleAtFrom, int counterAtFrom, long long jitterMs = 0,
                               std::uint64_t resolution = 1) {
    std::vector<Tick> out;
    for (int m = from; m <= to; ++m) {
        const long long jitter = (m % 2 ? jitterMs : -jitterMs);
        long long idle = idleAtFrom + (m - from) * 60000LL + jitter;
        if (resolution > 1)
            idle -= idle % static_cast<long long>(resolution);
        out.push_back({m * 60, idle, resolution, counterAtFrom + (m - from)});
    }
    return out;
}

} // namespace

TEST(AdvanceIdleCounter, SixteenQuietMinutesPassFifteenAndInputStartsAgain) {
    // Idle throughout: the first call has nothing to compare with, every
    // later one counts, past the speed test's 15 minutes.
    std::vector<Tick> ticks = {{0, 5000, 1, 0}};
    for (const Tick &t : quietMinutes(1, 16, 65000, 1))
        ticks.push_back(t);
    runTicks(ticks);

    // Readings taken a little early or late (the timer is late, the source
    // slow) are no input.
    ticks = {{0, 5000, 1, 0}};
    for (const Tick &t : quietMinutes(1, 16, 65000, 1, 100))
        ticks.push_back(t);
    runTicks(ticks);

    // A source that counts whole seconds.
    ticks = {{0, 5000, 1000, 0}};
    for (const Tick &t : quietMinutes(1, 16, 65999, 1, 0, 1000))
        ticks.push_back(t);
    runTicks(ticks);
}

TEST(AdvanceIdleCounter, InputBetweenTwoCallsResetsTheCounter) {
    struct Case {
        const char *what;
        std::vector<Tick> ticks;
    };
    const Case cases[] = {
        // Input half a second after a call: the next reading is 59.5 s, not
        // the 120 s a quiet minute would give.
        {"input just after a call", {{0, 60000, 1, 0}, {60, 120000, 1, 1}, {120, 59500, 1, 0}, {180, 119500, 1, 1}}},
        {"input just before a call", {{0, 60000, 1, 0}, {60, 120000, 1, 1}, {120, 300, 1, 0}, {180, 60300, 1, 1}}},
        {"input in whole seconds", {{0, 60000, 1000, 0}, {60, 120000, 1000, 1}, {120, 58000, 1000, 0}}},
        // No source answers: the user counts as active, and the next
        // reading has nothing to compare with.
        {"no reading", {{0, 60000, 1, 0}, {60, 120000, 1, 1}, {120, -1, 1, 0}, {180, 240000, 1, 0}, {240, 300000, 1, 1}}},
        // The clock set back: no time went by and the idle time grew, so no
        // input; the counter waits until a second after the last activity.
        {"clock set back", {{600, 60000, 1, 0}, {660, 120000, 1, 1}, {60, 180000, 1, 1}, {700, 820000, 1, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        runTicks(c.ticks);
    }
}

// The speed-test timer advances two counters each minute, one call right
// after the other: input in the minute before resets both, not only the
// first one to read it.
TEST(AdvanceIdleCounter, BothCountersOfOneMinuteStartAgainAtInput) {
    ScopedContext context;
    const QDateTime start(QDate(2026, 3, 14), QTime(13, 0));
    struct Minute {
        int minute;
        long long idleMs;      // read by the first call; the second reads 4 ms more
        int counter;           // both counters after the minute
        int speedTestCounter;
    };
    std::vector<Minute> minutes = {{0, 5000, 0, 0}};
    for (int m = 1; m <= 10; ++m)
        minutes.push_back({m, 5000 + m * 60000LL, m, m});
    minutes.push_back({11, 2000, 0, 0});        // input two seconds before the call
    minutes.push_back({12, 62000, 1, 1});
    minutes.push_back({13, 122000, 2, 2});
    minutes.push_back({14, 400, 0, 0});         // input just before the call
    minutes.push_back({15, 60400, 1, 1});
    int32_t counter = 0, speedTestCounter = 0;
    for (const Minute &m : minutes) {
        SCOPED_TRACE(testing::Message() << "minute " << m.minute);
        const QDateTime at = start.addSecs(m.minute * 60);
        AdvanceIdleCounter(counter, at, platform::IdleReading{static_cast<std::uint64_t>(m.idleMs), 1});
        AdvanceIdleCounter(speedTestCounter, at.addMSecs(4),
                           platform::IdleReading{static_cast<std::uint64_t>(m.idleMs + 4), 1});
        EXPECT_EQ(counter, m.counter);
        EXPECT_EQ(speedTestCounter, m.speedTestCounter);
    }
}

// On a busy machine a source answers late: a reading is taken somewhere
// between the call's ask and its answer. Only the time that surely went by
// between two readings tells input from a late answer.
TEST(AdvanceIdleCounter, AReadingAnsweredLateIsNoInput) {
    ScopedContext context;
    const QDateTime start(QDate(2026, 3, 14), QTime(13, 0));
    struct Call {
        int askedMs, answeredMs;   // from the start
        long long idleMs;
        int counter;
    };
    const Call calls[] = {
        {0, 0, 5000, 0},
        {60000, 62000, 67000, 1},      // read two seconds after the ask
        {120000, 120000, 125000, 2},   // read at once: 58 s after the last reading, not 60
        {180000, 180000, 500, 0},      // input
        {240000, 240000, 60500, 1},
    };
    int32_t counter = 0;
    for (const Call &c : calls) {
        SCOPED_TRACE(testing::Message() << "asked at " << c.askedMs << " ms");
        AdvanceIdleCounter(counter, start.addMSecs(c.askedMs), start.addMSecs(c.answeredMs),
                           platform::IdleReading{static_cast<std::uint64_t>(c.idleMs), 1});
        EXPECT_EQ(counter, c.counter);
    }

    // The timer's first counter reads input in an answer that took a second
    // and a half: its second counter, asked right after, starts again too.
    int32_t speedTestCounter = 7;
    counter = 7;
    const QDateTime asked = start.addSecs(300);
    AdvanceIdleCounter(counter, asked, asked.addMSecs(1500), platform::IdleReading{300, 1});
    AdvanceIdleCounter(speedTestCounter, asked.addMSecs(1504), asked.addMSecs(1508), platform::IdleReading{306, 1});
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(speedTestCounter, 0);
}

namespace {

// A Wayland session whose desktop's idle monitor (GNOME's) is the stand-in
// on a private bus. False when it cannot be had: skip then tells why the
// test is skipped (the stand-in is not installed), or the failure is added.
bool ServeMutterIdleMonitor(TempEnv &env, testsupport::IdleMonitorStandIn &monitor, QString &skip) {
    env.setEnv("DISPLAY", "");
    env.setEnv("WAYLAND_DISPLAY", "wayland-0");
    QString why;
    if (!monitor.startBus(&why)) {
        if (why.contains("not installed"))
            skip = why;
        else
            ADD_FAILURE() << why.toStdString();
        return false;
    }
    if (!monitor.serve("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                       "org.gnome.Mutter.IdleMonitor", &why)) {
        ADD_FAILURE() << why.toStdString();
        return false;
    }
    return true;
}

} // namespace

// A desktop on a busy machine whose idle monitor answers every second call
// two seconds late: each answer is a reading, and none is taken for input.
// The calls come a little over a second apart, each once the answer to the
// question the call before sent has come.
TEST(UpdateIdleCounter, ADesktopThatAnswersLateIsReadAndNotTakenForInput) {
    TempEnv env;
    testsupport::IdleMonitorStandIn monitor;
    if (QString skip; !ServeMutterIdleMonitor(env, monitor, skip)) {
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        return;
    }
    ASSERT_TRUE(monitor.answerIdleSince("GetIdletime", "t", QDateTime::currentMSecsSinceEpoch() - 60000, 1, 2000));
    ScopedContext context;   // the real clock
    context->setUserIdle(std::make_unique<platform::UserIdleTime>([&monitor] { return monitor.bus(); }));

    // The first call has no reading yet and the second nothing to compare
    // with; each later one counts, the answers that took two seconds too.
    struct Call {
        int counter;
        platform::IdleSource source;
    };
    const Call calls[] = {{0, platform::IdleSource::NoSource},
                          {0, platform::IdleSource::MutterIdleMonitor},
                          {1, platform::IdleSource::MutterIdleMonitor},
                          {2, platform::IdleSource::MutterIdleMonitor},
                          {3, platform::IdleSource::MutterIdleMonitor}};
    int32_t counter = 9;
    for (const Call &c : calls) {
        UpdateIdleCounter(counter);
        EXPECT_EQ(context->userIdle().lastSource(), c.source);
        EXPECT_EQ(counter, c.counter);
        QElapsedTimer since;
        since.start();
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] { return !context->userIdle().asking() && since.elapsed() > 1100; }, 30000));
    }
}

// The minute timer's calls, the desktop's answer to each question coming
// before the next call: a call counts with the reading its question brought.
TEST(UpdateIdleCounter, ReadsTheDesktopsIdleMonitorOnTheSessionBus) {
    TempEnv env;
    testsupport::IdleMonitorStandIn monitor;
    if (QString skip; !ServeMutterIdleMonitor(env, monitor, skip)) {
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        return;
    }
    ScopedContext context;
    testsupport::FixedClock clock;
    clock.when = QDateTime(QDate(2026, 3, 14), QTime(13, 0));
    context->clock = &clock;
    context->setUserIdle(std::make_unique<platform::UserIdleTime>([&monitor] { return monitor.bus(); }));
    // The desktop's idle time now; the question the last call sent is
    // answered with it.
    auto desktopIdle = [&](qulonglong ms) {
        ASSERT_TRUE(monitor.answer("GetIdletime", "t", ms));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !context->userIdle().asking(); }, 30000));
    };

    // Seventeen quiet minutes on the desktop, then input. The first call
    // has no reading yet, the second nothing to compare with.
    int32_t counter = 4;
    for (int minute = 0; minute <= 17; ++minute) {
        desktopIdle(30000ULL + minute * 60000ULL);
        UpdateIdleCounter(counter);
        EXPECT_EQ(counter, std::max(0, minute - 1)) << "minute " << minute;
        clock.when = clock.when.addSecs(60);
    }
    EXPECT_GT(counter, 15);
    desktopIdle(1200);
    UpdateIdleCounter(counter);
    EXPECT_EQ(counter, 0);
}
