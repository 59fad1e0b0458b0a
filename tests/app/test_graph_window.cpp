// The traffic graph window of the real program, fed by the real traffic
// service from a fixture /proc/net/dev, on a private X server with openbox:
// a screenshot of the window found by its title shows the bars in the
// chosen colour sets.
#include "platform/registry.h"
#include "tray_desktop.h"
#include "support/netdev_file.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "support/xserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// What a pixel of the histogram is.
enum class Px { Background, Download, Upload, Overlap, Other };

} // namespace

TEST(GraphWindowOfTheProgram, AScreenshotShowsTheBarsInTheChosenColourSets) {
    if (QString(TRAFFICD_PATH).isEmpty())
        GTEST_SKIP() << "the traffic service is not built";
    for (const char *p : {"openbox", "xdotool", "xprop", "import"})
        if (QStandardPaths::findExecutable(p).isEmpty())
            GTEST_SKIP() << p << " is not installed";
    if (!XServer::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    TempEnv env;
    XServer x;
    ASSERT_TRUE(x.isRunning());
    Programs programs;
    {
        platform::Registry store(env.registryPath());
        auto set = [&](const char *section, const char *name, const char *value) {
            const QString key = QString("Software\\Vondrel") + (*section ? QString("\\") + section : QString());
            ASSERT_TRUE(store.setString(platform::HKEY_CURRENT_USER, key, name, value));
        };
        set("Account", "Provider", "Other");
        set("", "AlwaysOnTop", "0");
        set("", "DUMeter", "1");
        // Away from the main window, which keeps its own place.
        set("", "FormLeftfrmGraph", "9000");
        set("", "FormTopfrmGraph", "7500");
        // A one-minute histogram without a title bar, scale, grid or head room,
        // on black; download blue, upload yellow, the part both share red.
        for (auto [name, value] : {std::pair{"GraphStyle", "2"}, {"ShowLast", "0"}, {"GraphBorderStyle", "0"},
                                   {"GraphScale", "1"}, {"ShowGridEvery", "0"}, {"OverHead", "0"},
                                   {"GraphStats", "1"}, {"BackgroundColor", "0"}, {"DownloadColor", "0"},
                                   {"UploadColor", "3"}, {"MixedColor", "2"}, {"GraphWindowStyle", "1"}})
            set("Graph", name, value);
    }
    QDir().mkpath(env.root() + "/sys/proc/net");
    const QString netdev = env.root() + "/sys/proc/net/dev";
    qint64 received = 5000, sent = 3000;
    testsupport::WriteNetDev(netdev, received, sent);

    QProcessEnvironment e = traytest::ProgramEnvironment(x, env);
    e.insert("VONDREL_SYSROOT", env.root() + "/sys");
    programs.start("openbox", {}, e);
    ASSERT_TRUE(x.waitForWindowManager()) << "the window manager does not answer";
    QProcess *service = programs.start(TRAFFICD_PATH, {}, e);
    QProcess *pellor = programs.start(PELLOR_PATH, {}, e);
    QString id;
    ASSERT_TRUE(WaitUntil([&] {
        id = x.run("xdotool", {"search", "--onlyvisible", "--name", "^Vondrel$"}).section('\n', 0, 0).trimmed();
        return !id.isEmpty();
    }, 30000)) << "no window titled Vondrel among\n" << x.run("xwininfo", {"-root", "-tree"}).toStdString();

    // Steady traffic, in small steps so that every second carries about the
    // same: first more down than up, then more up than down.
    QElapsedTimer clock;
    clock.start();
    auto traffic = [&](int seconds, qint64 downPerSecond, qint64 upPerSecond) {
        const qint64 end = clock.elapsed() + seconds * 1000;
        qint64 last = clock.elapsed();
        WaitUntil([&] {
            const qint64 now = clock.elapsed();
            if (now - last >= 100) {
                received += downPerSecond * (now - last) / 1000;
                sent += upPerSecond * (now - last) / 1000;
                testsupport::WriteNetDev(netdev, received, sent);
                last = now;
            }
            return now >= end;
        }, seconds * 1000 + 5000);
    };
    traffic(12, 40960, 10240);
    traffic(12, 10240, 40960);

    const QString shot = env.root() + "/graph.png";
    x.run("import", {"-window", id, shot});
    const QImage image(shot);
    ASSERT_FALSE(image.isNull()) << "no screenshot";
    EXPECT_EQ(pellor->state(), QProcess::Running);
    EXPECT_EQ(service->state(), QProcess::Running);
    // The window is the picture: 60 x 104 pixels, and the statistics line's margin below.
    ASSERT_EQ(image.width(), 60);
    ASSERT_GE(image.height(), 104);

    auto kind = [&](int px, int py) {
        const QColor c = image.pixelColor(px, py);
        if (c == QColor(0, 0, 0)) return Px::Background;
        if (c == QColor(0, 0, 255)) return Px::Download;
        if (c == QColor(255, 255, 0)) return Px::Upload;
        if (c == QColor(255, 0, 0)) return Px::Overlap;
        return Px::Other;
    };
    // Each column from the top: background, the taller direction's colour,
    // then the shared part down to the bottom row.
    int downColumns = 0, upColumns = 0, lastDown = -1, firstUp = 60;
    std::string columns;   // d: more down, u: more up, o: equal, -: other
    for (int col = 0; col < 60; ++col) {
        std::vector<Px> runs;
        for (int y = 0; y < 104; ++y) {
            const Px k = kind(col, y);
            ASSERT_NE(k, Px::Other) << "pixel " << col << "," << y << " "
                                    << image.pixelColor(col, y).name().toStdString();
            if (runs.empty() || runs.back() != k)
                runs.push_back(k);
        }
        if (col >= 58) {
            EXPECT_EQ(runs, std::vector<Px>{Px::Background}) << "column " << col << " is not left empty";
            continue;
        }
        if (runs == std::vector<Px>{Px::Background, Px::Download, Px::Overlap}) {
            ++downColumns;
            lastDown = col;
            columns += 'd';
        } else if (runs == std::vector<Px>{Px::Background, Px::Upload, Px::Overlap}) {
            ++upColumns;
            firstUp = std::min(firstUp, col);
            columns += 'u';
        } else {
            columns += runs == std::vector<Px>{Px::Background, Px::Overlap} ? 'o' : '-';
        }
    }
    EXPECT_GE(downColumns, 5) << columns;
    EXPECT_GE(upColumns, 5) << columns;
    EXPECT_LT(lastDown, firstUp) << "the newer seconds carry more upload: " << columns;
    // The newest column is the upload's.
    EXPECT_EQ(kind(57, 103), Px::Overlap);

    pellor->terminate();
    ASSERT_TRUE(pellor->waitForFinished(30000));
    EXPECT_EQ(pellor->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pellor->exitCode(), 0);
    service->terminate();
    ASSERT_TRUE(service->waitForFinished(30000));
    EXPECT_EQ(service->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service->exitCode(), 0);
}
