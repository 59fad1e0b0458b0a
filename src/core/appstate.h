#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace core {

// Run-time paths and flags.
struct AppState {
    QString AppDataPath;      // the user's application-data folder (the data folder is AppDataPath + "/Vondrel")
    QString StatsSection;     // "Account\" + login, or "Account\DUMeter"
    QString CommandLine;      // the program's arguments joined by single blanks
    bool DebugMode = false;
    bool CommandLineMode = false;
    bool Updating = false;
    bool FetchOK = false;
    bool WarningBusy = false;
    bool UpdateCheckRunning = false;
    bool SyncPending = false;
    // The debug log's place holds something that is no file: said once.
    bool DebugLogRefused = false;

    // Texts replaced by "********" before anything reaches the debug log,
    // besides the account password (see debuglog.h).
    QStringList DebugSecrets;
    // UpdateIdleCounter's memory between calls: the time the previous
    // call's reading was answered, the idle time read then (milliseconds),
    // the time of the last user activity seen and whether that activity was
    // input the session reported (rather than a call with nothing to
    // compare).
    QDateTime IdleLastCall;
    std::optional<std::uint64_t> IdleLastReading;
    QDateTime IdleLastActivity;
    bool IdleLastActivityWasInput = false;
    // Idle minutes counted by the main window's speed-test timer.
    int32_t IdleCounter = 0;
    int32_t SpeedTestIdleCounter = 0;

    // Edge docking is hooked (set by DockingHook, cleared by DockingUnhook).
    bool Docked = false;
    // Result of the monitor test of the last window-position restore.
    bool FormOnMonitor = false;
    // The default browser found for this run: its program, the arguments of
    // its desktop entry (the address's place kept as a field code) and the
    // lookup code (32 and above: found). Looked up again while the program
    // path is shorter than 4 characters.
    QString BrowserPath;
    QStringList BrowserArgs;
    long BrowserCode = 0;
};

} // namespace core
