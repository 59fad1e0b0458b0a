// The disk window, its rows and the per-drive tray icons, offscreen over the
// drive-table fixture (a sysroot tree and filesystem sizes handed to the
// volume pass) and a real store.
#include "stats/disk_fixture.h"

#include "base/colors.h"
#include "core/lang_texts.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "mainwindow/disk_info_control.h"
#include "mainwindow/disk_tray_icons.h"
#include "mainwindow/forms.h"
#include "mainwindow/frm_disk_info.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/main_menus.h"
#include "platform/registry.h"
#include "mainwindow/tray_forms.h"
#include "mainwindow/usage_tray_icon.h"
#include "stats/disk_counters.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace mainwindow;
using disktest::DiskMachine;
using disktest::MB;

namespace {

const QString k1 = QStringLiteral("1"), k0 = QStringLiteral("0");

// Three drives: C: (/) 62.5 % used, D: (/data) 25 % used, E: (/mnt/b) empty.
void BuildThreeDrives(DiskMachine &m) {
    // The order matters: disks, label, mounts and sizes first, then the settings, and last the two
    // stats calls that turn them into the drive table. A test that changes the mounts or DriveList
    // afterwards has to repeat the matching stats call before the table follows.
    m.addDisk("sda", {"sda1"});
    m.addDisk("sdb", {"sdb1", "sdb2"});
    m.label("Data", "sdb1");
    m.setMounts(DiskMachine::mountLine(27, "8:1", "/", "ext4", "/dev/sda1") +
                DiskMachine::mountLine(28, "8:17", "/data", "ext4", "/dev/sdb1") +
                DiskMachine::mountLine(29, "8:18", "/mnt/b", "ext4", "/dev/sdb2"));
    // The sizes are the total and then the free space. C: has 1000 - 375 = 625 MB used, which is
    // 62.5 % and is kept as 62 after rounding to the even neighbour.
    m.setSpace("/", MB(1000), MB(375));
    m.setSpace("/data", MB(2000), MB(1500));
    m.setSpace("/mnt/b", MB(500), MB(500));
    core::SettingsValues &s = m.context().settings;
    for (QString *flag : {&s.ShowFree, &s.ShowTotal, &s.ShowUsed, &s.ShowRW, &s.ShowSpeed, &s.ShowVolumeName,
                          &s.DiskAlwaysOnTop, &s.DrivePanelShowAll})
        *flag = k1;
    s.DiskTransparent = k0;
    s.BackgroundColor = QStringLiteral("15918041");
    // The numbers are indexes into the drive table: 0 stands for all drives together, 3 for C:, 4
    // for D: and 5 for E:. The same indexes serve as the icons' tags and for DiskStat.
    s.DriveList = QStringLiteral("0;3;4;5;");
    m.context().texts.TxtAllDrives = QStringLiteral("All Drives");
    m.context().texts.TxtDiskFree = QStringLiteral("Free");
    stats::SetDriveShowProperties();
    stats::FillHardDiskVolumeInfo();
}

// The bar a rule paints: white, columns 0 to last in colour.
QImage ReferenceBar(int last, QRgb colour) {
    QImage img(65, 13, QImage::Format_RGB32);
    img.fill(Qt::white);
    // The bar is 65 columns wide, numbered 0 to 64, so a last of 65 has to be held back by the
    // second condition. It then means a completely filled bar.
    for (int x = 0; x <= last && x < 65; ++x)
        for (int y = 0; y < 13; ++y)
            img.setPixel(x, y, colour);
    return img;
}

} // namespace

TEST(DiskRow, LayoutWidthsAndColumnsFollowTheFlags) {
    // The widths add up from a left margin of 5 and one column for each part: name 85, or 20 in
    // mode 1, free 71, total 71, used 70, lamps 33 and speed 54. All together give 389; without
    // the lamps it is 356. A change to one column's width changes every case that shows it.
    struct Case {
        int mode;
        bool free, total, used, rw, speed;
        int width;
        int freeLeft;   // -1: hidden
    } cases[] = {
        {2, true, true, true, true, true, 389, 90},
        {2, true, true, true, false, true, 356, 90},
        {0, false, false, false, false, false, 5, -1},
        {1, true, true, true, true, true, 324, 25},
        {2, false, true, true, true, true, 318, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.free << c.total << c.used << c.rw << c.speed);
        DiskInfoControl row;
        EXPECT_EQ(row.SetLayout(c.mode, c.free, c.total, c.used, c.rw, c.speed), c.width);
        // The row is never shown in this test, so isVisible would be false for all its parts.
        // isVisibleTo asks whether the part would be seen if the row were shown, which is what the
        // layout decides.
        EXPECT_EQ(row.lblVolumeFree->isVisibleTo(&row), c.freeLeft >= 0);
        if (c.freeLeft >= 0) {
            EXPECT_EQ(row.lblVolumeFree->x(), c.freeLeft);
        }
        EXPECT_EQ(row.picRead->isVisibleTo(&row), c.rw);
        EXPECT_EQ(row.picWrite->isVisibleTo(&row), c.rw);
        if (c.mode == 1) {
            EXPECT_EQ(row.lblVolumeName->width(), 20);
        }
    }
}

