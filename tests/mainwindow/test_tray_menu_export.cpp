// The tray icons' menus and pictures as a D-Bus tray host reads them: the
// owner-drawn menu's items with their captions, marks and shown states, the
// host told of a change only when an item changed, clicks that run the
// items, the open menu the host reports; the pictures in the byte order the
// StatusNotifierItem interface names; the activation token a host gives,
// which serves its own activation only.
#include "mainwindow/registration_turns.h"
#include "mainwindow/status_notifier_item.h"
#include "mainwindow/tray_menu_export.h"
#include "platform/sound.h"
#include "support/processes.h"
#include "support/tempenv.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mainwindow;

namespace {

TEST(DBusMenuLabel, AccessKeysAndUnderscoresReadAsTheCaptionShows) {
    const struct {
        const char *caption;
        const char *label;
    } cases[] = {
        {"Show &Window", "Show _Window"},
        {"&Exit", "_Exit"},
        {"Fish && Chips", "Fish & Chips"},
        {"snake_case", "snake__case"},
        {"&First and &Second", "_First and Second"},
        {"&_x", "___x"},
        {"Trailing&", "Trailing&"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DBusMenuLabel(QString::fromUtf8(c.caption)), QString::fromUtf8(c.label)) << c.caption;
}

TEST(DBusPictures, PixelsAreAlphaRedGreenBlueInNetworkOrderUnpremultiplied) {
    QImage picture(2, 2, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(0x12, 0x34, 0x56, 0xff));
    picture.setPixel(1, 0, qRgba(0xff, 0x00, 0x00, 0x80));
    picture.setPixel(0, 1, qRgba(0, 0, 0, 0));
    picture.setPixel(1, 1, qRgba(0x01, 0x02, 0x03, 0xff));
    // The same picture held premultiplied gives the same bytes.
    for (const QImage &held : {picture, picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)}) {
        const DBusImageList list = DBusPictures(held);
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list[0].width, 2);
        EXPECT_EQ(list[0].height, 2);
        const QByteArray want = QByteArray::fromHex("ff123456"
                                                    "80ff0000"
                                                    "00000000"
                                                    "ff010203");
        EXPECT_EQ(list[0].data.toHex(), want.toHex());
    }
    // An opaque picture: alpha 255.
    QImage opaque(1, 1, QImage::Format_RGB32);
    opaque.setPixel(0, 0, qRgb(7, 8, 9));
    EXPECT_EQ(DBusPictures(opaque).value(0).data.toHex(), QByteArray("ff070809"));
    EXPECT_TRUE(DBusPictures(QImage()).isEmpty());
}

// A menu as the program draws them: an owner-drawn caption with a help text
// and a shortcut, a submenu with check marks, hidden items and separators
// that would stand between nothing.
class MenuExport : public ::testing::Test {
protected:
    void SetUp() override {
        menu = std::make_unique<QMenu>();
        hidden = menu->addAction(QStringLiteral("Hidden"));
        hidden->setVisible(false);
        leading = menu->addSeparator();
        show = menu->addAction(QStringLiteral("|Shows the window|Show &Window\tCtrl+W"));
        sub = menu->addMenu(QStringLiteral("Tray Icon"));
        none = sub->addAction(QStringLiteral("None"));
        histogram = sub->addAction(QStringLiteral("Histogram"));
        for (QAction *a : {none, histogram})
            a->setCheckable(true);
        histogram->setChecked(true);
        menu->addSeparator();
        exitItem = menu->addAction(QStringLiteral("Exit"));
        trailing = menu->addSeparator();
        exporter = std::make_unique<DBusMenuExporter>([this](bool create) {
            ++asked;
            if (create)
                ++made;
            if (create && markOnPrepare) {
                // Brought in line with the settings: cleared, then set.
                none->setChecked(false);
                histogram->setChecked(false);
                markOnPrepare->setChecked(true);
            }
            return menu.get();
        });
    }

    DBusMenuLayoutItem layout() {
        DBusMenuLayoutItem out;
        EXPECT_TRUE(exporter->layout(0, -1, {}, &out));
        return out;
    }
    static const DBusMenuLayoutItem *find(const DBusMenuLayoutItem &in, const QString &label) {
        for (const DBusMenuLayoutItem &c : in.children) {
            if (c.properties.value("label").toString() == label)
                return &c;
            if (const DBusMenuLayoutItem *inner = find(c, label))
                return inner;
        }
        return nullptr;
    }
    // The lines shown at the top level: labels, separators as "-".
    static QStringList shown(const DBusMenuLayoutItem &in) {
        QStringList out;
        for (const DBusMenuLayoutItem &c : in.children)
            if (c.properties.value("visible").toBool())
                out << (c.properties.value("type") == "separator" ? QStringLiteral("-")
                                                                  : c.properties.value("label").toString());
        return out;
    }

