// Termination requests from outside (SIGTERM, SIGINT, SIGHUP at logout) turned
// into an ordinary call on the event loop, so the program ends the same clean
// way as from its own Exit command. A pipe carries the signal from the handler
// to a socket notifier.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace platform {

class TerminationSignals : public QObject {
public:
    // Installs the handlers; onRequest runs on the event loop with the signal
    // number, once per signal received. One instance per process.
    explicit TerminationSignals(std::function<void(int)> onRequest, QObject *parent = nullptr);
    ~TerminationSignals() override;
    bool isActive() const { return notifier_ != nullptr; }

private:
    void readPipe();
    std::function<void(int)> onRequest_;
    QSocketNotifier *notifier_ = nullptr;
};

// A write to a connection whose other end went away (the display's at a
// logout, a bus's, a server's) fails with EPIPE instead of ending the
// process, so the program still ends its own way. A handler that does
// nothing rather than an ignored signal: a program started later gets the
// default back.
void SurviveBrokenPipes();

// Keeps the process from writing a core dump (it may hold account
// passwords): no core file and not dumpable.
void DisableCoreDumps();

} // namespace platform
