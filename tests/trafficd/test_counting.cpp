#include "base/values.h"
#include "servicetest.h"
#include "support/printers.h"
#include "trafficd/folderlock.h"
#include "trafficd/trafficlog.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QSet>
#include <ctime>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <limits>
#include <vector>

using namespace trafficdtest;

namespace {
// The running state as the state file beside the store holds it.
std::optional<trafficd::TrafficState> inStateFile(const ServiceBench &b) {
    trafficd::StateFile file(trafficd::runningStateFile(b.env.registryPath()));
    return trafficd::TrafficState::fromText(QString::fromUtf8(file.load()));
}
} // namespace

TEST(Counting, PublishesExactlyTheBytesAddedOfTheChosenAdapters) {
    struct Case {
        const char *chosen;
        quint64 sent, received; // expected after the traffic below
    } cases[] = {
        {"", 300 + 30, 200 + 20}, // every adapter but loopback
        {" ", 300 + 30, 200 + 20}, // the store's form of an empty text
        {"eth0", 300, 200},
        {"wlan0", 30, 20},
        {"lo", 4, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        ServiceBench b;
        b.choose(c.chosen);
        b.startService();
        const Stats start = b.stats();
        ASSERT_TRUE(start.valid);
        EXPECT_EQ(start.marker, "20240314");
        EXPECT_EQ(start.sent, 0u); // what the counters held at the first start is not today's
        EXPECT_EQ(start.received, 0u);
        for (int i = 0; i < 2; ++i) {
            b.fx.add("eth0", 100, 150);
            b.fx.add("wlan0", 10, 15);
            b.fx.add("lo", 2, 2);
            b.fx.writeDev();
            b.second();
        }
        b.fx.add("lo", 1, 0);
        b.addAndTick("eth0", 0, 0);
        const Stats s = b.stats();
        EXPECT_EQ(s.sent, c.sent);
        EXPECT_EQ(s.received, c.received);
        EXPECT_EQ(s.marker, "20240314");
    }
}

TEST(Counting, TimeStampGrowsByOneEachSecondAndAcrossRestarts) {
    ServiceBench b;
    b.startService();
    const qint64 first = b.stats().seconds;
    b.second(5);
    EXPECT_EQ(b.stats().seconds, first + 5);

    // A restart goes on from the last stamp even when the steady clock
    // started again (reboot).
    b.stopService();
    b.clock.setMonotonicMs(1200);
    b.startService();
    EXPECT_GT(b.stats().seconds, first + 5);
    const qint64 afterRestart = b.stats().seconds;
    b.second(3);
    EXPECT_EQ(b.stats().seconds, afterRestart + 3);
}

// Samples fall well inside the steady clock's second, at a place of the
// store's own: a restart keeps it, other stores' services mostly sample
// elsewhere, and each wait ends there wherever in the second it starts.
TEST(Counting, SamplesFallWellInsideTheSecondAtAPlaceOfTheStoresOwn) {
    ServiceBench b;
    const auto phaseAfterWait = [&](trafficd::Service &service, qint64 mono) {
        b.clock.setMonotonicMs(mono);
        const qint64 wait = service.msUntilNextTick();
        EXPECT_GE(wait, 500) << "at " << mono;
        EXPECT_LE(wait, 1500) << "at " << mono;
        return (mono + wait) % 1000;
    };
    const qint64 phase = phaseAfterWait(b.startService(), 7000000);
    EXPECT_GE(phase, 250);
    EXPECT_LT(phase, 750);
    for (const qint64 mono : {7000001, 7000249, 7000250, 7000499, 7000500, 7000749, 7000999, 7001000})
        EXPECT_EQ(phaseAfterWait(*b.service, mono), phase) << "at " << mono;
    b.stopService();
    EXPECT_EQ(phaseAfterWait(b.startService(), 9000123), phase) << "after a restart";

    // Other stores.
    QSet<qint64> phases{phase};
    for (int i = 0; i < 8; ++i) {
        platform::Registry other(b.env.root() + QStringLiteral("/other%1.sqlite").arg(i));
        trafficd::Service service(other, b.clock);
        const qint64 p = phaseAfterWait(service, 7000000);
        EXPECT_GE(p, 250);
        EXPECT_LT(p, 750);
        phases.insert(p);
    }
    EXPECT_GT(phases.size(), 1);
}

TEST(Counting, RestartKeepsTheDaysTotalAndCountsTheGapOnce) {
    ServiceBench b;
    b.startService();
    b.addAndTick("eth0", 1000, 400);
    b.stopService();

    // Traffic while the service is stopped is counted once it is back.
    b.fx.add("eth0", 70, 30);
    b.fx.writeDev();
    b.clock.advance(60);
    b.startService();
    EXPECT_EQ(b.stats().received, 1070u);
    EXPECT_EQ(b.stats().sent, 430u);
    b.second(3);
    EXPECT_EQ(b.stats().received, 1070u);
    b.addAndTick("eth0", 1, 1);
    EXPECT_EQ(b.stats().received, 1071u);
    EXPECT_EQ(b.stats().sent, 431u);
}

TEST(Counting, ACrashBetweenSavesCountsEveryByteOnce) {
    ServiceBench b;
    b.startService();
    for (int i = 0; i < 5; ++i)
        b.addAndTick("eth0", 1000, 100);
    ASSERT_EQ(b.stats().received, 5000u);
    // Killed without saving: a new service goes on from the older state.
    b.fx.add("eth0", 7, 3);
    b.fx.writeDev();
    b.startService();
    EXPECT_EQ(b.stats().received, 5007u);
    EXPECT_EQ(b.stats().sent, 503u);
    b.addAndTick("eth0", 1, 1);
    EXPECT_EQ(b.stats().received, 5008u);
}

// Killed before midnight, started after it: the start goes on from the
// running state saved last, and what the counters moved since, read after
// midnight, goes to the new day; each byte once.
TEST(DayEnd, ADayThatEndedWhileTheServiceWasDownCountsEachByteOnce) {
    ServiceBench b(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 40)));
    b.startService();
    // Saved at the start; then five seconds only published.
    for (int i = 0; i < 5; ++i)
        b.addAndTick("eth0", 1048576, 262144);
    ASSERT_EQ(b.stats().received, 5u * 1048576);
    // Killed; the counters go on moving across midnight while it is down.
    b.service.reset();
    b.clock.advance(30);
    b.fx.add("eth0", 3 * 1048576, 3 * 262144);
    b.fx.writeDev();
    b.startService();
    EXPECT_EQ(b.logText(), "31/12/2024;0;0;0\r\n");
    EXPECT_EQ(b.stats().marker, "20250101");
    EXPECT_EQ(b.stats().received, 8u * 1048576);
    EXPECT_EQ(b.stats().sent, 8u * 262144);
    b.addAndTick("eth0", 10, 1);
    EXPECT_EQ(b.stats().received, 8u * 1048576 + 10);
}

