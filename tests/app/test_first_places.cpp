// Where the real program's graph and disk windows open on a private X server
// with openbox, against the main window as the X server has them: without a
// stored place beside the main window, covering none of it; with one, there.
#include "platform/registry.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "support/xserver.h"
#include "tray_desktop.h"

#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <csignal>

using namespace testsupport;

namespace {

class FirstPlaces : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *p : {"openbox", "xdotool", "xprop", "xwininfo", "xev"})
            if (QStandardPaths::findExecutable(p).isEmpty())
                GTEST_SKIP() << p << " is not installed";
        if (!XServer::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        x = std::make_unique<XServer>();
        ASSERT_TRUE(x->isRunning());
        platform::Registry store(env.registryPath());
        auto set = [&](const char *section, const char *name, const char *value) {
            const QString key = QString("Software\\Vondrel") + (*section ? QString("\\") + section : QString());
            ASSERT_TRUE(store.setString(platform::HKEY_CURRENT_USER, key, name, value));
        };
        set("Account", "Provider", "Other");
        set("", "AutoUpdate", "0");
        set("", "MinToTray", "0");
        set("", "AlwaysOnTop", "0");
        set("", "DUMeter", "1");
        set("", "DiskMonitor", "1");
        set("Disk", "AlwaysOnTop", "0");
        // The graph with its small title bar, as it comes.
        set("Graph", "GraphBorderStyle", "1");
        set("Graph", "GraphWindowStyle", "0");
    }
    void TearDown() override { programs.stopAll(); }

    void store(const char *name, const char *value) {
        platform::Registry s(env.registryPath());
        ASSERT_TRUE(s.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", name, value));
    }

    // openbox, once it answers requests.
    QProcess *startWindowManager() {
        QProcess *wm = programs.start("openbox", {}, traytest::ProgramEnvironment(*x, env));
        EXPECT_TRUE(x->waitForWindowManager()) << "the window manager does not answer";
        return wm;
    }

    QProcess *start() {
        startWindowManager();
        return programs.start(PELLOR_PATH, {}, traytest::ProgramEnvironment(*x, env));
    }

    // The window with that title, shown or not.
    QString anyWindow(const QString &title) const {
        return x->run("xdotool", {"search", "--name", title}).section('\n', 0, 0).trimmed();
    }
    // The window's frame: its ancestor that is a child of the root window.
    QString frameOf(const QString &id) const {
        const QString root = x->run("xwininfo", {"-root"});
        const QString rootId = QRegularExpression(R"(Window id: (0x[0-9a-f]+))").match(root).captured(1);
        QString current = id;
        for (int depth = 0; depth < 8 && !current.isEmpty(); ++depth) {
            const QString tree = x->run("xwininfo", {"-id", current, "-tree"});
            const QString parent = QRegularExpression(R"(Parent window id: (0x[0-9a-f]+))").match(tree).captured(1);
            if (parent.isEmpty() || parent == rootId)
                return current;
            current = parent;
        }
        return QString();
    }
    QString window(const QString &title) const {
        return x->run("xdotool", {"search", "--onlyvisible", "--name", title}).section('\n', 0, 0).trimmed();
    }
    // The window's frame as the X server has it: its client area grown by the
    // extents of the decoration the window manager gave it.
    QRect frame(const QString &id) const {
        const QString info = x->run("xwininfo", {"-id", id});
        auto field = [&](const char *name) {
            return QRegularExpression(QString::fromLatin1(name) + R"(:\s+(-?\d+))").match(info).captured(1).toInt();
        };
        QRect r(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
        const QString extents = x->run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"});
        const auto m = QRegularExpression(R"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))").match(extents);
        if (m.hasMatch())
            r.adjust(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(), m.captured(4).toInt());
        return r;
    }

    // The frames of the main, graph and disk windows once all three are shown
    // and have stopped moving.
    bool settled(QRect *mainFrame, QRect *graphFrame, QRect *diskFrame) {
        QList<QRect> last;
        int still = 0;
        return WaitUntil([&] {
            const QString ids[] = {window("^Vondrel 5"), window("^Vondrel$"), window("^Disk Monitor$")};
            for (const QString &id : ids)
                if (id.isEmpty())
                    return false;
            const QList<QRect> now = {frame(ids[0]), frame(ids[1]), frame(ids[2])};
            still = now == last ? still + 1 : 0;
            last = now;
            *mainFrame = now[0];
            *graphFrame = now[1];
            *diskFrame = now[2];
            return still >= 5;
        }, 30000);
    }

    TempEnv env;
    std::unique_ptr<XServer> x;
    Programs programs;
};

} // namespace

