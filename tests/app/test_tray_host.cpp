// The program's tray icons in a real tray host: trayer on a private X server.
#include "platform/registry.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "support/xserver.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class TrayHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XServer::Available() || QStandardPaths::findExecutable("trayer").isEmpty() ||
            QStandardPaths::findExecutable("xwininfo").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "Xvfb, trayer, xwininfo or xdotool is not installed";
        x = std::make_unique<XServer>();
        ASSERT_TRUE(x->isRunning());
        startTrayer();
    }
    void TearDown() override {
        programs.stopAll();
        x.reset();
    }

    QProcessEnvironment environment() const {
        // A provider is stored: without one the program opens its first-run wizard.
        platform::Registry store(env.registryPath());
        if (!store.getString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Provider"))
            store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Account", "Provider", "Other");
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", x->display());
        e.remove("QT_QPA_PLATFORM");
        e.insert("VONDREL_REGISTRY", env.registryPath());
        e.insert("XDG_DATA_HOME", env.dataHome());
        e.insert("XDG_CONFIG_HOME", env.configHome());
        e.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        return e;
    }

    void startTrayer() {
        trayer = programs.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "22"},
                                environment());
        ASSERT_TRUE(WaitUntil([&] { return x->run("xwininfo", {"-root", "-tree"}).contains("\"panel\""); }, 10000));
    }

    // The program's icon windows embedded in the tray panel.
    QStringList embeddedIcons() const {
        const QString tree = x->run("xwininfo", {"-root", "-tree"});
        QStringList icons;
        static const QRegularExpression iconLine(R"((0x[0-9a-f]+) "pellor": \("pellor" "pellor"\)\s+(\d+)x(\d+)\+\S+\s+\+(-?\d+)\+(-?\d+))");
        bool inPanel = false;
        for (const QString &line : tree.split('\n')) {
            if (line.contains("\"panel\""))
                inPanel = true;
            else if (inPanel && QRegularExpression(R"(^\s{5}0x)").match(line).hasMatch())
                inPanel = false;   // the next top-level window
            auto m = iconLine.match(line);
            if (inPanel && m.hasMatch())
                icons.append(m.captured(1) + " " + m.captured(4) + " " + m.captured(5));
        }
        return icons;
    }

    static void pause(int ms) { WaitUntil([] { return false; }, ms); }

    // Clicks each icon until one hides the main window; that one is the usage icon.
    QString findUsageIcon() {
        for (const QString &icon : embeddedIcons()) {
            const QString id = icon.section(' ', 0, 0);
            x->run("xdotool", {"mousemove", "--window", id, "5", "5", "click", "1"});
            if (WaitUntil([&] { return !mainWindowVisible(); }, 2000))
                return id;
            pause(800);
        }
        return QString();
    }

    bool mainWindowVisible() const {
        return !x->run("xdotool", {"search", "--onlyvisible", "--name", "^Vondrel 5.7.1$"}).trimmed().isEmpty();
    }

    TempEnv env;
    std::unique_ptr<XServer> x;
    Programs programs;
    QProcess *trayer = nullptr;
};

} // namespace

TEST_F(TrayHostTest, UsageAndSpeedIconsAreEmbeddedAndComeBackAfterTheHostRestarts) {
    {
        platform::Registry store(env.registryPath());
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Graph", "DUTrayIcon", "1");
    }
    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment());
    ASSERT_TRUE(WaitUntil([&] { return embeddedIcons().size() == 2; }, 15000)) << embeddedIcons().join("|").toStdString();

    // A left click on the usage icon hides the shown window and shows it again.
    ASSERT_TRUE(WaitUntil([&] { return mainWindowVisible(); }, 5000));
    // The speed icon's click belongs to the graph window, so exactly one
    // of the two icons toggles the main window: the usage icon.
    const QString usageIcon = findUsageIcon();
    ASSERT_FALSE(usageIcon.isEmpty()) << "no icon hid the main window";
    pause(800);   // past the double-click time
    x->run("xdotool", {"mousemove", "--window", usageIcon, "5", "5", "click", "1"});
    EXPECT_TRUE(WaitUntil([&] { return mainWindowVisible(); }, 5000));

    // The tray host goes and comes back: both icons return.
    trayer->kill();
    trayer->waitForFinished(3000);
    ASSERT_TRUE(WaitUntil([&] { return embeddedIcons().isEmpty(); }, 5000));
    startTrayer();
    EXPECT_TRUE(WaitUntil([&] { return embeddedIcons().size() == 2; }, 15000)) << embeddedIcons().join("|").toStdString();

    // Exit from the tray menu: the last item.
    pause(800);
    const QString icon = findUsageIcon();
    ASSERT_FALSE(icon.isEmpty());
    pause(800);
    x->run("xdotool", {"mousemove", "--window", icon, "5", "5", "click", "3"});
    WaitUntil([] { return false; }, 500);
    x->run("xdotool", {"key", "Up", "Return"});
    ASSERT_TRUE(pellor->waitForFinished(10000));
    EXPECT_EQ(pellor->exitStatus(), QProcess::NormalExit) << "ended by a signal (a crash)";
    EXPECT_EQ(pellor->exitCode(), 0);
    EXPECT_TRUE(embeddedIcons().isEmpty());
}
