// The floating graph window on the offscreen platform over a real store:
// layout in twips, flags, colours, opacity and stacking, the menu's handlers
// and check marks, F5, and the close box against the program's end.
#include "base/colors.h"
#include "core/context.h"
#include "core/regkeys.h"
#include "core/settings_catalogue.h"
#include "core/settings_values.h"
#include "mainwindow/context_menu.h"
#include "mainwindow/forms.h"
#include "mainwindow/frmgraph.h"
#include "mainwindow/frmmain.h"
#include "mainwindow/tray_forms.h"
#include "platform/registry.h"
#include "support/printers.h"
#include "support/tempenv.h"
#include "trafficd/servicetest.h"
#include "ui/docking.h"
#include "ui/x11.h"
#include "ui/xsession.h"
#include "ui/coolmenu.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QScreen>
#include <QSystemTrayIcon>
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
    frmGraph *graph() { return forms().graph(); }

    testsupport::TempEnv env;
    std::unique_ptr<core::ScopedContext> context;
};

} // namespace

TEST_F(GraphWindowTest, LaysOutPicturesInTwipsByBorderStyle) {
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

TEST_F(GraphWindowTest, TheMouseCheckWakesFiveTimesASecondOnlyWhileTheWindowIsShown) {
    core::ctx().settings.ActivateMouseOver = "1";
    frmGraph *g = graph();
    ASSERT_FALSE(g->isVisible());
    // Enabled as designed, but a hidden window's check has nothing to do.
    EXPECT_TRUE(g->tmrMouse->isActive());
    EXPECT_GE(g->tmrMouse->interval(), 60000);
    g->ActivateForm();
    EXPECT_TRUE(g->tmrMouse->isActive());
    EXPECT_EQ(g->tmrMouse->interval(), 200);
    g->hide();
    EXPECT_TRUE(g->tmrMouse->isActive());
    EXPECT_GE(g->tmrMouse->interval(), 60000);
    // Switched off while hidden, it stays off when shown.
    core::ctx().settings.ActivateMouseOver = "0";
    g->InitForm();
    g->show();
    EXPECT_FALSE(g->tmrMouse->isActive());
    EXPECT_EQ(g->tmrMouse->interval(), 200);
}

TEST_F(GraphWindowTest, MenuHandlersStoreAndApplyTheirChoice) {
    frmGraph *g = graph();
    g->ActivateForm();
    g->Menu();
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
    frmGraph *g = graph();
    core::SettingsValues &s = core::ctx().settings;
    s.GraphBorderStyle = "1";
    s.GraphLockWindow = "1";
    s.GraphTransparent = "3";
    s.GraphStyle = "2";
    s.GraphShow = "3";
    ShowContextMenu("Graph", 1);
    EXPECT_TRUE(!g->mMenu || !g->mMenu->isVisible());
    ShowContextMenu("Graph", 2);
    ASSERT_TRUE(g->mMenu);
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

TEST_F(GraphWindowTest, MouseOverMakesItOpaqueOnlyOnEnteringAndLeaving) {
    save("Transparent", "5");
    core::ctx().settings.ActivateMouseOver = "1";
    frmGraph *g = graph();
    g->ActivateForm();
    g->move(40, 40);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g, 30000));
    const double chosen = 130 / 255.0;
    ASSERT_NEAR(g->windowOpacity(), chosen, 0.01);
    auto tick = [g] {
        g->tmrMouse_Timer();
        return g->windowOpacity();
    };
    QCursor::setPos(g->mapToGlobal(QPoint(g->width() - 2, g->height() - 2)));
    ASSERT_EQ(QApplication::widgetAt(QCursor::pos())->window(), g) << "the cursor did not reach the window";
    EXPECT_EQ(tick(), 1.0);   // entering: opaque
    EXPECT_TRUE(g->MouseInside);
    // While it stays inside nothing is applied again: an opacity set meanwhile stands.
    g->setWindowOpacity(0.5);
    QCursor::setPos(g->picDUMeter[0]->mapToGlobal(QPoint(5, 5)));
    EXPECT_NEAR(tick(), 0.5, 0.01);
    QCursor::setPos(g->lblStats->mapToGlobal(QPoint(5, 5)));
    EXPECT_NEAR(tick(), 0.5, 0.01);
    // Leaving: the chosen level again, once.
    QCursor::setPos(g->mapToGlobal(QPoint(g->width() + 30, g->height() + 30)));
    EXPECT_NEAR(tick(), chosen, 0.01);
    EXPECT_FALSE(g->MouseInside);
    g->setWindowOpacity(0.9);
    EXPECT_NEAR(tick(), 0.9, 0.01);
    // The timer itself does the same every 200 ms.
    QCursor::setPos(g->mapToGlobal(QPoint(3, 3)));
    EXPECT_TRUE(QTest::qWaitFor([g] { return g->windowOpacity() == 1.0; }, 30000));
}

