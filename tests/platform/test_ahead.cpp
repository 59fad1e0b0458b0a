// Start-up jobs run beside the main thread: each runs once, waiting is safe
// however often, and the session bus connected ahead is the one the main
// thread then uses.
#include "platform/ahead.h"
#include "support/processes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using testsupport::PrivateBus;

TEST(AheadJob, EachJobRunsOnceAndIsWaitedForHoweverItEnds) {
    struct Case {
        const char *name;
        int waits;         // wait() calls before the object goes
        bool slow;         // the job is still running when the waiting starts
    } cases[] = {
        {"waited once", 1, false},
        {"waited twice", 2, false},
        {"left to the destructor", 0, false},
        {"slow, left to the destructor", 0, true},
        {"slow, waited twice", 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> runs{0};
        std::atomic<bool> ended{false};
        {
            platform::AheadJob job([&] {
                if (c.slow)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ++runs;
                ended = true;
            });
            for (int i = 0; i < c.waits; ++i) {
                job.wait();
                EXPECT_TRUE(ended);
            }
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(runs, 1);
    }
}

TEST(AheadJob, SessionBusConnectedAheadIsTheMainThreadsConnection) {
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not available";
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    auto ahead = std::make_unique<platform::AheadJob>(platform::ConnectSessionBus);
    // The main thread uses the bus at once, whether or not the job is done.
    QDBusConnection connection = QDBusConnection::sessionBus();
    ASSERT_TRUE(connection.isConnected());
    const QString name = connection.baseService();
    EXPECT_TRUE(connection.registerService(QStringLiteral("org.vondrel.AheadTest")));
    ahead->wait();
    ahead.reset();
    EXPECT_EQ(QDBusConnection::sessionBus().baseService(), name);
    EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.vondrel.AheadTest")));
}
