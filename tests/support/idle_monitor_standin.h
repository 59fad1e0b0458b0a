// A desktop's idle monitor on a private session bus, served by
// python-dbusmock: one service, one object, one interface, whose idle-time
// method answers what the test last set; or one that takes every question
// and answers none (silent_idle_monitor.py).
#pragma once

#include "support/dbus_signal_log.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QVariant>
#include <memory>

namespace testsupport {

class IdleMonitorStandIn {
public:
    IdleMonitorStandIn() = default;
    ~IdleMonitorStandIn();
    IdleMonitorStandIn(const IdleMonitorStandIn &) = delete;
    IdleMonitorStandIn &operator=(const IdleMonitorStandIn &) = delete;

    // Starts the private bus alone; false with the reason when a part is
    // not installed or does not come up.
    bool startBus(QString *why);
    // Serves service at objectPath with interface on the bus (startBus
    // first); false with the reason when it does not appear.
    bool serve(const QString &service, const QString &objectPath, const QString &interface, QString *why);
    // Makes method answer value with the D-Bus signature outSig ("t", "u").
    bool answer(const QString &method, const QString &outSig, qulonglong value);
    // Makes method answer, at each call, the time since lastInputMs
    // (milliseconds since the epoch) by the stand-in's clock, in whole units
    // of unitMs: a desktop's idle time running on in real time from the
    // user's last input.
    // lateEveryOtherMs: every second call takes that long before it reads
    // the time and answers, as a desktop on a busy machine does.
    bool answerIdleSince(const QString &method, const QString &outSig, qint64 lastInputMs, int unitMs = 1,
                         int lateEveryOtherMs = 0);

    // Serves GNOME's idle monitor (org.gnome.Mutter.IdleMonitor's
    // GetIdletime) on the bus (startBus first) as a monitor that takes each
    // question and never answers it; false with the reason when it does not
    // appear.
    bool serveWithoutAnswers(QString *why);
    // The questions the silent monitor has taken so far.
    qsizetype questionsTaken() const;

    QDBusConnection bus() const { return *bus_; }

private:
    QProcess daemon_;
    QProcess mock_;
    std::unique_ptr<QDBusConnection> bus_;
    QString connectionName_, address_, service_, path_;
    std::unique_ptr<DBusSignalLog> asked_;
};

} // namespace testsupport
