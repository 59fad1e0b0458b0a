// The tray icons on a desktop whose tray speaks StatusNotifierItem over
// D-Bus: each icon hands the host its menu (the owner-drawn one's items in
// the user's language, with its check marks), choosing an item there runs
// it, and each icon has an Id and title of its own. Played by a watcher on a
// private session bus, and by XFCE's panel on a private X server.
#include "core/version.h"
#include "platform/registry.h"
#include "sni_host.h"
#include "sni_test_item.h"
#include "sni_watcher.h"
#include "support/dbus_signal_log.h"
#include "support/diskstats_text.h"
#include "support/httpserver.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "support/xserver.h"
#include "tray_desktop.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include <map>
#include <memory>

using namespace testsupport;
using snihost::MenuEntry;
using snihost::WatcherStandIn;

namespace {

void Save(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

class DBusTrayMenus : public ::testing::Test {
protected:
    void SetUp() override {
        // One drive, "/" (C:), half full, for a drive icon.
        const QString root = env.root() + "/sysroot";
        Save(root + "/sys/block/sda/removable", "0\n");
        Save(root + "/sys/block/sda/sda1/partition", "1\n");
        Save(root + "/proc/self/mountinfo", "27 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n");
        Save(root + "/proc/diskstats", DiskStatsText({{"sda", {0, 0}}, {"sda1", {0, 0}}}));
        Save(env.root() + "/space.txt", QStringLiteral("/\t%1\t%2\n").arg(1000 * 1048576.0, 0, 'f', 0)
                                             .arg(500 * 1048576.0, 0, 'f', 0).toUtf8());
        // Provider "Other": the tray menu's provider items are hidden.
        set("Software\\Vondrel\\Account", "Provider", "Other");
        set("Software\\Vondrel", "MinToTray", "1");
        set("Software\\Vondrel\\Graph", "DUTrayIcon", "1");
        set("Software\\Vondrel\\Disk", "DriveTrayIconType", "3");
        set("Software\\Vondrel\\Disk", "DriveList", "3;");
    }
    void TearDown() override {
        programs.stopAll();
        x.reset();
    }

    void set(const char *key, const char *name, const QString &value) {
        platform::Registry store(env.registryPath());
        store.setString(platform::HKEY_CURRENT_USER, key, name, value);
    }
    // The traffic service's counters of today: the megabytes each way (the
    // speed icon draws both ways) at the given second.
    void publishTraffic(int megabytes, int seconds) {
        platform::Registry store(env.registryPath());
        const qint64 bytes = qint64(megabytes) * 1048576;
        store.setString(platform::HKEY_LOCAL_MACHINE, "Software\\Vondrel\\Service", "NetworkStats",
                        QStringLiteral("%1;%2;%2;%3")
                            .arg(QDate::currentDate().toString("yyyyMMdd"))
                            .arg(bytes)
                            .arg(seconds));
    }
    // The program in English with its usage and speed icons alone, started
    // on bus with today's counters at 0 bytes, once both icons registered
    // with the stand-in watcher served on connection; nullptr otherwise.
    QProcess *startUsageAndSpeedIcons(const PrivateBus &bus, QDBusConnection &connection, WatcherStandIn &watcher) {
        set("Software\\Vondrel", "Language", "EN");
        set("Software\\Vondrel\\Disk", "DriveTrayIconType", "0");
        publishTraffic(0, 1000);
        if (!bus.isRunning() || !connection.isConnected() || !watcher.serveOn(connection))
            return nullptr;
        QProcess *pellor = programs.start(PELLOR_PATH, {}, environment(bus.address()));
        return WaitUntil([&] { return watcher.items.size() == 2; }, 30000) ? pellor : nullptr;
    }
    // The total a host reads in the usage icon's tooltip, -1 when there is none.
    static int ShownTotal(const snihost::Item &usage) {
        static const QRegularExpression total(QStringLiteral("^Total: (\\d+) MB$"));
        const auto m = total.match(usage.tipTitle());
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    QString stored(const char *key, const char *name) {
        platform::Registry store(env.registryPath());
        return store.getString(platform::HKEY_CURRENT_USER, key, name).value_or(QString());
    }

    // The private X server, once dbus-daemon and the programs a test needs
    // besides are installed; false with the reason in why otherwise.
    bool startX(std::initializer_list<const char *> programs = {}) {
        const auto missing = [this](const char *program) {
            if (!QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                return false;
            why = QString::fromLatin1(program) + " is not installed";
            return true;
        };
        if (missing("dbus-daemon"))
            return false;
        for (const char *p : programs)
            if (missing(p))
                return false;
        if (!XServer::Available()) {
            why = "Xvfb is not installed";
            return false;
        }
        x = std::make_unique<XServer>();
        return x->isRunning();
    }

    QProcessEnvironment environment(const QString &busAddress) const {
        QProcessEnvironment e = traytest::ProgramEnvironment(*x, env, busAddress);
        e.insert("VONDREL_SYSROOT", env.root() + "/sysroot");
        e.insert("VONDREL_DISK_SPACE", env.root() + "/space.txt");
        return e;
    }

    void endProgram(QProcess *pellor) {
        pellor->terminate();
        ASSERT_TRUE(pellor->waitForFinished(30000));
        EXPECT_EQ(pellor->exitStatus(), QProcess::NormalExit) << "ended by a signal (a crash)";
        EXPECT_EQ(pellor->exitCode(), 0);
    }

    // openbox and XFCE's panel with its notification area (and its settings
    // service, on the private bus) once the panel's tray host has
    // registered; the desktop's environment.
    QProcessEnvironment startXfcePanel(QDBusConnection &connection, const QString &busAddress) {
        const QString panelHome = env.root() + "/panel";
        Save(panelHome + "/config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml", kPanelConfig);
        QProcessEnvironment desktop = environment(busAddress);
        desktop.insert("XDG_CONFIG_HOME", panelHome + "/config");
        desktop.insert("XDG_CACHE_HOME", panelHome + "/cache");
        programs.start("openbox", {}, desktop);
        EXPECT_TRUE(x->waitForWindowManager()) << "the window manager does not answer";
        // Its settings service reads the folder given here, not the bus's own.
        const QString xfconfd = "/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd";
        if (QFileInfo::exists(xfconfd)) {
            programs.start(xfconfd, {}, desktop);
            EXPECT_TRUE(WaitUntil([&] {
                return connection.interface()->isServiceRegistered("org.xfce.Xfconf").value();
            }, 30000)) << "xfconfd did not come up";
        }
        panel = programs.start("xfce4-panel", {}, desktop);
        auto hostRegistered = [&] {
            QDBusMessage get = QDBusMessage::createMethodCall("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                                              "org.freedesktop.DBus.Properties", "Get");
            get << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("IsStatusNotifierHostRegistered");
            const QDBusMessage r = connection.call(get, QDBus::Block, 5000);
            return r.type() == QDBusMessage::ReplyMessage &&
                   r.arguments().value(0).value<QDBusVariant>().variant().toBool();
        };
        [&] { ASSERT_TRUE(WaitUntil(hostRegistered, 60000)) << "the panel's notification area did not come up"; }();
        return desktop;
    }

    // The main window: its id, "Iconic", "Normal" or "Withdrawn" as the
    // window manager has it, whether it is on the screen, and all three said.
    static QString mainWindowTitle() {
        return "^" + QString::fromLatin1(core::kProgramTitle).replace(".", "\\.") + "$";
    }
    QString mainWindow() const {
        return x->run("xdotool", {"search", "--name", mainWindowTitle()}).section('\n', 0, 0).trimmed();
    }
    QString wmState(const QString &id) const {
        static const QRegularExpression state(R"(window state: (\w+))");
        return id.isEmpty() ? QString() : state.match(x->run("xprop", {"-id", id, "WM_STATE"})).captured(1);
    }
    bool onScreen() const {
        return !x->run("xdotool", {"search", "--onlyvisible", "--name", mainWindowTitle()}).trimmed().isEmpty();
    }
    std::string report() const {
        const QString id = mainWindow();
        return QStringLiteral("window %1: state %2, %3")
            .arg(id, wmState(id), onScreen() ? QStringLiteral("on the screen") : QStringLiteral("not on the screen"))
            .toStdString();
    }

    static const char kPanelConfig[];

    QProcess *panel = nullptr; // the panel startXfcePanel started
    TempEnv env;
    std::unique_ptr<XServer> x;
    Programs programs;
    QString why;
};

struct LanguageCase {
    const char *code;
    QStringList usageMenu;      // the usage icon's menu as shown
    const char *vuMeter;        // an item of the graph window's menu
    const char *transparency;   // a submenu of the disk window's menu
};

TEST_F(DBusTrayMenus, EachIconHandsTheHostItsMenuInTheUsersLanguageWithItsOwnIdAndChosenItemsRun) {
    if (!startX())
        GTEST_SKIP() << why.toStdString();
    const LanguageCase languages[] = {
        {"EN", {"Show Window", "Update Statistics", "Traffic Monitor", "-", "Exit"}, "VU Meter", "Transparancy"},
        {"FR", {"Afficher Fenetre", "Actualiser", "Traffic Monitor", "-", "Fermer"}, "VU Métre",
         "Transparance"},
    };
    for (const LanguageCase &lc : languages) {
        SCOPED_TRACE(lc.code);
        set("Software\\Vondrel", "Language", QString::fromLatin1(lc.code));
        set("Software\\Vondrel\\Graph", "DUTrayIcon", "1");
        PrivateBus bus;
        ASSERT_TRUE(bus.isRunning());
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("tray-menus-%1").arg(lc.code));
        ASSERT_TRUE(connection.isConnected());
        WatcherStandIn watcher;
        ASSERT_TRUE(watcher.serveOn(connection));

        QProcess *pellor = programs.start(PELLOR_PATH, {}, environment(bus.address()));
        // The usage, speed and drive icons.
        ASSERT_TRUE(WaitUntil([&] { return watcher.items.size() == 3; }, 30000)) << watcher.items.join('|').toStdString();
        std::map<QString, snihost::Item> icons;
        for (const QString &service : watcher.items) {
            snihost::Item item(connection, service);
            icons.emplace(item.text("Id"), item);
        }
        ASSERT_EQ(icons.count("pellor-usage"), 1u);
        ASSERT_EQ(icons.count("pellor-speed"), 1u);
        ASSERT_EQ(icons.count("pellor-drive-3"), 1u);
        const snihost::Item &usage = icons.at("pellor-usage");
        const snihost::Item &speed = icons.at("pellor-speed");
        const snihost::Item &drive = icons.at("pellor-drive-3");

        // Titles of their own; the speed icon says what it is.
        EXPECT_EQ(usage.text("Title"), "Vondrel");
        EXPECT_EQ(speed.text("Title"), "Vondrel - Traffic Monitor");
        EXPECT_TRUE(WaitUntil([&] { return drive.text("Title") == "Vondrel - Local Disk (C:)"; }, 30000))
            << drive.text("Title").toStdString();
        EXPECT_EQ(speed.tipTitle(), "Traffic Monitor");

        // Every icon exports a menu.
        for (const auto &[id, item] : icons)
            EXPECT_NE(item.menuPath(), "/NO_DBUSMENU") << id.toStdString();

        // The usage icon's menu: no provider items and no separator before
        // the first item.
        MenuEntry menu;
        EXPECT_TRUE(WaitUntil([&] { menu = usage.menu(); return menu.shown() == lc.usageMenu; }, 30000))
            << menu.shown().join('|').toStdString();

        // The speed icon's menu is the graph window's: its check marks as
        // the settings have them, and a click runs the item and moves the
        // mark.
        const QString vuMeter = QString::fromUtf8(lc.vuMeter);
        // The tray icon's style, in its submenu ("Histogram" is also a
        // graph style).
        auto trayIcon = [](const MenuEntry &m) {
            static const MenuEntry none;
            const MenuEntry *sub = m.find("Tray Icon");
            return sub ? sub : &none;
        };
        auto marks = [&] {
            menu = speed.menu();
            const MenuEntry *histogram = trayIcon(menu)->find("Histogram");
            const MenuEntry *vu = trayIcon(menu)->find(vuMeter);
            return QString(histogram && histogram->checked() ? "Histogram " : "") + (vu && vu->checked() ? "VU" : "");
        };
        ASSERT_TRUE(WaitUntil([&] { return marks() == "Histogram "; }, 30000)) << marks().toStdString();
        ASSERT_TRUE(speed.click(trayIcon(menu)->find(vuMeter)->id));
        EXPECT_TRUE(WaitUntil([&] { return stored("Software\\Vondrel\\Graph", "DUTrayIcon") == "2"; }, 30000));
        EXPECT_TRUE(WaitUntil([&] { return marks() == "VU"; }, 30000)) << marks().toStdString();

        // The drive icon's menu is the disk window's.
        EXPECT_TRUE(WaitUntil([&] { return drive.menu().find(QString::fromUtf8(lc.transparency)) != nullptr; }, 30000))
            << drive.menu().shown().join('|').toStdString();

        // "Traffic Monitor" from the usage icon's menu opens the graph window.
        menu = usage.menu();
        const MenuEntry *monitor = menu.find("Traffic Monitor");
        ASSERT_NE(monitor, nullptr);
        ASSERT_TRUE(usage.click(monitor->id));
        EXPECT_TRUE(WaitUntil([&] { return stored("Software\\Vondrel", "DUMeter") == "1"; }, 30000));

        endProgram(pellor);
        set("Software\\Vondrel", "DUMeter", "0");
    }
}

// XFCE's panel with its notification area: the program's icons reach it as
// StatusNotifierItems, and it shows the menu an icon exports.
const char DBusTrayMenus::kPanelConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="26"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

TEST_F(DBusTrayMenus, ARightClickOnTheIconInXfcesPanelOpensTheProgramsMenuAndItsItemsRun) {
    if (!startX({"xfce4-panel", "openbox", "xdotool", "xwininfo", "xprop", "dbus-monitor"}))
        GTEST_SKIP() << why.toStdString();
    // The usage icon alone.
    set("Software\\Vondrel\\Graph", "DUTrayIcon", "0");
    set("Software\\Vondrel\\Disk", "DriveTrayIconType", "0");
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "tray-menus-xfce");
    ASSERT_TRUE(connection.isConnected());

    // The panel with its own settings folder and the private bus.
    const QProcessEnvironment desktop = startXfcePanel(connection, bus.address());
    if (HasFatalFailure())
        return;

    // What the panel asks of exported menus.
    QProcess monitor;
    monitor.setProcessEnvironment(desktop);
    monitor.start("dbus-monitor", {"--address", bus.address(), "interface='com.canonical.dbusmenu'"});
    ASSERT_TRUE(monitor.waitForStarted(30000));
    QByteArray asked;
    auto monitored = [&](const char *member) {
        asked += monitor.readAllStandardOutput();
        return asked.contains(QByteArray("member=") + member);
    };
    // Watching once it has taken its place on the bus.
    ASSERT_TRUE(WaitUntil([&] { return monitored("NameLost"); }, 30000)) << asked.constData();

    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment(bus.address()));
    // The notification area's plugin window widens once it shows the icon.
    static const QRegularExpression plugin(
        QStringLiteral(R"("wrapper-2\.0": \("wrapper-2\.0" "Wrapper-2\.0"\)\s+(\d+)x(\d+)\+\S+\s+\+(-?\d+)\+(-?\d+))"));
    QRect area;
    ASSERT_TRUE(WaitUntil([&] {
        const QString tree = x->run("xwininfo", {"-root", "-tree"});
        for (auto it = plugin.globalMatch(tree); it.hasNext();) {
            const auto m = it.next();
            const QRect r(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
            if (r.width() > 4 && r.height() >= 20 && r.height() <= 30 && r.top() >= 0 && r.top() < 30)
                area = r;
        }
        return area.isValid();
    }, 60000)) << "the icon did not show in the panel";

    auto topWindows = [&] {
        QStringList ids;
        for (const QString &line : x->run("xwininfo", {"-root", "-children"}).split('\n'))
            if (line.startsWith("     0x"))
                ids << line.trimmed().section(' ', 0, 0);
        return ids;
    };
    const QStringList before = topWindows();
    auto popupMenuShown = [&] {
        for (const QString &id : topWindows())
            if (!before.contains(id) &&
                x->run("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"}).contains("_NET_WM_WINDOW_TYPE_POPUP_MENU") &&
                x->run("xwininfo", {"-id", id}).contains("IsViewable"))
                return true;
        return false;
    };
    // The panel has read the icon's menu.
    ASSERT_TRUE(WaitUntil([&] { return monitored("GetLayout"); }, 30000)) << asked.constData();
    const QPoint icon = area.center();
    x->run("xdotool", {"mousemove", QString::number(icon.x()), QString::number(icon.y()), "click", "3"});
    // The panel asks for the program's menu as it opens it, and shows it.
    EXPECT_TRUE(WaitUntil([&] { return monitored("AboutToShow"); }, 30000))
        << "clicked at " << icon.x() << "," << icon.y() << "\n" << x->run("xwininfo", {"-root", "-tree"}).toStdString();
    EXPECT_TRUE(WaitUntil(popupMenuShown, 30000)) << "no menu opened";
    // Its first item, "Show Window", shows the main window.
    x->run("xdotool", {"key", "Down", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return monitored("Event"); }, 30000)) << asked.constData();
    EXPECT_TRUE(WaitUntil([&] {
        return !x->run("xdotool", {"search", "--onlyvisible", "--name", "^Vondrel"}).trimmed().isEmpty();
    }, 30000)) << "the main window was not shown";

    endProgram(pellor);
    monitor.terminate();
    EXPECT_TRUE(monitor.waitForFinished(30000));
}

// The program's items register one at a time: each once the watcher has
// answered for the one before, at the start and again when a watcher comes
// back. Played by a watcher that answers only when told: while it holds one
// registration, no other comes, however long it holds it.
TEST_F(DBusTrayMenus, TheItemsRegisterOneAfterAnotherOnceTheWatcherAnsweredForTheOneBefore) {
    if (!startX())
        GTEST_SKIP() << why.toStdString();
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection first = QDBusConnection::connectToBus(bus.address(), "tray-turns-first");
    ASSERT_TRUE(first.isConnected());
    auto watcher = std::make_unique<WatcherStandIn>();
    watcher->holdAnswers = true;
    ASSERT_TRUE(watcher->serveOn(first));
    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment(bus.address()));
    const QString prefix = QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(pellor->processId());
    // The usage, speed and drive icons' names on the bus (each taken before
    // the item registers).
    auto names = [&](QDBusConnection &c) {
        QStringList out;
        for (const QString &n : c.interface()->registeredServiceNames().value())
            if (n.startsWith(prefix))
                out << n;
        return out;
    };
    ASSERT_TRUE(WaitUntil([&] { return names(first).size() == 3; }, 30000)) << names(first).join('|').toStdString();
    // Everything an item sent before it answers a question has reached the watcher.
    auto heardFromAll = [&](QDBusConnection &c) {
        for (const QString &n : names(c))
            if (snihost::Item(c, n).text("Id").isEmpty())
                return false;
        return true;
    };
    auto registerAll = [&](QDBusConnection &c) {
        for (int answered = 0; answered < 3; ++answered) {
            SCOPED_TRACE(answered);
            ASSERT_TRUE(WaitUntil([&] { return !watcher->held.isEmpty(); }, 30000)) << "no registration came";
            ASSERT_TRUE(heardFromAll(c));
            EXPECT_EQ(watcher->held.size(), 1) << "registrations before the one held was answered";
            ASSERT_TRUE(watcher->releaseOne());
        }
        EXPECT_EQ(watcher->mostHeld, 1);
        EXPECT_EQ(watcher->items.size(), 3) << watcher->items.join('|').toStdString();
    };
    registerAll(first);
    if (HasFatalFailure())
        return;

