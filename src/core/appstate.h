#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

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

    // Texts replaced by "********" before anything reaches the debug log,
    // besides the account password (see debuglog.h).
    QStringList DebugSecrets;
    // UpdateIdleCounter's memory between calls: the time of the previous
    // call and of the last user activity seen.
    QDateTime IdleLastCall;
    QDateTime IdleLastActivity;
};

} // namespace core