TEST_F(GraphWindowTest, TheSpeedIconsRightClickOpensTheMenuOfTheHiddenWindow) {
    core::ctx().settings.GraphStyle = "1";
    core::ctx().settings.DUTrayIcon = "2";
    // A left click does not open it.
    emit forms().duIcon()->trayIcon()->activated(QSystemTrayIcon::Trigger);
    frmGraph *g = forms().graphIfCreated();
    EXPECT_TRUE(!g || !g->mMenu || !g->mMenu->isVisible());
    emit forms().duIcon()->trayIcon()->activated(QSystemTrayIcon::Context);
    g = graph();
    ASSERT_TRUE(g && g->mMenu);
    EXPECT_TRUE(g->mMenu->isVisible());
    EXPECT_FALSE(g->isVisible());
    EXPECT_TRUE(g->mStyle3D->isChecked());
    EXPECT_TRUE(g->mTrayIcon[2]->isChecked());
    // A choice made there shows the window through its set-up; the close box
    // still hides it and turns the graph off.
    g->mMenu->hide();
    g->mStyle2DReal->trigger();
    EXPECT_TRUE(g->isVisible());
    EXPECT_FALSE(g->QueryUnload(true));
    EXPECT_FALSE(g->isVisible());
    EXPECT_EQ(stored("DUMeter", "-1"), "0");
}

TEST_F(GraphWindowTest, BadSettingsLeaveAUsableWindow) {
    core::SettingsValues &s = core::ctx().settings;
    for (int i = 1; i <= 600; ++i)
        core::ctx().traffic.DownloadHistory[i] = i;
    frmGraph *g = graph();
    // An unknown style: the window is shown with cleared pictures and no scale.
    s.GraphStyle = "7";
    s.BackgroundColor = QString::number(0x00FF00);
    g->ActivateForm();
    EXPECT_TRUE(g->isVisible());
    EXPECT_EQ(g->width(), px(2345));
    const QImage cleared = g->picDUMeter[0]->picture();
    ASSERT_FALSE(cleared.isNull());
    EXPECT_EQ(cleared.pixelColor(cleared.width() / 2, cleared.height() - 2), QColor(0, 255, 0));
    EXPECT_EQ(cleared.pixelColor(70, 40), QColor(0, 255, 0));
    EXPECT_FALSE(g->lblScaleBox[0]->isVisible());
    // A background that is no colour keeps the last one; a system colour is the palette's.
    for (const char *bad : {"abc", "-1"}) {
        s.BackgroundColor = bad;
        g->InitForm();
        EXPECT_EQ(g->picDUMeter[0]->palette().color(QPalette::Window), QColor(0, 255, 0)) << bad;
    }
    s.BackgroundColor = "&H80000005";
    g->InitForm();
    EXPECT_EQ(g->picDUMeter[0]->palette().color(QPalette::Window), *vb::SystemColor(5, QApplication::palette()));
    // A histogram over "abc" minutes is one minute wide; bad drawing choices draw.
    s.GraphStyle = "2";
    s.ShowLast = "abc";
    s.ShowGridEvery = "9";
    s.OverHead = "x";
    s.ScaleColor = "abc";
    s.GraphScaleDownload = "1e12";
    g->InitForm();
    EXPECT_EQ(g->picDUMeter[0]->width(), 60);
    EXPECT_FALSE(g->picDUMeter[0]->picture().isNull());
    // Colour choices outside the list leave each set as it was.
    const GraphColors before = g->colors;
    s.DownloadColor = s.UploadColor = s.MixedColor = "7";
    g->InitForm();
    EXPECT_EQ(g->colors, before);
    // Speed texts that are no number keep the statistics line.
    core::ctx().traffic.DownloadSpeed = "12";
    core::ctx().traffic.UploadSpeed = "3";
    g->DrawGraphBox();
    const QString line = g->lblStats->text();
    EXPECT_EQ(line, "D 12 KB/s - U 3 KB/s");
    for (const char *bad : {"", "x"}) {
        core::ctx().traffic.DownloadSpeed = bad;
        g->DrawGraphBox();
        EXPECT_EQ(g->lblStats->text(), line) << bad;
    }
}