    std::unique_ptr<QMenu> menu;
    QMenu *sub = nullptr;
    QAction *hidden = nullptr, *leading = nullptr, *show = nullptr, *none = nullptr, *histogram = nullptr,
            *exitItem = nullptr, *trailing = nullptr;
    QAction *markOnPrepare = nullptr;
    int asked = 0;
    int made = 0;
    std::unique_ptr<DBusMenuExporter> exporter;
};

TEST_F(MenuExport, TheLayoutShowsTheItemsAsTheOwnerDrawnMenuDoes) {
    const DBusMenuLayoutItem root = layout();
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.properties.value("children-display"), "submenu");
    // No separator before the first shown item or after the last.
    EXPECT_EQ(shown(root), (QStringList{"Show _Window", "Tray Icon", "-", "Exit"}));
    const DBusMenuLayoutItem *window = find(root, "Show _Window");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->properties.value("enabled").toBool());
    EXPECT_FALSE(window->properties.contains("toggle-type"));
    const DBusMenuLayoutItem *tray = find(root, "Tray Icon");
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->properties.value("children-display"), "submenu");
    ASSERT_EQ(tray->children.size(), 2);
    EXPECT_EQ(tray->children[0].properties.value("toggle-type"), "checkmark");
    EXPECT_EQ(tray->children[0].properties.value("toggle-state"), 0);
    EXPECT_EQ(tray->children[1].properties.value("toggle-state"), 1);
    // Depth 0: the item alone; named properties only.
    DBusMenuLayoutItem top;
    ASSERT_TRUE(exporter->layout(0, 0, {}, &top));
    EXPECT_TRUE(top.children.isEmpty());
    DBusMenuLayoutItem labels;
    ASSERT_TRUE(exporter->layout(tray->id, 1, {"label"}, &labels));
    ASSERT_EQ(labels.children.size(), 2);
    EXPECT_EQ(labels.children[1].properties, (QVariantMap{{"label", "Histogram"}}));
    QVariant value;
    EXPECT_TRUE(exporter->itemProperty(window->id, "label", &value));
    EXPECT_EQ(value, "Show _Window");
    // Unknown items.
    EXPECT_FALSE(exporter->layout(9999, -1, {}, &top));
    EXPECT_FALSE(exporter->itemProperty(9999, "label", &value));
    EXPECT_FALSE(exporter->hostEvent(9999, "clicked"));
    const DBusMenuItemList group = exporter->groupProperties({window->id, 9999}, {"enabled"});
    ASSERT_EQ(group.size(), 1);
    EXPECT_EQ(group[0].properties, (QVariantMap{{"enabled", true}}));
}

TEST_F(MenuExport, TheHostIsToldOfAChangedItemOnlyAndOfNothingWhenNothingChanged) {
    const DBusMenuLayoutItem root = layout();
    const int exitId = find(root, "Exit")->id;
    QSignalSpy properties(exporter.get(), &DBusMenuExporter::ItemsPropertiesUpdated);
    QSignalSpy layouts(exporter.get(), &DBusMenuExporter::LayoutUpdated);

    // A caption that changes (a language switch): that item alone.
    exitItem->setText(QStringLiteral("Fermer"));
    ASSERT_TRUE(properties.wait(30000));
    ASSERT_EQ(properties.size(), 1);
    const auto updated = properties[0][0].value<DBusMenuItemList>();
    ASSERT_EQ(updated.size(), 1);
    EXPECT_EQ(updated[0].id, exitId);
    EXPECT_EQ(updated[0].properties, (QVariantMap{{"label", "Fermer"}}));
    EXPECT_TRUE(properties[0][1].value<DBusMenuItemKeysList>().isEmpty());
    EXPECT_TRUE(layouts.isEmpty());

    // Marks set and set back, the same text again: nothing to tell; the
    // next change tells that change alone.
    histogram->setChecked(false);
    histogram->setChecked(true);
    exitItem->setText(QStringLiteral("Fermer"));
    QCoreApplication::processEvents();
    show->setText(QStringLiteral("Show"));
    ASSERT_TRUE(properties.wait(30000));
    ASSERT_EQ(properties.size(), 2);
    const auto next = properties[1][0].value<DBusMenuItemList>();
    ASSERT_EQ(next.size(), 1);
    EXPECT_EQ(next[0].properties, (QVariantMap{{"label", "Show"}}));

    // An item that stops being a check item loses its marks' properties.
    none->setCheckable(false);
    ASSERT_TRUE(properties.wait(30000));
    const auto lost = properties.last()[1].value<DBusMenuItemKeysList>();
    ASSERT_EQ(lost.size(), 1);
    EXPECT_EQ(QSet<QString>(lost[0].properties.begin(), lost[0].properties.end()),
              (QSet<QString>{"toggle-type", "toggle-state"}));

    // Hiding the last item before a separator hides the separator too.
    exitItem->setVisible(false);
    ASSERT_TRUE(properties.wait(30000));
    EXPECT_EQ(shown(layout()), (QStringList{"Show", "Tray Icon"}));

    // A new item: a new layout, a new revision.
    const uint revision = exporter->revision();
    menu->addAction(QStringLiteral("About"));
    ASSERT_TRUE(layouts.wait(30000));
    EXPECT_EQ(layouts.last()[0].toUInt(), revision + 1);
    EXPECT_EQ(exporter->revision(), revision + 1);
    EXPECT_EQ(shown(layout()), (QStringList{"Show", "Tray Icon", "-", "About"}));
}

