// The disk window and the drive icons of the real program over a fixture
// machine (a sysroot tree with three drives and a table of their sizes): in
// trayer on a private X server with openbox, and sent as StatusNotifierItems
// to a watcher on a private session bus.
#include "core/version.h"
#include "platform/registry.h"
#include "support/diskstats_text.h"
#include "support/processes.h"
#include "support/tempenv.h"
#include "sni_watcher.h"
#include "support/xserver.h"
#include "tray_desktop.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPoint>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSize>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <unistd.h>

using namespace testsupport;
using snihost::WatcherStandIn;

namespace {

// The main window's title as xdotool's pattern.
const QByteArray kMainTitlePattern = "^" + QByteArray(core::kProgramTitle).replace(".", "\\.") + "$";
const char *kMainTitle = kMainTitlePattern.constData();

constexpr uint64_t kMB = 1048576;

// The machine the program reads: C: "/" (sda1, no label), D: "/data" (sdb1,
// "Data"), E: "/mnt/b" (sdb2, no label), their byte counters and sizes.
class FixtureDisks {
public:
    explicit FixtureDisks(const QString &root) : root_(root) {
        write("sys/block/sda/removable", "0\n");
        write("sys/block/sda/sda1/partition", "1\n");
        write("sys/block/sdb/removable", "0\n");
        write("sys/block/sdb/sdb1/partition", "1\n");
        write("sys/block/sdb/sdb2/partition", "1\n");
        QDir().mkpath(sysroot() + "/dev/disk/by-label");
        ::symlink("../../sdb1", (sysroot() + "/dev/disk/by-label/Data").toUtf8().constData());
        write("proc/self/mountinfo", "27 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                     "28 1 8:17 / /data rw,relatime shared:2 - ext4 /dev/sdb1 rw\n"
                                     "29 1 8:18 / /mnt/b rw,relatime shared:3 - ext4 /dev/sdb2 rw\n");
        // 50 %, 80 % and 0 % used; 52 % over all drives.
        setSpace({{"/", {1000, 500}}, {"/data", {1000, 200}}, {"/mnt/b", {500, 500}}});
        writeCounters();
    }

    QString sysroot() const { return root_ + "/sysroot"; }
    QString spaceTable() const { return root_ + "/space.txt"; }

    // Mount point -> {total MB, free MB}.
    void setSpace(const std::map<QString, std::pair<uint64_t, uint64_t>> &sizes) {
        QByteArray text;
        for (const auto &[mount, size] : sizes)
            text += QStringLiteral("%1\t%2\t%3\n").arg(mount).arg(size.first * kMB).arg(size.second * kMB).toUtf8();
        save(spaceTable(), text);
    }
    // Adds sectors to a partition's read or write counter.
    void bump(const QString &device, uint64_t readSectors, uint64_t writeSectors) {
        sectors_[device].first += readSectors;
        sectors_[device].second += writeSectors;
        writeCounters();
    }

private:
    void write(const QString &relative, const QByteArray &content) { save(sysroot() + "/" + relative, content); }
    // Replaced whole, so the program never reads half a file.
    static void save(const QString &path, const QByteArray &content) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(content);
            f.commit();
        }
    }
    void writeCounters() { write("proc/diskstats", testsupport::DiskStatsText(sectors_)); }

    QString root_;
    std::map<QString, std::pair<uint64_t, uint64_t>> sectors_{
        {"sda", {0, 0}}, {"sda1", {0, 0}}, {"sdb", {0, 0}}, {"sdb1", {0, 0}}, {"sdb2", {0, 0}}};
};

// The drive icon picture of the "both" style as its rule draws it: a black
// frame with a middle bar, the used share in green from the bottom of the left
// half, reading a green upper right, writing a red lower right, a black
// divider between them; everything else is transparent.
QImage ReferenceDriveIcon(int usedPercent, bool reading, bool writing) {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const QRgb black = qRgb(0, 0, 0), green = qRgb(0, 255, 0), red = qRgb(255, 0, 0);
    for (int i = 0; i < 16; ++i)
        for (const QPoint p : {QPoint(0, i), QPoint(15, i), QPoint(i, 0), QPoint(i, 15), QPoint(8, i)})
            img.setPixel(p, black);
    // Top row 15 - p/100 x 14; the fixture's shares give whole or clear-cut rows.
    const int top = static_cast<int>(15 - usedPercent * 14 / 100.0 + 0.5);
    for (int y = top; y <= 14; ++y)
        for (int x = 1; x <= 7; ++x)
            img.setPixel(x, y, green);
    for (int x = 9; x <= 14; ++x) {
        img.setPixel(x, 7, black);
        img.setPixel(x, 8, black);
        for (int y = 1; y <= 6 && reading; ++y)
            img.setPixel(x, y, green);
        for (int y = 9; y <= 14 && writing; ++y)
            img.setPixel(x, y, red);
    }
    return img;
}