    // The watcher ends and another comes.
    first.unregisterService("org.kde.StatusNotifierWatcher");
    first.unregisterObject("/StatusNotifierWatcher");
    QDBusConnection second = QDBusConnection::connectToBus(bus.address(), "tray-turns-second");
    ASSERT_TRUE(second.isConnected());
    watcher = std::make_unique<WatcherStandIn>();
    watcher->holdAnswers = true;
    ASSERT_TRUE(watcher->serveOn(second));
    registerAll(second);
    QStringList items = watcher->items;
    items.sort();
    QStringList all = names(second);
    all.sort();
    EXPECT_EQ(items, all);
    endProgram(pellor);
}

// XFCE's panel with another program's icon already there: each start of
// the program brings all three of its icons into the panel. Handed several
// items of one program at once, the panel lists them all but draws only
// some; the icons it draws widen its notification area by one icon's width
// each.
TEST_F(DBusTrayMenus, EveryIconOfEachStartIsDrawnInXfcesPanelBesideAnotherProgramsIcon) {
    if (!startX({"xfce4-panel", "openbox", "xwininfo"}))
        GTEST_SKIP() << why.toStdString();
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "tray-xfce-every-icon");
    ASSERT_TRUE(connection.isConnected());
    const QProcessEnvironment desktop = startXfcePanel(connection, bus.address());
    if (HasFatalFailure())
        return;

    // The width of the panel's notification area (0 while it shows nothing).
    static const QRegularExpression plugin(
        QStringLiteral(R"("wrapper-2\.0": \("wrapper-2\.0" "Wrapper-2\.0"\)\s+(\d+)x(\d+)\+\S+\s+\+(-?\d+)\+(-?\d+))"));
    auto areaWidth = [&] {
        int width = 0;
        const QString tree = x->run("xwininfo", {"-root", "-tree"});
        for (auto it = plugin.globalMatch(tree); it.hasNext();) {
            const auto m = it.next();
            const QRect r(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
            if (r.height() >= 20 && r.height() <= 30 && r.top() >= 0 && r.top() < 30)
                width = std::max(width, r.width());
        }
        return width;
    };
    // Settled: the same width over a few reads (the panel widens step by step).
    auto settledWidth = [&](const std::function<bool(int)> &wanted) {
        int last = -1, same = 0;
        WaitUntil([&] {
            const int now = areaWidth();
            same = now == last ? same + 1 : 0;
            last = now;
            return wanted(now) && same >= 3;
        }, 30000);
        return last;
    };
    const int empty = areaWidth();
    // Another program's icon, then a second one for a moment: one icon's width.
    snihost::TestItem other;
    QDBusConnection otherConnection = QDBusConnection::connectToBus(bus.address(), "tray-xfce-other");
    ASSERT_TRUE(other.registerOn(otherConnection));
    const int one = settledWidth([&](int w) { return w > empty; });
    ASSERT_GT(one, empty) << "the panel did not draw the other program's icon";
    int step = 0;
    snihost::TestItem second;
    {
        QDBusConnection secondConnection = QDBusConnection::connectToBus(bus.address(), "tray-xfce-second");
        QDBusMessage call = QDBusMessage::createMethodCall("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                                           "org.kde.StatusNotifierWatcher",
                                                           "RegisterStatusNotifierItem");
        ASSERT_TRUE(secondConnection.registerObject("/StatusNotifierItem", &second,
                                                    QDBusConnection::ExportAllProperties));
        call << secondConnection.baseService();
        ASSERT_EQ(secondConnection.call(call, QDBus::Block, 30000).type(), QDBusMessage::ReplyMessage);
        step = settledWidth([&](int w) { return w > one; }) - one;
        ASSERT_GT(step, 0) << "the panel did not draw a second icon";
        secondConnection.unregisterObject("/StatusNotifierItem");
    }
    // Its connection closes: the panel drops the icon.
    QDBusConnection::disconnectFromBus("tray-xfce-second");
    ASSERT_EQ(settledWidth([&](int w) { return w == one; }), one);

    auto registered = [&] {
        QDBusMessage get = QDBusMessage::createMethodCall("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                                          "org.freedesktop.DBus.Properties", "Get");
        get << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("RegisteredStatusNotifierItems");
        const QDBusMessage r = connection.call(get, QDBus::Block, 5000);
        return r.arguments().value(0).value<QDBusVariant>().variant().toStringList().size();
    };
    for (int start = 0; start < 5; ++start) {
        SCOPED_TRACE(start);
        QProcess *pellor = programs.start(PELLOR_PATH, {}, environment(bus.address()));
        ASSERT_TRUE(WaitUntil([&] { return registered() == 4; }, 30000)) << registered() << " items listed";
        const int drawn = settledWidth([&](int w) { return w >= one + 3 * step; });
        EXPECT_EQ(drawn, one + 3 * step) << "drawn: " << (drawn - one) / double(step) << " of 3 icons";
        endProgram(pellor);
        ASSERT_EQ(settledWidth([&](int w) { return w == one; }), one) << "the icons stayed after the end";
    }
    (void)desktop;
}

// The program started before the desktop's panel (an autostart): it runs
// as it does without a tray host, its main window minimized, and once a
// StatusNotifierWatcher with a host is there its icons come, each with its
// menu. The host either comes with the watcher or registers with a watcher
// that was there from the start.
class TrayHostComesLater : public DBusTrayMenus, public ::testing::WithParamInterface<bool> {};

TEST_P(TrayHostComesLater, TheIconsComeWithTheirMenusOnceAWatcherWithAHostIsThere) {
    const bool watcherFirst = GetParam();
    if (!startX({"openbox", "xdotool", "xprop"}))
        GTEST_SKIP() << why.toStdString();
    set("Software\\Vondrel", "Language", "EN");
    set("Software\\Vondrel\\Disk", "DriveTrayIconType", "0");
    // Topmost windows are raised by the program itself; keep the window manager's say.
    set("Software\\Vondrel", "AlwaysOnTop", "0");
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection connection =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("tray-comes-%1").arg(watcherFirst));
    ASSERT_TRUE(connection.isConnected());
    WatcherStandIn watcher;
    if (watcherFirst) {
        // A watcher with no host yet: the panel's tray has not registered.
        watcher.hostRegistered = false;
        ASSERT_TRUE(watcher.serveOn(connection));
    }
    programs.start("openbox", {}, environment(bus.address()));
    ASSERT_TRUE(x->waitForWindowManager()) << "the window manager does not answer";

    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment(bus.address()));
    // Without a tray host the main window is minimized, not hidden.
    auto minimized = [&] {
        const QStringList ids = x->run("xdotool", {"search", "--name", "^Vondrel"}).split('\n', Qt::SkipEmptyParts);
        for (const QString &id : ids)
            if (x->run("xprop", {"-id", id, "WM_STATE"}).contains("Iconic"))
                return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil(minimized, 30000)) << "the main window was not minimized";
    EXPECT_TRUE(watcher.items.isEmpty()) << watcher.items.join('|').toStdString();

    // The panel comes.
    if (watcherFirst)
        watcher.registerHost();
    else
        ASSERT_TRUE(watcher.serveOn(connection));
    ASSERT_TRUE(WaitUntil([&] { return watcher.items.size() == 2; }, 30000)) << watcher.items.join('|').toStdString();
    std::map<QString, snihost::Item> icons;
    for (const QString &service : watcher.items) {
        snihost::Item item(connection, service);
        icons.emplace(item.text("Id"), item);
    }
    ASSERT_EQ(icons.count("pellor-usage"), 1u);
    ASSERT_EQ(icons.count("pellor-speed"), 1u);
    MenuEntry menu;
    EXPECT_TRUE(WaitUntil(
        [&] {
            menu = icons.at("pellor-usage").menu();
            return menu.shown() == QStringList{"Show Window", "Update Statistics", "Traffic Monitor", "-", "Exit"};
        },
        30000))
        << menu.shown().join('|').toStdString();
    EXPECT_TRUE(WaitUntil([&] { return icons.at("pellor-speed").menu().find("Tray Icon") != nullptr; }, 30000))
        << icons.at("pellor-speed").menu().shown().join('|').toStdString();
    // Each icon registered once.
    EXPECT_EQ(watcher.items.size(), 2);

    endProgram(pellor);
}