TEST(DiskRow, OnlyTheTotalRowsLayoutPlacesTheHeadings) {
    QWidget window;
    QList<QLabel *> headings;
    for (int i = 0; i < 6; ++i) {
        headings.append(new QLabel(&window));
        headings.last()->setGeometry(200, 3, 40, 15);
    }
    DiskInfoControl drive(&window), total(&window);
    drive.setHeadings({});
    total.setHeadings(headings);
    // The headings were all put at x 200 beforehand. A row that holds no headings must leave them
    // there, otherwise each drive row would move the labels again.
    drive.SetLayout(2, true, true, true, false, true);
    for (QLabel *h : headings)
        EXPECT_EQ(h->x(), 200);
    total.SetLayout(2, true, true, true, false, true, true);
    // Each heading stands at the left edge of its column: 5, then 5 + 85 = 90, 161 and 232. The
    // lamps are off in this layout, so the fifth heading is hidden and the speed follows the used
    // column at 232 + 70 = 302.
    const int lefts[] = {5, 90, 161, 232, -1, 302};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(headings[i]->isVisibleTo(&window), lefts[i] >= 0);
        if (lefts[i] >= 0) {
            EXPECT_EQ(headings[i]->x(), lefts[i]);
        }
    }
}

TEST(DiskRow, BarColourByFullness) {
    // The pairs stand on both sides of each limit: up to 50, up to 70, up to 90, and above. The
    // colours are integers with red in the lowest byte, so 255 is red and 65280 is green.
    const std::pair<int, int64_t> cases[] = {{0, 65280},  {50, 65280},  {51, 65535}, {70, 65535},
                                             {71, 33023}, {90, 33023},  {91, 255},   {100, 255}};
    for (const auto &[p, colour] : cases)
        EXPECT_EQ(DiskBarColor(p), colour) << p;
    EXPECT_EQ(DiskUsedPercent(0, 0), 0);     // a 0-MB drive is green, not the previous drive's colour
    EXPECT_EQ(DiskUsedPercent(625, 1000), 62);   // 62.5 to the even neighbour
    // 63.5 goes up to 64 while 62.5 above goes down to 62: both halves end on the even number.
    // Ordinary rounding of halves upwards would give 63 for the first one.
    EXPECT_EQ(DiskUsedPercent(635, 1000), 64);
}

TEST(DiskRow, BarPaintsColumnsZeroToTheFilledShare) {
    const QRgb red = qRgb(255, 0, 0);
    // The last painted column is the share of 65: 25 % gives 16.25, so 16, and 50 % gives 32.5, so
    // 32. Column 0 is painted even for an empty drive. A zero total or text that is no number
    // counts as empty, and more than the total counts as full.
    struct Case { const char *used, *total; int last; } cases[] = {
        {"25", "100", 16}, {"0", "100", 0}, {"0", "0", 0}, {"5", "0", 0},
        {"50", "100", 32}, {"100", "100", 65}, {"150", "100", 65}, {"x", "y", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.used) + "/" + c.total);
        EXPECT_EQ(DrawDiskUsedBar(c.used, c.total, 255), ReferenceBar(c.last, red));
    }
}