TEST_F(FirstPlaces, WithoutAStoredPlaceTheGraphAndDiskWindowsOpenBesideTheMainWindow) {
    QProcess *pellor = start();
    QRect mainFrame, graphFrame, diskFrame;
    ASSERT_TRUE(settled(&mainFrame, &graphFrame, &diskFrame))
        << x->run("xwininfo", {"-root", "-tree"}).toStdString();
    const QRect screen(0, 0, 1024, 768);
    const auto where = [&] {
        auto text = [](const QRect &r) {
            return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
        };
        return "main " + text(mainFrame) + ", graph " + text(graphFrame) + ", disk " + text(diskFrame);
    };
    EXPECT_FALSE(graphFrame.intersects(mainFrame)) << where();
    EXPECT_FALSE(diskFrame.intersects(mainFrame)) << where();
    EXPECT_FALSE(diskFrame.intersects(graphFrame)) << where();
    EXPECT_TRUE(screen.contains(graphFrame)) << where();
    EXPECT_TRUE(screen.contains(diskFrame)) << where();
    // Beside it: to its right, from its top edge.
    EXPECT_GT(graphFrame.left(), mainFrame.right()) << where();
    EXPECT_GE(graphFrame.top(), mainFrame.top()) << where();
    EXPECT_EQ(pellor->state(), QProcess::Running);
}

TEST_F(FirstPlaces, StoredPlacesAreKeptAsTheyAre) {
    // 600,300 and 600,500 pixels.
    store("FormLeftfrmGraph", "9000");
    store("FormTopfrmGraph", "4500");
    store("FormLeftfrmDiskInfo", "9000");
    store("FormTopfrmDiskInfo", "7500");
    QProcess *pellor = start();
    QRect mainFrame, graphFrame, diskFrame;
    ASSERT_TRUE(settled(&mainFrame, &graphFrame, &diskFrame))
        << x->run("xwininfo", {"-root", "-tree"}).toStdString();
    EXPECT_EQ(graphFrame.topLeft(), QPoint(600, 300));
    EXPECT_EQ(diskFrame.topLeft(), QPoint(600, 500));
    EXPECT_EQ(pellor->state(), QProcess::Running);
}