INSTANTIATE_TEST_SUITE_P(Panels, TrayHostComesLater, ::testing::Values(false, true), [](const auto &info) {
    return info.param ? "HostRegistersWithAWatcherThere" : "WatcherComes";
});

// The program started in the tray under a StatusNotifierWatcher with a host,
// and the watcher leaves the session bus (its panel crashed): the main
// window stands minimized in the task list meanwhile. A watcher that comes
// back takes the icons again, and the window goes back to the tray, from
// where the usage icon's click brings it up.
TEST_F(DBusTrayMenus, AWatcherThatLeavesTheBusLeavesTheWindowMinimizedUntilItComesBack) {
    if (!startX({"openbox", "xdotool", "xprop"}))
        GTEST_SKIP() << why.toStdString();
    set("Software\\Vondrel", "Language", "EN");
    set("Software\\Vondrel\\Disk", "DriveTrayIconType", "0");
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    programs.start("openbox", {}, environment(bus.address()));
    ASSERT_TRUE(x->waitForWindowManager()) << "the window manager does not answer";
    // Connections of this name that an earlier run in this process left are
    // on another bus.
    QDBusConnection::disconnectFromBus("tray-leaves-first");
    QDBusConnection::disconnectFromBus("tray-leaves-second");
    auto first = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.address(), "tray-leaves-first"));
    ASSERT_TRUE(first->isConnected());
    auto watcher = std::make_unique<WatcherStandIn>();
    ASSERT_TRUE(watcher->serveOn(*first));
    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment(bus.address()));
    ASSERT_TRUE(WaitUntil([&] { return watcher->items.size() == 2; }, 30000)) << watcher->items.join('|').toStdString();

    EXPECT_FALSE(onScreen()) << report();

    // The watcher's connection closes, as a crashed panel's does (with the
    // last reference to it).
    first->unregisterObject("/StatusNotifierWatcher");
    first.reset();
    QDBusConnection::disconnectFromBus("tray-leaves-first");
    watcher.reset();
    QString id;
    ASSERT_TRUE(WaitUntil([&] {
        id = mainWindow();
        return wmState(id) == "Iconic" && x->run("xprop", {"-id", id, "_NET_WM_STATE"}).contains("_NET_WM_STATE_HIDDEN") &&
               !onScreen();
    }, 30000)) << "the window stayed out of reach; " << report();

    // The watcher comes back: both icons register again, and the window
    // goes back to the tray.
    QDBusConnection second = QDBusConnection::connectToBus(bus.address(), "tray-leaves-second");
    ASSERT_TRUE(second.isConnected());
    watcher = std::make_unique<WatcherStandIn>();
    ASSERT_TRUE(watcher->serveOn(second));
    ASSERT_TRUE(WaitUntil([&] { return watcher->items.size() == 2; }, 30000)) << watcher->items.join('|').toStdString();
    EXPECT_TRUE(WaitUntil([&] { return wmState(id) != "Iconic" && !onScreen(); }, 30000))
        << "the window did not go back to the tray; " << report();
    QString usage;
    for (const QString &service : watcher->items)
        if (snihost::Item(second, service).text("Id") == "pellor-usage")
            usage = service;
    ASSERT_FALSE(usage.isEmpty()) << watcher->items.join('|').toStdString();
    const QDBusMessage click =
        snihost::Item(second, usage).call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {0, 0});
    EXPECT_EQ(click.type(), QDBusMessage::ReplyMessage) << click.errorMessage().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return onScreen() && wmState(mainWindow()) == "Normal"; }, 30000)) << report();
    EXPECT_EQ(watcher->items.size(), 2);
    endProgram(pellor);
}

