// The main window's column of blocks: which blocks the view settings hide
// (SetVisual) and how the visible ones stack (RebuildVisual), as functions of
// a description of the window's panels. Lengths are twips, relative to the
// window's client area (a frame's children relative to the frame).
#pragma once

#include "core/settings_values.h"

#include <QString>
#include <optional>

class QWidget;

namespace mainwindow {

// ---- SetVisual ----------------------------------------------------------------

struct VisualActions {
    // Each: uncheck the block's View item and hide the block. Nothing is shown here.
    bool hideStatistics = false;   // mShowStatistics, fraStatistics
    bool hideDetails = false;      // mShowDetails, fraDetails
    bool hideNetwork = false;      // mShowNetwork, fraNetwork
    bool hideWebSpace = false;     // mShowWebspace, fraWebSpace
    bool hideStatusBar = false;    // mShowStatusBar, staStatus
    bool hideButtons = false;      // mShowButtons, cmdLogs, cmdExit, cmdUpdate
    bool topMost = false;          // check mAlwaysOnTop, make the window topmost with activation
    bool showGraph = false;        // check mShowDUMeter, show frmGraph
    // Uncheck every mLogSize item, then check this one (nullopt: none checked).
    std::optional<int> logSizeIndex;
};

// From the view settings as read (Statistics, Details, Network, WebSpace,
// StatusBar, Buttons, AlwaysOnTop, DUMeter, LogWindowSize), the provider key
// and its MaxTotal, and whether the provider has web space.
VisualActions ComputeVisual(const core::SettingsValues &settings, const QString &maxTotal, bool hasWebSpace);

// ---- RebuildVisual ----------------------------------------------------------

// What the layout reads of the window. "Shown" is the control's own flag
// (not hidden by a call), whatever the window's state: a window in the tray
// keeps the layout it has on screen.
struct PanelLayoutInput {
    bool statistics = true;    // fraStatistics
    bool powerBar1 = true;     // PowerBar(1)
    bool lblStats = true;
    bool details = true;       // fraDetails
    bool lblDetails1 = true;   // lblDetails(1)
    bool network = true;       // fraNetwork
    bool webSpace = true;      // fraWebSpace
    bool buttons = true;       // cmdLogs
    bool grid = true;          // Grid
    bool picDUMeter = false;   // the log bar graph
    bool statusBar = true;     // staStatus

    bool hasWebSpace = false;
    bool mShowWebspaceChecked = true;
    int LogWindowSize = 2;   // 0..4; any other: the grid keeps its height

    // Current geometry (the design's values unless the window changed them).
    int powerBar0Top = 255, powerBar0Height = 300;
    int powerBar1Top = 615, powerBar1Height = 300;
    int lblStatsHeight = 255;
    int lblDetails0Top = 240, lblDetails0Height = 255;
    int lblDetails1Top = 480, lblDetails1Height = 255;
    int networkHeight = 795;
    int webSpaceHeight = 795;
    int buttonHeight = 495;
    int gridHeight = 2175;
    int statusBarHeight = 300;

    int designedHeight = 0;    // DesignedHeight
};

struct PanelLayout {
    // nullopt: the control is hidden and keeps its top (and height).
    std::optional<int> statisticsTop, statisticsHeight, lblStatsTop;
    std::optional<int> detailsTop, detailsHeight;
    std::optional<int> networkTop;
    bool showWebSpace = false;          // make fraWebSpace visible first
    std::optional<int> webSpaceTop;
    std::optional<int> buttonsTop;      // cmdLogs, cmdExit and cmdUpdate
    int gridHeight = 2175;              // Grid
    std::optional<int> gridTop;         // Grid and picDUMeter
    std::optional<int> statusBarTop;
    int shrink = 0;
    int windowHeight = 0;               // DesignedHeight - shrink
};

PanelLayout ComputeLayout(const PanelLayoutInput &in);

// The controls the layout reads, for DescribePanels (null pointers read as hidden).
struct PanelWidgets {
    const QWidget *fraStatistics = nullptr, *PowerBar1 = nullptr, *lblStats = nullptr;
    const QWidget *fraDetails = nullptr, *lblDetails1 = nullptr;
    const QWidget *fraNetwork = nullptr, *fraWebSpace = nullptr;
    const QWidget *cmdLogs = nullptr, *Grid = nullptr, *picDUMeter = nullptr, *staStatus = nullptr;
};

// A control counts as shown unless it was hidden itself (hide() or
// setVisible(false) on it), so a hidden window or frame, or a window not yet
// shown, does not change its children's layout.
bool ShownForLayout(const QWidget *w);

// base with its visibility flags read from the widgets.
PanelLayoutInput DescribePanels(const PanelWidgets &widgets, PanelLayoutInput base = PanelLayoutInput());

} // namespace mainwindow