TEST(DiskRow, LampsTextsAndSpeedUnderTwoLocales) {
    const QRgb green = qRgb(0, 255, 0), red = qRgb(255, 0, 0), grey = qRgb(64, 64, 64);
    // The first argument says whether the lamp is lit, the second whether it is the write lamp.
    // Lit lamps are green for reading and red for writing, while an idle lamp is grey in both
    // cases. The centre pixel is enough to tell them apart.
    EXPECT_EQ(DrawDiskLamp(true, false).pixel(6, 6), green);
    EXPECT_EQ(DrawDiskLamp(true, true).pixel(6, 6), red);
    EXPECT_EQ(DrawDiskLamp(false, false).pixel(6, 6), grey);
    EXPECT_EQ(DrawDiskLamp(false, true).pixel(6, 6), grey);
    // The lamp is round on a transparent ground: the corner must have no opacity, or a square
    // would show on the row's background.
    EXPECT_EQ(qAlpha(DrawDiskLamp(true, true).pixel(0, 0)), 0);
    EXPECT_EQ(DrawDiskLamp(true, true).size(), QSize(13, 13));

    // A default-constructed QLocale takes over the current default, so this keeps it for the line
    // at the end of the test. The default locale is shared by the whole process, and later tests
    // would otherwise format their numbers in Dutch.
    const QLocale before;
    for (const auto &[name, free, total] : {std::tuple{"en_US", "1.5 GB", "10 GB"}, std::tuple{"nl_BE", "1,5 GB", "10 GB"}}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        DiskInfoControl row;
        row.SetVolumeName(QStringLiteral("System (C:)"));
        // The setters take figures in MB as plain text; the labels change with the two Update
        // calls. 1536 MB is 1536 / 1024 = 1.5 GB, written with the locale's mark, while 10240 MB
        // is a whole 10 GB and gets no decimals.
        row.SetVolumeFree(QStringLiteral("1536"));
        row.SetVolumeTotal(QStringLiteral("10240"));
        row.SetVolumeUsed(QStringLiteral("8704"));
        row.SetSpeed(QStringLiteral("12"));
        row.SetReadActivity(true);
        row.SetWriteActivity(false);
        row.UpdateVolumeInfo();
        row.UpdateActivityInfo();
        EXPECT_EQ(row.lblVolumeName->text(), QStringLiteral("System (C:)"));
        EXPECT_EQ(row.lblVolumeFree->text(), QString::fromUtf8(free));
        EXPECT_EQ(row.lblVolumeTotal->text(), QString::fromUtf8(total));
        EXPECT_EQ(row.lblSpeed->text(), QStringLiteral("12 MB"));
        EXPECT_TRUE(row.readShownActive());
        EXPECT_FALSE(row.writeShownActive());
    }
    QLocale::setDefault(before);
}

TEST(DiskRow, LampsShowTheLatestActivityThroughRepeatedUpdates) {
    DiskInfoControl row;
    auto centre = [](QLabel *lamp) { return lamp->pixmap().toImage().pixel(6, 6); };
    const QRgb green = DrawDiskLamp(true, false).pixel(6, 6), red = DrawDiskLamp(true, true).pixel(6, 6),
               grey = DrawDiskLamp(false, false).pixel(6, 6);
    EXPECT_EQ(centre(row.picRead), grey);   // drawn idle from the start
    EXPECT_EQ(centre(row.picWrite), grey);
    // Steps are repeated on purpose: an update with nothing new must leave the right picture, and
    // the change after it must still come through. The fifth step lights both lamps, so neither
    // can take its state from the other.
    const struct { bool read, write; } steps[] = {{true, false}, {true, false}, {false, true}, {false, true},
                                                  {true, true}, {false, false}, {false, false}};
    for (const auto &step : steps) {
        row.SetReadActivity(step.read);
        row.SetWriteActivity(step.write);
        row.UpdateActivityInfo();
        EXPECT_EQ(centre(row.picRead), step.read ? green : grey);
        EXPECT_EQ(centre(row.picWrite), step.write ? red : grey);
    }
}

TEST(DiskRow, PressesOnThePartsComeOutAsOneEventRelativeToTheRow) {
    DiskInfoControl row;
    row.show();
    int16_t button = 0;
    float x = -1;
    QObject::connect(&row, &DiskInfoControl::MouseDown, [&](int16_t b, int16_t, float px, float) {
        button = b;
        x = px;
    });
    // The press is at (3, 3) inside the picture, which is a child of the row. The row must add the
    // child's own position before it passes the event on, so that a listener gets coordinates it
    // can use for the whole row.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(row.picDiskInfo, &press);
    EXPECT_EQ(button, 2);
    EXPECT_FLOAT_EQ(x, row.picDiskInfo->x() + 3.0f);
}

