// The floating graph window on the offscreen platform over a real store:
// layout in twips, flags, colours, opacity and stacking, the menu's handlers
// and check marks, F5, and the close box against the program's end.
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "mainwindow/context_menu.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmgraph.h"
#include "mainwindow/frmmain.h"
#include "platform/registry.h"
#include "support/printers.h"
#include "support/tempenv.h"
#include "ui/coolmenu.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace mainwindow;

namespace {

int px(int twips) { return static_cast<int>(std::lround(twips / 15.0)); }

class GraphWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = std::make_unique<core::ScopedContext>(env.registryPath());
        core::LoadSettings();
    }
    void TearDown() override {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *menu = qobject_cast<QMenu *>(w))
                menu->hide();
        context.reset();
    }
    void save(const char *name, const char *value) {
        core::SaveSetting(QString::fromLatin1(name), QString::fromLatin1(value), QString(), QStringLiteral("Graph"),
                          platform::HKEY_CURRENT_USER);
    }
    QString stored(const char *name, const char *section = "Graph") {
        const QString key = QStringLiteral("Software\\Vondrel") +
                            (QString(section) == "-1" ? QString() : QStringLiteral("\\") + section);
        return core::ctx().registry().getString(platform::HKEY_CURRENT_USER, key, name).value_or("<none>");
    }
    frmGraph *graph() { return qobject_cast<frmGraph *>(forms().window(QStringLiteral("frmGraph"))); }

    testsupport::TempEnv env;
    std::unique_ptr<core::ScopedContext> context;
};

} // namespace

TEST_F(GraphWindowTest, LaysOutPicturesInTwipsByBorderStyle) {
    forms().setWindowFactory(QStringLiteral("frmGraph"), [] { return new frmGraph; });
    struct Case {
        const char *border, *show, *stats, *style, *showLast;
        int width, height, downTop, upTop, statsTop;
        bool down, up, statsShown, frameless;
    } cases[] = {
        {"1", "3", "0", "0", "2", 2345, 2325, 40, 860, 1680, true, true, true, false},
        {"0", "1", "1", "0", "2", 2170, 790, 0, 0, 0, true, false, false, true},
        {"0", "3", "1", "2", "4", 4503, 1580, 0, 0, 0, true, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.border + QString(c.show) + c.stats + c.style).toStdString());
        save("GraphBorderStyle", c.border);
        save("GraphShow", c.show);
        save("GraphStats", c.stats);
        core::ctx().settings.GraphStyle = c.style;
        core::ctx().settings.ShowLast = c.showLast;
        frmGraph *g = graph();
        g->ActivateForm();
        EXPECT_TRUE(g->isVisible());
        EXPECT_EQ(g->width(), px(c.width));
        EXPECT_EQ(g->height(), px(c.height));
        EXPECT_EQ(g->picDUMeter[0]->isVisible(), c.down);
        EXPECT_EQ(g->picDUMeter[1]->isVisible(), c.up);
        EXPECT_EQ(g->lblStats->isVisible(), c.statsShown);
        if (c.down) {
            EXPECT_EQ(g->picDUMeter[0]->y(), px(c.downTop));
        }
        if (c.up) {
            EXPECT_EQ(g->picDUMeter[1]->y(), px(c.upTop));
        }
        if (c.statsShown) {
            EXPECT_EQ(g->lblStats->y(), px(c.statsTop));
        }
        EXPECT_EQ(g->windowFlags().testFlag(Qt::FramelessWindowHint), c.frameless);
        EXPECT_EQ(g->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        EXPECT_EQ(g->palette().color(QPalette::Window), c.frameless ? QColor(Qt::black) : QColor(Qt::white));
        EXPECT_EQ(g->windowTitle(), "Vondrel");
    }
    // Picture width: (n + 1) x 60 pixels for the histogram.
    EXPECT_EQ(graph()->picDUMeter[0]->width(), 300);
}