// XFCE's panel, showing another program's icon, quits while the program
// sits in its tray (a panel switched off), then is started again: meanwhile
// the window stands minimized in the task list; then the icons come back to
// the new panel and the window goes back to its tray.
TEST_F(DBusTrayMenus, AnXfcePanelThatQuitsAndStartsAgainTakesTheWindowBackToItsTray) {
    if (!startX({"xfce4-panel", "openbox", "xdotool", "xprop"}))
        GTEST_SKIP() << why.toStdString();
    set("Software\\Vondrel", "Language", "EN");
    set("Software\\Vondrel\\Disk", "DriveTrayIconType", "0");
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    // Connections of these names that an earlier run in this process left
    // are on another bus.
    QDBusConnection::disconnectFromBus("tray-xfce-quits");
    QDBusConnection::disconnectFromBus("tray-xfce-quits-other");
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "tray-xfce-quits");
    ASSERT_TRUE(connection.isConnected());
    const QProcessEnvironment desktop = startXfcePanel(connection, bus.address());
    if (HasFatalFailure())
        return;
    snihost::TestItem other;
    QDBusConnection otherConnection = QDBusConnection::connectToBus(bus.address(), "tray-xfce-quits-other");
    ASSERT_TRUE(other.registerOn(otherConnection));

    const auto ours = [&] {
        QDBusMessage get = QDBusMessage::createMethodCall("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                                          "org.freedesktop.DBus.Properties", "Get");
        get << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("RegisteredStatusNotifierItems");
        const QDBusMessage r = connection.call(get, QDBus::Block, 5000);
        int n = 0;
        for (const QString &item : r.arguments().value(0).value<QDBusVariant>().variant().toStringList())
            n += item.startsWith(otherConnection.baseService()) ? 0 : 1;
        return n;
    };

    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment(bus.address()));
    ASSERT_TRUE(WaitUntil([&] { return ours() == 2; }, 30000)) << ours() << " of our items listed";
    EXPECT_FALSE(onScreen()) << report();

    // The panel quits as its own command has it do.
    QProcess quit;
    quit.setProcessEnvironment(desktop);
    quit.start("xfce4-panel", {"--quit"});
    ASSERT_TRUE(quit.waitForFinished(30000));
    ASSERT_TRUE(panel->waitForFinished(30000)) << "the panel did not quit";
    EXPECT_EQ(panel->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(panel->exitCode(), 0);
    QString id;
    ASSERT_TRUE(WaitUntil([&] {
        id = mainWindow();
        return wmState(id) == "Iconic" &&
               x->run("xprop", {"-id", id, "_NET_WM_STATE"}).contains("_NET_WM_STATE_HIDDEN") && !onScreen();
    }, 30000)) << "the window stayed out of reach; " << report();

    // A panel again: our icons come back and the window goes back to the tray.
    panel = programs.start("xfce4-panel", {}, desktop);
    ASSERT_TRUE(WaitUntil([&] { return ours() == 2; }, 60000)) << ours() << " of our items listed";
    EXPECT_TRUE(WaitUntil([&] { return wmState(id) != "Iconic" && !onScreen(); }, 30000))
        << "the window did not go back to the tray; " << report();
    endProgram(pellor);
}

