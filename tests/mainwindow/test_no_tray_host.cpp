// The channel through which a second start on a store reaches the program
// running on it: a real local socket, the asking side in its own thread.
#include "mainwindow/no_tray_host.h"
#include "support/processes.h"
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace mainwindow;

namespace {

// Asks in another thread (the asking side blocks), pumping this thread's events meanwhile.
bool ask(const QString &store) {
    auto answer = std::async(std::launch::async, [store] { return AskRunningInstanceToShow(store); });
    testsupport::WaitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000);
    return answer.get();
}

// A store's folder, as the running program has it.
QString storeIn(const testsupport::TempEnv &env) {
    QDir().mkpath(QFileInfo(env.registryPath()).absolutePath());
    return env.registryPath();
}

} // namespace

TEST(InstanceChannel, ARequestReachesOnlyTheProgramOnTheSameStore) {
    testsupport::TempEnv env;
    const QString store = storeIn(env);
    const QString other = env.root() + "/other.store";
    EXPECT_FALSE(ask(store)) << "nobody runs on the store yet";

    int shown = 0;
    {
        InstanceChannel channel(store, [&] { ++shown; });
        ASSERT_TRUE(channel.isListening());
        EXPECT_TRUE(ask(store));
        EXPECT_TRUE(ask(store));
        EXPECT_EQ(shown, 2);
        EXPECT_FALSE(ask(other));
        EXPECT_EQ(shown, 2);
        // Only its user may connect.
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(InstanceSocketPath(store)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0077, 0u);
    }
    // The socket goes with the program.
    EXPECT_FALSE(QFileInfo::exists(InstanceSocketPath(store)));
    EXPECT_FALSE(ask(store));
}

TEST(InstanceChannel, ASocketLeftBehindIsReplaced) {
    testsupport::TempEnv env;
    const QString store = storeIn(env);
    QFile stale(InstanceSocketPath(store));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    int shown = 0;
    InstanceChannel channel(store, [&] { ++shown; });
    ASSERT_TRUE(channel.isListening());
    EXPECT_TRUE(ask(store));
    EXPECT_EQ(shown, 1);
}

TEST(InstanceChannel, AnythingButTheRequestShowsNothing) {
    testsupport::TempEnv env;
    const QString store = storeIn(env);
    int shown = 0;
    InstanceChannel channel(store, [&] { ++shown; });
    // An unfinished line is left waiting; another line or an overlong one
    // ends the connection.
    const struct {
        QByteArray junk;
        bool closed;
    } cases[] = {{"show", false}, {"hide\n", true}, {QByteArray(200, 'x'), true}};
    for (const auto &c : cases) {
        QLocalSocket peer;
        peer.connectToServer(InstanceSocketPath(store));
        ASSERT_TRUE(peer.waitForConnected(30000));
        peer.write(c.junk);
        peer.flush();
        if (c.closed) {
            EXPECT_TRUE(testsupport::WaitUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; }, 30000))
                << c.junk.left(10).constData();
        }
        peer.abort();
    }
    EXPECT_EQ(shown, 0);
    // A real request after them is the only one that shows the window.
    EXPECT_TRUE(ask(store));
    EXPECT_EQ(shown, 1);
}

// A store deep in folders: the socket moves to the user's runtime folder,
// still one per store.
TEST(InstanceChannel, AStoreWithALongPathStillHasItsOwnChannel) {
    testsupport::TempEnv env;
    const QString deep = env.root() + "/" + QString(60, 'a') + "/" + QString(60, 'b');
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString store = deep + "/store", sibling = deep + "/store2";
    EXPECT_FALSE(InstanceSocketPath(store).startsWith(deep));
    EXPECT_LE(QFile::encodeName(InstanceSocketPath(store)).size(), 100);
    EXPECT_NE(InstanceSocketPath(store), InstanceSocketPath(sibling));
    EXPECT_EQ(InstanceSocketPath(store), InstanceSocketPath(deep + "/../" + QString(60, 'b') + "/store"));
    EXPECT_EQ(InstanceSocketPath(env.registryPath()), QFileInfo(env.registryPath()).absoluteFilePath() + ".instance.sock");
    int shown = 0;
    InstanceChannel channel(store, [&] { ++shown; });
    ASSERT_TRUE(channel.isListening());
    EXPECT_TRUE(ask(store));
    EXPECT_FALSE(ask(sibling));
    EXPECT_EQ(shown, 1);
}
