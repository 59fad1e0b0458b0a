// The main window's speed-test commands: the minute timer running from the
// load, the File menu's item opening the speed-test window over the disabled
// main window, and the speed-test grid's context menu.
#include "core/context.h"
#include "mainwindow/context_menu.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "nettools/frmspeedtest.h"
#include "support/processes.h"
#include "support/tempenv.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

using namespace mainwindow;

namespace {

struct Loaded {
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
    frmMain *w = nullptr;
    Loaded() {
        env.setEnv("DISPLAY", "");   // no X display: the user counts as active
        forms().endProcess = [](int) {};
        w = forms().main();
        w->Form_Load();
    }
};

} // namespace

TEST(SpeedTestCommands, TheTimerRunsFromTheLoadAndTheMenuOpensTheWindowOverTheMainWindow) {
    Loaded l;
    EXPECT_TRUE(l.w->tmrSpeedTest.isActive());
    EXPECT_EQ(l.w->tmrSpeedTest.interval(), 60000);
    EXPECT_EQ(forms().countLoaded("frmSpeedTest"), 0) << "created on first use only";

    // Without an X display the user counts as active: the minute resets the
    // idle counters and runs nothing.
    core::ctx().app.SpeedTestIdleCounter = 20;
    l.w->tmrSpeedTest.setInterval(5);
    EXPECT_TRUE(testsupport::WaitUntil([] { return core::ctx().app.SpeedTestIdleCounter == 0; }, 30000));
    l.w->tmrSpeedTest.setInterval(60000);
    EXPECT_EQ(forms().countLoaded("frmSpeedTest"), 0);

    l.w->mFileSpeedTest->trigger();
    nettools::frmSpeedTest *form = forms().speedTest();
    EXPECT_EQ(forms().countLoaded("frmSpeedTest"), 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(l.w->isEnabled());
    EXPECT_EQ(form->MainWindow(), l.w);
    form->close();
    EXPECT_TRUE(form->isHidden());
    EXPECT_TRUE(l.w->isEnabled());
    EXPECT_EQ(forms().speedTest(), form) << "closing only hides the window";
}

TEST(SpeedTestCommands, TheGridContextMarksTheStoredUnit) {
    Loaded l;
    core::ctx().settings.SpeedTestSize = "1";
    nettools::frmSpeedTest *form = forms().speedTest();
    ShowContextMenu("SpeedTestGrid", 1);
    EXPECT_FALSE(form->mSpeedTest->isVisible());
    ShowContextMenu("SpeedTestGrid", 2);
    EXPECT_TRUE(form->mSpeedTest->isVisible());
    EXPECT_TRUE(form->mSize[1]->isChecked());
    EXPECT_FALSE(form->mSize[0]->isChecked());
    form->mSpeedTest->hide();
}