// A watcher that restarts takes its name on the bus before its object is
// there: the items are refused (UnknownObject) and try again, one after
// another, until it takes them.
TEST_F(DBusTrayMenus, TheItemsRegisterAgainWithAWatcherThatRestartsAndServesItsObjectLate) {
    if (!startX({"dbus-monitor"}))
        GTEST_SKIP() << why.toStdString();
    set("Software\\Vondrel\\Disk", "DriveTrayIconType", "0");
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection first = QDBusConnection::connectToBus(bus.address(), "tray-restart-first");
    ASSERT_TRUE(first.isConnected());
    auto watcher = std::make_unique<WatcherStandIn>();
    ASSERT_TRUE(watcher->serveOn(first));

    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment(bus.address()));
    ASSERT_TRUE(WaitUntil([&] { return watcher->items.size() == 2; }, 30000)) << watcher->items.join('|').toStdString();
    const QStringList services = watcher->items;
    // The items' own connections, which the refusals go to.
    QStringList items;
    for (const QString &service : services)
        items << first.interface()->serviceOwner(service).value();

    // The refusals the bus carries.
    QProcess monitor;
    monitor.start("dbus-monitor", {"--address", bus.address(), "type='error'", "type='signal',member='NameLost'"});
    ASSERT_TRUE(monitor.waitForStarted(30000));
    QByteArray seen;
    auto refusals = [&](const QString &item) {
        seen += monitor.readAllStandardOutput();
        return QString::fromUtf8(seen).count(
            QStringLiteral("destination=%1 error_name=org.freedesktop.DBus.Error.UnknownObject").arg(item));
    };
    // Watching once it has taken its place on the bus.
    ASSERT_TRUE(WaitUntil(
        [&] {
            seen += monitor.readAllStandardOutput();
            return seen.contains("member=NameLost");
        },
        30000))
        << seen.constData();
    QDBusConnection second = QDBusConnection::connectToBus(bus.address(), "tray-restart-second");
    ASSERT_TRUE(second.isConnected());

    // The watcher ends and starts again: first its name.
    first.unregisterService("org.kde.StatusNotifierWatcher");
    first.unregisterObject("/StatusNotifierWatcher");
    QDBusConnection::disconnectFromBus("tray-restart-first");
    watcher = std::make_unique<WatcherStandIn>();
    ASSERT_TRUE(watcher->takeNameOn(second));
    // The item whose turn it is is refused, and tries again; the other
    // waits for its turn.
    EXPECT_TRUE(WaitUntil([&] { return refusals(items[0]) >= 2 || refusals(items[1]) >= 2; }, 30000))
        << seen.constData();
    // Then its object.
    ASSERT_TRUE(watcher->serveObjectOn(second));
    EXPECT_TRUE(WaitUntil([&] { return watcher->items.size() == 2; }, 30000)) << watcher->items.join('|').toStdString();
    QStringList again = watcher->items;
    again.sort();
    QStringList before = services;
    before.sort();
    EXPECT_EQ(again, before);

    endProgram(pellor);
    monitor.terminate();
    EXPECT_TRUE(monitor.waitForFinished(30000));
}

