// Window positions kept across runs and screens, in twips.
#include "core/context.h"
#include "core/regkeys.h"
#include "platform/registry.h"
#include "support/tempenv.h"
#include "ui/position.h"
#include "ui/x11.h"
#include "top_panel.h"
#include "xsession.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using ui::DockRect;
using ui::PositionRuleInput;

// Points read as "x,y" in the failures.
void PrintTo(const QPoint &p, std::ostream *os) { *os << p.x() << "," << p.y(); }

namespace {

const DockRect kPrimary{0, 0, 1920, 1080};
const DockRect kRight{1920, 0, 3840, 1080};
const DockRect kAbove{0, -1080, 1920, 0};

// A 300 x 200 pixel window, currently 100 px from the top.
PositionRuleInput Input(std::vector<DockRect> monitors, int64_t left, int64_t top) {
    PositionRuleInput in;
    in.monitors = std::move(monitors);
    if (!in.monitors.empty()) {
        in.screenWidth = in.monitors.front().width() * 15;
        in.screenHeight = in.monitors.front().height() * 15;
    }
    in.storedLeft = left;
    in.storedTop = top;
    in.windowTop = 1500;
    in.windowWidth = 4500;
    in.windowHeight = 3000;
    return in;
}

PositionRuleInput WithMain(PositionRuleInput in, DockRect mainWindow) {
    in.mainWindow = mainWindow;
    return in;
}

QString Stored(const QString &name) { return core::GetRegSetting(name, QStringLiteral("-1")); }
void Store(const QString &name, const QString &value) {
    core::SaveSetting(name, value, QString(), QStringLiteral("-1"), platform::HKEY_CURRENT_USER);
}

} // namespace

TEST(PositionRule, StoredPlacesAreKeptOnExistingScreensAndBroughtBackFromMissingOnes) {
    struct Case {
        const char *what;
        PositionRuleInput in;
        int64_t left, top;
        bool onMonitor;
    };
    const DockRect mainOnPrimary{100, 100, 500, 400};
    const DockRect mainNowhere{5000, 5000, 5400, 5300};
    const Case cases[] = {
        {"on the right screen while it exists (beyond 16 bits of twips)", Input({kPrimary, kRight}, 37500, 3000),
         37500, 3000, true},
        {"the right screen is gone", Input({kPrimary}, 37500, 3000), 100, 100, false},
        {"on the screen above while it exists", Input({kPrimary, kAbove}, 1500, -12000), 1500, -12000, true},
        {"the screen above is gone", Input({kPrimary}, 1500, -12000), 100, 100, true},
        {"a top below the screen's height", Input({kPrimary}, 1500, 20000), 100, 100, true},
        {"partly off the left edge stays reachable", Input({kPrimary}, -3000, 1500), -3000, 1500, true},
        {"graph window on the right screen, main window on the primary",
         WithMain(Input({kPrimary, kRight}, 37500, 3000), mainOnPrimary), 37500, 3000, true},
        {"graph window off every screen, main window on the primary",
         WithMain(Input({kPrimary}, 90000, 3000), mainOnPrimary), 100, 100, true},
        {"graph window on the primary, main window on no screen",
         WithMain(Input({kPrimary}, 6000, 3000), mainNowhere), 6000, 3000, false},
        {"no screens at all", Input({}, 1500, 1500), 100, 100, false},
        {"the default place", Input({kPrimary}, 100, 100), 100, 100, true},
    };
    for (const Case &c : cases) {
        const ui::PositionRuleResult r = ui::RestorePositionRule(c.in);
        EXPECT_EQ(r.left, c.left) << c.what;
        EXPECT_EQ(r.top, c.top) << c.what;
        EXPECT_EQ(r.onMonitor, c.onMonitor) << c.what;
    }
}