TEST_F(MenuExport, TheMenuIsAskedForOnlyWhenTheHostFirstReadsIt) {
    EXPECT_EQ(asked, 0);   // a menu built on first use is not built for an icon nobody opens
    QSignalSpy layouts(exporter.get(), &DBusMenuExporter::LayoutUpdated);
    EXPECT_EQ(shown(layout()), (QStringList{"Show _Window", "Tray Icon", "-", "Exit"}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(made, 0);
    layout();
    EXPECT_EQ(asked, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(layouts.isEmpty());   // what the host reads first needs no telling
}

TEST_F(MenuExport, BeforeTheHostShowsTheMenuItsMarksAreBroughtInLine) {
    layout();
    EXPECT_EQ(made, 0);   // its window is made only when it is about to show
    QSignalSpy properties(exporter.get(), &DBusMenuExporter::ItemsPropertiesUpdated);
    markOnPrepare = none;
    EXPECT_TRUE(exporter->aboutToShow(0));
    EXPECT_EQ(made, 1);
    ASSERT_EQ(properties.size(), 1);
    const auto updated = properties[0][0].value<DBusMenuItemList>();
    ASSERT_EQ(updated.size(), 2);
    EXPECT_EQ(find(layout(), "None")->properties.value("toggle-state"), 1);
    EXPECT_EQ(find(layout(), "Histogram")->properties.value("toggle-state"), 0);
    // Again with the settings unchanged: the marks are cleared and set as
    // before, and the host is told nothing.
    EXPECT_FALSE(exporter->aboutToShow(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(properties.size(), 1);
}

TEST_F(MenuExport, AClickRunsTheItemOnceTheHostHasItsAnswerUnlessItIsDisabled) {
    const DBusMenuLayoutItem root = layout();
    QSignalSpy shows(show, &QAction::triggered);
    ASSERT_TRUE(exporter->hostEvent(find(root, "Show _Window")->id, "clicked"));
    EXPECT_TRUE(shows.isEmpty());
    ASSERT_TRUE(shows.wait(30000));
    // A disabled item, then another: once the other has run, so would have the first.
    show->setEnabled(false);
    QSignalSpy exits(exitItem, &QAction::triggered);
    ASSERT_TRUE(exporter->hostEvent(find(root, "Show _Window")->id, "clicked"));
    ASSERT_TRUE(exporter->hostEvent(find(root, "Exit")->id, "clicked"));
    ASSERT_TRUE(exits.wait(30000));
    EXPECT_EQ(shows.size(), 1);
}

TEST_F(MenuExport, TheHostsOpenedAndClosedEventsTellWhetherTheMenuIsOpen) {
    const DBusMenuLayoutItem root = layout();
    const int tray = find(root, "Tray Icon")->id;
    QSignalSpy open(exporter.get(), &DBusMenuExporter::openChanged);
    EXPECT_FALSE(exporter->isOpen());
    EXPECT_TRUE(exporter->hostEvent(0, "opened"));
    EXPECT_TRUE(exporter->hostEvent(tray, "opened"));
    EXPECT_TRUE(exporter->isOpen());
    EXPECT_TRUE(exporter->hostEvent(tray, "closed"));
    EXPECT_TRUE(exporter->isOpen());
    EXPECT_TRUE(exporter->hostEvent(tray, "opened"));
    // Closing the menu closes its submenus.
    EXPECT_TRUE(exporter->hostEvent(0, "closed"));
    EXPECT_FALSE(exporter->isOpen());
    ASSERT_EQ(open.size(), 2);
    EXPECT_TRUE(open[0][0].toBool());
    EXPECT_FALSE(open[1][0].toBool());
    // A host that went away while it had the menu open.
    exporter->hostEvent(0, "opened");
    exporter->forgetOpen();
    EXPECT_FALSE(exporter->isOpen());
    EXPECT_EQ(open.size(), 4);
}

TEST_F(MenuExport, AMenuThatDoesNotExistYetIsReadOnceTheHostShowsIt) {
    QMenu *later = nullptr;
    QMenu made;
    made.addAction(QStringLiteral("Made"));
    DBusMenuExporter exporter([&](bool create) {
        if (create)
            later = &made;
        return later;
    });
    DBusMenuLayoutItem out;
    ASSERT_TRUE(exporter.layout(0, -1, {}, &out));
    EXPECT_TRUE(out.children.isEmpty());
    QSignalSpy layouts(&exporter, &DBusMenuExporter::LayoutUpdated);
    EXPECT_TRUE(exporter.aboutToShow(0));
    EXPECT_EQ(layouts.size(), 1);
    ASSERT_TRUE(exporter.layout(0, -1, {}, &out));
    ASSERT_EQ(out.children.size(), 1);
    EXPECT_EQ(out.children[0].properties.value("label"), "Made");
}

// The token a host gives with a click is in the environment while that
// click is handled (where the toolkit reads it to raise the window it
// shows), and a program started afterwards (a sound player here, started as
// the browser is) finds none in its environment; nor does one started after
// a token that no click followed. The host's calls come over a private bus.
TEST(ActivationToken, ServesItsOwnClickAndNoProgramStartedAfterwards) {
    testsupport::TempEnv env;
    testsupport::PrivateBus bus;
    const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
    if (!bus.isRunning() || gdbus.isEmpty())
        GTEST_SKIP() << "dbus-daemon or gdbus is not available";
    env.setEnv("DBUS_SESSION_BUS_ADDRESS", bus.address());
    env.setEnv("XDG_ACTIVATION_TOKEN", QString());
    qunsetenv("XDG_ACTIVATION_TOKEN");

    // A player stand-in on PATH that writes its environment beside the sound.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bin")));
    QFile player(dir.filePath(QStringLiteral("bin/paplay")));
    ASSERT_TRUE(player.open(QIODevice::WriteOnly));
    player.write("#!/bin/sh\n/usr/bin/env > \"$1.part\" && /bin/mv \"$1.part\" \"$1.env\"\n");
    player.close();
    player.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.setEnv("PATH", dir.filePath(QStringLiteral("bin")));

    RegistrationTurns turns;
    StatusNotifierItem item(QStringLiteral("pellor-usage"), [] { return QStringLiteral("Vondrel"); },
                            [](bool) { return static_cast<QMenu *>(nullptr); }, turns);
    ASSERT_TRUE(item.show());
    QList<QByteArray> tokensSeen;
    QObject::connect(&item, &StatusNotifierItem::activated, &item,
                     [&] { tokensSeen << qgetenv("XDG_ACTIVATION_TOKEN"); });
    auto host = [&](const QStringList &call) {
        QProcess p;
        p.start(gdbus, QStringList{"call", "--address", bus.address(), "--dest", item.serviceName(), "--object-path",
                                   "/StatusNotifierItem", "--method"} + call);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    };

    struct Case {
        const char *name;
        const char *click; // none: the token alone
        QList<QByteArray> seen;
    };
    const Case cases[] = {
        {"a token and a left click", "org.kde.StatusNotifierItem.Activate", {"token-1"}},
        {"a token and a middle click", "org.kde.StatusNotifierItem.SecondaryActivate", {"token-2"}},
        {"a token and no click", nullptr, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tokensSeen.clear();
        const QString token = QStringLiteral("token-%1").arg(++n);
        host({"org.kde.StatusNotifierItem.ProvideXdgActivationToken", token});
        if (c.click) {
            host({QString::fromLatin1(c.click), "--", "10", "-1"});
            ASSERT_TRUE(testsupport::WaitUntil([&] { return !tokensSeen.isEmpty(); }, 30000));
        }
        EXPECT_EQ(tokensSeen, c.seen);

        const QString sound = dir.filePath(QStringLiteral("sound-%1.wav").arg(n));
        QFile file(sound);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
        file.close();
        ASSERT_TRUE(platform::PlaySoundFile(sound));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return QFile::exists(sound + ".env"); }, 30000));
        QFile written(sound + ".env");
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray childEnvironment = written.readAll();
        EXPECT_TRUE(childEnvironment.contains("\nPATH=") || childEnvironment.startsWith("PATH="));
        EXPECT_FALSE(childEnvironment.contains("XDG_ACTIVATION_TOKEN")) << childEnvironment.constData();
        EXPECT_FALSE(childEnvironment.contains(token.toUtf8()));
    }
}

} // namespace