TEST_F(GraphWindowTest, PlaceIsRestoredOnTheScreenAndSavedWhileShown) {
    auto storeRoot = [](const char *name, const char *value) {
        core::SaveSetting(name, value, QString(), "-1", platform::HKEY_CURRENT_USER);
    };
    storeRoot("FormLeftfrmGraph", "1500");
    storeRoot("FormTopfrmGraph", "3000");
    frmGraph *g = graph();
    g->ActivateForm();
    EXPECT_EQ(g->frameGeometry().topLeft(), QPoint(100, 200));
    // Each repaint while shown keeps the place.
    g->move(60, 90);
    g->DrawGraphBox();
    EXPECT_EQ(stored("FormLeftfrmGraph", "-1"), QString::number(g->frameGeometry().x() * 15));
    EXPECT_EQ(stored("FormTopfrmGraph", "-1"), QString::number(g->frameGeometry().y() * 15));
    // Hidden, a repaint keeps the stored place.
    g->hide();
    g->move(10, 10);
    g->DrawGraphBox();
    EXPECT_EQ(stored("FormLeftfrmGraph", "-1"), QString::number(60 * 15));
    // A place on no screen comes back onto the screen.
    storeRoot("FormLeftfrmGraph", "-900000");
    storeRoot("FormTopfrmGraph", "900000");
    g->ActivateForm();
    const QRect screen = g->screen()->geometry();
    EXPECT_TRUE(screen.contains(g->frameGeometry().topLeft()))
        << g->frameGeometry().x() << "," << g->frameGeometry().y();
}

namespace {

// The program's main window over the store of a real traffic service that
// samples a fixture /proc/net/dev (lo, eth0 at 1000 Mbit/s, wlan0 of unknown speed).
class GraphInTheProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = std::make_unique<core::ScopedContext>(bench.env.registryPath());
        forms().endProcess = [](int) {};
        forms().trayHostAvailable = [] { return true; };
        bench.startService();
    }
    void TearDown() override {
        bench.stopService();
        context.reset();
    }
    static void save(const char *name, const char *value, const char *section = "Graph") {
        core::SaveSetting(name, value, QString(), section, platform::HKEY_CURRENT_USER);
    }
    frmMain *load() {
        frmMain *w = forms().main();
        w->Form_Load();
        return w;
    }
    // One second of traffic on eth0 (bytes received, sent), then the program's tick.
    void second(frmMain *w, quint64 rx, quint64 tx) {
        bench.addAndTick("eth0", rx, tx);
        w->Stats_Timer();
    }
    frmGraph *graph() { return forms().graphIfCreated(); }

    trafficdtest::ServiceBench bench;
    std::unique_ptr<core::ScopedContext> context;
};

} // namespace