TEST(PositionRule, AFramedWindowWhoseTitleBarWouldBeOffEveryScreenComesBack) {
    struct Case {
        const char *what;
        int64_t top;
        int titleBar;
        int64_t left, resultTop;
    };
    // The window is 200 px high; its frame's top edge holds the title bar.
    const Case cases[] = {
        {"the frame's top on the screen's edge", 0, 20, 1500, 0},
        {"the title bar half above the screen: down onto it", -150, 20, 1500, 0},
        {"the title bar just above the screen, the rest on it", -300, 20, 100, 100},
        {"the frame far above, only its bottom on the screen", -2700, 20, 100, 100},
        {"no title bar: only the window itself must show", -300, 0, 1500, -300},
        {"the title bar on a screen above", -300, 20, 1500, -300},
    };
    for (const Case &c : cases) {
        PositionRuleInput in = Input({kPrimary}, 1500, c.top);
        if (std::string(c.what).find("screen above") != std::string::npos)
            in = Input({kPrimary, kAbove}, 1500, c.top);
        in.titleBarHeight = c.titleBar;
        const ui::PositionRuleResult r = ui::RestorePositionRule(in);
        EXPECT_EQ(r.left, c.left) << c.what;
        EXPECT_EQ(r.top, c.resultTop) << c.what;
    }
}

// Where a framed window's frame begins so that its title bar's top edge is
// on a screen: the place is kept when a screen across the frame holds that
// edge, else the frame comes down to the top of the screen it lies on.
TEST(PositionRule, ATitleBarReachingAboveTheScreenComesDownOntoIt) {
    const DockRect lowerRight{1920, 200, 3840, 1280};   // a screen beside the primary, set lower
    struct Case {
        const char *what;
        std::vector<DockRect> monitors;
        DockRect frame;
        int titleBar;
        int top;
    };
    const Case cases[] = {
        {"on the screen", {kPrimary}, {100, 50, 400, 250}, 20, 50},
        {"on the screen's top edge", {kPrimary}, {100, 0, 400, 200}, 20, 0},
        {"13 pixels above the screen", {kPrimary}, {100, -13, 400, 187}, 20, 0},
        {"the title bar wholly above the screen", {kPrimary}, {100, -30, 400, 170}, 20, 0},
        {"on a screen above the primary", {kPrimary, kAbove}, {100, -30, 400, 170}, 20, -30},
        {"above the lower screen beside the primary", {kPrimary, lowerRight}, {2000, 100, 2300, 300}, 20, 200},
        {"across both screens, its top edge on the primary", {kPrimary, lowerRight}, {1800, 100, 2100, 300}, 20,
         100},
        {"no title bar", {kPrimary}, {100, -13, 400, 187}, 0, -13},
        {"on no screen at all: nothing to go by", {kPrimary}, {5000, -13, 5300, 187}, 20, -13},
        {"above the screen, not reaching it", {kPrimary}, {100, -500, 400, -300}, 20, -500},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ui::TitleBarOnScreenTop(c.frame, c.titleBar, c.monitors), c.top) << c.what;
}

