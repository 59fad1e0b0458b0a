// Calls that go up from the core to the windows, through interfaces the
// windows implement and the context holds.
#pragma once

#include <QString>

namespace core {

// The window registry: single instances of the windows.
class FormRegistry {
public:
    virtual ~FormRegistry() = default;
    // Loaded windows whose name equals formName, ignoring letter case.
    virtual int countLoaded(const QString &formName) const = 0;
};

// Effects of loading the settings on windows and timers.
// LoadSettings calls these in its own order on every run; the window that owns
// each behaviour implements it.
class SettingsEffects {
public:
    virtual ~SettingsEffects() = default;

    // Edge docking of a window ("frmMain", "frmDiskInfo", "frmGraph"); the
    // docking unit keeps whether docking is active.
    virtual bool Docked() const = 0;
    virtual void DockingHook(const QString &formName) = 0;
    virtual void DockingUnhook(const QString &formName) = 0;
    // The main window's own taskbar button on or off.
    virtual void SetProgramTaskbar(bool shown) = 0;
    // The speed tray icon's host: action 0 adds the icon, 2 removes it.
    virtual void UpdateSpeedTrayIcon(int action) = 0;
    // A timer of the main window by name: "tmrWinAmp", "tmrFlashFxP",
    // "tmrDiskActivity", "tmrDiskVolume".
    virtual void SetTimerEnabled(const QString &timerName, bool enabled) = 0;
    // The usage log: the traffic-monitor log, or the provider's own log.
    virtual void LoadTrafficMonitorLog() = 0;
    virtual void LoadProviderLog(const QString &providerKey) = 0;
    // The provider menu of a window ("frmMain", "FrmSysTray").
    virtual void SetProviderMenu(const QString &formName) = 0;
    // The disk monitor.
    virtual void SetDriveShowProperties() = 0;
    virtual void FillHardDiskActivityInfo() = 0;
    virtual void FillHardDiskVolumeInfo() = 0;
    virtual void UpdateHardDiskTrayList() = 0;
    // Number of per-drive tray forms the main window holds.
    virtual int DiskTrayFormCount() const = 0;
};

// The main window's status bar, first panel: where the fetch and the page
// checks show their status and failure texts.
class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void SetStatusText(const QString &text) = 0;
};

// The main window's month menu (mMonthItem, indices 0 to 11 for January to
// December). Provider modules that fetch a chosen month move its check mark;
// they touch nothing but the items' checked state.
class MonthMenu {
public:
    virtual ~MonthMenu() = default;
    virtual void SetMonthItemChecked(int index, bool checked) = 0;
};

// Unchecks all twelve month items and checks the one with this index (0 to 11);
// nothing happens when no month menu is installed or the index is outside.
void CheckOnlyMonthItem(int index);

} // namespace core
