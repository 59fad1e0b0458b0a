// Where the traffic service reads and writes: the system tree (optionally a
// fixture tree under $VONDREL_SYSROOT), the data folder and the store keys.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace trafficd {

// Store keys (machine hive).
inline const QString kServiceKey = QStringLiteral("Software\\Vondrel\\Service");
inline const QString kAdaptersKey = QStringLiteral("Software\\Vondrel\\Service\\Adapters");
inline const QString kSettingsKey = QStringLiteral("Software\\Vondrel\\Service\\Settings");
inline const QString kNetworkStats = QStringLiteral("NetworkStats");
// The service's own running state (one value, written in one step).
inline const QString kStateValue = QStringLiteral("TrafficState");
inline const QString kLogFileName = QStringLiteral("PELLOR-TrafficMonitor.log");

// The file beside the store that receives the running state once a minute
// (see StateFile: a single page written, where a commit to the store writes
// four). The store receives it at the day's end and on exit; the file is
// removed once the store holds the last state.
inline QString runningStateFile(const QString &storePath) { return storePath + QStringLiteral(".trafficd-state"); }

// The folder standing in for "/": $VONDREL_SYSROOT, empty for the real root.
QString sysRoot();
// path is absolute ("/proc/net/dev"); the result is under sysRoot().
QString systemPath(const QString &path);
// The data folder: $XDG_DATA_HOME/Vondrel, default ~/.local/share/Vondrel.
QString dataFolder();

// The whole content of a small regular file (sysfs, procfs), nullopt when it
// cannot be read or is no regular file (a FIFO is not waited on). Reading
// stops past most bytes.
std::optional<QByteArray> readSmallFile(const QString &path, qsizetype most = qsizetype(1) << 20);
// The first line of a small file, trimmed; empty when unreadable.
QString readLine(const QString &path);
// The first line of a file's text, trimmed.
QString firstLine(const QByteArray &text);

// Identity of the running boot: the kernel's boot id, else the boot time of
// /proc/stat; empty when neither can be read.
QString bootIdentity();

} // namespace trafficd