TEST(DiskWindow, RowsFollowTheShownDrivesAndTheWindowItsLayout) {
    DiskMachine m;
    BuildThreeDrives(m);
    frmDiskInfo w;
    w.InitForm();
    ASSERT_EQ(w.ctlDiskInfo.size(), 3);
    EXPECT_EQ(w.width(), 389);
    // 21 pixels of headings, 17 for each of the three rows, 4 around the dividing line and 17 for
    // the total row: 93 in all. The heights below use the same parts with fewer rows.
    EXPECT_EQ(w.height(), 21 + 3 * 17 + 4 + 17);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Disk Monitor"));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.ctlDiskInfo[1]->lblVolumeName->text(), QStringLiteral("Data (D:)"));
    EXPECT_EQ(w.ctlDiskInfo[1]->barPicture(), ReferenceBar(16, qRgb(0, 255, 0)));   // 25 %: green
    EXPECT_EQ(w.ctlDiskInfo[0]->barPicture().pixel(0, 0), qRgb(255, 255, 0));       // 62 %: yellow
    EXPECT_EQ(w.ctlDiskInfo[2]->barPicture(), ReferenceBar(0, qRgb(0, 255, 0)));    // empty
    EXPECT_EQ(w.ctlDiskInfoTotal->lblVolumeName->text(), QStringLiteral("All Drives"));
    EXPECT_TRUE(w.ctlDiskInfoTotal->lblVolumeName->font().bold());
    EXPECT_EQ(w.ctlDiskInfoTotal->backColor(), 15918041);

    // Only the chosen drive C: remains: rows 1 and 2 go, the window shrinks.
    m.context().settings.DrivePanelShowAll = k0;
    m.context().settings.DriveList = QStringLiteral("3;");
    stats::SetDriveShowProperties();
    w.UpdateVolume();
    EXPECT_EQ(w.ctlDiskInfo.size(), 1);
    EXPECT_EQ(w.height(), 21 + 17 + 4 + 17);
    EXPECT_EQ(w.Line2->y(), 21 + 17);
    // The total row still sums every drive with data.
    EXPECT_EQ(w.ctlDiskInfoTotal->lblVolumeTotal->text(), QStringLiteral("3.42 GB"));

    // No drive shown: row 0 hidden but loaded, Line2 at row 0's place.
    m.context().settings.DriveList = QString();
    stats::SetDriveShowProperties();
    w.UpdateVolume();
    // Row 0 stays in the list even with nothing to show, so its size never drops to 0 here. Only
    // its height is left out: 21 + 4 + 17.
    EXPECT_EQ(w.ctlDiskInfo.size(), 1);
    EXPECT_FALSE(w.ctlDiskInfo[0]->isVisibleTo(&w));
    EXPECT_EQ(w.Line2->y(), 21);
    EXPECT_EQ(w.height(), 21 + 4 + 17);

    // A drive shown again while the window is open gets the current layout.
    m.context().settings.ShowRW = k0;
    // InitForm runs while only the hidden row 0 exists. The rows that UpdateVolume adds afterwards
    // must pick up the layout without lamps themselves, which gives them 389 - 33 = 356 pixels.
    w.InitForm();
    m.context().settings.DrivePanelShowAll = k1;
    w.UpdateVolume();
    ASSERT_EQ(w.ctlDiskInfo.size(), 3);
    EXPECT_EQ(w.ctlDiskInfo[2]->width(), 356);
    EXPECT_FALSE(w.ctlDiskInfo[2]->picRead->isVisibleTo(w.ctlDiskInfo[2]));
}

TEST(DiskWindow, ActivityLampsAndSpeedFromTheTable) {
    DiskMachine m;
    BuildThreeDrives(m);
    frmDiskInfo w;
    w.InitForm();
    // The table is indexed by drive number and the rows by position: t[4] is D:, shown in row 1,
    // and t[0] feeds the total row. C: has no activity set, so row 0 must stay idle.
    auto &t = m.disks().DiskStat;
    t[4].ReadActive = true;
    t[4].Speed = 12;
    t[0].WriteActive = true;
    t[0].Speed = 12;
    w.UpdateActivity();
    EXPECT_FALSE(w.ctlDiskInfo[0]->readShownActive());
    EXPECT_TRUE(w.ctlDiskInfo[1]->readShownActive());
    EXPECT_EQ(w.ctlDiskInfo[1]->lblSpeed->text(), QStringLiteral("12 MB"));
    EXPECT_TRUE(w.ctlDiskInfoTotal->writeShownActive());
}