// Where a framed window goes so that its whole title bar lies in the
// desktop's work area (the screens less their panels).
TEST(PositionRule, TheWholeTitleBarComesIntoTheWorkArea) {
    const DockRect underTopPanel{0, 27, 1920, 1080};                 // xfce's panel along the top
    const DockRect besideLeftPanel{48, 0, 1920, 1040};               // a panel on the left, one below
    const DockRect rightWork{1920, 0, 3840, 1080};
    const DockRect rightLowerWork{1920, 200, 3840, 1280};
    struct Case {
        const char *what;
        std::vector<DockRect> work;
        DockRect frame;
        int titleBar;
        QPoint corner;
    };
    const Case cases[] = {
        {"inside", {underTopPanel}, {100, 50, 400, 250}, 20, {100, 50}},
        {"on the work area's top edge", {underTopPanel}, {100, 27, 400, 227}, 20, {100, 27}},
        {"the default place under the panel", {underTopPanel}, {7, 7, 307, 207}, 20, {7, 27}},
        {"93 pixels past the left edge", {underTopPanel}, {-93, 100, 207, 300}, 20, {0, 100}},
        {"past the left edge and under the panel", {underTopPanel}, {-93, 5, 207, 205}, 20, {0, 27}},
        {"past the right edge", {underTopPanel}, {1800, 100, 2100, 300}, 20, {1620, 100}},
        {"beside a panel on the left", {besideLeftPanel}, {20, 100, 320, 300}, 20, {48, 100}},
        {"the title bar below the work area", {besideLeftPanel}, {100, 1030, 400, 1230}, 20, {100, 1020}},
        {"wider than the work area: from its left", {underTopPanel}, {-50, 100, 2050, 300}, 20, {0, 100}},
        {"across two screens' work areas", {underTopPanel, rightWork}, {1800, 100, 2100, 300}, 20, {1800, 100}},
        {"across two screens, the title bar partly above the lower one", {underTopPanel, rightLowerWork},
         {1800, 100, 2300, 300}, 20, {1800, 200}},
        {"on the right screen, under its top", {underTopPanel, rightLowerWork}, {2500, 150, 2800, 350}, 20,
         {2500, 200}},
        {"on no work area at all: nothing to go by", {underTopPanel}, {3000, 5, 3300, 205}, 20, {3000, 5}},
        {"no title bar", {underTopPanel}, {-93, 5, 207, 205}, 0, {-93, 5}},
        {"no work area known", {}, {-93, 5, 207, 205}, 20, {-93, 5}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ui::TitleBarInWorkArea(c.frame, c.titleBar, c.work), c.corner) << c.what;
}

// The restore rule with the work areas: places stored under a panel or past
// an edge are used with the title bar inside, and reported for storing.
TEST(PositionRule, StoredPlacesAreUsedWithTheTitleBarInTheWorkArea) {
    const DockRect work{0, 28, 1920, 1080};   // lxqt's panel along the top
    struct Case {
        const char *what;
        int64_t left, top;
        bool sizeFinal;
        int64_t resultLeft, resultTop;
        bool moved;
    };
    const Case cases[] = {
        {"the default place", 100, 100, true, 100, 420, true},
        {"a negative left", -1395, 1500, true, 0, 1500, true},
        {"a negative left under the panel", -1395, 100, true, 0, 420, true},
        {"past the right edge", 27000, 1500, true, (1920 - 300) * 15, 1500, true},
        {"inside", 1500, 1500, true, 1500, 1500, false},
        // A window not shown yet: its width is still to come.
        {"past the right edge at a size still to come", 27000, 1500, false, 27000, 1500, false},
        {"a negative left under the panel, size still to come", -1395, 100, false, 0, 420, true},
    };
    for (const Case &c : cases) {
        PositionRuleInput in = Input({kPrimary}, c.left, c.top);
        in.workAreas = {work};
        in.titleBarHeight = 20;
        in.sizeFinal = c.sizeFinal;
        const ui::PositionRuleResult r = ui::RestorePositionRule(in);
        EXPECT_EQ(r.left, c.resultLeft) << c.what;
        EXPECT_EQ(r.top, c.resultTop) << c.what;
        EXPECT_EQ(r.titleBarMoved, c.moved) << c.what;
    }
}

TEST(PositionRule, FallbackLandsOnThePrimaryScreenWhenTheOriginIsOnNoScreen) {
    // Screens that do not cover the point (100, 100) twips.
    const DockRect shifted{-2000, 500, -80, 1580};
    const ui::PositionRuleResult r = ui::RestorePositionRule(Input({shifted}, 99999, 99999));
    EXPECT_EQ(r.left, -2000 * 15 + 100);
    EXPECT_EQ(r.top, 500 * 15 + 100);
}

// A window opened without a stored place goes beside the main window: right,
// else left, else below, else above; past the program's other windows; onto
// the main window's screen.
TEST(FirstPlace, BesideTheMainWindowOnItsScreenClearOfTheOtherWindows) {
    const DockRect screen{0, 0, 1024, 768};
    const DockRect second{1024, 0, 2048, 768};
    struct Case {
        const char *what;
        DockRect screen, main;
        std::vector<DockRect> others;
        int width, height;
        QPoint expected;
    } cases[] = {
        {"room on the right", screen, {7, 7, 407, 307}, {}, 200, 100, {415, 7}},
        {"a main window reaching above the screen: from the screen's top", screen, {5, -13, 383, 412}, {}, 196, 193,
         {391, 0}},
        {"no room on the right: left", screen, {800, 50, 1000, 350}, {}, 200, 100, {592, 50}},
        {"as wide as the screen: below", screen, {0, 0, 1024, 400}, {}, 300, 200, {0, 408}},
        {"only room above", screen, {0, 300, 1024, 768}, {}, 300, 200, {0, 92}},
        {"another window on the right already: below it", screen, {7, 7, 407, 307}, {{415, 7, 615, 107}}, 200, 100,
         {415, 115}},
        {"the right side full: left", screen, {300, 7, 700, 600}, {{708, 7, 1024, 760}}, 200, 100, {92, 7}},
        {"the main window on the second screen", second, {1100, 100, 1500, 400}, {}, 200, 100, {1508, 100}},
        {"too high for the right side from the top edge: above", screen, {7, 500, 407, 760}, {}, 300, 300, {7, 192}},
        {"no side has the room: the first one moved onto the screen that leaves the main window clear", screen,
         {100, 100, 800, 700}, {}, 300, 100, {100, 0}},
        {"no side has the room and each moved covers the main window: the top-right corner", screen,
         {100, 100, 924, 668}, {}, 200, 200, {824, 0}},
        {"the main window fills the screen: its top-right corner", screen, {0, 0, 1024, 768}, {}, 200, 100,
         {824, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ui::FirstPlaceInput in;
        in.screen = c.screen;
        in.mainWindow = c.main;
        in.others = c.others;
        in.width = c.width;
        in.height = c.height;
        EXPECT_EQ(ui::FirstPlaceBesideMain(in), c.expected);
    }
}

class PositionMemory : public ::testing::Test {
protected:
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
};

TEST_F(PositionMemory, NoStoredValuesPutTheWindowAt100TwipsAndWriteThem) {
    QWidget w;
    w.setObjectName(QStringLiteral("frmGraph"));
    w.resize(200, 100);
    w.move(400, 300);
    ui::RestoreFormPosition(&w);
    EXPECT_EQ(w.pos(), QPoint(7, 7)); // 100 twips, rounded to whole pixels
    EXPECT_EQ(Stored(QStringLiteral("FormLeftfrmGraph")), QStringLiteral("100"));
    EXPECT_EQ(Stored(QStringLiteral("FormTopfrmGraph")), QStringLiteral("100"));
}

TEST_F(PositionMemory, OnlyANormalWindowSavesAndSaveFormPositionAlsoNeedsItVisible) {
    struct Case {
        const char *what;
        bool visible;
        Qt::WindowState state;
        bool savedWhileRunning, savedOnUnload;
    };
    const Case cases[] = {
        {"visible and normal", true, Qt::WindowNoState, true, true},
        {"hidden and normal", false, Qt::WindowNoState, false, true},
        {"minimised", true, Qt::WindowMinimized, false, false},
        {"maximised", true, Qt::WindowMaximized, false, false},
    };
    for (const Case &c : cases) {
        for (int unload = 0; unload < 2; ++unload) {
            core::RegDeleteValue(platform::HKEY_CURRENT_USER, QStringLiteral("Software\\Vondrel"),
                                 QStringLiteral("FormLeftfrmMain"));
            core::RegDeleteValue(platform::HKEY_CURRENT_USER, QStringLiteral("Software\\Vondrel"),
                                 QStringLiteral("FormTopfrmMain"));
            QWidget w;
            w.setObjectName(QStringLiteral("frmMain"));
            w.resize(200, 100);
            w.move(30, 40);
            if (c.visible)
                w.show();
            w.setWindowState(c.state);
            const QPoint at = w.pos();
            if (unload)
                ui::SaveFormPositionOnUnload(&w);
            else
                ui::SaveFormPosition(&w);
            const bool expected = unload ? c.savedOnUnload : c.savedWhileRunning;
            EXPECT_EQ(Stored(QStringLiteral("FormLeftfrmMain")),
                      expected ? QString::number(at.x() * 15) : QString())
                << c.what << (unload ? " (unload)" : "");
            EXPECT_EQ(Stored(QStringLiteral("FormTopfrmMain")), expected ? QString::number(at.y() * 15) : QString())
                << c.what << (unload ? " (unload)" : "");
        }
    }
}

// A framed window whose title bar reaches above the screen (shown there by
// a window system that placed its client area where the frame belonged) is
// stored with the frame on the screen's top; such a place found in the store
// is corrected when the window is placed, and stored corrected.
TEST_F(PositionMemory, ATitleBarAboveTheScreenIsNeverStoredAndOneFoundIsCorrected) {
    for (int unload = 0; unload < 2; ++unload) {
        QWidget w;
        w.setObjectName(QStringLiteral("frmMain"));
        w.resize(200, 100);
        w.move(50, -13);
        w.show();
        ASSERT_EQ(w.pos(), QPoint(50, -13));
        if (unload)
            ui::SaveFormPositionOnUnload(&w);
        else
            ui::SaveFormPosition(&w);
        EXPECT_EQ(Stored(QStringLiteral("FormLeftfrmMain")), QStringLiteral("750")) << unload;
        EXPECT_EQ(Stored(QStringLiteral("FormTopfrmMain")), QStringLiteral("0")) << unload;
    }
    // A window without a frame keeps its place: it has no title bar to lose.
    {
        QWidget w(nullptr, Qt::FramelessWindowHint);
        w.setObjectName(QStringLiteral("frmGraph"));
        w.resize(200, 100);
        w.move(50, -13);
        w.show();
        ui::SaveFormPosition(&w);
        EXPECT_EQ(Stored(QStringLiteral("FormTopfrmGraph")), QStringLiteral("-195"));
    }

    Store(QStringLiteral("FormLeftfrmMain"), QStringLiteral("1500"));
    Store(QStringLiteral("FormTopfrmMain"), QStringLiteral("-195"));
    QWidget again;
    again.setObjectName(QStringLiteral("frmMain"));
    again.resize(200, 100);
    ui::RestoreFormPosition(&again);
    EXPECT_EQ(again.pos(), QPoint(100, 0));
    EXPECT_EQ(Stored(QStringLiteral("FormLeftfrmMain")), QStringLiteral("1500"));
    EXPECT_EQ(Stored(QStringLiteral("FormTopfrmMain")), QStringLiteral("0"));
}

TEST_F(PositionMemory, APlaceOnAScreenThatIsGoneIsSavedWholeAndComesBackOnAnExistingOne) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget w;
    w.setObjectName(QStringLiteral("frmMain"));
    w.resize(200, 100);
    w.move(screen.right() + 1700, 300); // where a second screen stood
    w.show();
    ui::SaveFormPosition(&w);
    const QString left = Stored(QStringLiteral("FormLeftfrmMain"));
    EXPECT_EQ(left, QString::number(int64_t(w.pos().x()) * 15));
    EXPECT_GT(left.toLongLong(), 32767); // beyond 16 bits, kept

    QWidget again;
    again.setObjectName(QStringLiteral("frmMain"));
    again.resize(200, 100);
    ui::RestoreFormPosition(&again);
    EXPECT_EQ(again.pos(), QPoint(7, 7));
    EXPECT_FALSE(core::ctx().app.FormOnMonitor);
}

TEST_F(PositionMemory, AWidePlaceOnAnExistingScreenIsRestoredUnchanged) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    Store(QStringLiteral("FormLeftfrmMain"), QString::number((screen.width() - 250) * 15));
    Store(QStringLiteral("FormTopfrmMain"), QString::number((screen.height() - 150) * 15));
    QWidget w;
    w.setObjectName(QStringLiteral("frmMain"));
    w.resize(200, 100);
    ui::RestoreFormPosition(&w);
    EXPECT_EQ(w.pos(), QPoint(screen.width() - 250, screen.height() - 150));
    EXPECT_TRUE(core::ctx().app.FormOnMonitor);
}

TEST_F(PositionMemory, BadStoredValues) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        const char *what;
        QString left, top;
        QPoint expected;
        QString leftAfter; // the stored text afterwards
    };
    const Case cases[] = {
        {"no number: the conversion fails and the place stays 0", QStringLiteral("abc"), QStringLiteral("1500"),
         QPoint(0, 100), QStringLiteral("abc")},
        {"a one-character text other than 0 or 1 is replaced by the default", QStringLiteral("5"),
         QStringLiteral("1500"), QPoint(7, 100), QStringLiteral("100")},
        {"negative top above every screen", QStringLiteral("1500"), QStringLiteral("-30000"), QPoint(7, 7),
         QStringLiteral("1500")},
        {"left far beyond every screen", QString::number((screen.width() + 2000) * 15), QStringLiteral("1500"),
         QPoint(7, 7), QString::number((screen.width() + 2000) * 15)},
        {"a number too large for any screen", QStringLiteral("99999999999999999999"), QStringLiteral("1500"),
         QPoint(0, 100), QStringLiteral("99999999999999999999")},
        {"zero", QStringLiteral("0"), QStringLiteral("0"), QPoint(0, 0), QStringLiteral("0")},
        {"left far off to the left", QStringLiteral("-999999"), QStringLiteral("1500"), QPoint(7, 7),
         QStringLiteral("-999999")},
        {"both far off, negative", QStringLiteral("-999999"), QStringLiteral("-999999"), QPoint(7, 7),
         QStringLiteral("-999999")},
        {"left one past 31 bits", QStringLiteral("2147483648"), QStringLiteral("1500"), QPoint(7, 7),
         QStringLiteral("2147483648")},
        {"left one past 32 bits", QStringLiteral("4294967296"), QStringLiteral("1500"), QPoint(7, 7),
         QStringLiteral("4294967296")},
        {"top one below the 32-bit minimum", QStringLiteral("1500"), QStringLiteral("-2147483649"), QPoint(7, 7),
         QStringLiteral("1500")},
        {"top past 32 bits", QStringLiteral("1500"), QStringLiteral("4294967296"), QPoint(7, 7),
         QStringLiteral("1500")},
    };
    for (const Case &c : cases) {
        Store(QStringLiteral("FormLeftfrmDiskInfo"), c.left);
        Store(QStringLiteral("FormTopfrmDiskInfo"), c.top);
        QWidget w;
        w.setObjectName(QStringLiteral("frmDiskInfo"));
        w.resize(200, 100);
        ui::RestoreFormPosition(&w);
        EXPECT_EQ(w.pos(), c.expected) << c.what;
        EXPECT_EQ(Stored(QStringLiteral("FormLeftfrmDiskInfo")), c.leftAfter) << c.what;
    }
}