TEST_F(GraphInTheProgramTest, ShownAtStartFedByTheTickAndStillWhenHiddenWithoutASpeedIcon) {
    save("DUMeter", "1", "-1");
    save("GraphStyle", "2");
    save("GraphScale", "0");
    frmMain *w = load();
    frmGraph *g = graph();
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->isVisible());
    EXPECT_TRUE(w->mShowDUMeter->isChecked());
    second(w, 0, 0);
    for (int i = 0; i < 3; ++i)
        second(w, 20480, 10240);
    core::TrafficState &t = core::ctx().traffic;
    EXPECT_EQ(t.DownloadHistory[600], 20);
    EXPECT_EQ(t.UploadHistory[600], 10);
    EXPECT_EQ(t.DownloadHistory[598], 20);
    EXPECT_EQ(t.DownloadHistory[597], 0);
    EXPECT_EQ(g->lblScaleBox[0]->text(), "20 KB");   // repainted by the tick
    EXPECT_EQ(g->lblStats->text(), "D 20 KB/s - U 10 KB/s");

    // Closed by its close box: the histories stand still.
    EXPECT_FALSE(g->QueryUnload(true));
    const auto before = t.DownloadHistory;
    second(w, 40960, 0);
    EXPECT_EQ(t.DownloadHistory, before);

    // A speed icon chosen from the hidden window's menu: added, fed and
    // painted by the next tick; none removes it.
    const int sends = forms().duIcon()->iconSends();
    g->Menu();
    g->mTrayIcon[2]->trigger();
    EXPECT_FALSE(g->isVisible());
    EXPECT_TRUE(forms().duIcon()->isIconShown());
    EXPECT_EQ(core::ctx().settings.DUTrayIcon, "2");
    second(w, 40960, 0);
    EXPECT_EQ(t.DownloadHistory[600], 40);
    EXPECT_GT(forms().duIcon()->iconSends(), sends);
    EXPECT_FALSE(forms().duIcon()->Picture().isNull());
    g->mTrayIcon[0]->trigger();
    EXPECT_FALSE(forms().duIcon()->isIconShown());
    EXPECT_EQ(core::ctx().settings.DUTrayIcon, "0");
}

TEST_F(GraphInTheProgramTest, AutomaticScaleIsTheWatchedAdaptersLinkSpeed) {
    save("DUMeter", "1", "-1");
    save("GraphStyle", "2");
    save("GraphScale", "0");
    save("GraphScaleDownload", "1");
    save("MonitorAdapter", "eth0", "Service");
    frmMain *w = load();
    frmGraph *g = graph();
    ASSERT_TRUE(g);
    second(w, 0, 0);
    second(w, 20480, 10240);
    // 1000 Mbit/s: 1000000 Kbps, 125000 KB/s.
    EXPECT_EQ(core::ctx().traffic.AutoScaleKbps, "1000000");
    EXPECT_EQ(g->lblScaleBox[0]->text(), "125000 KB");
    // In Kbps the line speed is the scale as it is.
    save("NetworkSpeed", "1", "-1");
    core::ctx().settings.NetworkSpeed = "1";
    second(w, 20480, 10240);
    EXPECT_EQ(g->lblScaleBox[0]->text(), "1000000 Kbps");
    core::ctx().settings.NetworkSpeed = "0";
    g->ClearGraph();
    // An adapter of unknown speed, or all adapters: the samples' maximum.
    for (const char *adapter : {"wlan0", ""}) {
        core::ctx().settings.MonitorAdapter = adapter;
        second(w, 20480, 10240);
        EXPECT_EQ(core::ctx().traffic.AutoScaleKbps, "") << adapter;
        EXPECT_EQ(g->lblScaleBox[0]->text(), "20 KB") << adapter;
    }
    // The adapter menu reads the records and the speed with them.
    core::ctx().settings.MonitorAdapter = "eth0";
    w->FillAdapterBox(w->cmbAdapter);
    EXPECT_EQ(core::ctx().traffic.AutoScaleKbps, "1000000");
}

