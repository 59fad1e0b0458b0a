// Real processes for tests: a private session bus, and programs started with
// their own environment, ended when the object goes.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

// A private D-Bus session bus (dbus-daemon), stopped when the object goes.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    bool isRunning() const { return !address_.isEmpty(); }
    QString address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

class Programs {
public:
    ~Programs();
    // Starts program with arguments and the given environment; the process
    // belongs to this object.
    QProcess *start(const QString &program, const QStringList &arguments, const QProcessEnvironment &env);
    void stopAll();

private:
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// Waits, pumping events, until condition holds or ms pass.
bool WaitUntil(const std::function<bool()> &condition, int ms);

// Runs events until a timer of ms, started now, has fired (false when that
// takes longer than boundMs). Timers fire in the order they fall due, so by
// then every timer that was due within ms has fired too, however late a busy
// machine runs them.
bool RunTimersDueWithin(int ms, int boundMs = 30000);

// Whether a process runs whose command line names path (a script or program
// the test planted). A detached start returns once the started program has
// replaced the forked copy of the test, so from then on such a process is
// seen here until it ends.
bool ProgramRunning(const QString &path);

} // namespace testsupport