// ---- Under a real window manager --------------------------------------------

namespace {

// Waits until the server has the window's frame at frame and the toolkit
// knows where its client area is; on failure says where they were instead.
testing::AssertionResult FrameSettlesAt(QWidget &w, QPoint frame) {
    std::optional<ui::x11::FramePlace> place;
    const auto toolkit = [&w] { return w.windowHandle()->position(); };
    if (QTest::qWaitFor(
            [&] {
                place = ui::x11::FramePlaceOf(w.winId());
                return place && place->frame == frame && toolkit() == place->client;
            },
            30000))
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    if (place)
        failure << "frame " << place->frame.x() << "," << place->frame.y() << " client " << place->client.x() << ","
                << place->client.y();
    else
        failure << "not framed";
    return failure << " toolkit " << toolkit().x() << "," << toolkit().y();
}

} // namespace

TEST(PositionUnderX, FramedWindowsInARealSession) {
    xsession::RunCasesInSession(QStringLiteral("PositionInXChildSession.*"));
}

// The X server's answer for a framed window, and a frame moved to a corner
// whichever gravity the toolkit gave the window's hints.
TEST(PositionInXChildSession, TheServerTellsWhereTheFrameIsAndMovesItUnderEitherGravity) {
    if (!xsession::InChild())
        GTEST_SKIP() << "runs inside the X session of PositionUnderX";
    struct Case {
        const char *gravity;
        bool frameInclusive; // north-west gravity when the toolkit places the frame
    };
    for (const Case &c : {Case{"north-west", true}, Case{"static", false}}) {
        SCOPED_TRACE(c.gravity);
        QWidget w;
        w.setFixedSize(300, 200);
        w.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ui::x11::FramePlaceOf(w.winId()).has_value(); }, 30000));
        if (c.frameInclusive)
            w.windowHandle()->setFramePosition(QPoint(60, 50));
        else
            w.windowHandle()->setPosition(QPoint(60, 50));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.geometry().topLeft() != w.frameGeometry().topLeft(); }, 30000));
        // The server and the toolkit agree once the move has come back from the server.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const std::optional<ui::x11::FramePlace> p = ui::x11::FramePlaceOf(w.winId());
                return p && p->client - p->frame == w.geometry().topLeft() - w.frameGeometry().topLeft();
            },
            30000));
        std::optional<ui::x11::FramePlace> place = ui::x11::FramePlaceOf(w.winId());
        ASSERT_TRUE(place);
        EXPECT_EQ(place->client - place->frame, w.geometry().topLeft() - w.frameGeometry().topLeft());
        EXPECT_GT(place->client.y(), place->frame.y()) << "a framed window has a title bar";

        ASSERT_TRUE(ui::x11::MoveFrameTo(w.winId(), QPoint(150, 120)));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                place = ui::x11::FramePlaceOf(w.winId());
                return place && place->frame == QPoint(150, 120);
            },
            30000))
            << (place ? place->frame.x() : -1) << "," << (place ? place->frame.y() : -1);
    }
}

