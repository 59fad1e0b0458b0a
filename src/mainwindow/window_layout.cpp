#include "mainwindow/window_layout.h"

#include "base/values.h"
#include "core/provider_catalogue.h"

#include <QWidget>

namespace mainwindow {

namespace {

constexpr int kStatisticsHeight = 1275;
constexpr int kDetailsHeight = 795;
constexpr int kGridHeight = 2175;
constexpr int kGap = 105;
constexpr int kDetailsGap = 110;

} // namespace

VisualActions ComputeVisual(const core::SettingsValues &s, const QString &maxTotal, bool hasWebSpace) {
    VisualActions a;
    const QString &key = s.ProviderKey;
    const core::ProviderDescriptor *provider = core::ProviderDescriptorOf(key);
    const core::StatisticsRows statistics = provider ? provider->statistics : core::StatisticsRows::Shown;
    if (statistics == core::StatisticsRows::WhileLimit && vb::Val(maxTotal) == 0)
        a.hideStatistics = true;
    // A block is hidden by its flag "0" only; showing it is the View menu's.
    if (!s.notZero(core::setting::Statistics) || statistics == core::StatisticsRows::Hidden)
        a.hideStatistics = true;
    a.hideDetails = !s.notZero(core::setting::Details);
    a.hideNetwork = !s.notZero(core::setting::Network);
    a.hideWebSpace = !s.notZero(core::setting::WebSpace) || !hasWebSpace;
    a.hideStatusBar = !s.notZero(core::setting::StatusBar);
    a.hideButtons = !s.notZero(core::setting::Buttons);
    a.topMost = s.flag(core::setting::AlwaysOnTop);
    a.showGraph = s.flag(core::setting::DUMeter);
    a.logSizeIndex = s.choice(core::setting::LogWindowSize);
    return a;
}

PanelLayout ComputeLayout(const PanelLayoutInput &in) {
    PanelLayout out;
    int top = 20;
    int shrink = 0;

    // 1. Statistics: one or two bar rows, with or without the note line.
    if (in.statistics) {
        out.statisticsTop = top;
        int bottom;
        if (in.powerBar1) {
            bottom = in.powerBar1Top + in.powerBar1Height + 110;
        } else {
            bottom = in.powerBar0Top + in.powerBar0Height + 110;
            shrink += 340;
        }
        if (in.lblStats) {
            out.lblStatsTop = bottom;
            bottom = bottom + in.lblStatsHeight + 60;
            shrink -= 40;
        } else {
            shrink += 265;
        }
        out.statisticsHeight = bottom;
        top += bottom + kGap;
    } else {
        shrink += kStatisticsHeight + kGap;
    }

    // 2. Details: one or two rows.
    if (in.details) {
        out.detailsTop = top;
        int bottom;
        if (in.lblDetails1) {
            bottom = in.lblDetails1Top + in.lblDetails1Height + 60;
        } else {
            bottom = in.lblDetails0Top + in.lblDetails0Height + 60;
            shrink += 245;
        }
        out.detailsHeight = bottom;
        top += bottom + kDetailsGap;
    } else {
        shrink += kDetailsHeight + kDetailsGap;
    }

    // 3. Network.
    if (in.network) {
        out.networkTop = top;
        top += in.networkHeight + kGap;
    } else {
        shrink += in.networkHeight + kGap;
    }

    // 4. Web space, shown again when the provider has it and its item is checked.
    bool webSpace = in.webSpace;
    if (in.hasWebSpace && in.mShowWebspaceChecked) {
        out.showWebSpace = true;
        webSpace = true;
    }
    if (webSpace) {
        out.webSpaceTop = top;
        top += in.webSpaceHeight + kGap;
    } else {
        shrink += in.webSpaceHeight + kGap;
    }

    // 5. Grid height by the log size; the log graph keeps the designed height.
    int gridHeight = in.gridHeight;
    const int size = in.LogWindowSize;
    if (size == 0)
        gridHeight = 1075;
    else if (size == 1)
        gridHeight = 1675;
    else if (size == 2)
        gridHeight = 2175;
    else if (size == 3)
        gridHeight = 2675;
    else if (size == 4)
        gridHeight = 3275;
    if (in.picDUMeter)
        gridHeight = kGridHeight;
    out.gridHeight = gridHeight;

    // 6. Buttons.
    if (in.buttons) {
        out.buttonsTop = top;
        top += in.buttonHeight + kGap;
    } else {
        shrink += in.buttonHeight + kGap;
    }

    // 7. Grid (and the log graph at its place).
    if (in.grid) {
        out.gridTop = top;
        top += gridHeight + kGap;
        shrink += kGridHeight - gridHeight;
    } else {
        shrink += kGridHeight + kGap;
    }

    // 8. Status bar: no gap below it.
    if (in.statusBar) {
        out.statusBarTop = top;
        top += in.statusBarHeight + kGap;
    } else {
        shrink += in.statusBarHeight;
    }

    out.shrink = shrink;
    out.windowHeight = in.designedHeight - shrink;
    return out;
}

bool ShownForLayout(const QWidget *w) {
    // A widget starts out hidden until its window is first shown; only a
    // hide() of its own counts here.
    return w && !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

PanelLayoutInput DescribePanels(const PanelWidgets &w, PanelLayoutInput in) {
    in.statistics = ShownForLayout(w.fraStatistics);
    in.powerBar1 = ShownForLayout(w.PowerBar1);
    in.lblStats = ShownForLayout(w.lblStats);
    in.details = ShownForLayout(w.fraDetails);
    in.lblDetails1 = ShownForLayout(w.lblDetails1);
    in.network = ShownForLayout(w.fraNetwork);
    in.webSpace = ShownForLayout(w.fraWebSpace);
    in.buttons = ShownForLayout(w.cmdLogs);
    in.grid = ShownForLayout(w.Grid);
    in.picDUMeter = ShownForLayout(w.picDUMeter);
    in.statusBar = ShownForLayout(w.staStatus);
    return in;
}

} // namespace mainwindow