// Programs of other toolkits read the item and its menu: the documented
// signatures; the activation token a host hands before Activate is taken,
// and Activate runs the left click.
TEST_F(DBusTrayMenus, OtherToolsReadTheItemAndItsMenuAndTheActivationTokenIsTaken) {
    if (!startX({"busctl", "gdbus"}))
        GTEST_SKIP() << why.toStdString();
    set("Software\\Vondrel", "Language", "EN");
    set("Software\\Vondrel\\Disk", "DriveTrayIconType", "0");
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "tray-tools");
    ASSERT_TRUE(connection.isConnected());
    WatcherStandIn watcher;
    ASSERT_TRUE(watcher.serveOn(connection));
    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment(bus.address()));
    ASSERT_TRUE(WaitUntil([&] { return watcher.items.size() == 2; }, 30000)) << watcher.items.join('|').toStdString();
    QString usage, speed;
    for (const QString &service : watcher.items)
        (snihost::Item(connection, service).text("Id") == "pellor-usage" ? usage : speed) = service;

    // The tools block on the bus: the watcher they never ask is served meanwhile.
    auto tool = [&](const QString &program, const QStringList &arguments, int *status = nullptr) {
        QProcess p;
        p.setProcessEnvironment(environment(bus.address()));
        p.start(program, arguments);
        if (!WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 30000)) {
            p.kill();
            p.waitForFinished(30000);
        }
        if (status)
            *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    };
    const QString address = "--address=" + bus.address();
    const QString table =
        tool("busctl", {address, "introspect", usage, "/StatusNotifierItem", "org.kde.StatusNotifierItem"});
    for (const char *line :
         {R"(\.Id\s+property\s+s\s+"pellor-usage")", R"(\.Title\s+property\s+s\s+"Vondrel")",
          R"(\.Status\s+property\s+s\s+"Active")", R"(\.Category\s+property\s+s\s+"ApplicationStatus")",
          R"(\.WindowId\s+property\s+i\s+0)", R"(\.ItemIsMenu\s+property\s+b\s+false)",
          R"(\.Menu\s+property\s+o\s+"/MenuBar")", R"(\.IconPixmap\s+property\s+a\(iiay\)\s+1 16 16 1024 )",
          R"(\.ToolTip\s+property\s+\(sa\(iiay\)ss\))", R"(\.Activate\s+method\s+ii\s)",
          R"(\.SecondaryActivate\s+method\s+ii\s)", R"(\.ContextMenu\s+method\s+ii\s)", R"(\.Scroll\s+method\s+is\s)",
          R"(\.ProvideXdgActivationToken\s+method\s+s\s)", R"(\.NewToolTip\s+signal\s)", R"(\.NewIcon\s+signal\s)",
          R"(\.NewStatus\s+signal\s+s\s)"})
        EXPECT_TRUE(
            QRegularExpression(QString::fromLatin1(line), QRegularExpression::MultilineOption).match(table).hasMatch())
            << line << "\n"
            << table.toStdString();
    EXPECT_EQ(
        tool("busctl", {address, "get-property", speed, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Id"})
            .trimmed(),
        "s \"pellor-speed\"");

    int status = -1;
    EXPECT_EQ(tool("gdbus",
                   {"call", "--address", bus.address(), "--dest", usage, "--object-path", "/StatusNotifierItem",
                    "--method", "org.kde.StatusNotifierItem.ProvideXdgActivationToken", "a-token"},
                   &status)
                  .trimmed(),
              "()");
    EXPECT_EQ(status, 0);
    // A left click as the host reports it shows the hidden main window.
    EXPECT_EQ(tool("gdbus", {"call", "--address", bus.address(), "--dest", usage, "--object-path",
                             "/StatusNotifierItem", "--method", "org.kde.StatusNotifierItem.Activate", "--", "10", "-1"})
                  .trimmed(),
              "()");
    EXPECT_TRUE(WaitUntil([&] {
        return !x->run("xdotool", {"search", "--onlyvisible", "--name", "^Vondrel"}).trimmed().isEmpty();
    }, 30000)) << "the main window was not shown";
    const QString tip =
        tool("gdbus", {"call", "--address", bus.address(), "--dest", speed, "--object-path", "/StatusNotifierItem",
                       "--method", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "ToolTip"});
    EXPECT_TRUE(tip.contains("'Traffic Monitor'")) << tip.toStdString();
    const QString layout =
        tool("gdbus", {"call", "--address", bus.address(), "--dest", usage, "--object-path", "/MenuBar", "--method",
                       "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]"});
    for (const char *label : {"Show Window", "Update Statistics", "Traffic Monitor", "Exit"})
        EXPECT_TRUE(layout.contains(QStringLiteral("'label': <'%1'>").arg(QString::fromLatin1(label))))
            << layout.toStdString();
    EXPECT_TRUE(layout.startsWith("(uint32 ")) << layout.toStdString();
    const QString menuTable = tool("busctl", {address, "introspect", usage, "/MenuBar", "com.canonical.dbusmenu"});
    for (const char *line :
         {R"(\.GetLayout\s+method\s+iias\s+u\(ia\{sv\}av\))", R"(\.GetGroupProperties\s+method\s+aias\s+a\(ia\{sv\}\))",
          R"(\.GetProperty\s+method\s+is\s+v)", R"(\.Event\s+method\s+isvu\s)",
          R"(\.EventGroup\s+method\s+a\(isvu\)\s+ai)", R"(\.AboutToShow\s+method\s+i\s+b)",
          R"(\.AboutToShowGroup\s+method\s+ai\s+aiai)", R"(\.Version\s+property\s+u\s+3)",
          R"(\.LayoutUpdated\s+signal\s+ui\s)", R"(\.ItemsPropertiesUpdated\s+signal\s+a\(ia\{sv\}\)a\(ias\)\s)"})
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1(line), QRegularExpression::MultilineOption)
                        .match(menuTable)
                        .hasMatch())
            << line << "\n"
            << menuTable.toStdString();

    endProgram(pellor);
}

// While the host has an icon's menu open, a tooltip that changes (the
// usage icon's total follows the traffic every second) is not announced,
// so that the host shows no tooltip over the menu; the latest is announced
// once the menu closes. The menus themselves are announced again only when
// an item changed, not with every picture and tip.
TEST_F(DBusTrayMenus, NoTooltipIsAnnouncedWhileTheMenuIsOpenAndTheMenusOnlyWhenAnItemChanged) {
    if (!startX())
        GTEST_SKIP() << why.toStdString();
    // The traffic service's counters: a megabyte more each way at a time
    // (the speed icon draws both ways).
    int megabytes = 0;
    int seconds = 1000;
    auto publish = [&] { publishTraffic(megabytes, seconds); };
    PrivateBus bus;
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "tray-open-menu");
    WatcherStandIn watcher;
    QProcess *pellor = startUsageAndSpeedIcons(bus, connection, watcher);
    ASSERT_NE(pellor, nullptr) << watcher.items.join('|').toStdString();
    std::map<QString, snihost::Item> icons;
    for (const QString &service : watcher.items) {
        snihost::Item item(connection, service);
        icons.emplace(item.text("Id"), item);
    }
    const snihost::Item &usage = icons.at("pellor-usage");
    const snihost::Item &speed = icons.at("pellor-speed");
    const QString itemInterface = "org.kde.StatusNotifierItem";
    testsupport::DBusSignalLog tips(connection, usage.service(), "/StatusNotifierItem", itemInterface, "NewToolTip");
    testsupport::DBusSignalLog pictures(connection, speed.service(), "/StatusNotifierItem", itemInterface, "NewIcon");
    std::vector<std::unique_ptr<testsupport::DBusSignalLog>> menuSignals;
    for (const snihost::Item *item : {&usage, &speed})
        for (const char *signal : {"LayoutUpdated", "ItemsPropertiesUpdated"})
            menuSignals.push_back(std::make_unique<testsupport::DBusSignalLog>(
                connection, item->service(), "/MenuBar", "com.canonical.dbusmenu", QString::fromLatin1(signal)));
    ASSERT_TRUE(tips.isConnected() && pictures.isConnected());
    auto menuAnnouncements = [&] {
        qsizetype n = 0;
        for (const auto &log : menuSignals)
            n += log->emissions().size();
        return n;
    };
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        // The speed changes, so the speed icon's picture does.
        megabytes += 1 + seconds % 3;
        ++seconds;
        publish();
    });
    feeder.start(250);
    // The shown total, from the tooltip as a host reads it.
    auto shownTotal = [&] { return ShownTotal(usage); };
    ASSERT_TRUE(WaitUntil([&] { return tips.emissions().size() >= 2 && !pictures.emissions().isEmpty(); }, 30000))
        << usage.tipTitle().toStdString();

    // A host reads the menus as it shows them and says when it closed
    // them; from then on pictures and tips change every second, and the
    // menus do not.
    for (const snihost::Item *item : {&usage, &speed}) {
        item->menu();
        ASSERT_TRUE(item->menuEvent(0, "closed"));
    }
    const qsizetype menusTold = menuAnnouncements();
    const qsizetype tipsBefore = tips.emissions().size();
    const qsizetype picturesBefore = pictures.emissions().size();
    ASSERT_TRUE(WaitUntil(
        [&] { return tips.emissions().size() >= tipsBefore + 3 && pictures.emissions().size() >= picturesBefore + 3; },
        30000));
    EXPECT_EQ(menuAnnouncements(), menusTold);

    // The host opens the usage icon's menu.
    auto menuEvent = [&](const char *event) {
        QDBusMessage m = QDBusMessage::createMethodCall(usage.service(), "/MenuBar", "com.canonical.dbusmenu", "Event");
        m << 0 << QString::fromLatin1(event) << QVariant::fromValue(QDBusVariant(0)) << uint(0);
        const QDBusPendingCall pending = connection.asyncCall(m, 30000);
        WaitUntil([&] { return pending.isFinished(); }, 35000);
        return pending.isFinished() && pending.reply().type() == QDBusMessage::ReplyMessage;
    };
    ASSERT_TRUE(menuEvent("opened"));
    const qsizetype tipsAtOpen = tips.emissions().size();
    const int totalAtOpen = shownTotal();
    ASSERT_GE(totalAtOpen, 0) << usage.tipTitle().toStdString();
    // The tip moves on twice over; nothing is announced.
    EXPECT_TRUE(WaitUntil([&] { return shownTotal() >= totalAtOpen + 2; }, 30000)) << usage.tipTitle().toStdString();
    feeder.stop();
    const QString last = QStringLiteral("Total: %1 MB").arg(2 * megabytes);
    EXPECT_TRUE(WaitUntil([&] { return usage.tipTitle() == last; }, 30000)) << usage.tipTitle().toStdString();
    EXPECT_EQ(tips.emissions().size(), tipsAtOpen);
    // The menu closes: the latest tip is announced.
    ASSERT_TRUE(menuEvent("closed"));
    EXPECT_TRUE(WaitUntil([&] { return tips.emissions().size() == tipsAtOpen + 1; }, 30000));
    EXPECT_EQ(usage.tipTitle(), last);

    endProgram(pellor);
}