// A window restored before it is shown and again while the window manager
// frames it ends with its frame on the stored place, the toolkit knowing
// where it is, and saves the same place again: no creeping from start to
// start.
TEST(PositionInXChildSession, AShownWindowEndsWithItsFrameOnItsPlace) {
    if (!xsession::InChild())
        GTEST_SKIP() << "runs inside the X session of PositionUnderX";
    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());
    Store(QStringLiteral("FormLeftfrmMain"), QStringLiteral("3000")); // 200 px
    Store(QStringLiteral("FormTopfrmMain"), QStringLiteral("2250"));  // 150 px
    for (int start = 0; start < 5; ++start) {
        SCOPED_TRACE(start);
        QWidget w;
        w.setObjectName(QStringLiteral("frmMain"));
        w.setFixedSize(374, 335);
        ui::RestoreFormPosition(&w);
        w.show();
        ui::RestoreFormPosition(&w);
        ASSERT_TRUE(FrameSettlesAt(w, QPoint(200, 150)));
        // The program moves the window only while it watches it come to its
        // place: once that watch has ended, the place stands.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !w.findChild<QObject *>(QStringLiteral("vondrel-place"), Qt::FindDirectChildrenOnly); },
            30000));
        EXPECT_EQ(ui::x11::FramePlaceOf(w.winId())->frame, QPoint(200, 150)) << "moved again afterwards";
        ui::SaveFormPosition(&w);
        EXPECT_EQ(Stored(QStringLiteral("FormLeftfrmMain")), QStringLiteral("3000"));
        EXPECT_EQ(Stored(QStringLiteral("FormTopfrmMain")), QStringLiteral("2250"));
    }
}

