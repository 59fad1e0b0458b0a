// The main window's speed-test commands: the daily automatic test of its
// timer and the File menu's item.
#include "core/timeutils.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"
#include "nettools/frmspeedtest.h"
#include "nettools/speedtest_schedule.h"

namespace mainwindow {

void frmMain::tmrSpeedTest_Timer() {
    nettools::SpeedTestTimerTick(core::UpdateIdleCounter, [] { forms().speedTest()->PerformSpeedTest(true); });
}

void frmMain::mFileSpeedTest_Click() { forms().speedTest()->OpenFrom(this); }

} // namespace mainwindow
