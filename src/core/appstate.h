#pragma once

#include <QString>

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
};

} // namespace core
