// Transparency levels, run-time borders and the full-screen test.
#include "ui/appearance.h"
#include "xsession.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Checks three window helpers: opacity by level, borders changed at run time, and detection of an
// active full-screen window. The first two are read back from plain widgets through their opacity,
// flags and properties. Full-screen detection depends on a window manager, so its positive case
// runs in a child X session. This helper turns Qt's opacity of 0 to 1 back into an alpha of 0 to
// 255, rounding because the fraction need not be exact.
int Alpha(const QWidget &w) { return qRound(w.windowOpacity() * 255); }

} // namespace

TEST(Transparency, LevelsGiveTheirOpacityAndLevelsOutOfRangeChangeNothing) {
    // Levels 0 to 10 follow 255 - 25 * level: "1" gives 230 and "10" gives 5. Halves go to the
    // even number, so "5.5" (117.5) gives 118 and "4.5" (142.5) gives 142. Text without a number
    // counts as 0.
    struct Case {
        const char *level;
        int alpha;    // expected afterwards
        // Only the exact text "0" leaves translucent mode; "00", "abc" and the empty text are
        // fully opaque at 255 but stay layered.
        bool layered; // translucent mode
    };
    // Each case starts from level "5" (alpha 130).
    const Case cases[] = {
        {"0", 255, false},   {"1", 230, true},     {"5", 130, true},    {"10", 5, true},
        {"11", 130, true},   {"-1", 130, true},    {"99999", 130, true}, {"abc", 255, true},
        {"00", 255, true},   {" 3", 180, true},    {"5.5", 118, true},  {"4.5", 142, true},
        {"", 255, true},
    };
    for (const Case &c : cases) {
        QWidget w;
        ui::ApplyTransparency(&w, QStringLiteral("5"));
        // The known start matters: an ignored level must leave 130, which differs from the 255 of
        // a new window.
        ASSERT_EQ(Alpha(w), 130);
        ui::ApplyTransparency(&w, QString::fromLatin1(c.level));
        EXPECT_EQ(Alpha(w), c.alpha) << "level \"" << c.level << "\"";
        EXPECT_EQ(w.property("Layered").toBool(), c.layered) << "level \"" << c.level << "\"";
    }
    ui::ApplyTransparency(nullptr, QStringLiteral("3")); // no window: nothing happens
    // An alpha above 255 gives 1 even though the window is missing too, so the range result comes
    // first; a valid alpha without a window gives 2.
    EXPECT_EQ(ui::MakeTransparent(nullptr, 300), 1);
    EXPECT_EQ(ui::MakeTransparent(nullptr, 100), 2);
    EXPECT_EQ(ui::MakeOpaque(nullptr), 2);
}

TEST(Border, StylesGiveTheirFrameAndButtonsAndTheWindowStaysVisibleInPlace) {
    struct Case {
        long style;
        bool controlBox, maxButton, minButton, whatsThis;
        Qt::WindowType type;
        // Flags that must all be set, and flags that must all be clear. A flag in neither set is
        // not checked for that row.
        Qt::WindowFlags present, absent;
    };
    const Qt::WindowFlags buttons = Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                    Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                    Qt::WindowContextHelpButtonHint;
    const Case cases[] = {
        {0, false, false, false, false, Qt::Window, Qt::FramelessWindowHint, buttons},
        {4, false, false, false, false, Qt::Tool, Qt::WindowTitleHint, buttons | Qt::FramelessWindowHint},
        {4, true, false, false, false, Qt::Tool, Qt::WindowTitleHint | Qt::WindowCloseButtonHint,
         Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint},
        {2, true, true, true, true, Qt::Window,
         Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
             Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint,
         Qt::FramelessWindowHint},
        {3, false, false, false, false, Qt::Dialog, Qt::WindowTitleHint, buttons},
        {7, false, false, false, false, Qt::Window, Qt::FramelessWindowHint, buttons},
    };
    for (const Case &c : cases) {
        // Stay-on-top is set beforehand to show that a new border keeps flags it does not own.
        QWidget w(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
        w.resize(120, 80);
        w.move(40, 50);
        w.show();
        // Qt hides a window when its flags change, so SetBorder has to show it again, and at this
        // same place.
        const QPoint at = w.pos();
        ui::SetBorder(&w, c.style, false, c.controlBox, c.maxButton, c.minButton, false, c.whatsThis);
        const Qt::WindowFlags f = w.windowFlags();
        // Compared as a whole type: Tool and Dialog also contain the Window bit, so testing single
        // bits would not tell them apart.
        EXPECT_EQ(w.windowType(), c.type) << "style " << c.style;
        EXPECT_EQ(f & c.present, c.present) << "style " << c.style;
        EXPECT_EQ(f & c.absent, Qt::WindowFlags()) << "style " << c.style;
        EXPECT_TRUE(f & Qt::WindowStaysOnTopHint) << "style " << c.style;
        EXPECT_TRUE(w.isVisible()) << "style " << c.style;
        EXPECT_EQ(w.pos(), at) << "style " << c.style;
        EXPECT_EQ(w.property("BorderStyle").toInt(), c.style);
    }
}

// The unknown style 9 does not show the window, while the known style 4 shows even one that was
// hidden.
TEST(Border, AHiddenWindowOfAnUnknownStyleStaysHidden) {
    QWidget w;
    ui::SetBorder(&w, 9, false, false, false, false, false, false);
    EXPECT_FALSE(w.isVisible());
    ui::SetBorder(&w, 4, false, false, false, false, false, false);
    EXPECT_TRUE(w.isVisible());
}

TEST(FullScreen, FalseWhereTheDisplayCannotTell) {
    QWidget w;
    w.showFullScreen();
    EXPECT_FALSE(ui::IsFullScreenActive()); // the offscreen platform has no window manager
}

TEST(FullScreenUnderX, ActiveFullScreenWindowIsSeen) {
    xsession::RunCasesInSession(QStringLiteral("FullScreenInXChildSession.*"));
}

TEST(FullScreenInXChildSession, TheActiveWindowsFullScreenStateIsRead) {
    if (!xsession::InChild())
        GTEST_SKIP() << "runs inside the X session of FullScreenUnderX";
    QWidget w;
    w.resize(200, 100);
    w.show();
    // The check looks at the active window, so the window must be active before either answer
    // means anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 30000));
    EXPECT_FALSE(ui::IsFullScreenActive());
    w.showFullScreen();
    // The window manager changes the state in its own time, so the answer is polled in both
    // directions.
    EXPECT_TRUE(QTest::qWaitFor([] { return ui::IsFullScreenActive(); }, 30000));
    w.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([] { return !ui::IsFullScreenActive(); }, 30000));
}
