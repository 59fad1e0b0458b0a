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

using namespace testsupport;

namespace {

class FirstPlaces : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *p : {"openbox", "xdotool", "xprop", "xwininfo"})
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

    QProcess *start() {
        const QProcessEnvironment e = traytest::ProgramEnvironment(*x, env);
        programs.start("openbox", {}, e);
        EXPECT_TRUE(WaitUntil(
            [&] { return x->run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"); }, 10000));
        return programs.start(PELLOR_PATH, {}, e);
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
