// The program on a private X server that goes away under it (a logout, a
// display server that ends), with and without a tray host: the program ends
// by itself, by no signal and with status 1 (its display was lost), and what
// its end saves, as on SIGTERM, is in the store: the main window's place
// where the window manager put it (while the traffic monitor is off only the
// end writes it; the start leaves the default there).
#include "core/version.h"
#include "platform/registry.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "support/xserver.h"
#include "tray_desktop.h"

#include <QFile>
#include <QPoint>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The main window's title as xdotool's pattern.
const QByteArray kMainTitlePattern = "^" + QByteArray(core::kProgramTitle).replace(".", "\\.") + "( Debug)?$";
const char *kMainTitle = kMainTitlePattern.constData();

class LostDisplay : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        for (const char *p : {"openbox", "xdotool", "xprop", "xwininfo"})
            if (QStandardPaths::findExecutable(p).isEmpty())
                GTEST_SKIP() << p << " is not installed";
        if (GetParam() && QStandardPaths::findExecutable("trayer").isEmpty())
            GTEST_SKIP() << "trayer is not installed";
        if (!XServer::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        x = std::make_unique<XServer>(XServer::Apart);
        ASSERT_TRUE(x->isRunning());
    }
    void TearDown() override {
        programs.stopAll();
        x.reset();
    }

    QString stored(const char *name) const {
        return platform::Registry(env.registryPath())
            .getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", name)
            .value_or("<none>");
    }

    TempEnv env;
    std::unique_ptr<XServer> x;
    Programs programs;
};

} // namespace

TEST_P(LostDisplay, TheProgramEndsWithoutACrashKeepingWhatItsEndSaves) {
    const bool trayHost = GetParam();
    {
        platform::Registry store(env.registryPath());
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Provider", "Other");
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "AlwaysOnTop", "0");
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "TrafficMonitor", "0");
    }
    const QProcessEnvironment e = traytest::ProgramEnvironment(*x, env);
    programs.start("openbox", {}, e);
    ASSERT_TRUE(x->waitForWindowManager()) << "the window manager does not answer";
    if (trayHost) {
        ASSERT_NE(traytest::StartTrayer(programs, *x, e), nullptr) << "trayer did not come up";
    }

    QProcess *pellor = programs.start(PELLOR_PATH, {"/debug"}, e);
    QString id;
    ASSERT_TRUE(WaitUntil([&] {
        id = x->run("xdotool", {"search", "--onlyvisible", "--name", kMainTitle}).section('\n', 0, 0).trimmed();
        return !id.isEmpty();
    }, 30000)) << "the main window is not mapped";
    // Placing is over once the program says so: from then on the window stays.
    ASSERT_TRUE(WaitUntil([&] {
        QFile log(env.dataFolder() + "/pellor-debug.log");
        return log.open(QIODevice::ReadOnly) && log.readAll().contains("\"Place Window frmMain done Time: ");
    }, 30000));
    if (trayHost) {
        ASSERT_TRUE(WaitUntil([&] { return !traytest::EmbeddedIcons(*x).isEmpty(); }, 30000)) << "no icon in the tray";
    }
    // Where the window manager has the frame: the client area's corner less
    // the frame's left and top extents.
    const QString info = x->run("xwininfo", {"-id", id});
    static const QRegularExpression ax(R"(Absolute upper-left X:\s+(-?\d+))"), ay(R"(Absolute upper-left Y:\s+(-?\d+))"),
        ext(R"(= (\d+), (\d+), (\d+), (\d+))");
    const QRegularExpressionMatch extents = ext.match(x->run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}));
    ASSERT_TRUE(extents.hasMatch()) << "the window manager did not frame the window";
    const QPoint frame(ax.match(info).captured(1).toInt() - extents.captured(1).toInt(),
                       ay.match(info).captured(1).toInt() - extents.captured(3).toInt());

    ASSERT_TRUE(x->stopAndHoldNumber());
    ASSERT_TRUE(pellor->waitForFinished(60000)) << "the program did not end";
    EXPECT_EQ(pellor->exitStatus(), QProcess::NormalExit) << "ended by a signal (a crash)";
    EXPECT_EQ(pellor->exitCode(), 1);

    // The end wrote the window's place (in twips), as the Exit command does.
    EXPECT_EQ(stored("FormLeftfrmMain"), QString::number(frame.x() * 15));
    EXPECT_EQ(stored("FormTopfrmMain"), QString::number(frame.y() * 15));
}

INSTANTIATE_TEST_SUITE_P(Desktops, LostDisplay, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "TrayHost" : "NoTrayHost"); });
