// Starting the traffic service pellor-trafficd when none counts for the
// program's store. The service holds a lock on a file beside the store while
// it runs; the program tests that lock at load and, when it is free, starts
// the service itself: through the user's systemd manager when the service's
// user unit is installed and the store is the default one, else the
// executable beside the program or on PATH, detached from the program.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <QStringList>

namespace core {

// The environment variable that turns the start off ("1").
inline constexpr const char *kNoServiceStartVariable = "VONDREL_NO_SERVICE_START";

// The service's lock file for a store.
QString TrafficServiceLockPath(const QString &storePath);

// True when a service holds the lock of this store.
bool TrafficServiceRunning(const QString &storePath);

struct TrafficServiceStart {
    enum Outcome {
        AlreadyRunning, // a service counts for the store
        Disabled,       // VONDREL_NO_SERVICE_START=1
        Started,        // started; how says detail
        Failed,         // no service could be started; detail says why
    };
    Outcome outcome = Failed;
    QString detail;
};

// Where the executable is looked for: beside the program, then on PATH.
// Empty when there is none that can be run.
QString FindTrafficServiceExecutable(const QString &programDir, const QString &path);

// Starts program with arguments in a new session, detached (the program
// does not wait for it and it does not end with the program), with standard
// input and output on /dev/null and no other descriptor of this process.
// Its standard error is errorOutput when that is a descriptor (SIGPIPE then
// ignored, so the reader may go), else /dev/null. False, with the reason in
// error, when it could not be run.
bool SpawnDetached(const QString &program, const QStringList &arguments, QString &error, int errorOutput = -1);

// How long the start waits for a started service to take the store's lock.
inline constexpr int kServiceStartWaitMs = 10000;

// Reads a started service's standard error (the read end errorOutput) until
// it holds the store's lock or timeoutMs have passed (nullopt), or it ended
// without holding it: what it wrote then.
std::optional<QByteArray> WaitForTrafficService(int errorOutput, const QString &storePath, int timeoutMs);

// Checks the store's service and starts one when none runs.
TrafficServiceStart EnsureTrafficService(const QString &storePath);

} // namespace core