TEST(DiskWindow, MenuTogglesStoreTheirFlagAndLayOutAgain) {
    // widthOff is 389 less the column that goes, for example 389 - 71 = 318 for the free space.
    // AlwaysOnTop has no column and leaves the width alone. The items are members that exist only
    // after Menu() has built them, hence the member pointers used after that call.
    struct Case { QAction *frmDiskInfo::*item; const char *setting; int widthOff; } cases[] = {
        {&frmDiskInfo::mShowFree, "ShowFree", 318},   {&frmDiskInfo::mShowTotal, "ShowTotal", 318},
        {&frmDiskInfo::mShowUsed, "ShowUsed", 319},   {&frmDiskInfo::mShowRW, "ShowRW", 356},
        {&frmDiskInfo::mShowSpeed, "ShowSpeed", 335}, {&frmDiskInfo::mShowVolumeName, "ShowVolumeName", 304},
        {&frmDiskInfo::mPopupAlwaysOnTop, "AlwaysOnTop", 389},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        DiskMachine m;
        BuildThreeDrives(m);
        frmDiskInfo w;
        w.InitForm();
        w.Menu();
        (w.*c.item)->trigger();
        EXPECT_EQ(core::GetRegSetting(QString::fromLatin1(c.setting), QStringLiteral("Disk")), k0);
        EXPECT_EQ(w.width(), c.widthOff);
        (w.*c.item)->trigger();
        // The second trigger must bring back both the stored "1" and the full width. That shows
        // that the item switches its flag over and does not just write a fixed value.
        EXPECT_EQ(core::GetRegSetting(QString::fromLatin1(c.setting), QStringLiteral("Disk")), k1);
        EXPECT_EQ(w.width(), 389);
    }
}

TEST(DiskWindow, TransparencyItemStoresItsLevelAndSetsTheOpacity) {
    DiskMachine m;
    BuildThreeDrives(m);
    frmDiskInfo w;
    w.InitForm();
    w.Menu();
    for (int i : {4, 10, 0}) {
        SCOPED_TRACE(i);
        w.mTransparancyLevel[i]->trigger();
        EXPECT_EQ(core::GetRegSetting(QStringLiteral("Transparent"), QStringLiteral("Disk")), QString::number(i));
        // Level i takes 25 * i from 255: level 4 gives 155 / 255, about 0.61, and level 10 gives 5
        // / 255, so the window is never quite gone. One level is about 0.1, so a tolerance of 0.01
        // cannot mix up two of them.
        EXPECT_NEAR(w.windowOpacity(), (255 - 25 * i) / 255.0, 0.01);
    }
    // A stored level out of range reads as the default.
    for (const char *bad : {"11", "-1", "x"}) {
        // The bad value goes straight into the store, past the menu, and InitForm has to read it
        // back. All three must give a fully opaque window, not an opacity worked out from 11 or
        // -1.
        core::SaveSetting(QStringLiteral("Transparent"), QString::fromLatin1(bad), QString(), QStringLiteral("Disk"),
                          platform::HKEY_CURRENT_USER);
        w.InitForm();
        EXPECT_NEAR(w.windowOpacity(), 1.0, 0.01) << bad;
    }
}

TEST(DiskWindow, ShowVolumeNameChoosesTheNameMode) {
    EXPECT_EQ(QString::number(DiskNameMode(true)), QStringLiteral("2"));
    EXPECT_EQ(QString::number(DiskNameMode(false)), QStringLiteral("0"));
}

// ---- Drive icons.

namespace {

// The picture a style's table asks for, pixel by pixel.
QImage ReferenceIcon(const QString &style, int percent, bool read, bool write) {
    const int p = std::min(percent, 100);
    // t is the first row of the filled part, between 15 for an empty drive and 1 for a full one:
    // 50 % gives 15 - 7 = 8, and 25 % gives 11.5, which becomes 12. The percentage is cut at 100
    // first, or t would leave the picture.
    const int t = static_cast<int>(std::lrint(15 - p * 14 / 100.0));   // halves to even: lrint under FE_TONEAREST
    QImage img(16, 16, QImage::Format_ARGB32);
    const QRgb none = qRgba(0, 0, 0, 0), black = qRgb(0, 0, 0), green = qRgb(0, 255, 0), red = qRgb(255, 0, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            QRgb c = none;
            // Style 1 is a gauge with walls at columns 2 and 13, filled from row 14 upwards to t.
            // The marks on every third row are black on the filled and on the empty part alike, so
            // they have a branch in both.
            if (style == QLatin1String("1")) {
                if (x == 2 || x == 13 || ((y == 0 || y == 15) && x >= 2 && x <= 13))
                    c = black;
                else if (x >= 3 && x <= 12 && y >= t && y <= 14)
                    c = (y % 3 == 0 && (x <= 4 || x >= 11)) ? black : green;
                else if (y % 3 == 0 && y >= 3 && y <= 12 && (x == 3 || x == 4 || x == 11 || x == 12))
                    c = black;
            } else if (style == QLatin1String("2") || style == QLatin1String("3")) {
                // Styles 2 and 3 share a frame and the dividing column 8. Style 2 has the read
                // lamp on the left and the write lamp on the right. Style 3 has the fill level on
                // the left, and on the right reading above and writing below the black rows 7 and
                // 8.
                const bool frame = x == 0 || x == 15 || y == 0 || y == 15 || x == 8;
                if (frame)
                    c = black;
                else if (style == QLatin1String("2"))
                    c = x < 8 ? (read ? green : none) : (write ? red : none);
                else if (x < 8)
                    c = y >= t ? green : none;
                else if (y <= 6)
                    c = read ? green : none;
                else if (y <= 8)
                    c = black;
                else
                    c = write ? red : none;
            }
            img.setPixel(x, y, c);
        }
    return img;
}

} // namespace

