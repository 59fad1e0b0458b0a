// Always-on-top, raising and hiding, by widget and by native window id.
#include "lang/window_stack.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

namespace {

// Reads the flag Qt keeps for the window, not its real place on the screen, so the tests do not
// depend on how a window manager stacks windows.
bool OnTop(const QWidget &w) { return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

} // namespace

TEST(WindowStack, TopMostByWidgetAndByIdHaveTheSameEffect) {
    QWidget byWidget, byId;
    for (QWidget *w : {&byWidget, &byId}) {
        w->move(40, 60);
        w->show();
    }
    // Changing window flags makes Qt hide the widget, so the function has to show it again and
    // keep its position; the checks below cover both.
    lang::SetTopMost(&byWidget, true, false);
    lang::SetTopMost(byId.winId(), true, false);
    for (QWidget *w : {&byWidget, &byId}) {
        EXPECT_TRUE(OnTop(*w));
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(QPoint(40, 60), w->pos());
    }
    lang::SetTopMost(&byWidget, false, true);
    // The id is asked for again instead of being kept from above, because a change of flags can
    // give the widget a new native window.
    lang::SetTopMost(byId.winId(), false, true);
    for (QWidget *w : {&byWidget, &byId}) {
        EXPECT_FALSE(OnTop(*w));
        EXPECT_TRUE(w->isVisible());
    }
}

TEST(WindowStack, TopMostShowsAHiddenWindow) {
    QWidget w;
    lang::SetTopMost(&w, true, false);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(OnTop(w));
    // The attribute used to show it quietly is not left behind.
    EXPECT_FALSE(w.testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST(WindowStack, RaisingKeepsTheTopMostStateAndThePlace) {
    QWidget top, plain;
    top.move(10, 20);
    top.show();
    lang::SetTopMost(&top, true, false);
    lang::RaiseWindow(&top, false);
    lang::RaiseWindow(top.winId(), true);
    EXPECT_TRUE(OnTop(top));
    EXPECT_EQ(QPoint(10, 20), top.pos());

    lang::RaiseWindow(&plain, false); // shown without being made top-most
    EXPECT_TRUE(plain.isVisible());
    EXPECT_FALSE(OnTop(plain));
}

TEST(WindowStack, HideByIdAndUnknownIdsChangeNothingElse) {
    QWidget w;
    w.show();
    lang::HideWindow(w.winId());
    EXPECT_FALSE(w.isVisible());

    WId gone;
    {
        QWidget temporary;
        temporary.show();
        // The id outlives its widget, which is destroyed at the end of this block.
        gone = temporary.winId();
    }
    lang::HideWindow(gone);
    lang::SetTopMost(gone, true, true);
    lang::RaiseWindow(gone, true);
    lang::SetTopMost(static_cast<QWidget *>(nullptr), true, true);
    // Calls with a dead id or a null widget must return quietly and must not show the window
    // hidden above.
    EXPECT_FALSE(w.isVisible());
}
