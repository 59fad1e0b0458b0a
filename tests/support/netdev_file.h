// A fixture /proc/net/dev for the traffic service run as a real process:
// the loopback and eth0 with the given counters.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

// The file's text: its two heading lines, the loopback, and eth0.
inline QByteArray NetDevText(qint64 received, qint64 sent) {
    QByteArray text =
        "Inter-|   Receive                                                |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
        "    lo:  999999     100    0    0    0     0          0         0   999999     100    0    0    0     0       0          0\n";
    text += "  eth0: " + QByteArray::number(received) + " 10 0 0 0 0 0 0 " + QByteArray::number(sent) +
            " 20 0 0 0 0 0 0\n";
    return text;
}

// Writes the file whole and renames it into place, so that the service
// never reads half of it.
inline void WriteNetDev(const QString &path, qint64 received, qint64 sent) {
    QFile f(path + QStringLiteral(".new"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(NetDevText(received, sent));
    f.close();
    ASSERT_TRUE(QFile::remove(path) || !QFile::exists(path));
    ASSERT_TRUE(f.rename(path));
}

} // namespace testsupport