TEST_F(FirstPlaces, AGraphWindowFramedLateNeverHasItsTitleBarAboveTheScreen) {
    // Every place the window manager gives a window at the top: made,
    // moved or resized, as the X server reports it.
    QProcess events;
    events.setProcessEnvironment(traytest::ProgramEnvironment(*x, env));
    events.start("xev", {"-root", "-event", "substructure"});
    ASSERT_TRUE(events.waitForStarted(30000));
    QProcess *wm = startWindowManager();
    ASSERT_TRUE(wm);

    // The window manager held still while the program shows its windows, as
    // a busy machine does: every request the program makes for the graph
    // window waits for the frame.
    ASSERT_EQ(::kill(pid_t(wm->processId()), SIGSTOP), 0);
    QProcess *pellor = programs.start(PELLOR_PATH, {}, traytest::ProgramEnvironment(*x, env));
    // Held until the program has shown both windows and has gone on for a
    // while with the graph window still unframed: it has saved its place
    // (which it does every second while the window is shown).
    const bool shown = WaitUntil(
        [&] {
            const platform::Registry s(env.registryPath());
            return !anyWindow("^Vondrel$").isEmpty() && !anyWindow("^Disk Monitor$").isEmpty() &&
                   s.getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "FormTopfrmGraph").has_value();
        },
        30000);
    ASSERT_EQ(::kill(pid_t(wm->processId()), SIGCONT), 0);
    ASSERT_TRUE(shown);

    QRect mainFrame, graphFrame, diskFrame;
    ASSERT_TRUE(settled(&mainFrame, &graphFrame, &diskFrame))
        << x->run("xwininfo", {"-root", "-tree"}).toStdString();
    const QString frame = frameOf(window("^Vondrel$"));
    ASSERT_FALSE(frame.isEmpty());
    // Once the frame has stopped moving the reports of all its places are in.
    events.kill();
    ASSERT_TRUE(events.waitForFinished(30000));
    EXPECT_EQ(events.exitStatus(), QProcess::CrashExit) << "xev ended otherwise than by the kill";
    const QString reported = QString::fromLocal8Bit(events.readAllStandardOutput());

    const QRegularExpression placeOf("window " + frame + R"(, \((-?\d+),(-?\d+)\))");
    QStringList places;
    bool aboveTheScreen = false;
    for (auto m = placeOf.globalMatch(reported); m.hasNext();) {
        const auto match = m.next();
        places << match.captured(1) + "," + match.captured(2);
        aboveTheScreen = aboveTheScreen || match.captured(2).toInt() < 0;
    }
    EXPECT_FALSE(places.isEmpty()) << reported.toStdString();
    EXPECT_FALSE(aboveTheScreen) << "the graph window's frame was at " << places.join(" ").toStdString();
    // And it opened beside the main window all the same: to its right, level
    // with its top, on the screen.
    const auto where = "main at " + std::to_string(mainFrame.x()) + "," + std::to_string(mainFrame.y()) +
                       ", graph at " + std::to_string(graphFrame.x()) + "," + std::to_string(graphFrame.y());
    EXPECT_GT(graphFrame.left(), mainFrame.right()) << where;
    EXPECT_EQ(graphFrame.top(), mainFrame.top()) << where;
    EXPECT_TRUE(QRect(0, 0, 1024, 768).contains(graphFrame)) << where;
    // The place it keeps for the next start is where it is.
    QString left, top;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const platform::Registry s(env.registryPath());
            left = s.getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "FormLeftfrmGraph").value_or("");
            top = s.getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "FormTopfrmGraph").value_or("");
            return left == QString::number(graphFrame.x() * 15) && top == QString::number(graphFrame.y() * 15);
        },
        30000))
        << where << "; stored " << left.toStdString() << "," << top.toStdString();
    EXPECT_EQ(pellor->state(), QProcess::Running);
}

// Wherever the disk window was moved (here by the window manager, the pointer
// elsewhere), with edge docking on or off, the program keeps that place and
// the next start opens the window there, as it does the main and graph
// windows.
TEST_F(FirstPlaces, TheDiskWindowsPlaceIsKeptForTheNextStart) {
    startWindowManager();
    const auto stored = [&](const char *name) {
        const platform::Registry s(env.registryPath());
        return s.getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", name).value_or("");
    };
    const auto endCleanly = [](QProcess *p) {
        p->terminate();
        ASSERT_TRUE(p->waitForFinished(30000)) << "the program did not end";
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << "ended by a signal";
        EXPECT_EQ(p->exitCode(), 0);
    };
    for (const char *dock : {"0", "1"}) {
        SCOPED_TRACE(std::string("Dock ") + dock);
        store("Dock", dock);
        store("FormLeftfrmDiskInfo", "9000");
        store("FormTopfrmDiskInfo", "7500");
        QProcess *pellor = programs.start(PELLOR_PATH, {}, traytest::ProgramEnvironment(*x, env));
        QRect mainFrame, graphFrame, diskFrame;
        ASSERT_TRUE(settled(&mainFrame, &graphFrame, &diskFrame));
        ASSERT_EQ(diskFrame.topLeft(), QPoint(600, 500));
        const QString disk = window("^Disk Monitor$");
        x->run("xdotool", {"windowmove", "--sync", disk, "300", "400"});
        ASSERT_TRUE(WaitUntil([&] { return frame(disk).topLeft() == QPoint(300, 400); }, 30000))
            << "the window manager did not move the window";
        endCleanly(pellor);
        EXPECT_EQ(stored("FormLeftfrmDiskInfo"), QString("4500"));
        EXPECT_EQ(stored("FormTopfrmDiskInfo"), QString("6000"));

        pellor = programs.start(PELLOR_PATH, {}, traytest::ProgramEnvironment(*x, env));
        ASSERT_TRUE(settled(&mainFrame, &graphFrame, &diskFrame));
        EXPECT_EQ(diskFrame.topLeft(), QPoint(300, 400));
        endCleanly(pellor);
    }
}
