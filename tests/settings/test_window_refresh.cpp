// After a save the graph and disk windows lay themselves out again from the
// reloaded settings when they are on the screen; the dialog stays on top
// when the program's windows do.
#include "settings_fixture.h"

#include "core/settings_catalogue.h"
#include "mainwindow/frmgraph.h"
#include "settings/controls.h"
#include "settings/window_hooks.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

// A window of the registry that counts its layouts.
class LaidOutWindow : public QWidget {
    Q_OBJECT
public:
    explicit LaidOutWindow(const QString &name) { setObjectName(name); }
    Q_INVOKABLE void InitForm() {
        ++layouts;
        seenTrayHist = core::ctx().settings.TrayHist;
    }
    int layouts = 0;
    QString seenTrayHist;
};

} // namespace

TEST(WindowRefresh, SaveLaysOutTheVisibleGraphAndDiskWindowsFromTheNewSettings) {
    settingstest::DialogMachine m;
    auto *graph = new LaidOutWindow("frmGraph");
    auto *disk = new LaidOutWindow("frmDiskInfo");
    mainwindow::forms().add(graph);
    mainwindow::forms().add(disk);
    graph->show();

    settings::frmUserData *form = m.open();
    form->cmbTrayHist->setCurrentIndex(0);
    form->cmdSave_Click();
    EXPECT_EQ(graph->layouts, 1);
    EXPECT_EQ(graph->seenTrayHist, QString("0")); // laid out after the reload
    EXPECT_EQ(disk->layouts, 0);                  // hidden: left alone

    disk->show();
    EXPECT_TRUE(settings::InitFormIfVisible("frmDiskInfo"));
    EXPECT_EQ(disk->layouts, 1);
    EXPECT_FALSE(settings::InitFormIfVisible("frmNoSuchWindow"));
}

TEST(WindowRefresh, TheDialogStaysOnTopWhenTheProgramsWindowsDo) {
    for (const char *onTop : {"1", "0"}) {
        settingstest::DialogMachine m;
        m.store("AlwaysOnTop", onTop);
        settings::frmUserData *form = m.open();
        EXPECT_EQ(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint), QString(onTop) == "1") << onTop;
    }
}

#include "test_window_refresh.moc"

TEST(WindowRefresh, SaveLaysOutTheShownGraphWindowAndLeavesItHidden) {
    settingstest::DialogMachine m;
    mainwindow::forms().setWindowFactory("frmGraph", [] { return new mainwindow::frmGraph; });
    m.store("GraphStyle", "2", "Graph");
    m.store("GraphStats", "0", "Graph");
    core::LoadSettings();
    auto *graph = qobject_cast<mainwindow::frmGraph *>(mainwindow::forms().window("frmGraph"));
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