TEST(DiskIcons, PicturesFollowTheStyleTable) {
    // The last three styles are in no table, and their picture must be wholly transparent. The two
    // bits of rw run through the four combinations of reading and writing.
    for (int style : {1, 2, 3, 0, 7, -1})
        for (int percent : {0, 3, 25, 50, 75, 100, 150})
            for (int rw = 0; rw < 4; ++rw) {
                const bool read = rw & 1, write = rw & 2;
                SCOPED_TRACE(QStringLiteral("style %1 at %2 % r%3 w%4").arg(style).arg(percent).arg(read).arg(write)
                                 .toStdString());
                // QImage compares equal only when both pictures have the same format, so the drawn
                // one is brought to the format of the reference first.
                const QImage got = DrawHardDiskPicture(style, percent, read, write,
                                                       TrayMaskColor()).convertToFormat(QImage::Format_ARGB32);
                EXPECT_EQ(got, ReferenceIcon(QString::number(style), percent, read, write));
            }
    EXPECT_EQ(HardDiskBarTop(50), 8);
    EXPECT_EQ(HardDiskBarTop(25), 12);
    EXPECT_EQ(HardDiskBarTop(3), 15);
    EXPECT_EQ(HardDiskBarTop(100), 1);
    EXPECT_EQ(HardDiskBarTop(250), 1);
}

TEST(DiskIcons, TipsNameTheDriveAndItsFreeSpace) {
    core::LangTexts texts;
    texts.TxtAllDrives = QStringLiteral("All Drives");
    texts.TxtDiskFree = QStringLiteral("Free");
    core::DiskStatRecord system;
    system.Name = QStringLiteral("System");
    system.FreeMB = 10240;
    EXPECT_EQ(HardDiskTip(3, system, texts), QStringLiteral("System (C:) - Free: 10240 MB"));
    core::DiskStatRecord all;
    all.FreeMB = 5000;
    EXPECT_EQ(HardDiskTip(0, all, texts), QStringLiteral("All Drives - Free: 5000 MB"));
    // A long or non-ASCII label is cut to the tip's field on the form.
    core::DiskStatRecord lng;
    // HardDiskTip itself returns the long text; the form cuts it when the tip is set. One place of
    // the field is kept back, so kTipField - 1 characters remain.
    lng.Name = QString(200, QChar(0x00E9));
    frm_tray_harddisk form;
    form.SetTooltip(HardDiskTip(4, lng, texts));
    EXPECT_EQ(form.Tooltip().size(), TrayForm::kTipField - 1);
    EXPECT_TRUE(form.Tooltip().startsWith(QString(10, QChar(0x00E9))));
}

namespace {

QStringList Tags(const DiskTrayIcons &icons) {
    QStringList out;
    // An empty place in the list becomes "gone" instead of being skipped, so a form that was
    // deleted but left in the list makes the comparison fail.
    for (const auto &f : icons.DiskTrayForms)
        out << (f ? f->property("Tag").toString() : QStringLiteral("gone"));
    return out;
}

} // namespace