// Differences of a received picture from a reference: transparent pixels
// compare by their alpha only.
int PixelsOff(const QImage &got, const QImage &want) {
    if (got.size() != want.size())
        return 256;
    int off = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb g = got.pixel(x, y), w = want.pixel(x, y);
            off += qAlpha(w) == 0 ? qAlpha(g) != 0 : g != w;
        }
    return off;
}

class DiskDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        disks = std::make_unique<FixtureDisks>(env.root());
        platform::Registry store(env.registryPath());
        auto set = [&](const char *key, const char *name, const char *value) {
            store.setString(platform::HKEY_CURRENT_USER, key, name, value);
        };
        // A provider is stored: without one the program opens its first-run wizard.
        set("Software\\Vondrel\\Account", "Provider", "Other");
        set("Software\\Vondrel", "MinToTray", "1");
        set("Software\\Vondrel\\Disk", "DriveTrayIconType", "3");
        set("Software\\Vondrel\\Disk", "DriveList", "0;3;4;5;");
        set("Software\\Vondrel\\Disk", "AlwaysOnTop", "0");
    }
    void TearDown() override {
        programs.stopAll();
        x.reset();
    }

    bool startX() {
        for (const char *p : {"openbox", "trayer", "xdotool", "xprop", "xwininfo"})
            if (QStandardPaths::findExecutable(p).isEmpty()) {
                why = QString::fromLatin1(p) + " is not installed";
                return false;
            }
        if (!XServer::Available()) {
            why = "Xvfb is not installed";
            return false;
        }
        x = std::make_unique<XServer>();
        return x->isRunning();
    }

    QProcessEnvironment environment(const QString &busAddress = "unix:path=/nonexistent") const {
        QProcessEnvironment e = traytest::ProgramEnvironment(*x, env, busAddress);
        e.insert("VONDREL_SYSROOT", disks->sysroot());
        e.insert("VONDREL_DISK_SPACE", disks->spaceTable());
        return e;
    }

    void startDesktop() {
        programs.start("openbox", {}, environment());
        ASSERT_TRUE(x->waitForWindowManager()) << "the window manager does not answer";
        startTrayer();
    }
    void startTrayer() {
        trayer = traytest::StartTrayer(programs, *x, environment());
        ASSERT_NE(trayer, nullptr) << "trayer did not come up";
    }

    QStringList iconIds() const {
        QStringList ids;
        for (const QString &icon : traytest::EmbeddedIcons(*x))
            ids << icon.section(' ', 0, 0);
        return ids;
    }
    QString diskWindow() const {
        return x->run("xdotool", {"search", "--onlyvisible", "--name", "^Disk Monitor$"}).section('\n', 0, 0).trimmed();
    }
    // Position and size of a window as the X server has it.
    QRect geometry(const QString &id) const {
        const QString info = x->run("xwininfo", {"-id", id});
        auto field = [&](const char *name) {
            return QRegularExpression(QString::fromLatin1(name) + R"(:\s+(-?\d+))").match(info).captured(1).toInt();
        };
        return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    }
    QStringList visibleWindows() const {
        return x->run("xdotool", {"search", "--onlyvisible", "--class", "pellor"}).split('\n', Qt::SkipEmptyParts);
    }
    // A window of the program became visible that was not among before.
    bool menuPoppedUp(const QStringList &before) const {
        return WaitUntil([&] {
            for (const QString &id : visibleWindows())
                if (!before.contains(id))
                    return true;
            return false;
        }, 30000);
    }
    // Every window of the program shown now was among before.
    bool menuClosed(const QStringList &before) const {
        return WaitUntil([&] {
            for (const QString &id : visibleWindows())
                if (!before.contains(id))
                    return false;
            return true;
        }, 30000);
    }
    static void pause(int ms) { WaitUntil([] { return false; }, ms); }

    bool mainWindowVisible() const {
        return !x->run("xdotool", {"search", "--onlyvisible", "--name", kMainTitle}).trimmed().isEmpty();
    }
    // Clicks each embedded icon once; the icons whose click turned the disk
    // window off or on, and how often it was turned. The usage icon's click
    // turns the main window instead.
    QStringList iconsTogglingTheDiskWindow() {
        QStringList toggling;
        for (const QString &id : iconIds()) {
            const bool before = !diskWindow().isEmpty();
            const bool mainBefore = mainWindowVisible();
            x->run("xdotool", {"mousemove", "--window", id, "5", "5", "click", "1"});
            WaitUntil([&] { return diskWindow().isEmpty() == before || mainWindowVisible() != mainBefore; }, 30000);
            if (diskWindow().isEmpty() == before)
                toggling << id;
            pause(800);   // past the double-click time
        }
        return toggling;
    }

    void endProgram(QProcess *pellor) {
        pellor->terminate();   // ends as the Exit command does
        ASSERT_TRUE(pellor->waitForFinished(30000));
        EXPECT_EQ(pellor->exitStatus(), QProcess::NormalExit) << "ended by a signal (a crash)";
        EXPECT_EQ(pellor->exitCode(), 0);
    }

    TempEnv env;
    std::unique_ptr<FixtureDisks> disks;
    std::unique_ptr<XServer> x;
    Programs programs;
    QProcess *trayer = nullptr;
    QString why;
};