TEST_F(GraphInTheProgramTest, DockingHooksTheGraphWindowAtStartAndUnhooksItWhenTurnedOff) {
    save("Dock", "1", "-1");
    load();
    frmGraph *g = graph();
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->isVisible());   // created hidden to be hooked
    EXPECT_TRUE(ui::IsDockingHooked(g));
    EXPECT_TRUE(ui::IsDockingHooked(forms().mainIfCreated()));
    save("Dock", "0", "-1");
    core::LoadSettings();
    EXPECT_FALSE(ui::IsDockingHooked(g));
    EXPECT_FALSE(core::ctx().app.Docked);
    save("Dock", "1", "-1");
    core::LoadSettings();
    EXPECT_TRUE(ui::IsDockingHooked(g));
}

// Real drags and clicks of the mouse on a private X server with openbox.
TEST(GraphWindowUnderX, DragsLockAndTheMenuWithARealMouse) {
    xsession::RunCasesInSession(QStringLiteral("GraphWindowInXChildSession.*"));
}

namespace {
QString Arg(int v) { return QString::number(v); }

// Qt takes a move as done when it asks for it; the pointer meets the window
// only once the window manager has put its frame there on the X server.
bool FrameOnTheServerAt(const QWidget *window, QPoint corner) {
    return QTest::qWaitFor([&] {
        const std::optional<ui::x11::FramePlace> place = ui::x11::FramePlaceOf(window->winId());
        return place && place->frame == corner;
    }, 30000);
}

// Counts the mouse button releases the program processes, on any of its
// objects.
class ReleasesRead : public QObject {
public:
    ReleasesRead() { QCoreApplication::instance()->installEventFilter(this); }
    ~ReleasesRead() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::MouseButtonRelease)
            ++count;
        return false;
    }
};

// A store of its own with the settings loaded.
struct ChildSetUp {
    ChildSetUp() {
        core::LoadSettings();
    }
    testsupport::TempEnv env;
    core::ScopedContext context{env.registryPath()};
};
} // namespace