// Killed (a power loss) after the running state was saved: the start goes
// on from that state. The counters went on: every byte since is read. They
// started again (an interface reset, a reboot): what they counted since
// the save is lost with them, the rest counts from zero: at once after a
// reboot (the boot tells), and once the readings after it outweigh a
// restart's price after an interface reset (the readings alone tell).
TEST(Counting, ACrashLosesOnlyWhatTheCountersLostSinceTheLastSave) {
    struct Case {
        const char *what;
        std::function<void(NetFixture &)> meanwhile;
        int confirmed; // seconds after the start before it counts
        quint64 received, sent;
    } cases[] = {
        {"the counters went on", [](NetFixture &fx) { fx.add("eth0", 40, 4); }, 0, 5040, 504},
        {"the interface was reset", [](NetFixture &fx) { fx.set("eth0", 40, 4); }, int(trafficd::kStepPrice), 40,
         4},
        {"the machine rebooted",
         [](NetFixture &fx) {
             fx.setBootId("boot-2");
             fx.set("eth0", 40, 4);
             fx.set("wlan0", 0, 0);
             fx.set("lo", 0, 0);
         },
         0, 40, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ServiceBench b;
        b.startService(); // saved at its first sample
        for (int i = 0; i < 5; ++i)
            b.addAndTick("eth0", 1000, 100);
        b.service.reset();
        c.meanwhile(b.fx);
        b.fx.writeDev();
        b.clock.advance(10);
        b.startService();
        if (c.confirmed) {
            EXPECT_EQ(b.stats().received, 0u) << "not yet confirmed";
            for (int i = 0; i < c.confirmed; ++i)
                b.addAndTick("eth0", 5, 5);
            EXPECT_EQ(b.stats().received, c.received + 5 * quint64(c.confirmed));
            EXPECT_EQ(b.stats().sent, c.sent + 5 * quint64(c.confirmed));
            continue;
        }
        EXPECT_EQ(b.stats().received, c.received);
        EXPECT_EQ(b.stats().sent, c.sent);
        b.addAndTick("eth0", 5, 5);
        EXPECT_EQ(b.stats().received, c.received + 5);
        EXPECT_EQ(b.stats().sent, c.sent + 5);
    }
}

TEST(Counting, RestartWithoutSavedStateGoesOnFromTodaysPublishedFigures) {
    ServiceBench b;
    b.startService();
    b.addAndTick("eth0", 500, 300);
    b.stopService();
    b.store->deleteValue(platform::HKEY_LOCAL_MACHINE, trafficd::kServiceKey, trafficd::kStateValue);
    b.startService();
    EXPECT_EQ(b.stats().received, 500u);
    EXPECT_EQ(b.stats().sent, 300u);
    b.addAndTick("eth0", 5, 5);
    EXPECT_EQ(b.stats().received, 505u);
}

TEST(Counting, FallingOrVanishingCountersCountOnlyWhatWentThrough) {
    ServiceBench b;
    b.startService();
    b.addAndTick("eth0", 1000, 500);
    ASSERT_EQ(b.stats().received, 1000u);

    // Deleted and made again (a new index): counted from its first
    // reading (40/10), then what goes through.
    b.fx.removeLink("eth0");
    b.fx.addLink("eth0", Link{7, 1, QString(), QStringLiteral("52:54:00:12:34:56"), QStringLiteral("1000"), true}, 40,
                 10);
    b.fx.writeDev();
    b.second();
    EXPECT_EQ(b.stats().received, 1000u);
    EXPECT_EQ(b.stats().sent, 500u);
    b.addAndTick("eth0", 40, 10);
    EXPECT_EQ(b.stats().received, 1040u);
    EXPECT_EQ(b.stats().sent, 510u);

    // Missing from the file for two readings, then back (the same index):
    // it goes on from its last reading, and a reading lower than that but
    // not than the one before shows the one between was a misreading: the
    // figures follow the best count at once.
    b.fx.remove("eth0");
    b.fx.writeDev();
    b.second(2);
    EXPECT_EQ(b.stats().received, 1040u);
    b.fx.set("eth0", 60, 20);
    b.fx.writeDev();
    b.second();
    EXPECT_EQ(b.stats().received, 1020u);
    b.addAndTick("eth0", 40, 0);
    EXPECT_EQ(b.stats().received, 1060u);
    EXPECT_EQ(b.stats().sent, 510u);

    // A counter near the top of 64 bits going over it: a counter that
    // started again, its new value counted once the readings after it
    // outweigh a restart's price.
    b.fx.addLink("wwan0", kWireless, ~quint64(0) - 9, 3000);
    b.fx.writeDev();
    b.second();
    const quint64 before = b.stats().received;
    b.fx.set("wwan0", 5, 3000);
    b.fx.writeDev();
    b.second();
    EXPECT_EQ(b.stats().received, before);
    for (int i = 0; i < int(trafficd::kStepPrice); ++i)
        b.addAndTick("wwan0", 1, 0);
    EXPECT_EQ(b.stats().received, before + 5 + quint64(trafficd::kStepPrice));
}

// The speed a link's driver reports is what steps are weighed against, for
// virtual links too (a veth says 10 Gbit/s, a tun device 10 Mbit/s); a link
// that reports none is taken at 1 Gbit/s. A rise within what the speed
// carries in a second counts at once; one beyond it once the readings after
// it outweigh its price.
TEST(Counting, TheSpeedADriverReportsWeighsEveryLinkVirtualOnesToo) {
    constexpr quint64 MB = 1000000;
    const struct {
        const char *what;
        Link link;
        quint64 rise; // in one second
        bool atOnce;
    } cases[] = {
        {"a veth reporting 10 Gbit/s, 2 GB", Link{20, 1, QString(), "02:00:00:00:00:20", "10000"}, 2000 * MB, true},
        {"a virtual link reporting none, 2 GB", Link{20, 1, QString(), "02:00:00:00:00:20", QString()}, 2000 * MB,
         false},
        {"a virtual link reporting none, 200 MB", Link{20, 1, QString(), "02:00:00:00:00:20", QString()}, 200 * MB,
         true},
        {"a tun device reporting 10 Mbit/s, 2 MB", Link{20, 65534, QString(), QString(), "10"}, 2 * MB, true},
        // Idle before: the driver's lag gives the rise three seconds.
        {"a tun device reporting 10 Mbit/s, 12 MB", Link{20, 65534, QString(), QString(), "10"}, 12 * MB, false},
        {"a card reporting 1 Gbit/s, 2 GB", Link{20, 1, QString(), "02:00:00:00:00:20", "1000", true}, 2000 * MB,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ServiceBench b;
        b.fx.addLink("link0", c.link, 40 * quint64(1) << 30, 0);
        b.fx.writeDev();
        b.startService();
        b.choose("link0");
        b.settle();
        b.addAndTick("link0", c.rise, 0);
        EXPECT_EQ(b.stats().received, c.atOnce ? c.rise : 0u);
        // Counted in the end all the same, once outweighed.
        for (int i = 0; i < 200; ++i)
            b.addAndTick("link0", 1, 0);
        EXPECT_EQ(b.stats().received, c.rise + 200);
    }
}

// What the counters of one interface do, second after second, and what the
// day gets: what went through, never the interface's lifetime nor more than
// its link can carry.
TEST(Counting, CountersThatFallJumpOrChangeNameAddOnlyWhatWentThrough) {
    constexpr quint64 GiB = quint64(1) << 30;
    constexpr quint64 MB = 1000000;
    constexpr quint64 top32 = quint64(1) << 32;
    constexpr quint64 top64 = ~quint64(0);
    // A card whose driver knows its speed (1 Gbit/s), and a link whose speed
    // is unknown (wireless: the rate it carried lately, or 1 Gbit/s).
    const Link card{10, 1, QString(), QStringLiteral("52:54:00:aa:bb:cc"), QStringLiteral("1000"), true};
    const Link wireless{10, 1, QStringLiteral("wlan"), QStringLiteral("a4:c3:f0:aa:bb:cc"), QStringLiteral("-1")};
    using Step = std::function<void(NetFixture &)>;
    // The interface's name now (renamed, or made again with index 11).
    const auto big = [](const NetFixture &fx) {
        const QString name = fx.nameOf(10);
        return name.isEmpty() ? fx.nameOf(11) : name;
    };
    const auto add = [big](quint64 rx, quint64 tx) -> Step {
        return [=](NetFixture &fx) { fx.add(big(fx), rx, tx); };
    };
    const auto set = [big](quint64 rx, quint64 tx) -> Step {
        return [=](NetFixture &fx) { fx.set(big(fx), rx, tx); };
    };
    const Step still = [](NetFixture &) {};
    // A second carrying 90 % of mbit Mbit/s, after which the driver reports
    // nextMbit (wireless and mobile drivers report the current rate).
    const auto atRate = [big](quint64 mbit, quint64 nextMbit) -> Step {
        return [=](NetFixture &fx) {
            const QString name = big(fx);
            fx.add(name, mbit * 1000000 / 8 * 9 / 10, 1000);
            fx.setSpeed(name, QString::number(nextMbit));
        };
    };
    // A mobile modem's interface: on a device, reporting its current rate.
    const Link modem{10, 1, QStringLiteral("wwan"), QStringLiteral("02:1e:10:aa:bb:cc"), QStringLiteral("100"), true};
    const Link newcomer{10, 1, QString(), QStringLiteral("02:00:00:00:00:01"), QStringLiteral("-1")};
    // A virtual link (veth, tunnel): no device, no speed.
    const Link virtualLink{10, 1, QString(), QStringLiteral("02:00:00:00:00:0a"), QString()};
    // A wireless card whose driver reports its current rate, 300 Mbit/s.
    const Link wireless300{10, 1, QStringLiteral("wlan"), QStringLiteral("a4:c3:f0:aa:bb:cc"), QStringLiteral("300"),
                           true};
    // Both counters read these many bytes above where they started (L); a
    // reading of kGone: the interface missing from the reading.
    constexpr quint64 kGone = ~quint64(0);
    const auto fromL = [big](quint64 startRx, quint64 startTx, std::vector<quint64> offsets) {
        std::vector<Step> steps;
        for (const quint64 offset : offsets)
            steps.push_back([=](NetFixture &fx) {
                if (offset == kGone)
                    fx.remove(big(fx));
                else
                    fx.set(big(fx), startRx + offset, startTx + offset);
            });
        return steps;
    };
    constexpr quint64 L = 3 * GiB;
    struct Case {
        const char *what;
        Link link;
        quint64 startRx, startTx;
        std::vector<Step> seconds;
        quint64 received, sent;
        int refused; // lines on standard error about refused samples
    } cases[] = {
        {"one sample reading zero", wireless, 10 * GiB, 5 * GiB,
         {add(1000, 1000), set(0, 0), set(10 * GiB + 3000, 5 * GiB + 3000), add(1000, 1000)}, 4000, 4000, 1},
        // Another name is another interface (the kernel renames a link only
        // while it is down): counted from its first reading.
        {"renamed", card, 10 * GiB, 5 * GiB,
         {add(1000, 1000), [](NetFixture &fx) { fx.renameLink("big0", "big9"); fx.add("big9", 1000, 1000); },
          add(1000, 1000)},
         2000, 2000, 0},
        {"down and up", card, 10 * GiB, 5 * GiB, {add(1000, 1000), still, still, add(1000, 2000)}, 2000, 3000, 0},
        {"deleted and made again", card, 10 * GiB, 5 * GiB,
         {add(1000, 1000), [](NetFixture &fx) { fx.removeLink("big0"); }, still,
          [](NetFixture &fx) {
              fx.addLink("big0", Link{11, 1, QString(), QStringLiteral("52:54:00:aa:bb:cc"), "1000", true}, 500, 700);
          },
          add(1000, 1000)},
         2000, 2000, 0},
        {"a 32-bit counter over its top", card, top32 - 600, top32 - 600, {add(100, 100), set(400, 400)}, 1000,
         1000, 0},
        // From 2^64 - 600: a counter that started again (its new value
        // counts), once the readings after it outweigh a restart's price.
        {"a 64-bit counter over its top", card, top64 - 599, top64 - 599, {add(100, 100), set(400, 400)}, 500,
         500, 0},
        {"a jump beyond the link's speed", card, 10 * GiB, 5 * GiB,
         {add(1000, 1000), add(10 * GiB, 0), add(1000, 1000)}, 2000, 2000, 1},
        {"a jump beyond any link", wireless, 10 * GiB, 5 * GiB,
         {add(1000, 1000), add(0, 1000000 * MB), add(1000, 1000)}, 2000, 2000, 1},
        {"a card that counts late: three still seconds at once", card, 10 * GiB, 5 * GiB,
         {add(100 * MB, 100 * MB), still, still, add(300 * MB, 300 * MB)}, 400 * MB, 400 * MB, 0},
        // Misreadings that come back add what went through since the last
        // good reading, nothing more.
        {"zero, then small, then back", wireless, 3 * GiB, GiB,
         {add(1000, 1000), set(0, 0), set(5000, 5000), set(3 * GiB + 1000 + 2 * MB, GiB + 1000 + 2 * MB),
          add(1000, 1000)},
         2000 + 2 * MB, 2000 + 2 * MB, 1},
        {"several odd readings, then back within the minute", wireless, 3 * GiB, GiB,
         {add(1000, 1000), set(0, 0), still, set(5000, 5000), set(top64, top64), set(70000, 70000),
          set(3 * GiB + 1000 + 9 * MB, GiB + 1000 + 9 * MB), add(1000, 1000)},
         2000 + 9 * MB, 2000 + 9 * MB, 1},
        {"all ones, then back", wireless, 3 * GiB, GiB,
         {add(1000, 1000), set(top64, top64), set(3 * GiB + 1000 + 2 * MB, GiB + 1000 + 2 * MB), add(1000, 1000)},
         2000 + 2 * MB, 2000 + 2 * MB, 1},
        {"a spike of 8 GB within the ceiling, then back", wireless, 3 * GiB, GiB,
         {add(1000, 1000), add(8000 * MB, 8000 * MB), set(3 * GiB + 1000 + 2 * MB, GiB + 1000 + 2 * MB),
          add(1000, 1000)},
         2000 + 2 * MB, 2000 + 2 * MB, 1},
        // An interface first seen while counting adds nothing of its past.
        {"a deleted interface's index given to a new one", wireless, 3 * GiB, GiB,
         {add(1000, 1000), [](NetFixture &fx) { fx.removeLink("big0"); }, still,
          [newcomer](NetFixture &fx) { fx.addLink("new0", newcomer, 9 * GiB, 4 * GiB); }, add(1000, 1000)},
         2000, 2000, 0},
        {"a deleted interface's index given to a new one between two samples", wireless, 3 * GiB, GiB,
         {add(1000, 1000),
          [newcomer](NetFixture &fx) {
              fx.removeLink("big0");
              fx.addLink("new0", newcomer, 9 * GiB, 4 * GiB);
          },
          add(1000, 1000)},
         2000, 2000, 0},
        {"renamed into view, its index unknown", wireless, 3 * GiB, GiB,
         {[](NetFixture &fx) {
              fx.hideFromSys("big0");
              fx.add("big0", 1000, 1000);
          },
          [](NetFixture &fx) {
              fx.renameCounters("big0", "big9");
              fx.add("big9", 1000, 1000);
          },
          [](NetFixture &fx) { fx.add("big9", 1000, 1000); }},
         2000, 2000, 0},
        // A reported speed is a hint: what the link carries counts.
        {"a rate that changes every second", modem, 3 * GiB, GiB,
         {atRate(100, 1000), atRate(1000, 100), atRate(100, 3000), atRate(3000, 54), atRate(54, 600),
          atRate(600, 54), atRate(54, 54)},
         (100 + 1000 + 100 + 3000 + 54 + 600 + 54) * 112500, 7000, 0},
        {"a card saying 1 Gbit/s that carries 2 Gbit/s", card, 10 * GiB, 5 * GiB,
         {add(250 * MB, 1000), add(250 * MB, 1000), add(250 * MB, 1000), add(150 * MB, 1000)}, 900 * MB, 4000, 0},
        {"a card saying 1 Gbit/s that carries 10 Gbit/s", card, 10 * GiB, 5 * GiB,
         {add(1250 * MB, 1000), add(1250 * MB, 1000), add(1250 * MB, 1000), add(1250 * MB, 1000),
          add(1000 * MB, 1000), still},
         6000 * MB, 5000, 0},
        // Readings on the track outnumber a misreading, however large, once
        // the counter has been read back there more often than it was
        // misread (more than the link carries: never counted at all).
        {"a spike read twice, then back, on a virtual link", virtualLink, L, L,
         fromL(L, L, {MB, 9000 * MB, 9000 * MB + 5, 2 * MB, 3 * MB}), 3 * MB, 3 * MB, 1},
        {"a spike read three times, then back, on a virtual link", virtualLink, L, L,
         fromL(L, L, {MB, 9000 * MB, 9000 * MB + 5, 9000 * MB + 9, 2 * MB, 3 * MB}), 3 * MB, 3 * MB, 1},
        {"a spike read twice, then back, on a 1 Gbit/s card", card, L, L,
         fromL(L, L, {MB, 401 * MB, 401 * MB, 2 * MB, 3 * MB}), 3 * MB, 3 * MB, 1},
        {"a spike read three times, then back, on a 1 Gbit/s card", card, L, L,
         fromL(L, L, {MB, 401 * MB, 401 * MB, 401 * MB + 5, 2 * MB, 3 * MB}), 3 * MB, 3 * MB, 1},
        {"a spike read twice, then back, on a 300 Mbit/s wireless link", wireless300, L, L,
         fromL(L, L, {MB, 151 * MB, 151 * MB, 2 * MB, 3 * MB}), 3 * MB, 3 * MB, 1},
        {"a spike read three times, then back, on a 300 Mbit/s wireless link", wireless300, L, L,
         fromL(L, L, {MB, 151 * MB, 151 * MB + 5, 151 * MB + 9, 2 * MB, 3 * MB}), 3 * MB, 3 * MB, 1},
        {"a jump within the link's rate, then back", virtualLink, L, L,
         fromL(L, L, {MB, 100 * MB, 2 * MB, 3 * MB}), 3 * MB, 3 * MB, 2},
        // What really went through is kept, every byte.
        {"a real burst of 100 MB on a 1 Gbit/s card that stays", card, L, L,
         fromL(L, L, {MB, 101 * MB, 102 * MB, 103 * MB}), 103 * MB, 103 * MB, 0},
        // A restart that climbs back past the old reading in fewer readings
        // than a restart's price reads as misreadings: what it counted below
        // the old reading is not counted.
        {"a real restart from zero that climbs past the old reading", card, 2 * MB, 2 * MB,
         {set(3 * MB, 3 * MB), set(0, 0), set(MB, MB), set(2 * MB, 2 * MB), set(3 * MB, 3 * MB), set(4 * MB, 4 * MB),
          set(5 * MB, 5 * MB)},
         3 * MB, 3 * MB, 2},
        {"an interface missing from one reading", card, L, L,
         fromL(L, L, {10 * MB, 20 * MB, kGone, 40 * MB, 50 * MB}), 50 * MB, 50 * MB, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MessageLog messages;
        ServiceBench b;
        b.fx.addLink("big0", c.link, c.startRx, c.startTx);
        b.fx.writeDev();
        b.startService();
        for (const Step &step : c.seconds) {
            step(b.fx);
            b.fx.writeDev();
            b.second();
        }
        // Once every reading has left the window and the minute's save has
        // come: what went through, in the figures, the saved running state
        // and the day's line.
        b.second(int(trafficd::kWindowMs / 1000) + 70);
        EXPECT_EQ(b.stats().received, c.received);
        EXPECT_EQ(b.stats().sent, c.sent);
        const auto saved = inStateFile(b);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->received, qint64(c.received));
        EXPECT_EQ(saved->sent, qint64(c.sent));
        b.clock.advance(24 * 3600);
        b.second();
        const trafficd::FinishedDay day{QDate(2024, 3, 14), c.sent, c.received};
        EXPECT_EQ(b.logText(), trafficd::dayLine(day).toLatin1() + "\r\n");
        // Readings refused are said.
        EXPECT_EQ(messages.count("refused"), c.refused) << messages.lines().join('\n').toStdString();
    }
}

// One interface deleted and another moved in under its name between two
// samples (from another network namespace, with its past): the newcomer
// counts from its first reading, whatever its counters hold, both in the day
// line and in the saved running state, which follows it by its index and
// hardware address.
TEST(Counting, AnInterfaceSwappedUnderItsNameCountsFromItsFirstReading) {
    constexpr quint64 GiB = quint64(1) << 30;
    constexpr quint64 MB = 1000000;
    const Link card{10, 1, QString(), QStringLiteral("52:54:00:aa:bb:cc"), QStringLiteral("1000"), true};
    const Link virtualLink{10, 1, QString(), QStringLiteral("02:00:00:00:00:0a"), QString()};
    struct Case {
        const char *what;
        Link before, after;
        quint64 rx, tx; // the newcomer's counters when it comes
    } cases[] = {
        // 288 MB more than the old one's: a rise the card can carry.
        {"a new index, counters above the old", card,
         Link{11, 1, QString(), QStringLiteral("52:54:00:aa:bb:cc"), QStringLiteral("1000"), true},
         3 * GiB + 1000 + 288 * MB, GiB + 500 + 288 * MB},
        {"the same index and another hardware address, counters above the old", card,
         Link{10, 1, QString(), QStringLiteral("52:54:00:aa:bb:dd"), QStringLiteral("1000"), true},
         3 * GiB + 1000 + 288 * MB, GiB + 500 + 288 * MB},
        {"the same index and another hardware address, counters below the old", card,
         Link{10, 1, QString(), QStringLiteral("52:54:00:aa:bb:dd"), QStringLiteral("1000"), true}, 145000, 1000},
        {"a virtual link: a new index, counters far above the old", virtualLink,
         Link{12, 1, QString(), QStringLiteral("02:00:00:00:00:0a"), QString()}, 9 * GiB, 4 * GiB},
        {"a virtual link: the same index, another address", virtualLink,
         Link{10, 1, QString(), QStringLiteral("02:00:00:00:00:0b"), QString()}, 3 * GiB + 1000 + 2 * MB,
         GiB + 500 + 2 * MB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MessageLog messages;
        ServiceBench b;
        b.fx.addLink("sw0", c.before, 3 * GiB, GiB);
        b.fx.writeDev();
        b.startService();
        b.addAndTick("sw0", 1000, 500);
        b.fx.removeLink("sw0");
        b.fx.addLink("sw0", c.after, c.rx, c.tx);
        b.fx.writeDev();
        b.second();
        b.addAndTick("sw0", 2000, 700);
        b.second(2);
        EXPECT_EQ(b.stats().received, 3000u);
        EXPECT_EQ(b.stats().sent, 1200u);

        // The saved state holds the day's figures and the newcomer, known by
        // its index and address (beside the one it replaced, kept for the
        // minute an interface may be missing).
        b.stopService();
        const auto state = trafficd::TrafficState::fromText(b.machine(trafficd::kServiceKey, trafficd::kStateValue));
        ASSERT_TRUE(state);
        EXPECT_EQ(state->received, 3000u);
        EXPECT_EQ(state->sent, 1200u);
        int found = 0;
        for (const auto &[key, counters] : state->last) {
            if (counters.name != QLatin1String("sw0") || key.identity.index != c.after.ifindex ||
                key.identity.addressText() != c.after.address)
                continue;
            ++found;
            EXPECT_EQ(counters.counters(), (trafficd::IfCounters{c.rx + 2000, c.tx + 700}));
        }
        EXPECT_EQ(found, 1);

        // The day's line holds the same, after a restart from that state.
        b.startService();
        b.clock.advance(24 * 3600);
        b.second();
        const trafficd::FinishedDay day{QDate(2024, 3, 14), 1200, 3000};
        EXPECT_EQ(b.logText(), trafficd::dayLine(day).toLatin1() + "\r\n");
        // Nothing was refused: the newcomer's counters are its own.
        EXPECT_EQ(messages.count("refused") + messages.count(" fell "), 0) << messages.lines().join('\n').toStdString();
    }
}

// A misreading within what the link carries (200 MB more on a 1 Gbit/s
// card, read three times) is counted while it stands; stopped, killed, its
// counter reset or the machine rebooted meanwhile, the start goes on from
// the saved windows, and once the counter is read back on its track the day
// holds what went through.
TEST(Counting, AMisreadingStandingAtAStopIsTakenBackAfterTheStart) {
    constexpr quint64 MB = 1000000;
    enum class Restart { Stopped, Killed, KilledAndCounterReset, Rebooted };
    const quint64 L = 10 * MB;
    struct Case {
        const char *what;
        Restart restart;
        quint64 received; // the day's at its end
    } cases[] = {
        // 1 MB before, 1 MB while it stood, then 1 MB after.
        {"stopped", Restart::Stopped, 3 * MB},
        // Saved at the first sample: the readings since are read again.
        {"killed", Restart::Killed, 3 * MB},
        // What the counter carried since the save is lost with it; its
        // first reading after the start counts from zero.
        {"killed, and the counter started again", Restart::KilledAndCounterReset, 1000 + MB},
        {"rebooted", Restart::Rebooted, 2 * MB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ServiceBench b;
        b.fx.set("eth0", L, 20000);
        b.fx.writeDev();
        b.startService();
        for (const quint64 offset : {MB, 201 * MB, 201 * MB, 201 * MB}) {
            b.fx.set("eth0", L + offset, 20000);
            b.fx.writeDev();
            b.second();
        }
        EXPECT_EQ(b.stats().received, 201 * MB) << "counted while it stands";
        quint64 back = L + 2 * MB, backTx = 20000;
        switch (c.restart) {
        case Restart::Stopped:
            b.stopService();
            break;
        case Restart::Killed:
            b.service.reset();
            break;
        case Restart::KilledAndCounterReset:
            b.service.reset();
            back = 1000;
            break;
        case Restart::Rebooted:
            b.service.reset();
            b.fx.setBootId("boot-2");
            back = MB;
            backTx = 0;
            b.fx.set("wlan0", 0, 0);
            b.fx.set("lo", 0, 0);
            break;
        }
        b.fx.set("eth0", back, backTx);
        b.fx.writeDev();
        b.clock.advance(5);
        b.startService();
        for (int i = 0; i < 5; ++i)
            b.addAndTick("eth0", MB / 5, 0);
        b.second(int(trafficd::kWindowMs / 1000) + 70);
        const auto saved = inStateFile(b);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->received, qint64(c.received));
        EXPECT_EQ(saved->sent, 0);
        b.clock.advance(24 * 3600);
        b.second();
        EXPECT_EQ(b.logText(), trafficd::dayLine({QDate(2024, 3, 14), 0, c.received}).toLatin1() + "\r\n");
    }
}

// A misreading across the minute's save: the save keeps the window as it
// is, and the readings that come back leave the misreading out all the
// same.
TEST(Counting, AMisreadingAcrossTheMinutesSaveIsTakenBack) {
    constexpr quint64 MB = 1000000;
    ServiceBench b;
    b.startService(); // saved at its first sample: the minute's save is the 61st
    quint64 rx = 50000, carried = 0;
    const auto read = [&](quint64 reading) {
        b.fx.set("eth0", reading, 20000);
        b.fx.writeDev();
        b.second();
    };
    for (int i = 2; i <= 55; ++i) {
        rx += MB;
        carried += MB;
        read(rx);
    }
    const auto before = inStateFile(b);
    ASSERT_TRUE(before);
    // 400 MB more on the 1 Gbit/s card, read from the 56th sample to the
    // 65th.
    for (int i = 56; i <= 65; ++i)
        read(rx + 400 * MB);
    const auto across = inStateFile(b);
    ASSERT_TRUE(across);
    EXPECT_GT(across->stamp, before->stamp) << "no save between";
    EXPECT_LE(across->received, carried);
    rx += MB;
    carried += MB;
    read(rx);
    b.second(int(trafficd::kWindowMs / 1000) + 10);
    EXPECT_EQ(inStateFile(b)->received, carried);
    b.clock.advance(24 * 3600);
    b.second();
    EXPECT_EQ(b.logText(), trafficd::dayLine({QDate(2024, 3, 14), 0, carried}).toLatin1() + "\r\n");
}

// Read from /proc/net/dev, which cannot tell an interface gone from one not
// listed, an interface missing from readings, for a second or for minutes,
// goes on from its last reading: what went through meanwhile counts. Missing
// for an hour, it leaves the running state.
TEST(Counting, AnInterfaceMissingFromReadingsGoesOnFromItsLastReading) {
    constexpr quint64 MB = 1000000;
    ServiceBench b;
    b.startService();
    quint64 carried = 0;
    const auto carryUnread = [&](int seconds, const std::function<void()> &write) {
        for (int i = 0; i < seconds; ++i) {
            b.fx.add("eth0", 10 * MB, MB);
            carried += 10 * MB;
            write();
            b.clock.advance(1);
            b.service->tick();
        }
    };
    const auto writeAll = [&] { b.fx.writeDev(); };
    const auto withoutEth0 = [&] {
        QByteArray text = b.fx.devText();
        const qsizetype at = text.indexOf("  eth0:");
        const qsizetype end = text.indexOf('\n', at);
        b.fx.writeDevRaw(text.remove(at, end - at + 1));
    };
    carryUnread(2, writeAll);
    // eth0 missing from two readings, then from four minutes of them.
    for (const int missing : {2, 240}) {
        SCOPED_TRACE(missing);
        carryUnread(missing, withoutEth0);
        carryUnread(4, writeAll);
        EXPECT_EQ(b.stats().received, carried);
    }
    // A reading that lists no interface at all.
    carryUnread(1, [&] {
        const QByteArray text = b.fx.devText();
        b.fx.writeDevRaw(text.left(text.indexOf('\n', text.indexOf('\n') + 1) + 1));
    });
    carryUnread(2, writeAll);
    EXPECT_EQ(b.stats().received, carried);
    b.second(int(trafficd::kWindowMs / 1000) + 10);
    ASSERT_TRUE(inStateFile(b));
    EXPECT_EQ(inStateFile(b)->received, qint64(carried));

    // Gone for an hour: it leaves the running state, and comes back as an
    // interface first seen, from its first reading.
    b.fx.remove("eth0");
    b.fx.writeDev();
    b.clock.advance(int(trafficd::kMissingMs / 1000));
    b.second();
    b.stopService();
    const auto state = trafficd::TrafficState::fromText(b.machine(trafficd::kServiceKey, trafficd::kStateValue));
    ASSERT_TRUE(state);
    for (const auto &[key, counters] : state->last)
        EXPECT_NE(counters.name, "eth0");
    b.startService();
    b.fx.set("eth0", 50000 + carried + 900 * MB, 0);
    b.fx.writeDev();
    b.second();
    b.addAndTick("eth0", MB, 0);
    EXPECT_EQ(b.stats().received, carried + MB);
}

// Running states saved before windows were kept, and before interfaces were
// kept by index (by name alone) or by hardware address, go on from their
// counters; the next save keeps the address too.
TEST(Counting, AStateSavedByAnEarlierVersionGoesOnFromItsCounters) {
    // The state as an earlier version saved it, from today's: the day's
    // figures and each interface's last readings.
    const auto earlier = [](const QString &text, int version) {
        const auto state = trafficd::TrafficState::fromText(text);
        EXPECT_TRUE(state);
        QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        o.insert("v", version);
        o.remove("times");
        o.remove("interfaces");
        QJsonObject counters;
        QJsonArray interfaces;
        for (const auto &[key, c] : state->last) {
            const trafficd::IfCounters now = c.counters();
            counters.insert(c.name, QJsonArray{QString::number(now.rx), QString::number(now.tx)});
            QJsonArray a{key.identity.index, c.name, QString::number(now.rx), QString::number(now.tx)};
            if (version == 3)
                a.append(key.identity.addressText());
            interfaces.append(a);
        }
        if (version == 1) {
            o.insert("counters", counters);
            o.remove("sampleMs");
        } else {
            o.insert("interfaces", interfaces);
        }
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    };
    for (const int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        ServiceBench b;
        b.startService();
        b.addAndTick("eth0", 1000, 100);
        b.stopService();
        const QString saved = b.machine(trafficd::kServiceKey, trafficd::kStateValue);
        ASSERT_TRUE(QJsonDocument::fromJson(saved.toUtf8()).object().value("v") == 4) << saved.toStdString();
        b.setMachine(trafficd::kServiceKey, trafficd::kStateValue, earlier(saved, version));

        // Traffic while the service is stopped counts once it is back.
        b.fx.add("eth0", 70, 30);
        b.fx.writeDev();
        b.clock.advance(60);
        b.startService();
        EXPECT_EQ(b.stats().received, 1070u);
        EXPECT_EQ(b.stats().sent, 130u);
        b.addAndTick("eth0", 1, 1);
        EXPECT_EQ(b.stats().received, 1071u);
        EXPECT_EQ(b.stats().sent, 131u);
        b.stopService();
        const auto state = trafficd::TrafficState::fromText(b.machine(trafficd::kServiceKey, trafficd::kStateValue));
        ASSERT_TRUE(state);
        QStringList identities;
        for (const auto &[key, counters] : state->last)
            identities << QStringLiteral("%1 %2 %3").arg(key.name).arg(key.identity.index).arg(key.identity.addressText());
        EXPECT_EQ(identities, (QStringList{"eth0 2 52:54:00:12:34:56", "lo 1 00:00:00:00:00:00",
                                           "wlan0 3 a4:c3:f0:11:22:33"}));
    }
}

TEST(Counting, AfterARebootTheNewCountersCountFromZero) {
    ServiceBench b;
    b.startService();
    b.addAndTick("eth0", 1000, 100);
    b.stopService();

    // Rebooted: a new boot id, the counters started again and are already
    // above the old ones for wlan0; all of it went through since the boot.
    b.fx.setBootId("boot-2");
    b.fx.set("eth0", 300, 30);
    b.fx.set("wlan0", 9000, 4000);
    b.fx.set("lo", 10, 10);
    b.fx.writeDev();
    b.startService();
    EXPECT_EQ(b.stats().received, 1000u + 300 + 9000);
    EXPECT_EQ(b.stats().sent, 100u + 30 + 4000);
}

// Made or moved in from another network namespace with its past: that past
// is not the day's.
TEST(Counting, AnInterfaceThatAppearsIsCountedFromItsFirstReading) {
    ServiceBench b;
    b.startService();
    b.fx.addLink("ppp0", kDialUp, 11000000000, 200);
    b.fx.writeDev();
    b.second();
    EXPECT_EQ(b.stats().received, 0u);
    EXPECT_EQ(b.stats().sent, 0u);
    b.addAndTick("ppp0", 800, 200);
    EXPECT_EQ(b.stats().received, 800u);
    EXPECT_EQ(b.stats().sent, 200u);
}

// A link that misreads every other second for minutes (zero, or a spike
// read twice every four seconds): the day holds what went through, the log
// gets a line a minute at most, and the disk the minute's save.
TEST(Counting, RefusedReadingsAreSaidOnceAMinuteAtMost) {
    using Reading = std::function<std::pair<quint64, quint64>(int second, quint64 rx, quint64 tx)>;
    struct Case {
        const char *what;
        Reading reading;
    } cases[] = {
        {"zero every other second",
         [](int i, quint64 rx, quint64 tx) { return i % 2 ? std::pair<quint64, quint64>{0, 0} : std::pair{rx, tx}; }},
        {"a spike of 300 MB read twice every four seconds",
         [](int i, quint64 rx, quint64 tx) {
             return i % 4 == 1 || i % 4 == 2 ? std::pair{rx + 300000000, tx} : std::pair{rx, tx};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MessageLog messages;
        ServiceBench b(QDateTime(QDate(2024, 3, 14), QTime(10, 0, 0)));
        quint64 rx = quint64(40) << 30, tx = quint64(3) << 30, received = 0, sent = 0;
        b.fx.set("wlan0", rx, tx);
        b.fx.writeDev();
        b.startService();
        QFile stateFile(trafficd::runningStateFile(b.env.registryPath()));
        const auto saved = [&] {
            stateFile.open(QIODevice::ReadOnly);
            const QByteArray bytes = stateFile.readAll();
            stateFile.close();
            return bytes;
        };
        QByteArray lastSave = saved();
        int saves = 0;
        const int seconds = 150 + int(trafficd::kWindowMs / 1000);
        for (int i = 0; i < seconds; ++i) {
            rx += 1000 + quint64(i);
            tx += 10;
            received += 1000 + quint64(i);
            sent += 10;
            const auto [readRx, readTx] = i < 150 ? c.reading(i, rx, tx) : std::pair{rx, tx};
            b.fx.set("wlan0", readRx, readTx);
            b.fx.writeDev();
            b.second();
            // Never more than went through.
            EXPECT_LE(b.stats().received, received);
            if (const QByteArray now = saved(); now != lastSave) {
                lastSave = now;
                ++saves;
            }
        }
        EXPECT_LE(saves, seconds / 60 + 1);
        EXPECT_EQ(b.stats().received, received);
        EXPECT_EQ(b.stats().sent, sent);
        const int said = messages.count("on \"wlan0\"");
        EXPECT_GE(said, 1);
        EXPECT_LE(said, seconds / 60 + 1) << messages.lines().join('\n').toStdString();
        b.second(70);
        EXPECT_EQ(inStateFile(b)->received, qint64(received));
        EXPECT_EQ(inStateFile(b)->sent, qint64(sent));
    }
}

// Interfaces made and deleted all day long (containers, tunnels), read from
// /proc/net/dev: the running state keeps the last ones gone, for an hour.
TEST(Counting, InterfacesThatAreGoneLeaveTheRunningState) {
    ServiceBench b;
    b.startService();
    for (int i = 0; i < 120; ++i) {
        const QString name = QStringLiteral("veth%1").arg(i);
        b.fx.addLink(name, Link{100 + i, 1, QString(), QStringLiteral("02:00:00:00:01:02"), QString()}, 500, 500);
        b.fx.writeDev();
        b.second();
        b.addAndTick(name, 100, 10);
        b.fx.removeLink(name);
        b.fx.writeDev();
        b.second();
    }
    EXPECT_EQ(b.stats().received, 120u * 100);
    EXPECT_EQ(b.stats().sent, 120u * 10);
    const auto names = [&b] {
        b.stopService();
        const auto state =
            trafficd::TrafficState::fromText(b.machine(trafficd::kServiceKey, trafficd::kStateValue));
        EXPECT_TRUE(state);
        QStringList out;
        for (const auto &[key, counters] : state->last)
            out << counters.name;
        out.sort();
        b.startService();
        return out;
    };
    // The last ones gone, at most.
    const QStringList kept = names();
    EXPECT_EQ(kept.size(), 3 + qsizetype(trafficd::kMostMissing)) << kept.join(' ').toStdString();
    EXPECT_TRUE(kept.contains("veth119"));
    EXPECT_FALSE(kept.contains("veth0"));
    // Each leaves it an hour after it was last read.
    b.clock.advance(int(trafficd::kMissingMs / 1000));
    b.second();
    EXPECT_EQ(names(), (QStringList{"eth0", "lo", "wlan0"}));
}

TEST(DayEnd, WritesTheDaysLineAndStartsTheNewDayAtZero) {
    ServiceBench b(QDateTime(QDate(2024, 3, 31), QTime(23, 59, 57)));
    b.startService();
    b.addAndTick("eth0", 3 * 1048576 + 524288, 1048576 / 4); // 3.5 MB down, 0.25 MB up
    b.addAndTick("wlan0", 1048576, 0);                       // 23:59:59
    EXPECT_EQ(b.stats().marker, "20240331");
    EXPECT_TRUE(b.logText().isEmpty());

    b.addAndTick("eth0", 123, 45); // 00:00:00: the new day's first bytes
    const Stats s = b.stats();
    EXPECT_EQ(s.marker, "20240401");
    EXPECT_EQ(s.received, 123u);
    EXPECT_EQ(s.sent, 45u);

    const QByteArray log = b.logText();
    EXPECT_EQ(log, "31/03/2024;0.25;4.5;4.75\r\n");
    // Read back the way the program reads it: date by position, figures with Val.
    const QStringList f = QString::fromLatin1(log).trimmed().split(u';');
    ASSERT_EQ(f.size(), 4);
    EXPECT_EQ(f[0].mid(0, 2), "31");
    EXPECT_EQ(f[0].mid(3, 2), "03");
    EXPECT_EQ(f[0].mid(6, 4), "2024");
    EXPECT_DOUBLE_EQ(vb::Val(f[1]) + vb::Val(f[2]), vb::Val(f[3]));

    // The next day ends the same way, one line per day in date order.
    b.clock.advance(24 * 3600 - 5);
    b.second(5);
    EXPECT_EQ(b.stats().marker, "20240402");
    EXPECT_EQ(b.logText(), "31/03/2024;0.25;4.5;4.75\r\n01/04/2024;0;0;0\r\n");
}

TEST(DayEnd, FiguresUseThePointWhateverTheLocale) {
    testsupport::ScopedLocale dutch(QLocale(QLocale::Dutch, QLocale::Belgium));
    const trafficd::FinishedDay day{QDate(2024, 1, 5), 1572864, 12345678};
    EXPECT_EQ(trafficd::dayLine(day), "05/01/2024;1.5;11.77;13.27");
}

TEST(DayEnd, AnUnwritableLogKeepsTheDayForTheNextChance) {
    MessageLog messages;
    ServiceBench b(QDateTime(QDate(2024, 5, 1), QTime(23, 59, 58)));
    // A folder where the log file should be: it cannot be written.
    QDir().mkpath(b.logPath());
    b.startService();
    b.addAndTick("eth0", 2 * 1048576, 0);
    b.second(3); // 00:00:01
    EXPECT_EQ(b.stats().marker, "20240502");
    EXPECT_EQ(b.stats().received, 0u);
    EXPECT_EQ(messages.count("kept and written later"), 1);

    // Kept over a restart, written once the log can be written.
    b.stopService();
    b.startService();
    ASSERT_TRUE(QDir(b.logPath()).removeRecursively());
    b.second(10);
    EXPECT_EQ(b.logText(), "01/05/2024;0;2;2\r\n");
    b.second(20);
    EXPECT_EQ(b.logText(), "01/05/2024;0;2;2\r\n");
    EXPECT_EQ(messages.count("kept and written later"), 1);
}

// The data folder cannot be used at first; then another service holds its
// lock: that is said apart from the first notice, and again for each day
// this service gives up to it.
TEST(DayEnd, EachDayGivenUpToTheServiceHoldingTheFolderIsSaid) {
    MessageLog messages;
    ServiceBench b(QDateTime(QDate(2024, 5, 1), QTime(23, 59, 55)));
    ASSERT_TRUE(QDir().mkpath(b.env.dataHome()));
    NetFixture::put(b.env.dataFolder(), "a file in the folder's place");
    b.startService();
    b.second();
    EXPECT_EQ(messages.count("cannot be written until it can"), 1) << messages.lines().join('\n').toStdString();
    ASSERT_TRUE(QFile::remove(b.env.dataFolder()));
    ASSERT_TRUE(QDir().mkdir(b.env.dataFolder()));
    ASSERT_TRUE(QFile::setPermissions(b.env.dataFolder(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    trafficd::DataFolderLock other(b.env.dataFolder());
    QString why;
    ASSERT_EQ(other.take(&why), trafficd::DataFolderLock::State::Held) << why.toStdString();
    b.second();
    EXPECT_EQ(messages.count("this service writes no line there"), 1) << messages.lines().join('\n').toStdString();
    b.addAndTick("eth0", 1048576, 0);
    b.second(5); // into 2 May
    EXPECT_EQ(b.stats().marker, "20240502");
    EXPECT_EQ(messages.count("this service writes no line there; its day of 01/05/2024 is not logged"), 1)
        << messages.lines().join('\n').toStdString();
    b.clock.advance(24 * 3600);
    b.second(30);
    EXPECT_EQ(messages.count("this service writes no line there; its day of 02/05/2024 is not logged"), 1)
        << messages.lines().join('\n').toStdString();
    EXPECT_EQ(messages.count("this service writes no line there"), 3);
    EXPECT_TRUE(b.logText().isEmpty());
}

TEST(DayEnd, ADayAlreadyInTheLogIsNotWrittenTwice) {
    MessageLog messages;
    ServiceBench b(QDateTime(QDate(2024, 6, 10), QTime(23, 59, 58)));
    b.startService();
    b.addAndTick("eth0", 1048576, 0);
    // The line went out but the service was killed before it saved the state
    // after it: the saved state still holds the day.
    b.service.reset();
    QDir().mkpath(b.env.dataFolder());
    NetFixture::put(b.logPath(), "09/06/2024;1;2;3\r\n10/06/2024;0;1;1");
    b.clock.advance(1);
    b.startService();
    EXPECT_EQ(b.stats().marker, "20240611");
    EXPECT_EQ(b.logText(), "09/06/2024;1;2;3\r\n10/06/2024;0;1;1");
    // Said as it is: not as a line written.
    EXPECT_EQ(messages.count("traffic log: 10/06/2024;"), 0) << messages.lines().join('\n').toStdString();
    EXPECT_EQ(messages.count("10/06/2024 was already written (10/06/2024;0;1;1); not written again"), 1)
        << messages.lines().join('\n').toStdString();
}

// The days the log could not take at two midnights go out one line after
// the other, the running state saved after each line while days remain. A
// service that put both days into the store and, in the same second, wrote
// the first line, saved and was killed before or after the second line
// leaves the state file with the second day only: of the same second as the
// store's, it is the later, and each day is in the log once.
TEST(DayEnd, AStateSavedBetweenTwoHeldLinesHoldsOverTheStoresOfTheSameSecond) {
    for (const int linesInLog : {1, 2}) {
        SCOPED_TRACE(linesInLog);
        ServiceBench b(QDateTime(QDate(2024, 5, 1), QTime(23, 59, 58)));
        // A folder where the log file should be: it cannot be written.
        ASSERT_TRUE(QDir().mkpath(b.logPath()));
        b.startService();
        b.addAndTick("eth0", 1048576, 0);
        b.second(); // 2 May 00:00:00
        b.clock.advance(24 * 3600 - 2);
        b.addAndTick("eth0", 2 * 1048576, 1048576);
        b.second(); // 3 May 00:00:00: both days held
        b.stopService(); // in the same second: into the store
        const auto inStore = trafficd::TrafficState::fromText(b.machine(trafficd::kServiceKey, trafficd::kStateValue));
        ASSERT_TRUE(inStore);
        ASSERT_EQ(inStore->pending.size(), 2u);
        ASSERT_GE(inStore->stamp, 0);
        const QByteArray lines[2] = {trafficd::dayLine(inStore->pending[0]).toLatin1() + "\r\n",
                                     trafficd::dayLine(inStore->pending[1]).toLatin1() + "\r\n"};
        EXPECT_EQ(lines[0], "01/05/2024;0;1;1\r\n");
        EXPECT_EQ(lines[1], "02/05/2024;1;2;3\r\n");

        // The save after the first line, in the same second.
        trafficd::TrafficState afterFirst = *inStore;
        afterFirst.pending.erase(afterFirst.pending.begin());
        trafficd::StateFile file(trafficd::runningStateFile(b.env.registryPath()));
        file.load();
        QString why;
        ASSERT_TRUE(file.save(afterFirst.toText().toUtf8(), &why)) << why.toStdString();
        ASSERT_TRUE(QDir(b.logPath()).removeRecursively());
        NetFixture::put(b.logPath(), linesInLog == 1 ? lines[0] : lines[0] + lines[1]);

        b.startService();
        b.second(20);
        b.stopService();
        EXPECT_EQ(b.logText(), lines[0] + lines[1]);
    }
}

TEST(DayEnd, AnUnfinishedLastLineIsEndedBeforeTheNewLine) {
    ServiceBench b(QDateTime(QDate(2024, 6, 10), QTime(23, 59, 59)));
    QDir().mkpath(b.env.dataFolder());
    NetFixture::put(b.logPath(), "09/06/2024;1;2;3");
    b.startService();
    b.second();
    EXPECT_EQ(b.logText(), "09/06/2024;1;2;3\r\n10/06/2024;0;0;0\r\n");
}

// Set right by a few minutes just after midnight: the day goes on.
TEST(DayEnd, AClockSetBackKeepsCountingIntoTheLaterDay) {
    MessageLog messages;
    ServiceBench b(QDateTime(QDate(2024, 7, 2), QTime(0, 0, 5)));
    b.startService();
    b.clock.shiftWall(-180);
    b.addAndTick("eth0", 10, 0);
    EXPECT_EQ(b.stats().marker, "20240702");
    EXPECT_EQ(b.stats().received, 10u);
    EXPECT_TRUE(b.logText().isEmpty());
    EXPECT_EQ(messages.count("the clock went back"), 0);
}

// A clock a year ahead, then set right: the future day's figures go to the
// day the clock says now, no line is written for a day that has not come,
// and the service says so once. The day it comes back to may have a line
// already (written when the clock left it): its own follows.
TEST(DayEnd, AClockAYearAheadThenBackCountsIntoTheDayItSaysNow) {
    struct Case {
        const char *what;
        bool restart;       // set back while the service was down
        int secondsBack;    // how far the clock goes back
        const char *marker; // the day counted after it came back
        const char *log;    // the log once that day has ended
    } cases[] = {
        {"in a run", false, 365 * 86400, "20240702", "02/07/2024;0;1;1\r\n02/07/2024;0;2;2\r\n"},
        {"across a restart", true, 365 * 86400, "20240702", "02/07/2024;0;1;1\r\n02/07/2024;0;2;2\r\n"},
        {"to the day before", false, 365 * 86400 + 86400, "20240701",
         "02/07/2024;0;1;1\r\n01/07/2024;0;2;2\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MessageLog messages;
        ServiceBench b(QDateTime(QDate(2024, 7, 2), QTime(10, 0, 0)));
        b.startService();
        b.addAndTick("eth0", 1048576, 0);
        // A year ahead: the day seems to end.
        b.clock.shiftWall(365 * 86400);
        b.addAndTick("eth0", 2 * 1048576, 0);
        EXPECT_EQ(b.stats().marker, "20250702");
        EXPECT_EQ(b.logText(), "02/07/2024;0;1;1\r\n");
        if (c.restart)
            b.stopService();
        b.clock.shiftWall(-c.secondsBack);
        if (c.restart)
            b.startService();
        b.second(3);
        EXPECT_EQ(b.stats().marker, c.marker);
        EXPECT_EQ(b.stats().received, 2 * 1048576u);
        EXPECT_EQ(messages.count("the clock went back"), 1) << messages.lines().join('\n').toStdString();
        // Its midnight: that day's line, none of the year ahead.
        const QDateTime now = b.clock.now();
        b.clock.advance(int(now.secsTo(QDateTime(now.date().addDays(1), QTime(0, 0, 0)))) - 2);
        b.second(3);
        EXPECT_EQ(b.logText(), c.log);
        EXPECT_EQ(b.stats().received, 0u);
        EXPECT_EQ(messages.count("the clock went back"), 1);
        // Logged once, whatever a restart reads.
        b.stopService();
        b.startService();
        b.second(2);
        EXPECT_EQ(b.logText(), c.log);
    }
}

TEST(BadInput, MissingCountersFileCountsNothingAndSaysSoOnce) {
    MessageLog messages;
    ServiceBench b;
    b.startService();
    b.addAndTick("eth0", 100, 0);
    b.fx.removeDev();
    b.second(5);
    EXPECT_EQ(b.stats().received, 100u);
    EXPECT_EQ(messages.count("cannot read"), 1);
    const qint64 stamp = b.stats().seconds;
    b.second();
    EXPECT_EQ(b.stats().seconds, stamp + 1); // still publishing
    // Back: what went through meanwhile is counted.
    b.fx.add("eth0", 50, 0);
    b.fx.writeDev();
    b.second();
    EXPECT_EQ(b.stats().received, 150u);
}

TEST(BadInput, UnreadableCountersFileCountsNothing) {
    MessageLog messages;
    ServiceBench b;
    b.startService();
    b.addAndTick("eth0", 100, 0);
    // A folder in the file's place cannot be read as a file.
    b.fx.removeDev();
    QDir().mkpath(b.fx.devPath());
    b.second(3);
    EXPECT_EQ(b.stats().received, 100u);
    EXPECT_EQ(messages.count("cannot read"), 1);
}

TEST(BadInput, BadLinesAreSkippedWithoutLosingTheirBytes) {
    MessageLog messages;
    ServiceBench b;
    b.startService();
    b.addAndTick("eth0", 100, 10);

    // wlan0's line is cut short for a while; eth0 is still counted.
    for (int i = 0; i < 3; ++i) {
        b.fx.add("eth0", 10, 0);
        b.fx.add("wlan0", 1000, 0);
        QByteArray text = b.fx.devText();
        const qsizetype at = text.indexOf("wlan0:");
        text = text.left(at + 20); // the last line, truncated
        b.fx.writeDevRaw(text);
        b.second();
    }
    EXPECT_EQ(b.stats().received, 130u);
    EXPECT_EQ(messages.count("cannot be read"), 1);

    // Readable again: its bytes of the whole while are counted, once.
    b.fx.writeDev();
    b.second(2);
    EXPECT_EQ(b.stats().received, 130u + 3000);
}

TEST(BadInput, AnAdapterThatDoesNotExistCountsNothingAndSaysSoOnce) {
    MessageLog messages;
    ServiceBench b;
    b.choose("eth9");
    b.startService();
    for (int i = 0; i < 4; ++i)
        b.addAndTick("eth0", 100, 100);
    EXPECT_EQ(b.stats().received, 0u);
    EXPECT_EQ(b.stats().sent, 0u);
    EXPECT_EQ(messages.count("\"eth9\" does not exist"), 1);

    // Choosing an existing adapter counts from then on.
    b.choose("eth0");
    b.settle();
    b.addAndTick("eth0", 7, 3);
    EXPECT_EQ(b.stats().received, 7u);
    EXPECT_EQ(b.stats().sent, 3u);
}

TEST(BadInput, AnUnreadableSavedStateStartsOverFromTheDaysFigures) {
    MessageLog messages;
    ServiceBench b;
    b.startService();
    b.addAndTick("eth0", 100, 0);
    b.stopService();
    b.setMachine(trafficd::kServiceKey, trafficd::kStateValue, "{\"v\":1,\"day\":\"garbage");
    b.startService();
    EXPECT_EQ(b.stats().received, 100u);
    EXPECT_EQ(messages.count("running state cannot be read"), 1);
    b.addAndTick("eth0", 5, 0);
    EXPECT_EQ(b.stats().received, 105u);
}

TEST(ServiceSettings, ReductionValuesAreReadButLeftAsTheyAre) {
    MessageLog messages;
    ServiceBench b;
    const std::pair<const char *, const char *> values[] = {
        {"ReduceNetwork", "1"}, {"ReduceNetworkStart", "8"}, {"ReduceNetworkStop", "17"}, {"ReduceNetworkValue", "30"}};
    for (const auto &[name, value] : values)
        b.setMachine(trafficd::kSettingsKey, name, value);
    b.startService();
    b.second(70);
    for (const auto &[name, value] : values)
        EXPECT_EQ(b.machine(trafficd::kSettingsKey, name), value) << name;
    // Nothing added to the program's settings of the service.
    QStringList names = b.store->valueNames(platform::HKEY_LOCAL_MACHINE, trafficd::kSettingsKey);
    names.sort();
    EXPECT_EQ(names, (QStringList{"ReduceNetwork", "ReduceNetworkStart", "ReduceNetworkStop", "ReduceNetworkValue"}));
    EXPECT_EQ(messages.count("not applied"), 1);
}

TEST(DayEnd, ALinkAtTheLogsPathIsReplacedNotFollowed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.path() + "/" + trafficd::kLogFileName;
    const testsupport::PlantedLink link(log, dir.path() + "/victim");
    ASSERT_TRUE(link.planted());

    QString error;
    ASSERT_EQ(trafficd::appendDayLine(dir.path(), {QDate(2024, 1, 5), 1048576, 2097152}, &error),
              trafficd::DayLineWrite::Written)
        << error.toStdString();
    EXPECT_TRUE(link.linkReplaced());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "05/01/2024;1;2;3\r\n");
    EXPECT_TRUE(link.victimUntouched());
}

namespace {
// A value as the disk store holds it (read without the live store).
QString onDisk(ServiceBench &b, const QString &key = trafficd::kServiceKey,
               const QString &name = trafficd::kNetworkStats) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", "");
    const QString value =
        platform::Registry(b.env.registryPath()).getString(platform::HKEY_LOCAL_MACHINE, key, name).value_or(QString());
    qputenv("XDG_RUNTIME_DIR", saved);
    return value;
}
} // namespace

// An interface that comes or goes costs the disk nothing until the minute's
// save: its record lives in the live store beside the figures, and the
// running state waits for its minute (a start from the state before weighs
// the same readings the same way). The store gets the records on exit.
TEST(Counting, AnInterfaceThatComesOrGoesWaitsForTheMinutesSave) {
    ServiceBench b;
    b.startService();
    b.second(2);
    const auto fileBytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString state = trafficd::runningStateFile(b.env.registryPath());
    const QString wal = b.env.registryPath() + "-wal";
    const QByteArray stateBefore = fileBytes(state), walBefore = fileBytes(wal);
    ASSERT_FALSE(stateBefore.isEmpty());
    const QString slot = QStringLiteral("Adapter3");
    b.fx.addLink("ppp0", kDialUp, 800, 200);
    b.fx.writeDev();
    b.second();
    b.addAndTick("ppp0", 800, 200);
    EXPECT_EQ(b.stats().received, 800u);
    EXPECT_EQ(b.machine(trafficd::kAdaptersKey, slot).section(u';', 2, 2), "ppp0");
    EXPECT_TRUE(onDisk(b, trafficd::kAdaptersKey, slot).isEmpty());
    b.fx.removeLink("ppp0");
    b.fx.writeDev();
    b.second();
    EXPECT_TRUE(b.machine(trafficd::kAdaptersKey, slot).isEmpty());
    EXPECT_EQ(fileBytes(state), stateBefore);
    EXPECT_EQ(fileBytes(wal), walBefore);

    b.fx.addLink("ppp0", Link{9, 512, QString(), QString(), QString()}, 5, 5);
    b.fx.writeDev();
    b.second();
    b.stopService();
    EXPECT_EQ(onDisk(b, trafficd::kAdaptersKey, slot).section(u';', 2, 2), "ppp0");
    EXPECT_EQ(onDisk(b, trafficd::kAdaptersKey, "Adapter1").section(u';', 2, 2), "eth0");
}

namespace {
// A power loss: the runtime folder is empty at the next boot and the
// counters start again from zero (40/4 went through since).
void loseThePower(ServiceBench &b) {
    b.service.reset();
    b.store.reset();
    ASSERT_TRUE(QDir(b.env.runtimeDir() + "/vondrel").removeRecursively());
    b.store = std::make_unique<platform::Registry>(b.env.registryPath());
    b.fx.setBootId("boot-" + QString::number(QDateTime::currentMSecsSinceEpoch()));
    b.fx.set("eth0", 40, 4);
    b.fx.set("wlan0", 0, 0);
    b.fx.set("lo", 0, 0);
    b.fx.writeDev();
}
} // namespace

TEST(Counting, TheDiskGetsTheFiguresOnceAMinuteAndAPowerLossKeepsTheSavedOnes) {
    ServiceBench b;
    b.startService();
    const auto atStart = inStateFile(b);
    ASSERT_TRUE(atStart);
    for (int i = 0; i < 10; ++i)
        b.addAndTick("eth0", 1000, 100);
    // Published every second; the disk gets the running state once a minute,
    // in the state file; the store file only at the day's end and on exit.
    EXPECT_EQ(b.stats().received, 10000u);
    EXPECT_EQ(inStateFile(b)->received, atStart->received);
    b.second(int(trafficd::Service::kDurableSaveTicks) - 20);
    EXPECT_EQ(inStateFile(b)->received, atStart->received);
    b.second(10);
    const auto saved = inStateFile(b);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->received, 10000u);
    EXPECT_EQ(saved->sent, 1000u);
    EXPECT_TRUE(onDisk(b).isEmpty());
    for (int i = 0; i < 3; ++i)
        b.addAndTick("eth0", 1000, 100);
    EXPECT_EQ(b.stats().received, 13000u);
    EXPECT_EQ(inStateFile(b)->received, 10000u);

    // A clean stop saves the last figures in the store; the file goes.
    b.stopService();
    const Stats atStop = parseStats(onDisk(b));
    EXPECT_EQ(atStop.received, 13000u);
    EXPECT_FALSE(QFile::exists(trafficd::runningStateFile(b.env.registryPath())));
    b.startService();
    b.addAndTick("eth0", 1000, 100);
    loseThePower(b);
    b.startService();
    // What came after the last save went with the memory; nothing is
    // counted twice.
    EXPECT_EQ(b.stats().received, 13040u);
    EXPECT_EQ(b.stats().sent, 1304u);
    // The time stamp goes on from the last one saved.
    EXPECT_GT(b.stats().seconds, atStop.seconds);

    // A minute later the state file holds the day; after another power
    // loss the day goes on from it rather than from the older store.
    b.addAndTick("eth0", 1000, 100);
    b.second(int(trafficd::Service::kDurableSaveTicks));
    const auto minuteSave = inStateFile(b);
    ASSERT_EQ(minuteSave->received, 14040u);
    b.addAndTick("eth0", 500, 50);
    loseThePower(b);
    b.startService();
    EXPECT_EQ(b.stats().received, 14080u);
    EXPECT_EQ(b.stats().sent, 1408u);
    EXPECT_GT(b.stats().seconds, minuteSave->stamp);
    EXPECT_EQ(parseStats(onDisk(b)).received, 13000u);
}

TEST(Counting, TheStoreReceivesTheRunningStateAtTheDaysEnd) {
    ServiceBench b(QDateTime(QDate(2024, 3, 31), QTime(23, 59, 58)));
    b.startService();
    b.addAndTick("eth0", 1000, 100); // 23:59:59
    EXPECT_TRUE(onDisk(b).isEmpty());
    b.addAndTick("eth0", 7, 3); // 00:00:00
    const Stats disk = parseStats(onDisk(b));
    EXPECT_EQ(disk.marker, "20240401");
    EXPECT_EQ(disk.received, 7u);
    const auto inStore = trafficd::TrafficState::fromText(b.machine(trafficd::kServiceKey, trafficd::kStateValue));
    ASSERT_TRUE(inStore);
    EXPECT_EQ(inStore->day, QDate(2024, 4, 1));
    EXPECT_TRUE(inStore->pending.empty());
    EXPECT_EQ(inStateFile(b)->toText(), inStore->toText());
    EXPECT_EQ(b.logText(), "31/03/2024;0;0;0\r\n");
}

TEST(Counting, TheLaterOfStoreAndStateFileHolds) {
    ServiceBench b;
    b.startService();
    b.addAndTick("eth0", 1000, 100);
    b.second(int(trafficd::Service::kDurableSaveTicks));
    QFile file(trafficd::runningStateFile(b.env.registryPath()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray older = file.readAll();
    file.close();
    b.addAndTick("eth0", 500, 50);
    b.stopService();
    // A state file left from before the store's last save (the file could
    // not be removed) is older than what the store holds.
    NetFixture::put(file.fileName(), older);
    b.startService();
    EXPECT_EQ(b.stats().received, 1500u);
    EXPECT_EQ(b.stats().sent, 150u);
}

TEST(Counting, AStateFileThatCannotBeWrittenLeavesTheSavesToTheStore) {
    MessageLog messages;
    ServiceBench b;
    // Something that is no file stands at the state file's path.
    ASSERT_TRUE(QDir().mkpath(trafficd::runningStateFile(b.env.registryPath()) + "/x"));
    b.startService();
    b.addAndTick("eth0", 1000, 100);
    b.second(int(trafficd::Service::kDurableSaveTicks));
    b.addAndTick("eth0", 1000, 100);
    b.second(int(trafficd::Service::kDurableSaveTicks));
    EXPECT_EQ(messages.count("cannot write the running state"), 1);
    const auto inStore = trafficd::TrafficState::fromText(b.machine(trafficd::kServiceKey, trafficd::kStateValue));
    ASSERT_TRUE(inStore);
    EXPECT_EQ(inStore->received, 2000u);
    // Killed: the day goes on from the store.
    b.service.reset();
    b.startService();
    EXPECT_EQ(b.stats().received, 2000u);
    b.addAndTick("eth0", 5, 0);
    EXPECT_EQ(b.stats().received, 2005u);
}

// A host with two hundred busy interfaces (containers, bridges, tunnels):
// the minute's save and the exit save keep every window whole, a misreading
// far beyond any link's speed standing on one of them. Killed after the
// minute's save or stopped, then started again with the counter back on its
// track, the service has counted exactly what went through.
TEST(Counting, EveryWindowOfTwoHundredBusyInterfacesOutlivesAStopOrACrash) {
    constexpr int kInterfaces = 200;
    constexpr quint64 kMisread = quint64(50) << 30;
    const QString misread = QStringLiteral("veth7");
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed after the minute's save" : "stopped");
        ServiceBench b;
        BusyLinks links(b.fx, kInterfaces);
        const auto second = [&](bool misreading) {
            links.second(misreading ? 7 : -1, kMisread);
            b.second();
        };
        b.startService();
        for (int s = 0; s < 50; ++s)
            second(false);
        EXPECT_EQ(b.stats().received, links.received);
        // The misreading stands until a minute's save has kept it.
        const QByteArray before = inStateFile(b)->toText().toUtf8();
        int misreadSeconds = 0;
        do {
            second(true);
            ++misreadSeconds;
        } while (inStateFile(b)->toText().toUtf8() == before && misreadSeconds < 90);
        second(true);
        ++misreadSeconds;
        // Never counted, however long it stands: what went through beneath
        // it is counted once the counter is read on its track again.
        EXPECT_EQ(b.stats().received, links.received - quint64(misreadSeconds) * (1000000 + 7 * 997));
        if (killed)
            b.service.reset();
        else
            b.stopService();
        const auto saved = killed ? inStateFile(b)
                                  : trafficd::TrafficState::fromText(
                                        b.machine(trafficd::kServiceKey, trafficd::kStateValue));
        ASSERT_TRUE(saved);
        int windows = 0;
        for (const auto &[key, c] : saved->last) {
            if (!c.name.startsWith(QLatin1String("veth")))
                continue;
            ++windows;
            EXPECT_GE(c.rx.readings().size(), 45u) << c.name.toStdString();
            EXPECT_GE(c.tx.readings().size(), 45u) << c.name.toStdString();
            if (c.name == misread) {
                EXPECT_EQ(c.rx.readings().back().value,
                          links.holds(7) - (killed ? 1000000 + 7 * 997 : 0) + kMisread);
            }
        }
        EXPECT_EQ(windows, kInterfaces);

        // Back on its track.
        b.clock.advance(5);
        b.startService();
        for (int s = 0; s < 5; ++s)
            second(false);
        EXPECT_EQ(b.stats().received, links.received);
        EXPECT_EQ(b.stats().sent, links.sent);
        b.stopService();
    }
}

TEST(ServiceClockTest, TodayIsTheLocalDateInEveryTimeZone) {
    // Zones on both sides of UTC, one with a half hour; the date is the one
    // the C library gives for now.
    const QByteArray saved = qgetenv("TZ");
    for (const char *zone : {"UTC", "Pacific/Kiritimati", "Pacific/Pago_Pago", "Asia/Kolkata", "America/St_Johns"}) {
        SCOPED_TRACE(zone);
        qputenv("TZ", zone);
        ::tzset();
        trafficd::ServiceClock clock;
        QDate seen, expected;
        // Taken again when the date turned in between.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QDate before = QDate::currentDate();
            seen = clock.today();
            expected = QDate::currentDate();
            if (before == expected)
                break;
        }
        EXPECT_EQ(seen, expected);
    }
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    ::tzset();
}

// An interface line whose name is a megabyte long (no kernel gives one) and
// the program's choice naming it: two starts of the service leave the store
// about as large as the choice made it, neither the adapter records nor the
// running state carrying the name.
TEST(Counting, AnInterfaceNameNoKernelGivesKeepsTheStoreSmall) {
    using namespace trafficdtest;
    ServiceBench b;
    const QByteArray huge(1024 * 1024, 'a');
    b.fx.writeDevRaw(b.fx.devText() + huge + ": 5000 10 0 0 0 0 0 0 3000 10 0 0 0 0 0 0\n");
    b.choose(QString::fromLatin1(huge));
    const auto bytes = [&] {
        return QFileInfo(b.env.registryPath()).size() + QFileInfo(b.env.registryPath() + "-wal").size();
    };
    const qint64 before = bytes();
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        b.startService();
        b.second(3);
        b.stopService();
        EXPECT_LT(bytes(), before + 256 * 1024) << before;
    }
    for (int slot = 0; slot < 10; ++slot)
        EXPECT_LT(b.machine(trafficd::kAdaptersKey, QStringLiteral("Adapter%1").arg(slot)).size(), 1024);
    EXPECT_LT(b.machine(trafficd::kServiceKey, "TrafficState").size(), 64 * 1024);
}

// A saved running state that is damaged, in the state file or in the store,
// or that holds figures no day can hold (with its check in order), is said
// and not used: the day goes on from what else was saved.
TEST(BadInput, ADamagedOrImpossibleSavedStateIsSaidAndNotUsed) {
    const auto impossible = [](const QString &text) {
        auto state = trafficd::TrafficState::fromText(text);
        EXPECT_TRUE(state);
        state->sent = std::numeric_limits<qint64>::max();
        state->stamp = 1LL << 40; // later than any other
        return state->toText();
    };
    struct Case {
        const char *what;
        bool inFile; // else in the store
        std::function<QByteArray(const QString &stateText)> bytes;
        const char *said;
    } cases[] = {
        {"file of garbage", true, [](const QString &) { return QByteArray(300, 'x'); }, "is damaged"},
        {"file whose slots are both cut", true,
         [](const QString &text) {
             const QByteArray slot = trafficd::stateSlotBytes(1, text.toUtf8());
             return slot.left(slot.size() - 3);
         },
         "is damaged"},
        {"file with impossible figures", true,
         [&](const QString &text) { return trafficd::stateSlotBytes(9, impossible(text).toUtf8()); }, "is damaged"},
        {"store with impossible figures", false, [&](const QString &text) { return impossible(text).toUtf8(); },
         "in the store"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MessageLog messages;
        ServiceBench b;
        b.startService();
        b.addAndTick("eth0", 100, 10);
        b.stopService();
        const QString saved = b.machine(trafficd::kServiceKey, trafficd::kStateValue);
        const QString file = trafficd::runningStateFile(b.env.registryPath());
        if (c.inFile)
            NetFixture::put(file, c.bytes(saved));
        else
            b.setMachine(trafficd::kServiceKey, trafficd::kStateValue, QString::fromUtf8(c.bytes(saved)));
        b.startService();
        EXPECT_EQ(messages.count(c.said), 1) << messages.lines().join('\n').toStdString();
        b.addAndTick("eth0", 5, 5);
        EXPECT_EQ(b.stats().received, 105u);
        EXPECT_EQ(b.stats().sent, 15u);
        b.second(3);
        EXPECT_EQ(messages.count("damaged"), 1);
    }
}
