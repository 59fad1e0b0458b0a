// The loaded main window with every timer stopped, so that a test drives the
// ticks it checks itself.
#pragma once

#include "mainwindow/forms.h"
#include "mainwindow/frmmain.h"

#include <QTimer>

inline mainwindow::frmMain *LoadQuietMain() {
    mainwindow::frmMain *w = mainwindow::forms().main();
    w->Form_Load();
    for (QTimer *t : {&w->Stats, &w->tmrStart, &w->tmrUpdate, &w->tmrUpdateBackup, &w->tmrSpeedTest,
                      &w->tmrPremiumDisk, &w->tmrDiskActivity, &w->tmrDiskVolume, &w->tmrWinAmp, &w->tmrFlashFxP})
        t->stop();
    return w;
}
