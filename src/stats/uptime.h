// How long the computer has been running, the longest run seen (the setting
// "UptimeRecord" of section "Premium") and the one-line uptime text sent as
// a signature. The up time comes from /proc/uptime, the system's name from
// PRETTY_NAME of /etc/os-release (both under $VONDREL_SYSROOT when it is set).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace stats {

class CUpTime {
public:
    // Stored only: the measurement always reads the local computer.
    QString ComputerName() const { return computerName_; }
    void setComputerName(const QString &name) { computerName_ = name; }
    QString Uptime() const { return uptime_; }
    int32_t Total() const { return total_; }

    // Reads the up time; on success sets Total and Uptime and returns true.
    // An unreadable or malformed /proc/uptime changes nothing.
    bool Capture();

    // "2d 03h 04m 05s": each unit shown when it or the unit above it is not
    // zero (days when not zero); the text may end in a blank; 0 gives "".
    static QString TickToString(const int32_t &seconds);

private:
    QString computerName_;
    int32_t total_ = 0;
    QString uptime_;
};

// Whole seconds of the first field of /proc/uptime's text (fraction
// dropped); nullopt for a text of another shape or beyond 32 bits.
std::optional<int32_t> ParseUptime(const QByteArray &text);

// PRETTY_NAME of an os-release text, its quoting and escapes undone as
// os-release(5) describes them; "" when the text has none.
QString OsReleasePrettyName(const QByteArray &text);

// The system's name: PRETTY_NAME of /etc/os-release, else "Linux".
QString GetWindowsName();

// "<name> / Uptime: <uptime> / Record: <record>", or "<name> / Uptime info
// not found" when the up time cannot be read. A record beaten by the current
// up time is saved at once, so the record shown includes the current run.
QString UptimeSummary();

} // namespace stats