TEST(GraphWindowInXChildSession, ALeftDragMovesItUnlessLockedAndARightClickOpensTheMenuInPlace) {
    if (!xsession::InChild())
        GTEST_SKIP() << "runs inside the X session of GraphWindowUnderX";
    ChildSetUp setUp;
    ReleasesRead releases;
    auto save = [](const char *name, const char *value) {
        core::SaveSetting(name, value, QString(), "Graph", platform::HKEY_CURRENT_USER);
    };
    save("GraphWindowStyle", "0");
    for (const char *border : {"0", "1"}) {
        SCOPED_TRACE(border);
        save("GraphBorderStyle", border);
        save("GraphLockWindow", "0");
        core::ctx().settings.GraphLockWindow = "0";
        auto *g = forms().graph();
        g->ActivateForm();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(g, 20000));
        if (QString(border) == "1") {   // the frame is known once the window manager has decorated it
            ASSERT_TRUE(QTest::qWaitFor([&] { return g->frameGeometry().top() < g->geometry().top(); }, 30000));
        }
        g->move(200, 200);
        ASSERT_TRUE(QTest::qWaitFor([&] { return g->frameGeometry().topLeft() == QPoint(200, 200); }, 30000));
        ASSERT_TRUE(FrameOnTheServerAt(g, QPoint(200, 200)));
        const QRect client = g->geometry();
        const QPoint grip = client.topLeft() + QPoint(30, 20);

        // Dragged by any point: the window follows the mouse.
        ASSERT_TRUE(xsession::Xdotool({"mousemove", Arg(grip.x()), Arg(grip.y()), "mousedown", "1"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ui::IsWindowDragging(g); }, 30000));
        ASSERT_TRUE(xsession::Xdotool({"mousemove", Arg(grip.x() + 40), Arg(grip.y() + 30), "mousemove",
                                       Arg(grip.x() + 120), Arg(grip.y() + 90)}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return g->frameGeometry().topLeft() == QPoint(320, 290); }, 30000))
            << g->frameGeometry().x() << "," << g->frameGeometry().y();
        ASSERT_TRUE(xsession::Xdotool({"mouseup", "1"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::IsWindowDragging(g); }, 30000));
        EXPECT_TRUE(!g->mMenu || !g->mMenu->isVisible());
        ASSERT_TRUE(FrameOnTheServerAt(g, g->frameGeometry().topLeft()));

        // Locked from its menu, the same drag leaves it where it is.
        g->Menu();
        g->mLockWindow->trigger();
        ASSERT_EQ(core::ctx().settings.GraphLockWindow, "1");
        const QPoint at = g->frameGeometry().topLeft();
        const int releasesBefore = releases.count;
        const QPoint grip2 = g->geometry().topLeft() + QPoint(30, 20);
        ASSERT_TRUE(xsession::Xdotool({"mousemove", Arg(grip2.x()), Arg(grip2.y()), "mousedown", "1"}));
        ASSERT_TRUE(xsession::Xdotool({"mousemove", Arg(grip2.x() + 40), Arg(grip2.y() + 30), "mousemove",
                                       Arg(grip2.x() + 120), Arg(grip2.y() + 90), "mouseup", "1"}));
        // The program has had its chance to move the window once it has
        // processed the button's release, which comes after the motions.
        ASSERT_TRUE(QTest::qWaitFor([&] { return releases.count > releasesBefore; }, 30000));
        EXPECT_FALSE(ui::IsWindowDragging(g));
        EXPECT_EQ(g->frameGeometry().topLeft(), at);

        // A right click opens the menu at the cursor and moves nothing, locked or not.
        for (const char *lock : {"1", "0"}) {
            core::ctx().settings.GraphLockWindow = lock;
            ASSERT_TRUE(xsession::Xdotool({"mousemove", Arg(grip2.x()), Arg(grip2.y()), "click", "3"}));
            ASSERT_TRUE(QTest::qWaitFor([&] { return g->mMenu && g->mMenu->isVisible(); }, 30000)) << lock;
            EXPECT_TRUE(g->mMenu->geometry().contains(grip2 + QPoint(2, 2))) << lock;
            EXPECT_FALSE(ui::IsWindowDragging(g)) << lock;
            ASSERT_TRUE(xsession::Xdotool({"key", "Escape"}));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !g->mMenu->isVisible(); }, 30000)) << lock;
            EXPECT_EQ(g->frameGeometry().topLeft(), at) << lock;
        }
        if (QString(border) == "1") {
            // Its close box (Alt+F4 through the window manager) only hides it and turns the graph off.
            core::SaveSetting("DUMeter", "1", QString(), "-1", platform::HKEY_CURRENT_USER);
            ASSERT_TRUE(xsession::CloseWithWindowManager(g->winId()));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !g->isVisible(); }, 30000));
            EXPECT_EQ(core::GetRegSetting("DUMeter", "-1"), "0");
            EXPECT_EQ(forms().graphIfCreated(), g);
        }
        g->hide();
    }
}

TEST(GraphWindowInXChildSession, TheRealPointerMakesItOpaqueWhileOverIt) {
    if (!xsession::InChild())
        GTEST_SKIP() << "runs inside the X session of GraphWindowUnderX";
    ChildSetUp setUp;
    core::SaveSetting("Transparent", "5", QString(), "Graph", platform::HKEY_CURRENT_USER);
    core::ctx().settings.ActivateMouseOver = "1";
    ASSERT_TRUE(xsession::Xdotool({"mousemove", "10", "700"}));
    auto *g = forms().graph();
    g->ActivateForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g, 30000));
    g->move(300, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return g->frameGeometry().topLeft() == QPoint(300, 200); }, 30000));
    ASSERT_TRUE(FrameOnTheServerAt(g, QPoint(300, 200)));
    EXPECT_NEAR(g->windowOpacity(), 130 / 255.0, 0.01);
    const QPoint inside = g->geometry().center();
    ASSERT_TRUE(xsession::Xdotool({"mousemove", Arg(inside.x()), Arg(inside.y())}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return g->windowOpacity() == 1.0; }, 30000));
    ASSERT_TRUE(xsession::Xdotool({"mousemove", "10", "700"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(g->windowOpacity() - 130 / 255.0) < 0.01; }, 30000));
}