TEST_F(DiskDesktop, DriveIconsAreEmbeddedToggleTheWindowShownAtStartAndComeBackAfterTheHostRestarts) {
    if (!startX())
        GTEST_SKIP() << why.toStdString();
    {
        platform::Registry store(env.registryPath());
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "DiskMonitor", "1");
    }
    startDesktop();
    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment());
    // The usage icon, all drives and the three drives.
    ASSERT_TRUE(WaitUntil([&] { return iconIds().size() == 5; }, 30000)) << iconIds().join('|').toStdString();

    // Shown at start at its layout's size: every column, three rows and the total.
    ASSERT_TRUE(WaitUntil([&] { return !diskWindow().isEmpty(); }, 30000));
    EXPECT_EQ(geometry(diskWindow()).size(), QSize(389, 21 + 3 * 17 + 4 + 17));

    // Each drive icon turns the window off and on; the usage icon does not.
    ASSERT_TRUE(WaitUntil([&] { return traytest::Viewable(*x, iconIds()); }, 30000)) << "the icons are not shown";
    const QStringList driveIcons = iconsTogglingTheDiskWindow();
    ASSERT_EQ(driveIcons.size(), 4);
    EXPECT_FALSE(diskWindow().isEmpty());   // off, on, off, on

    // A right click on a drive icon pops up the disk menu.
    const QString driveIcon = driveIcons.first();
    const QStringList before = visibleWindows();
    x->run("xdotool", {"mousemove", "--window", driveIcon, "5", "5", "click", "3"});
    EXPECT_TRUE(menuPoppedUp(before)) << "no menu popped up";
    x->run("xdotool", {"key", "Escape"});
    EXPECT_TRUE(menuClosed(before)) << "the menu stayed";

    // The tray host goes and comes back: all icons return and still work.
    trayer->kill();
    ASSERT_TRUE(trayer->waitForFinished(30000));
    EXPECT_EQ(trayer->exitStatus(), QProcess::CrashExit);   // ended by the signal
    ASSERT_TRUE(WaitUntil([&] { return iconIds().isEmpty(); }, 30000));
    startTrayer();
    EXPECT_TRUE(WaitUntil([&] { return iconIds().size() == 5; }, 30000)) << iconIds().join('|').toStdString();
    EXPECT_TRUE(WaitUntil([&] { return traytest::Viewable(*x, iconIds()); }, 30000)) << "the icons are not shown";
    EXPECT_EQ(iconsTogglingTheDiskWindow().size(), 4);

    endProgram(pellor);
    EXPECT_TRUE(iconIds().isEmpty());
}