TEST(DiskIcons, TheIconListFollowsTheChosenDrivesWithData) {
    DiskMachine m;
    BuildThreeDrives(m);
    core::SettingsValues &s = m.context().settings;
    s.DriveTrayIconType = QStringLiteral("3");
    s.DriveList = QStringLiteral("0;3;4;8;");   // H: chosen but has no data
    stats::SetDriveShowProperties();
    DiskTrayIcons icons(nullptr);
    icons.UpdateHardDiskTrayList();
    EXPECT_EQ(Tags(icons), (QStringList{"0", "3", "4"}));   // the all-drives icon first
    icons.UpdateHardDiskTrayList();
    EXPECT_EQ(Tags(icons), (QStringList{"0", "3", "4"}));   // no duplicates
    EXPECT_EQ(icons.DiskTrayForms[1]->Tooltip(), QStringLiteral("Local Disk (C:) - Free: 375 MB"));
    EXPECT_EQ(icons.DiskTrayForms[1]->Picture().convertToFormat(QImage::Format_ARGB32),
              ReferenceIcon(QStringLiteral("3"), m.disks().DiskStat[3].UsedPercent, false, false));

    // A drive vanishing keeps its icon, drawing its last figures, until the next settings load.
    m.setMounts(DiskMachine::mountLine(27, "8:1", "/", "ext4", "/dev/sda1") +
                DiskMachine::mountLine(29, "8:18", "/mnt/b", "ext4", "/dev/sdb2"));
    // Reading the volumes and redrawing must not change which icons exist; only
    // UpdateHardDiskTrayList does that. D: has lost its mount here, yet it keeps its icon and 1500
    // MB until that call.
    stats::FillHardDiskVolumeInfo();
    icons.DrawHardDiskIcons();
    EXPECT_EQ(Tags(icons), (QStringList{"0", "3", "4"}));
    EXPECT_EQ(icons.DiskTrayForms[2]->Tooltip(), QStringLiteral("Data (D:) - Free: 1500 MB"));
    icons.UpdateHardDiskTrayList();
    EXPECT_EQ(Tags(icons), (QStringList{"0", "3"}));

    // Unchecking a drive removes its icon; type "0" removes them all.
    s.DriveList = QStringLiteral("3;");
    stats::SetDriveShowProperties();
    icons.UpdateHardDiskTrayList();
    EXPECT_EQ(Tags(icons), (QStringList{"3"}));
    s.DriveTrayIconType = k0;
    icons.UpdateHardDiskTrayList();
    EXPECT_TRUE(icons.DiskTrayForms.isEmpty());

    // Bad drive lists give no icons.
    s.DriveTrayIconType = k1;
    for (const char *bad : {"abc;", "99;", "0;0;", ""}) {
        s.DriveList = QString::fromLatin1(bad);
        stats::SetDriveShowProperties();
        icons.UpdateHardDiskTrayList();
        // "0;0;" is the exception in this list: the entry is valid and only repeated, so it gives
        // one icon for all drives. The other three name no drive in the table.
        EXPECT_EQ(Tags(icons), QString::fromLatin1(bad) == QLatin1String("0;0;") ? QStringList{"0"} : QStringList{})
            << bad;
    }
}

TEST(DiskMainWindow, LoadShowsTheChosenWindowAndMakesTheChosenIcons) {
    DiskMachine m;
    BuildThreeDrives(m);
    int endedWith = -1;
    // The handler takes the place of the real end of the process. A load that gives up would then
    // show as a changed endedWith and not end the whole test program.
    forms().endProcess = [&endedWith](int code) { endedWith = code; };
    auto save = [](const char *name, const char *value, const char *section) {
        core::SaveSetting(QString::fromLatin1(name), QString::fromLatin1(value), QString(),
                          QString::fromLatin1(section), platform::HKEY_CURRENT_USER);
    };
    save("AutoUpdate", "0", "-1");
    save("DiskMonitor", "1", "-1");
    save("DriveTrayIconType", "1", "Disk");
    save("DriveList", "0;3;", "Disk");
    save("DrivePanelShowAll", "0", "Disk");
    frmMain *w = forms().main();
    w->Form_Load();
    EXPECT_EQ(endedWith, -1);
    frmDiskInfo *disk = forms().diskInfoIfCreated();
    ASSERT_TRUE(disk);
    EXPECT_TRUE(disk->isVisible());
    // DriveList names 0 and 3, but only C: takes a drive row: 0 is the total row, which is there
    // anyway. Both of them do get a tray icon, hence the count of 2 below.
    EXPECT_EQ(disk->size(), QSize(389, 21 + 17 + 4 + 17));
    EXPECT_EQ(w->DiskTrayFormCount(), 2);
    EXPECT_EQ(Tags(w->diskIcons()), (QStringList{"0", "3"}));
    EXPECT_TRUE(w->tmrDiskActivity.isActive());
    EXPECT_TRUE(w->tmrDiskVolume.isActive());

    // Type "0" at the next settings load: the icons go and the load switches the disk timers off.
    save("DriveTrayIconType", "0", "Disk");
    core::LoadSettings();
    EXPECT_EQ(w->DiskTrayFormCount(), 0);
    EXPECT_FALSE(w->tmrDiskActivity.isActive());
}