// One event of a host's EventGroup: (isvu).
struct HostEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

QDBusArgument &operator<<(QDBusArgument &arg, const HostEvent &e) {
    arg.beginStructure();
    arg << e.id << e.eventId << e.data << e.timestamp;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, HostEvent &e) {
    arg.beginStructure();
    arg >> e.id >> e.eventId >> e.data >> e.timestamp;
    arg.endStructure();
    return arg;
}

} // namespace

Q_DECLARE_METATYPE(HostEvent)

namespace {

// Hosts that never say that they opened or closed a menu (XFCE's panel,
// gtk-sni-tray) only ask AboutToShowGroup as they show it: from then on no
// tooltip is announced until the host's next event on the menu or the icon
// (for up to a minute), and then the latest one.
TEST_F(DBusTrayMenus, NoTooltipIsAnnouncedBetweenAboutToShowGroupAndTheHostsNextEventOfAHostThatSendsNoOpened) {
    if (!startX())
        GTEST_SKIP() << why.toStdString();
    qDBusRegisterMetaType<HostEvent>();
    qDBusRegisterMetaType<QList<HostEvent>>();
    int megabytes = 0;
    int seconds = 1000;
    auto publish = [&] { publishTraffic(megabytes, seconds); };
    PrivateBus bus;
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "tray-no-opened");
    WatcherStandIn watcher;
    QProcess *pellor = startUsageAndSpeedIcons(bus, connection, watcher);
    ASSERT_NE(pellor, nullptr) << watcher.items.join('|').toStdString();
    QString service;
    for (const QString &s : watcher.items)
        if (snihost::Item(connection, s).text("Id") == "pellor-usage")
            service = s;
    const snihost::Item usage(connection, service);
    testsupport::DBusSignalLog tips(connection, service, "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                   "NewToolTip");
    ASSERT_TRUE(tips.isConnected());
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        ++megabytes;
        ++seconds;
        publish();
    });
    feeder.start(250);
    auto shownTotal = [&] { return ShownTotal(usage); };
    ASSERT_TRUE(WaitUntil([&] { return tips.emissions().size() >= 2; }, 30000)) << usage.tipTitle().toStdString();
    const QString menuPath = usage.menuPath();
    const QString itemPath = "/StatusNotifierItem";
    const char *menuInterface = "com.canonical.dbusmenu";
    const char *itemInterface = "org.kde.StatusNotifierItem";
    auto answered = [](const QDBusMessage &reply) { return reply.type() == QDBusMessage::ReplyMessage; };
    auto aboutToShowGroup = [&] {
        return answered(usage.call(menuPath, menuInterface, "AboutToShowGroup", {QVariant::fromValue(QList<int>{0})}));
    };
    auto hovered = [&] {
        const QList<HostEvent> events{{0, "hovered", QDBusVariant(0), 0}};
        return answered(usage.call(menuPath, menuInterface, "EventGroup", {QVariant::fromValue(events)}));
    };
    // Until the shown total has moved on twice (the tip changes meanwhile)
    // or for at least forMs: true when no tip was announced meanwhile.
    auto heldWhileTheTipMoves = [&](qint64 forMs) {
        const qsizetype before = tips.emissions().size();
        const int totalBefore = shownTotal();
        QElapsedTimer since;
        since.start();
        const bool moved = WaitUntil([&] {
            return tips.emissions().size() > before ||
                   (shownTotal() >= totalBefore + 2 && since.elapsed() >= forMs);
        }, forMs + 30000);
        return moved && tips.emissions().size() == before && totalBefore >= 0;
    };

    auto menuEvent = [&] { return usage.menuEvent(0, "hovered"); };
    struct Case {
        const char *name;
        qint64 heldForMs;   // how long the hold is watched at least
        bool shownAgain;    // the host asks AboutToShowGroup once more meanwhile
        std::function<bool()> nextEvent;
    } cases[] = {
        {"nothing said for half a minute, then a menu event", 30000, false, menuEvent},
        {"a menu event in a group", 0, false, hovered},
        {"a click on the icon", 0, false,
         [&] { return answered(usage.call(itemPath, itemInterface, "SecondaryActivate", {0, 0})); }},
        {"a scroll on the icon", 0, false,
         [&] { return answered(usage.call(itemPath, itemInterface, "Scroll", {1, QString("vertical")})); }},
        {"the menu shown again, then a menu event", 0, true, menuEvent},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        feeder.start(250);
        // Not held: the tip moves on with the traffic and is announced.
        const qsizetype beforeShow = tips.emissions().size();
        ASSERT_TRUE(WaitUntil([&] { return tips.emissions().size() >= beforeShow + 2; }, 30000));
        ASSERT_TRUE(aboutToShowGroup());
        // Held for as long as the host says nothing.
        EXPECT_TRUE(heldWhileTheTipMoves(c.heldForMs)) << usage.tipTitle().toStdString();
        if (c.shownAgain) {
            // Showing the menu again is no end of it: still held.
            ASSERT_TRUE(aboutToShowGroup());
            EXPECT_TRUE(heldWhileTheTipMoves(0)) << usage.tipTitle().toStdString();
        }
        feeder.stop();
        const QString last = QStringLiteral("Total: %1 MB").arg(2 * megabytes);
        ASSERT_TRUE(WaitUntil([&] { return usage.tipTitle() == last; }, 30000)) << usage.tipTitle().toStdString();
        const qsizetype held = tips.emissions().size();
        ASSERT_TRUE(c.nextEvent());
        // The latest tip is announced once the host has spoken.
        EXPECT_TRUE(WaitUntil([&] { return tips.emissions().size() > held; }, 30000));
        EXPECT_EQ(usage.tipTitle(), last);
    }
    endProgram(pellor);
}