TEST_F(GraphWindowTest, OpacityStackingColoursAndTimerFollowTheSettings) {
    forms().setWindowFactory(QStringLiteral("frmGraph"), [] { return new frmGraph; });
    save("Transparent", "5");
    save("GraphWindowStyle", "1");
    core::ctx().settings.BackgroundColor = QString::number(0x0000FF); // red in the lowest byte
    core::ctx().settings.ActivateMouseOver = "1";
    frmGraph *g = graph();
    EXPECT_TRUE(g->tmrMouse->isActive());   // its design state until the first set-up
    g->ActivateForm();
    EXPECT_NEAR(g->windowOpacity(), 130 / 255.0, 0.01);
    EXPECT_TRUE(g->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(g->picDUMeter[0]->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(g->lblStats->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_TRUE(g->tmrMouse->isActive());
    EXPECT_EQ(g->tmrMouse->interval(), 200);
    save("GraphWindowStyle", "0");
    save("Transparent", "10");   // out of range: the default comes back
    core::ctx().settings.ActivateMouseOver = "0";
    g->InitForm();
    EXPECT_FALSE(g->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_NEAR(g->windowOpacity(), 5 / 255.0, 0.01);
    EXPECT_FALSE(g->tmrMouse->isActive());
}

TEST_F(GraphWindowTest, MenuHandlersStoreAndApplyTheirChoice) {
    forms().setWindowFactory(QStringLiteral("frmGraph"), [] { return new frmGraph; });
    frmGraph *g = graph();
    g->ActivateForm();
    core::SettingsValues &s = core::ctx().settings;
    struct Case {
        std::function<QAction *()> item;
        const char *setting, *before, *after;
        QString *variable;
    } cases[] = {
        {[g] { return g->mShowDownstream; }, "GraphShow", "3", "2", &s.GraphShow},
        {[g] { return g->mShowUpstream; }, "GraphShow", "2", "0", &s.GraphShow},
        {[g] { return g->mShowUpstream; }, "GraphShow", "1", "3", &s.GraphShow},
        {[g] { return g->mShowStats; }, "GraphStats", "0", "1", &s.GraphStats},
        {[g] { return g->mShowScale; }, "GraphScale", "x", "1", &s.GraphScale},
        {[g] { return g->mLockWindow; }, "GraphLockWindow", "1", "0", &s.GraphLockWindow},
        {[g] { return g->mWindowStyle; }, "GraphWindowStyle", "1", "0", &s.GraphWindowStyle},
        {[g] { return g->mTransparancyLevel[3]; }, "Transparent", "0", "3", &s.GraphTransparent},
        {[g] { return g->mStyle3D; }, "GraphStyle", "2", "1", &s.GraphStyle},
        {[g] { return g->mStyle2DReal; }, "GraphStyle", "0", "2", &s.GraphStyle},
        {[g] { return g->mCaptionNone; }, "GraphBorderStyle", "1", "0", &s.GraphBorderStyle},
        {[g] { return g->mShow[9]; }, "ShowLast", "2", "9", &s.ShowLast},
        {[g] { return g->mGrid[4]; }, "ShowGridEvery", "3", "4", &s.ShowGridEvery},
    };
    for (const auto &c : cases) {
        save(c.setting, c.before);
        *c.variable = c.before;
        c.item()->trigger();
        EXPECT_EQ(stored(c.setting), c.after) << c.setting;
        EXPECT_EQ(*c.variable, c.after) << c.setting;
    }
    EXPECT_EQ(g->picDUMeter[0]->width(), 600);
    // A direction item leaves a value outside 0..3 as it was.
    s.GraphShow = "7";
    core::SaveSetting("GraphShow", "7", QString(), "Graph", platform::HKEY_CURRENT_USER);
    g->mShowDownstream->trigger();
    EXPECT_EQ(stored("GraphShow"), "3");   // InitForm's validated read puts the default back
}

TEST_F(GraphWindowTest, GraphMenuChecksFollowTheSettings) {
    forms().setWindowFactory(QStringLiteral("frmGraph"), [] { return new frmGraph; });
    frmGraph *g = graph();
    core::SettingsValues &s = core::ctx().settings;
    s.GraphBorderStyle = "1";
    s.GraphLockWindow = "1";
    s.GraphTransparent = "3";
    s.GraphStyle = "2";
    s.GraphShow = "3";
    ShowContextMenu("Graph", 1);
    EXPECT_FALSE(g->mMenu->isVisible());
    ShowContextMenu("Graph", 2);
    EXPECT_TRUE(g->mMenu->isVisible());
    EXPECT_TRUE(g->mCaptionSmall->isChecked());
    EXPECT_FALSE(g->mLockWindow->isChecked());
    int checked = 0;
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(g->mTransparancyLevel[i]->text(), QString("%1 %").arg(i * 10));
        checked += g->mTransparancyLevel[i]->isChecked();
    }
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(g->mTransparancyLevel[3]->isChecked());
    EXPECT_FALSE(g->mShowDownstream->isVisible());
    EXPECT_FALSE(g->mShowUpstream->isVisible());
    EXPECT_TRUE(g->mShowLast->menuAction()->isVisible());
    EXPECT_TRUE(g->mStyle2DReal->isChecked());
    g->mMenu->hide();
    s.GraphStyle = "0";
    s.GraphBorderStyle = "0";
    ShowContextMenu("Graph", 2);
    EXPECT_TRUE(g->mLockWindow->isChecked());
    EXPECT_TRUE(g->mShowDownstream->isVisible());
    EXPECT_TRUE(g->mShowDownstream->isChecked());
    EXPECT_FALSE(g->mGridLines->menuAction()->isVisible());
    EXPECT_FALSE(g->isVisible());   // the menu opens with the window hidden
}

TEST_F(GraphWindowTest, F5ClearsAndTheCloseBoxOnlyHides) {
    forms().setWindowFactory(QStringLiteral("frmGraph"), [] { return new frmGraph; });
    frmGraph *g = graph();
    for (int i = 1; i <= 600; ++i)
        core::ctx().traffic.DownloadHistory[i] = core::ctx().traffic.UploadHistory[i] = i;
    g->ActivateForm();
    QTest::keyClick(g, Qt::Key_F5);
    for (int i = 0; i <= 600; ++i)
        ASSERT_EQ(core::ctx().traffic.DownloadHistory[i] + core::ctx().traffic.UploadHistory[i], 0) << i;
    core::SaveSetting("DUMeter", "1", QString(), "-1", platform::HKEY_CURRENT_USER);
    EXPECT_FALSE(g->QueryUnload(true));
    EXPECT_FALSE(g->isVisible());
    EXPECT_EQ(stored("DUMeter", "-1"), "0");
    EXPECT_EQ(graph(), g);   // hidden, not unloaded
    g->ActivateForm();
    EXPECT_TRUE(g->close());  // the program's own close goes ahead
}