TEST_F(DiskDesktop, ALeftDragMovesTheWindowAndARightPressOpensItsMenuWithoutAMove) {
    if (!startX())
        GTEST_SKIP() << why.toStdString();
    {
        platform::Registry store(env.registryPath());
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "DiskMonitor", "1");
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel\\Disk", "DriveTrayIconType", "0");
        // Its stored place, 450,100 pixels: the program puts the window there
        // after showing it, and nothing moves the frameless window after.
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "FormLeftfrmDiskInfo", "6750");
        store.setString(platform::HKEY_CURRENT_USER, "Software\\Vondrel", "FormTopfrmDiskInfo", "1500");
    }
    startDesktop();
    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment());
    ASSERT_TRUE(WaitUntil([&] { return !diskWindow().isEmpty(); }, 30000));
    const QString window = diskWindow();
    ASSERT_TRUE(WaitUntil([&] { return geometry(window).topLeft() == QPoint(450, 100); }, 30000))
        << "the window is not on its place: " << geometry(window).x() << "," << geometry(window).y();
    const QRect start = geometry(window);

    // Pressed on the first drive's row and dragged so that the window ends at
    // (300, 400), far from every edge it could snap to. The steps follow one
    // another at once: however late the program handles the press, the window
    // is grabbed where the button went down.
    const QPoint grip(150, 30);
    const QPoint from = start.topLeft() + grip, to = QPoint(300, 400) + grip;
    auto at = [](const QPoint &p) { return QStringList{"mousemove", QString::number(p.x()), QString::number(p.y())}; };
    QStringList drag = at(from) << "mousedown" << "1";
    for (int step = 1; step <= 4; ++step)
        drag << at(from + (to - from) * step / 4);
    drag << "mouseup" << "1";
    x->run("xdotool", drag);
    EXPECT_TRUE(WaitUntil([&] { return geometry(window).topLeft() == QPoint(300, 400); }, 30000))
        << geometry(window).x() << "," << geometry(window).y();

    // A right press shows the menu; moving with the button held moves nothing.
    const QStringList before = visibleWindows();
    x->run("xdotool", at(to));
    x->run("xdotool", {"mousedown", "3"});
    EXPECT_TRUE(menuPoppedUp(before)) << "no menu popped up";
    // Away from the menu (it opens right of and below the pointer), so the
    // release picks no item; Escape closes the menu if the release has not.
    x->run("xdotool", QStringList(at(to - QPoint(120, 60))) << "mouseup" << "3" << "key" << "Escape");
    // Once the menu is gone the program has handled the move and the release;
    // a move it asked for then has reached the window manager, which has
    // carried it out once it answers a later request.
    EXPECT_TRUE(menuClosed(before)) << "the menu stayed";
    EXPECT_TRUE(x->waitForWindowManager()) << "the window manager does not answer";
    EXPECT_EQ(geometry(window).topLeft(), QPoint(300, 400));
    EXPECT_EQ(geometry(window).size(), start.size());

    endProgram(pellor);
}

class SniItem {
public:
    SniItem(const QDBusConnection &bus, const QString &service) : bus_(bus), service_(service) {}

    QString tip() const {
        const QDBusArgument arg = property("ToolTip");
        QString iconName, title, text;
        arg.beginStructure();
        arg >> iconName;
        pictures(arg);
        arg >> title >> text;
        arg.endStructure();
        return title.isEmpty() ? text : title;
    }
    // The 16 x 16 picture (ARGB32 in network byte order on the bus).
    QImage picture() const {
        return pictures(property("IconPixmap"));
    }

private:
    // Reads a picture list "a(iiay)"; its 16 x 16 picture (null when none).
    static QImage pictures(const QDBusArgument &arg) {
        QImage found;
        arg.beginArray();
        while (!arg.atEnd()) {
            int w = 0, h = 0;
            QByteArray data;
            arg.beginStructure();
            arg >> w >> h >> data;
            arg.endStructure();
            if (w != 16 || h != 16 || data.size() != 16 * 16 * 4)
                continue;
            found = QImage(16, 16, QImage::Format_ARGB32);
            const auto *p = reinterpret_cast<const uchar *>(data.constData());
            for (int i = 0; i < 256; ++i, p += 4)
                found.setPixel(i % 16, i / 16, qRgba(p[1], p[2], p[3], p[0]));
        }
        arg.endArray();
        return found;
    }

    QDBusArgument property(const char *name) const {
        QDBusMessage call = QDBusMessage::createMethodCall(service_, "/StatusNotifierItem",
                                                           "org.freedesktop.DBus.Properties", "Get");
        call << QStringLiteral("org.kde.StatusNotifierItem") << QString::fromLatin1(name);
        // The watcher lives in this thread and the program may be asking it
        // something meanwhile: keep serving it while waiting. (A blocking
        // call that serves events can miss a reply that comes back at once
        // and then wait for ever: wait on the pending call instead.)
        const QDBusPendingCall pending = bus_.asyncCall(call, 30000);
        WaitUntil([&] { return pending.isFinished(); }, 35000);
        if (!pending.isFinished())
            return QDBusArgument();
        const QDBusMessage reply = pending.reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QDBusArgument();
        return reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
    }

