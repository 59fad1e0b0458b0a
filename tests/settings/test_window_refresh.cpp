// After a save the graph and disk windows lay themselves out again from the
// reloaded settings when they are on the screen; the dialog stays on top
// when the program's windows do.
#include "settings_fixture.h"

#include "core/settings_catalogue.h"
#include "mainwindow/frm_disk_info.h"
#include "mainwindow/frmgraph.h"
#include "settings/controls.h"

#include <QComboBox>
#include <gtest/gtest.h>

TEST(WindowRefresh, SaveLaysOutTheVisibleGraphAndDiskWindowsFromTheNewSettings) {
    settingstest::DialogMachine m;
    m.store("GraphStats", "0", "Graph");
    core::LoadSettings();
    mainwindow::frmGraph *graph = mainwindow::forms().graph();
    mainwindow::frmDiskInfo *disk = mainwindow::forms().diskInfo();
    graph->ActivateForm();
    ASSERT_TRUE(graph->lblStats->isVisible());

    settings::frmUserData *form = m.open();
    form->cmbTrayHist->setCurrentIndex(0);
    form->cmbGraphStats->setCurrentIndex(1);   // no statistics line
    form->cmdSave_Click();
    EXPECT_FALSE(graph->lblStats->isVisible()); // laid out after the reload
    EXPECT_FALSE(disk->isVisible());            // hidden: left alone (its layout would show it)
    m.flush();

    // Shown, the disk window is laid out again too: it takes its transparency from the store.
    m.store("Transparent", "5", "Disk");
    disk->show();
    ASSERT_NEAR(disk->windowOpacity(), 1.0, 0.01);
    form = m.open();
    form->cmbTrayHist->setCurrentIndex(1);
    form->cmdSave_Click();
    EXPECT_TRUE(disk->isVisible());
    EXPECT_NEAR(disk->windowOpacity(), 130 / 255.0, 0.01);
}

TEST(WindowRefresh, TheDialogStaysOnTopWhenTheProgramsWindowsDo) {
    for (const char *onTop : {"1", "0"}) {
        settingstest::DialogMachine m;
        m.store("AlwaysOnTop", onTop);
        settings::frmUserData *form = m.open();
        EXPECT_EQ(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint), QString(onTop) == "1") << onTop;
    }
}

TEST(WindowRefresh, SaveLaysOutTheShownGraphWindowAndLeavesItHidden) {
    settingstest::DialogMachine m;
    m.store("GraphStyle", "2", "Graph");
    m.store("GraphStats", "0", "Graph");
    core::LoadSettings();
    mainwindow::frmGraph *graph = mainwindow::forms().graph();
    ASSERT_TRUE(graph);
    graph->ActivateForm();
    ASSERT_EQ(graph->picDUMeter[0]->height(), 104);   // 1570 twips
    ASSERT_TRUE(graph->lblStats->isVisible());

    settings::frmUserData *form = m.open();
    form->cmbGraphStyle->setCurrentIndex(1);   // 3D
    form->cmbGraphStats->setCurrentIndex(1);   // no statistics line
    form->cmbTrans->setCurrentIndex(5);
    form->chkActivateMouseOver->setChecked(true);
    form->cmdSave_Click();
    EXPECT_TRUE(graph->isVisible());
    EXPECT_EQ(graph->picDUMeter[0]->size(), QSize(144, 52));   // 2170 x 780 twips
    EXPECT_FALSE(graph->lblStats->isVisible());
    EXPECT_NEAR(graph->windowOpacity(), 130 / 255.0, 0.01);
    EXPECT_TRUE(graph->tmrMouse->isActive());
    m.flush();

    // Hidden, it stays hidden and keeps its layout until it is shown.
    graph->hide();
    form = m.open();
    form->cmbTrans->setCurrentIndex(2);
    form->cmdSave_Click();
    EXPECT_FALSE(graph->isVisible());
    EXPECT_NEAR(graph->windowOpacity(), 130 / 255.0, 0.01);
    EXPECT_EQ(m.stored("Transparent", "Graph"), QString("2"));
}
