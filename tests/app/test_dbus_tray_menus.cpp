// The tray icons on a desktop whose tray speaks StatusNotifierItem over
// D-Bus: each icon hands the host its menu (the owner-drawn one's items in
// the user's language, with its check marks), choosing an item there runs
// it, and each icon has an Id and title of its own. Played by a watcher on a
// private session bus, and by XFCE's panel on a private X server.
#include "platform/registry.h"
#include "sni_host.h"
#include "support/diskstats_text.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "support/xserver.h"
#include "tray_desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <map>

using namespace testsupport;
using snihost::MenuEntry;

namespace {

// A StatusNotifierWatcher with a host registered, as a desktop's tray has.
class WatcherStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    bool isHostRegistered() const { return true; }
    QStringList registeredItems() const { return items; }
    int protocolVersion() const { return 0; }

    QStringList items;   // bus names of the registered items

public slots:
    void RegisterStatusNotifierItem(const QString &service, const QDBusMessage &message) {
        items << (service.startsWith(QLatin1Char('/')) ? message.service() : service);
        emit StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();
};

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
    QString stored(const char *key, const char *name) {
        platform::Registry store(env.registryPath());
        return store.getString(platform::HKEY_CURRENT_USER, key, name).value_or(QString());
    }

    bool startX() {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) {
            why = "dbus-daemon is not installed";
            return false;
        }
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
        ASSERT_TRUE(connection.registerObject("/StatusNotifierWatcher", &watcher,
                                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                                  QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(connection.registerService("org.kde.StatusNotifierWatcher"));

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

} // namespace

#include "test_dbus_tray_menus.moc"