// A window saved every second, as the main window is, stores where its frame
// is after each move: one the window manager makes (as a drag of its title
// bar does) as well as one of the program's own, and one that puts the frame
// where the client area was at the save before (the server's answer of then
// would read as the toolkit lagging behind its frame).
TEST(PositionInXChildSession, EverySaveFollowsTheFrameWhoeverMovedIt) {
    if (!xsession::InChild())
        GTEST_SKIP() << "runs inside the X session of PositionUnderX";
    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());
    QWidget w;
    w.setObjectName(QStringLiteral("frmMain"));
    w.setFixedSize(300, 200);
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui::x11::FramePlaceOf(w.winId()).has_value(); }, 30000));
    // Moves the frame, as the window manager does or as the program does.
    const auto moveTo = [&w](QPoint frame, bool byWindowManager) {
        if (byWindowManager)
            return ui::x11::MoveFrameTo(w.winId(), frame);
        w.windowHandle()->setFramePosition(frame);
        return true;
    };
    struct Move {
        QPoint frame; // (-1, -1): the client area's corner at the save before
        bool byWindowManager;
    };
    const QPoint clientOfBefore(-1, -1);
    for (const Move &m : {Move{clientOfBefore, true}, Move{QPoint(150, 120), true}, Move{QPoint(150, 120), true},
                          Move{QPoint(90, 60), false}, Move{QPoint(210, 180), true}, Move{clientOfBefore, false}}) {
        ui::SaveFormPosition(&w); // the second before the move
        const std::optional<ui::x11::FramePlace> before = ui::x11::FramePlaceOf(w.winId());
        ASSERT_TRUE(before);
        QPoint frame = m.frame;
        if (frame == clientOfBefore) {
            frame = before->client;
            // By way of another place (no save there): straight from where it
            // is, a request for the client area's own corner reads as no move.
            ASSERT_TRUE(moveTo(QPoint(40, 40), m.byWindowManager));
            ASSERT_TRUE(FrameSettlesAt(w, QPoint(40, 40)));
        }
        SCOPED_TRACE(testing::Message() << frame.x() << "," << frame.y() << (m.byWindowManager ? " wm" : ""));
        ASSERT_TRUE(moveTo(frame, m.byWindowManager));
        ASSERT_TRUE(FrameSettlesAt(w, frame));
        for (int second = 0; second < 2; ++second) {
            ui::SaveFormPosition(&w);
            EXPECT_EQ(Stored(QStringLiteral("FormLeftfrmMain")), QString::number(frame.x() * 15));
            EXPECT_EQ(Stored(QStringLiteral("FormTopfrmMain")), QString::number(frame.y() * 15));
        }
    }
}