// A host that reads an icon's menu as it shows it and says nothing more
// (XFCE's panel) may still show the menu for a minute. Only a changed tip
// waits for the host's next event: each picture goes out as it is painted,
// the speed icon's every second, the drive icon's from the disk timers, the
// usage icon's as the start's fetch paints it.
TEST_F(DBusTrayMenus, PicturesAreAnnouncedAsPaintedWhileAHostWithoutMenuEventsShowsTheMenuAndOnlyTheTipWaits) {
    if (!startX())
        GTEST_SKIP() << why.toStdString();
    // An account at a provider whose site is on 127.0.0.1 and answers no
    // page: the fetch at the start fails and brings the saved figures back
    // (42 % until the test changes them). The update check that comes before
    // it waits until the test lets it go.
    std::function<void()> releaseUpdateCheck;
    HttpServer site;
    ASSERT_TRUE(site.isListening());
    site.route("GET", "/update/version.php", [&](const HttpRequest &) {
        HttpResponse r = HttpResponse::text("<vondrel></vondrel>", "text/xml");
        if (!releaseUpdateCheck)
            r.hold = [&](std::function<void()> send) { releaseUpdateCheck = std::move(send); };
        return r;
    });
    set("Software\\Vondrel", "Language", "EN");
    set("Software\\Vondrel", "AutoUpdate", "1");
    set("Software\\Vondrel", "TrayIcon", "1");
    set("Software\\Vondrel\\Account", "Provider", "HetNet Netherlands");
    // A scrambling key of equal letters leaves the stored account as typed.
    set("Software\\Vondrel", "ScrambleKey", "vv");
    set("Software\\Vondrel\\Account", "Login", "user");
    set("Software\\Vondrel\\Account", "Password", "secret");
    set("Software\\Vondrel\\Hosts", "Server", site.baseUrl());
    set("Software\\Vondrel\\Hosts", "HetnetServiceHost", site.baseUrl());
    auto saveFigures = [&](int percent) {
        set("Software\\Vondrel\\Account\\user", "Total", QString::number(percent));
        set("Software\\Vondrel\\Account\\user", "UsedTotal", QString::number(percent * 10));
    };
    saveFigures(42);
    int megabytes = 0;
    int seconds = 1000;
    publishTraffic(megabytes, seconds);
    const QString sysroot = env.root() + "/sysroot";
    auto saveSpace = [&](int freeMB) {
        Save(env.root() + "/space.txt", QStringLiteral("/\t%1\t%2\n")
                                            .arg(1000 * 1048576.0, 0, 'f', 0)
                                            .arg(freeMB * 1048576.0, 0, 'f', 0)
                                            .toUtf8());
    };

    PrivateBus bus;
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "tray-pictures-not-held");
    WatcherStandIn watcher;
    ASSERT_TRUE(bus.isRunning() && connection.isConnected() && watcher.serveOn(connection));
    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment(bus.address()));
    ASSERT_TRUE(WaitUntil([&] { return watcher.items.size() == 3; }, 30000)) << watcher.items.join('|').toStdString();
    ASSERT_TRUE(WaitUntil([&] { return bool(releaseUpdateCheck); }, 30000)) << "no update check";

    // What each icon announces.
    const QString itemInterface = "org.kde.StatusNotifierItem";
    std::map<QString, snihost::Item> icons;
    std::map<QString, std::unique_ptr<DBusSignalLog>> pictures, tips;
    for (const QString &service : watcher.items) {
        const snihost::Item item(connection, service);
        const QString id = item.text("Id");
        icons.emplace(id, item);
        pictures[id] = std::make_unique<DBusSignalLog>(connection, service, "/StatusNotifierItem", itemInterface,
                                                        "NewIcon");
        tips[id] = std::make_unique<DBusSignalLog>(connection, service, "/StatusNotifierItem", itemInterface,
                                                    "NewToolTip");
        ASSERT_TRUE(pictures[id]->isConnected() && tips[id]->isConnected()) << id.toStdString();
    }
    ASSERT_EQ(icons.count("pellor-usage") + icons.count("pellor-speed") + icons.count("pellor-drive-3"), 3u);

    // The line's speed changes every second, and the drive is read and
    // written by turns, so that each second's picture differs from the one
    // before.
    QTimer traffic;
    QObject::connect(&traffic, &QTimer::timeout, [&] {
        megabytes += 1 + seconds % 3;
        publishTraffic(megabytes, ++seconds);
    });
    traffic.start(250);
    std::uint64_t read = 0, written = 0;
    bool reading = true;
    QTimer disk;
    QObject::connect(&disk, &QTimer::timeout, [&] {
        (reading ? read : written) += 64;
        reading = !reading;
        Save(sysroot + "/proc/diskstats", DiskStatsText({{"sda", {read, written}}, {"sda1", {read, written}}}));
    });
    disk.start(1000);

    struct Case {
        const char *name;
        const char *id;
        qsizetype pictures;                  // announced at least while the host says nothing
        std::function<void()> changeTip;     // makes the tip change, or nothing
        std::function<void()> paint;         // makes the icon be painted, or nothing (painted anyway)
        QString tip;                         // the tip the host reads once it was changed
    } cases[] = {
        {"the usage icon, painted by the start's fetch", "pellor-usage", 2, [&] { saveFigures(77); },
         [&] { releaseUpdateCheck(); }, "Total: 77% (770 MB)"},
        {"the speed icon, painted every second", "pellor-speed", 4, nullptr, nullptr, QString()},
        {"the drive icon, painted from the disk timers", "pellor-drive-3", 4, [&] { saveSpace(250); }, nullptr,
         "Local Disk (C:) - Free: 250 MB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const snihost::Item &item = icons.at(c.id);
        const DBusSignalLog &itemPictures = *pictures.at(c.id);
        const DBusSignalLog &itemTips = *tips.at(c.id);
        // The host reads the menu as XFCE's panel does, and says nothing more.
        const QString menuPath = item.menuPath();
        ASSERT_EQ(item.call(menuPath, "com.canonical.dbusmenu", "AboutToShowGroup",
                            {QVariant::fromValue(QList<int>{0})})
                      .type(),
                  QDBusMessage::ReplyMessage);
        ASSERT_EQ(item.call(menuPath, "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()}).type(),
                  QDBusMessage::ReplyMessage);
        const qsizetype picturesAtShow = itemPictures.emissions().size();
        const qsizetype tipsAtShow = itemTips.emissions().size();
        if (c.changeTip)
            c.changeTip();
        if (c.paint)
            c.paint();
        // Pictures come as they are painted; the changed tip is there to be
        // read, but not announced.
        EXPECT_TRUE(WaitUntil([&] {
            return itemPictures.emissions().size() >= picturesAtShow + c.pictures &&
                   (c.tip.isEmpty() || item.tipTitle() == c.tip);
        }, 45000)) << itemPictures.emissions().size() - picturesAtShow << " pictures; tip "
                   << item.tipTitle().toStdString();
        EXPECT_EQ(itemTips.emissions().size(), tipsAtShow);
        // The host's next event: the tip it does not have is announced.
        ASSERT_TRUE(item.menuEvent(0, "hovered"));
        if (!c.tip.isEmpty()) {
            EXPECT_TRUE(WaitUntil([&] { return itemTips.emissions().size() > tipsAtShow; }, 30000));
            EXPECT_EQ(item.tipTitle(), c.tip);
        }
    }
    endProgram(pellor);
}

} // namespace

#include "moc_sni_test_item.cpp"
#include "moc_sni_watcher.cpp"