// The disk window opened from the main window's menu a while after the
// start, with the disk samples stopped meanwhile: its first sample shows no
// rate for what was written since the start's sample, its second the rate
// since the first.
TEST(DiskMainWindow, TheDiskWindowOpenedAfterAWhileShowsNoRateUntilItsSecondSample) {
    DiskMachine m;
    BuildThreeDrives(m);
    forms().endProcess = [](int) {};
    auto save = [](const char *name, const char *value, const char *section) {
        core::SaveSetting(QString::fromLatin1(name), QString::fromLatin1(value), QString(),
                          QString::fromLatin1(section), platform::HKEY_CURRENT_USER);
    };
    save("AutoUpdate", "0", "-1");
    save("DiskMonitor", "0", "-1");
    save("DriveTrayIconType", "0", "Disk");
    save("DriveList", "0;3;", "Disk");
    save("DrivePanelShowAll", "0", "Disk");
    // Each pair holds the sectors read and the sectors written since the start. A sector is 512
    // bytes, so 2048 of them make 1 MB, the factor used below.
    std::map<QString, std::pair<uint64_t, uint64_t>> sectors{{"sda1", {500000, 400000}}, {"sdb1", {7000, 6000}}};
    m.setCounters(sectors);
    frmMain *w = forms().main();
    w->Form_Load();
    ASSERT_FALSE(w->tmrDiskActivity.isActive());
    ASSERT_GE(m.clockReadings, 1);   // the load's sample

    // Five minutes and 4000 MB on C: later the window opens.
    m.sampleEveryMs = 5 * 60 * 1000;
    sectors["sda1"].second += 4000ULL * 2048;
    m.setCounters(sectors);
    w->Menus().mShowDiskInfo_Click(false);
    frmDiskInfo *disk = forms().diskInfoIfCreated();
    ASSERT_TRUE(disk);
    ASSERT_TRUE(w->tmrDiskActivity.isActive());
    DiskInfoControl *c = disk->ctlDiskInfo[0];
    EXPECT_EQ(c->lblSpeed->text(), QStringLiteral("0 MB"));
    // The samples come from the window's own timer, so the test waits in the event loop and counts
    // clock readings. The 30 seconds are only a limit for a slow machine.
    const auto sampled = [&m](int readings) {
        return QTest::qWaitFor([&] { return m.clockReadings >= readings; }, 30000);
    };
    const int before = m.clockReadings;
    ASSERT_TRUE(sampled(before + 1));
    EXPECT_EQ(m.disks().DiskStat[3].Speed, 0);
    EXPECT_EQ(c->lblSpeed->text(), QStringLiteral("0 MB"));
    EXPECT_FALSE(c->writeShownActive());

    // 100 MB in the next half second: 200 MB a second.
    m.sampleEveryMs = 500;
    // 100 MB in 500 ms is 200 MB a second. The counters change before the event loop runs again,
    // so the second sample is sure to see them. Nothing was written on D:, so the total shows the
    // same rate.
    sectors["sda1"].second += 100ULL * 2048;
    m.setCounters(sectors);
    ASSERT_TRUE(sampled(before + 2));
    EXPECT_EQ(m.disks().DiskStat[3].Speed, 200);
    EXPECT_EQ(c->lblSpeed->text(), QStringLiteral("200 MB"));
    EXPECT_TRUE(c->writeShownActive());
    EXPECT_EQ(disk->ctlDiskInfoTotal->lblSpeed->text(), QStringLiteral("200 MB"));
}

TEST(DiskWindow, RightPressMarksTheMenuFromTheSettingsAndShowsIt) {
    DiskMachine m;
    BuildThreeDrives(m);
    core::SettingsValues &s = m.context().settings;
    s.ShowFree = k0;
    s.DiskTransparent = QStringLiteral("3");
    frmDiskInfo *w = forms().diskInfo();
    ASSERT_TRUE(w);
    w->InitForm();
    // A left press only moves: no menu (nor is it built for it).
    w->Pressed(1, QCursor::pos());
    EXPECT_EQ(w->mPopup, nullptr);
    w->Menu();
    // The text is spoilt on purpose: after the right press below it must read "50 %" again, which
    // shows that the menu is filled anew each time and not only when it is built.
    w->mTransparancyLevel[5]->setText(QStringLiteral("changed"));
    w->Pressed(1, QCursor::pos());
    EXPECT_FALSE(w->mPopup->isVisible());
    w->Pressed(2, QCursor::pos());
    EXPECT_TRUE(w->mPopup->isVisible());
    EXPECT_TRUE(w->mPopupAlwaysOnTop->isChecked());
    EXPECT_FALSE(w->mShowFree->isChecked());
    EXPECT_TRUE(w->mShowRW->isChecked());
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(w->mTransparancyLevel[i]->text(), QStringLiteral("%1 %").arg(i * 10));
        EXPECT_EQ(w->mTransparancyLevel[i]->isChecked(), i == 3) << i;
    }
    // The popup is hidden before the test ends so that it does not stay open, and keep the mouse,
    // in later tests.
    w->mPopup->hide();
}