// Under a panel along the top of the screen, whose strip the window manager
// takes out of the desktop's work area: the default place, a place stored
// off the left edge and one under the panel are used with the whole title
// bar in the work area, and stored so; a window the window manager put
// partly under the panel and off the edge is stored inside it.
TEST(PositionInXChildSession, TitleBarsComeIntoTheWorkAreaOutFromUnderATopPanel) {
    if (!xsession::InChild())
        GTEST_SKIP() << "runs inside the X session of PositionUnderX";
    testsupport::TempEnv env;
    core::ScopedContext context(env.registryPath());
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    constexpr int kPanel = 28;
    testsupport::TopPanel panel(screen->geometry().width(), kPanel);
    ASSERT_TRUE(panel.made());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->availableGeometry().top() == kPanel; }, 30000))
        << "work area top " << screen->availableGeometry().top();

    struct Case {
        const char *what;
        const char *left, *top;   // stored, twips; null: none stored
        QPoint frame;
        const char *storedLeft, *storedTop;
    };
    const Case cases[] = {
        {"the default place", nullptr, nullptr, {7, kPanel}, "100", "420"},
        {"stored off the left edge", "-1395", "1500", {0, 100}, "0", "1500"},
        {"stored under the panel", "3000", "150", {200, kPanel}, "3000", "420"},
        {"stored in the work area", "3000", "2250", {200, 150}, "3000", "2250"},
        // Placed before it has its size: its right end comes in as it shows.
        {"stored past the right edge", "", "3000", {-1, 200}, nullptr, "3000"},
    };
    const int right = screen->availableGeometry().right() + 1;
    int frameWidth = 0;   // known once a window is framed
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const bool atRight = c.frame.x() < 0;
        if (atRight) {
            Store(QStringLiteral("FormLeftfrmMain"), QString::number((right - 100) * 15));
            Store(QStringLiteral("FormTopfrmMain"), QString::fromLatin1(c.top));
        } else if (c.left) {
            Store(QStringLiteral("FormLeftfrmMain"), QString::fromLatin1(c.left));
            Store(QStringLiteral("FormTopfrmMain"), QString::fromLatin1(c.top));
        } else {
            ASSERT_TRUE(Stored(QStringLiteral("FormLeftfrmMain")).isEmpty());   // the first case: a fresh store
        }
        QWidget w;
        w.setObjectName(QStringLiteral("frmMain"));
        ui::RestoreFormPosition(&w);   // at the toolkit's first size
        w.setFixedSize(300, 200);
        w.show();
        const QPoint frame = atRight ? QPoint(right - frameWidth, c.frame.y()) : c.frame;
        ASSERT_TRUE(FrameSettlesAt(w, frame));
        frameWidth = w.frameGeometry().width();
        if (atRight) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry().topLeft() == frame; }, 30000));
            ui::SaveFormPosition(&w);
            EXPECT_EQ(Stored(QStringLiteral("FormLeftfrmMain")), QString::number(frame.x() * 15));
        } else {
            EXPECT_EQ(Stored(QStringLiteral("FormLeftfrmMain")), QString::fromLatin1(c.storedLeft));
        }
        EXPECT_EQ(Stored(QStringLiteral("FormTopfrmMain")), QString::fromLatin1(c.storedTop));
    }

    // Dragged partly under the panel and past the left edge, or past the
    // right edge: stored with the title bar inside again.
    QWidget w;
    w.setObjectName(QStringLiteral("frmMain"));
    w.setFixedSize(300, 200);
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui::x11::FramePlaceOf(w.winId()).has_value(); }, 30000));
    struct Drag {
        QPoint frame;
        QPoint stored;   // pixels
    };
    for (const Drag &d : {Drag{{-60, 10}, {0, kPanel}}, Drag{{right - 100, 300}, {right - frameWidth, 300}},
                          Drag{{120, 90}, {120, 90}}}) {
        SCOPED_TRACE(testing::Message() << "dragged to " << d.frame.x() << "," << d.frame.y());
        ASSERT_TRUE(ui::x11::MoveFrameTo(w.winId(), d.frame));
        ASSERT_TRUE(FrameSettlesAt(w, d.frame));
        ui::SaveFormPosition(&w);
        EXPECT_EQ(Stored(QStringLiteral("FormLeftfrmMain")), QString::number(d.stored.x() * 15));
        EXPECT_EQ(Stored(QStringLiteral("FormTopfrmMain")), QString::number(d.stored.y() * 15));
    }
}
