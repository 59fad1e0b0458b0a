// The main window's block layout: what the view settings hide, the tops and
// heights of the stacked blocks for every combination of visible blocks, and
// the same layout whether the window is on screen, hidden in the tray or not
// yet shown.
#include "mainwindow/window_layout.h"
#include "usage_fixture.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace mainwindow;

namespace {

// Checks the layout in two steps: ComputeVisual turns settings text into hide flags, and
// ComputeLayout turns a PanelLayoutInput into block tops, frame heights and a window height. The
// tests start from viewSettings() or allShown() and change only the fields under test, so an
// expected number can be traced to one block or row. A hidden block is expected to have no top at
// all, and its share comes off kDesigned, the window height before any correction. The last tests
// build real widgets in Window, describe them through DescribePanels and compare the result with
// hand-filled input by expectSame.
constexpr int kDesigned = 7800;

// ---- SetVisual ------------------------------------------------------------------

core::SettingsValues viewSettings(const char *key) {
    // Baseline for the view tests: the six blocks on, always-on-top and the graph off, log size 2.
    // The switches are text, so a test turns a block off by assigning "0".
    core::SettingsValues s;
    s.ProviderKey = key;
    s.Statistics = "1";
    s.Details = "1";
    s.Network = "1";
    s.WebSpace = "1";
    s.StatusBar = "1";
    s.Buttons = "1";
    s.AlwaysOnTop = "0";
    s.DUMeter = "0";
    s.LogWindowSize = "2";
    return s;
}

// For the blocks the result carries hide flags only, so with everything on they are all false.
// Always-on-top and the graph work the other way round: "1" sets topMost and showGraph.
TEST(SetVisual, HidesWhatTheViewSettingsSwitchOffAndNeverShows) {
    const VisualActions all = ComputeVisual(viewSettings("Telenet"), "10240", true);
    EXPECT_FALSE(all.hideStatistics || all.hideDetails || all.hideNetwork || all.hideWebSpace || all.hideStatusBar ||
                 all.hideButtons);
    EXPECT_FALSE(all.topMost);
    EXPECT_FALSE(all.showGraph);
    EXPECT_EQ(all.logSizeIndex, 2);

    core::SettingsValues off = viewSettings("Telenet");
    off.Statistics = off.Details = off.Network = off.WebSpace = off.StatusBar = off.Buttons = "0";
    off.AlwaysOnTop = off.DUMeter = "1";
    off.LogWindowSize = "4";
    const VisualActions none = ComputeVisual(off, "10240", true);
    EXPECT_TRUE(none.hideStatistics && none.hideDetails && none.hideNetwork && none.hideWebSpace &&
                none.hideStatusBar && none.hideButtons);
    EXPECT_TRUE(none.topMost);
    EXPECT_TRUE(none.showGraph);
    EXPECT_EQ(none.logSizeIndex, 4);
}

TEST(SetVisual, StatisticsHiddenForProvidersWithoutPercentages) {
    // Three rules meet here. Some keys hide the statistics whatever the maximum is, as "Xs4allnl"
    // does with 10240. Others, such as "Chello", hide them only when the maximum reads as 0, which
    // "abc" and the empty text also do; "-5" is not 0, so the block stays. Remaining keys ignore
    // the maximum, as "Telenet" with "0" shows. Keys match by case: "Other" hides, "other" does
    // not.
    const struct {
        const char *key;
        const char *maxTotal;
        bool hidden;
    } cases[] = {
        {"Xs4allnl", "10240", true}, {"Other", "10240", true},  {"Hccnet", "10240", true},
        {"Speedlinq", "10240", true}, {"Chello", "0", true},    {"Chello", "abc", true},   // leading number 0
        {"Chello", "", true},        {"Tele2", "0", true},      {"Chellonl", "0", true},
        {"Filternet", "0", true},    {"Solcon", "0", true},     {"Tiscalinl", "0", true},
        {"Chello", "10240", false},  {"Chello", "-5", false},   {"Tele2", "250", false},
        {"Telenet", "0", false},     {"Skynet", "10240", false}, {"other", "10240", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ComputeVisual(viewSettings(c.key), c.maxTotal, false).hideStatistics, c.hidden)
            << c.key << " " << c.maxTotal;
}

TEST(SetVisual, WebSpaceHiddenWithoutTheProvidersWebSpace) {
    // The web space setting is "1" in both calls, so the hiding in the first one does not come
    // from the view settings.
    EXPECT_TRUE(ComputeVisual(viewSettings("Edpnet"), "10240", false).hideWebSpace);
    EXPECT_FALSE(ComputeVisual(viewSettings("Telenet"), "10240", true).hideWebSpace);
}

TEST(SetVisual, LogSizeOutsideTheItemsChecksNone) {
    // Covers a number above the items, one below them, empty text and text that is no number. Each
    // must give an empty optional, not fall back to index 0 or to the baseline's 2.
    for (const char *bad : {"7", "-1", "", "x"}) {
        core::SettingsValues s = viewSettings("Telenet");
        s.LogWindowSize = bad;
        EXPECT_FALSE(ComputeVisual(s, "10240", true).logSizeIndex.has_value()) << bad;
    }
}

// ---- RebuildVisual ------------------------------------------------------------

PanelLayoutInput allShown() {
    // The block and row flags are left at their defaults, which EverythingShown relies on being
    // true. The web space needs its two conditions set here as well, or the input would describe a
    // provider without it.
    PanelLayoutInput in;
    in.designedHeight = kDesigned;
    in.hasWebSpace = true;
    in.mShowWebspaceChecked = true;
    return in;
}

TEST(RebuildVisual, EverythingShown) {
    // Each top is the previous top plus that block's height and gap. The gap is 105, except below
    // the details, where it is 110.
    const PanelLayout out = ComputeLayout(allShown());
    EXPECT_EQ(out.statisticsTop, 20);
    EXPECT_EQ(out.lblStatsTop, 1025);        // below the second bar: 615 + 300 + 110
    EXPECT_EQ(out.statisticsHeight, 1340);   // 1025 + 255 + 60
    EXPECT_EQ(out.detailsTop, 1465);         // 20 + 1340 + 105
    EXPECT_EQ(out.detailsHeight, 795);       // 480 + 255 + 60
    EXPECT_EQ(out.networkTop, 2370);         // 1465 + 795 + 110
    EXPECT_EQ(out.webSpaceTop, 3270);
    EXPECT_EQ(out.buttonsTop, 4170);
    EXPECT_EQ(out.gridTop, 4770);
    EXPECT_EQ(out.gridHeight, 2175);
    EXPECT_EQ(out.statusBarTop, 7050);
    // A negative shrink makes the window taller than designed: 7800 - (-40) = 7840.
    EXPECT_EQ(out.shrink, -40);
    EXPECT_EQ(out.windowHeight, kDesigned + 40);
}

TEST(RebuildVisual, EverythingHidden) {
    PanelLayoutInput in = allShown();
    in.statistics = in.details = in.network = in.webSpace = in.buttons = in.grid = in.statusBar = false;
    // Without this the web space would come back, because a hidden block is shown again when the
    // provider has web space and its item is checked.
    in.hasWebSpace = false;
    const PanelLayout out = ComputeLayout(in);
    // The tops are optionals, so this tests that none is set; a top of 0 would count as set and
    // fail.
    EXPECT_FALSE(out.statisticsTop || out.detailsTop || out.networkTop || out.webSpaceTop || out.buttonsTop ||
                 out.gridTop || out.statusBarTop);
    // Each term is a block's designed height plus its gap, and the status bar counts without one.
    // The sum is 7265, which leaves a window of 535.
    const int shrink = (1275 + 105) + (795 + 110) + (795 + 105) + (795 + 105) + (495 + 105) + (2175 + 105) + 300;
    EXPECT_EQ(out.shrink, shrink);
    EXPECT_EQ(out.windowHeight, kDesigned - shrink);
}

TEST(RebuildVisual, OneBarRowWithoutNote) {
    PanelLayoutInput in = allShown();
    in.powerBar1 = false;
    in.lblStats = false;
    const PanelLayout out = ComputeLayout(in);
    // With one bar row the frame starts from 255 instead of 615, and without the note it ends at
    // 665, so the details move up from 1465 to 790.
    EXPECT_EQ(out.statisticsHeight, 255 + 300 + 110);
    EXPECT_FALSE(out.lblStatsTop.has_value());
    EXPECT_EQ(out.detailsTop, 20 + 665 + 105);
    // The shares taken off the window are numbers of their own, not the loss in frame height: the
    // bar row takes 360 off the frame but 340 off the window.
    EXPECT_EQ(out.shrink, 340 + 265);
}

TEST(RebuildVisual, OneDetailsRow) {
    PanelLayoutInput in = allShown();
    // Dropping the row lowers the frame from 795 to 555. The -40 stays in the sum because the
    // statistics note is still shown.
    in.lblDetails1 = false;
    const PanelLayout out = ComputeLayout(in);
    EXPECT_EQ(out.detailsHeight, 240 + 255 + 60);
    EXPECT_EQ(out.networkTop, 1465 + 555 + 110);
    EXPECT_EQ(out.shrink, -40 + 245);
}

TEST(RebuildVisual, GridHeightByLogSizeAndTheLogGraph) {
    // Sizes 0 to 4 choose a height whatever the current one is. A size outside them keeps the
    // current height: 7 with 1675 stays 1675. With the graph shown, size 4 gives 2175 instead of
    // 3275.
    const struct {
        int size;
        bool graph;
        int current;
        int height;
    } cases[] = {
        {0, false, 2175, 1075}, {1, false, 2175, 1675}, {2, false, 1075, 2175}, {3, false, 2175, 2675},
        {4, false, 2175, 3275}, {4, true, 2175, 2175},  {7, false, 1675, 1675}, {-1, false, 2675, 2675},
    };
    for (const auto &c : cases) {
        PanelLayoutInput in = allShown();
        in.LogWindowSize = c.size;
        in.picDUMeter = c.graph;
        in.gridHeight = c.current;
        const PanelLayout out = ComputeLayout(in);
        EXPECT_EQ(out.gridHeight, c.height) << c.size;
        // A taller grid makes the window taller by the difference.
        EXPECT_EQ(out.windowHeight, kDesigned + 40 + (c.height - 2175)) << c.size;
        EXPECT_EQ(out.statusBarTop, 4770 + c.height + 105) << c.size;
    }
}

TEST(RebuildVisual, WebSpaceShownOnlyWithTheProvidersWebSpaceAndItsItemChecked) {
    // A block that is already shown stays stacked even without web space or the checked item, as
    // the fourth row expects; the two conditions matter only for bringing a hidden one back. Then
    // showNow is false while stacked is true.
    const struct {
        bool shown, has, checked;
        bool showNow;
        bool stacked;
    } cases[] = {
        {false, true, true, true, true},   {false, false, true, false, false}, {false, true, false, false, false},
        {true, false, false, false, true}, {true, true, true, true, true},
    };
    for (const auto &c : cases) {
        PanelLayoutInput in = allShown();
        in.webSpace = c.shown;
        in.hasWebSpace = c.has;
        in.mShowWebspaceChecked = c.checked;
        const PanelLayout out = ComputeLayout(in);
        EXPECT_EQ(out.showWebSpace, c.showNow);
        EXPECT_EQ(out.webSpaceTop.has_value(), c.stacked);
        // The buttons follow directly, so they move up by 795 + 105 = 900 when the web space is
        // not stacked.
        EXPECT_EQ(out.buttonsTop, c.stacked ? 4170 : 3270);
    }
}

// Every combination of the blocks and of the rows inside the two frames:
// visible blocks follow one another with their gaps from top 20, and each
// hidden block or row takes its designed share off the window.
TEST(RebuildVisual, EveryCombinationStacksWithoutGaps) {
    // Ten flags give 1024 masks: bits 0 to 6 are the blocks, bits 7 to 9 the rows inside the
    // frames.
    for (int mask = 0; mask < (1 << 10); ++mask) {
        PanelLayoutInput in;
        in.designedHeight = kDesigned;
        in.statistics = mask & 1;
        in.details = mask & 2;
        in.network = mask & 4;
        in.webSpace = mask & 8;
        in.buttons = mask & 16;
        in.grid = mask & 32;
        in.statusBar = mask & 64;
        in.powerBar1 = mask & 128;
        in.lblStats = mask & 256;
        in.lblDetails1 = mask & 512;
        // Keeps the web space block under the control of its mask bit; otherwise a cleared bit
        // could be overruled and the block shown again.
        in.hasWebSpace = false;
        const PanelLayout out = ComputeLayout(in);

        int expectedShrink = 0;
        int top = 20;
        // Models the stacking independently of ComputeLayout. A shown block must sit at the
        // running top and then pushes it down; a hidden one must have no top and adds its share.
        // The calls below must therefore stay in screen order, top to bottom.
        auto block = [&](bool shown, const std::optional<int> &gotTop, int height, int gap, int hiddenShare,
                         const char *name) {
            if (shown) {
                EXPECT_EQ(gotTop, top) << name << " mask " << mask;
                top += height + gap;
            } else {
                EXPECT_FALSE(gotTop.has_value()) << name << " mask " << mask;
                expectedShrink += hiddenShare;
            }
        };
        const int statsHeight = (in.powerBar1 ? 615 + 300 + 110 : 255 + 300 + 110) + (in.lblStats ? 255 + 60 : 0);
        if (in.statistics) {
            EXPECT_EQ(out.statisticsHeight, statsHeight) << mask;
            // Row shares count only while their frame is shown, since a hidden frame's share
            // already covers its rows. A shown note gives back 40, a hidden one takes 265.
            expectedShrink += (in.powerBar1 ? 0 : 340) + (in.lblStats ? -40 : 265);
        }
        block(in.statistics, out.statisticsTop, statsHeight, 105, 1380, "statistics");
        const int detailsHeight = in.lblDetails1 ? 795 : 555;
        if (in.details) {
            EXPECT_EQ(out.detailsHeight, detailsHeight) << mask;
            expectedShrink += in.lblDetails1 ? 0 : 245;
        }
        block(in.details, out.detailsTop, detailsHeight, 110, 905, "details");
        block(in.network, out.networkTop, 795, 105, 900, "network");
        block(in.webSpace, out.webSpaceTop, 795, 105, 900, "web space");
        block(in.buttons, out.buttonsTop, 495, 105, 600, "buttons");
        block(in.grid, out.gridTop, 2175, 105, 2280, "grid");
        // The last block, so its gap moves a top that nobody reads; the hidden share is the bare
        // 300.
        block(in.statusBar, out.statusBarTop, 300, 105, 300, "status bar");
        EXPECT_EQ(out.shrink, expectedShrink) << mask;
        EXPECT_EQ(out.windowHeight, kDesigned - expectedShrink) << mask;
    }
}

TEST(RebuildVisual, CallingTwiceGivesTheSameWindow) {
    // Uses an input with a non-zero shrink of 265, so a correction that piled up from call to call
    // would show as a second 265 off the window.
    PanelLayoutInput in = allShown();
    in.lblStats = false;
    const PanelLayout a = ComputeLayout(in);
    const PanelLayout b = ComputeLayout(in);
    EXPECT_EQ(a.windowHeight, b.windowHeight);
    EXPECT_EQ(a.statusBarTop, b.statusBarTop);
}

// ---- The window's own widgets ---------------------------------------------------

struct Window {
    // Owns the whole tree: the children are deleted by their Qt parents, so the raw pointers below
    // are valid only as long as this widget lives.
    std::unique_ptr<QWidget> top = std::make_unique<QWidget>();
    QWidget *fraStatistics, *PowerBar1, *lblStats, *fraDetails, *lblDetails1, *fraNetwork, *fraWebSpace, *cmdLogs,
        *Grid, *picDUMeter, *staStatus;
    Window() {
        auto child = [&](QWidget *parent) { return new QWidget(parent); };
        fraStatistics = child(top.get());
        PowerBar1 = child(fraStatistics);
        lblStats = child(fraStatistics);
        fraDetails = child(top.get());
        lblDetails1 = child(fraDetails);
        fraNetwork = child(top.get());
        fraWebSpace = child(top.get());
        cmdLogs = child(top.get());
        Grid = child(top.get());
        picDUMeter = child(top.get());
        staStatus = child(top.get());
        // The other children get neither show() nor hide() and are expected to count as shown, so
        // the graph needs an explicit hide() to count as hidden.
        picDUMeter->hide();
    }
    PanelWidgets widgets() const {
        // Filled by position with pointers of one type, so the compiler would not notice two
        // swapped entries; keep the order of the PanelWidgets fields.
        return {fraStatistics, PowerBar1, lblStats, fraDetails, lblDetails1, fraNetwork,
                fraWebSpace,   cmdLogs,   Grid,     picDUMeter, staStatus};
    }
    // The widgets decide the visibility flags, while allShown() supplies what no widget can tell,
    // such as the designed height and the web space conditions.
    PanelLayout layout() const { return ComputeLayout(DescribePanels(widgets(), allShown())); }
};

// Leaves out shrink, which the window height already reflects as both sides use the same designed
// height, and showWebSpace.
void expectSame(const PanelLayout &a, const PanelLayout &b, const char *what) {
    EXPECT_EQ(a.statisticsTop, b.statisticsTop) << what;
    EXPECT_EQ(a.statisticsHeight, b.statisticsHeight) << what;
    EXPECT_EQ(a.lblStatsTop, b.lblStatsTop) << what;
    EXPECT_EQ(a.detailsTop, b.detailsTop) << what;
    EXPECT_EQ(a.detailsHeight, b.detailsHeight) << what;
    EXPECT_EQ(a.networkTop, b.networkTop) << what;
    EXPECT_EQ(a.webSpaceTop, b.webSpaceTop) << what;
    EXPECT_EQ(a.buttonsTop, b.buttonsTop) << what;
    EXPECT_EQ(a.gridTop, b.gridTop) << what;
    EXPECT_EQ(a.gridHeight, b.gridHeight) << what;
    EXPECT_EQ(a.statusBarTop, b.statusBarTop) << what;
    EXPECT_EQ(a.windowHeight, b.windowHeight) << what;
}

TEST(RebuildVisual, HiddenWindowKeepsTheLayoutItHasOnScreen) {
    const PanelLayout expected = ComputeLayout(allShown());

    Window w;
    // QWidget::isVisible() is false for a child as long as its window is hidden, so a layout built
    // on it would lose every block here and in the tray.
    expectSame(w.layout(), expected, "never shown");
    w.top->show();
    expectSame(w.layout(), expected, "on screen");
    w.top->hide();
    expectSame(w.layout(), expected, "hidden in the tray");
    w.fraStatistics->hide();   // a hidden frame does not hide its rows for the layout
    // The row flags stay true in the expected input, matching rows that nobody hid themselves.
    PanelLayoutInput noStats = allShown();
    noStats.statistics = false;
    expectSame(w.layout(), ComputeLayout(noStats), "statistics hidden, window hidden");
    w.top->show();
    expectSame(w.layout(), ComputeLayout(noStats), "statistics hidden, window shown");
}

TEST(RebuildVisual, ControlsHiddenWhileTheWindowIsInTheTrayCount) {
    Window w;
    w.top->show();
    w.top->hide();
    w.PowerBar1->hide();
    w.lblStats->hide();
    w.lblDetails1->hide();
    w.fraNetwork->hide();
    w.cmdLogs->hide();
    w.picDUMeter->show();   // shown while its window is hidden: counts as shown
    PanelLayoutInput in = allShown();
    in.powerBar1 = in.lblStats = in.lblDetails1 = in.network = in.buttons = false;
    in.picDUMeter = true;
    const PanelLayout hidden = w.layout();
    expectSame(hidden, ComputeLayout(in), "window hidden");
    w.top->show();
    expectSame(w.layout(), hidden, "window shown again");
    // Fixed numbers besides the comparison, so the test also fails if both sides agree on a wrong
    // height: 255 + 300 + 110 and 240 + 255 + 60.
    EXPECT_EQ(hidden.statisticsHeight, 665);
    EXPECT_EQ(hidden.detailsHeight, 555);
}

TEST(RebuildVisual, MissingControlsReadAsHidden) {
    // A default PanelWidgets holds null pointers. The base input has these flags true, so the
    // false values must come from the missing widgets.
    const PanelLayoutInput in = DescribePanels(PanelWidgets(), allShown());
    EXPECT_FALSE(in.statistics || in.details || in.network || in.webSpace || in.buttons || in.grid || in.statusBar);
}

} // namespace