    QDBusConnection bus_;
    QString service_;
};

TEST_F(DiskDesktop, DriveIconsSentToAStatusNotifierWatcherCarryFreeSpaceTipsAndPicturesThatFollowTheCounters) {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    if (!XServer::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    x = std::make_unique<XServer>();
    ASSERT_TRUE(x->isRunning());
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "disk-desktop-watcher");
    ASSERT_TRUE(connection.isConnected());
    WatcherStandIn watcher;
    ASSERT_TRUE(watcher.serveOn(connection));

    QProcess *pellor = programs.start(PELLOR_PATH, {}, environment(bus.address()));
    ASSERT_TRUE(WaitUntil([&] { return watcher.items.size() == 5; }, 30000)) << watcher.items.join('|').toStdString();

    // Each drive's icon by its tip: the free space of its drive.
    std::map<QString, SniItem> icons;   // "0" (all drives), "C", "D", "E"
    ASSERT_TRUE(WaitUntil([&] {
        icons.clear();
        for (const QString &service : watcher.items) {
            SniItem item(connection, service);
            const QString tip = item.tip();
            if (tip == "All Drives - Free: 1200 MB")
                icons.emplace("0", item);
            else if (tip == "Local Disk (C:) - Free: 500 MB")
                icons.emplace("C", item);
            else if (tip == "Data (D:) - Free: 200 MB")
                icons.emplace("D", item);
            else if (tip == "Local Disk (E:) - Free: 500 MB")
                icons.emplace("E", item);
        }
        return icons.size() == 4;
    }, 30000)) << icons.size();

    // Pictures: used space at rest (50, 80, 0 and 52 % over all), then
    // reading on C: and writing on D: while their counters move.
    struct Expect { const char *drive; int used; bool read, write; };
    auto matches = [&](std::initializer_list<Expect> want, std::string *report) {
        bool all = true;
        report->clear();
        for (const Expect &e : want) {
            const int off = PixelsOff(icons.at(e.drive).picture(), ReferenceDriveIcon(e.used, e.read, e.write));
            all = all && off == 0;
            *report += std::string(e.drive) + ": " + std::to_string(off) + " pixels off; ";
        }
        return all;
    };
    std::string report;
    EXPECT_TRUE(WaitUntil([&] { return matches({{"0", 52, false, false}, {"C", 50, false, false},
                                                {"D", 80, false, false}, {"E", 0, false, false}}, &report); },
                          30000)) << report;

    QTimer mover;
    QString moving = "sda1";
    QObject::connect(&mover, &QTimer::timeout, [&] {
        moving == "sda1" ? disks->bump("sda1", 100, 0) : disks->bump("sdb1", 0, 100);
    });
    mover.start(100);
    EXPECT_TRUE(WaitUntil([&] { return matches({{"0", 52, true, false}, {"C", 50, true, false},
                                                {"D", 80, false, false}, {"E", 0, false, false}}, &report); },
                          30000)) << report;
    moving = "sdb1";
    EXPECT_TRUE(WaitUntil([&] { return matches({{"0", 52, false, true}, {"C", 50, false, false},
                                                {"D", 80, false, true}, {"E", 0, false, false}}, &report); },
                          30000)) << report;
    mover.stop();
    EXPECT_TRUE(WaitUntil([&] { return matches({{"0", 52, false, false}, {"D", 80, false, false}}, &report); }, 30000))
        << report;

    // C: fills up: the next volume pass (every 30 seconds) brings the tip
    // and the bar.
    disks->setSpace({{"/", {1000, 100}}, {"/data", {1000, 200}}, {"/mnt/b", {500, 500}}});
    EXPECT_TRUE(WaitUntil([&] { return icons.at("C").tip() == "Local Disk (C:) - Free: 100 MB"; }, 45000))
        << icons.at("C").tip().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return matches({{"C", 90, false, false}, {"0", 68, false, false}}, &report); }, 30000))
        << report;
    EXPECT_EQ(icons.at("0").tip(), "All Drives - Free: 800 MB");

    endProgram(pellor);
}

} // namespace

#include "moc_sni_watcher.cpp"
