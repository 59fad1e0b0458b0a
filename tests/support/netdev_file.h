// A fixture /proc/net/dev for the traffic service run as a real process:
// the loopback and eth0 with the given counters.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <cstdio>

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

// Writes the file whole and renames it over the old one in one step, so
// that the service never reads half of it nor finds it missing.
inline bool ReplaceNetDev(const QString &path, qint64 received, qint64 sent) {
    const QString staged = path + QStringLiteral(".new");
    QFile f(staged);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray text = NetDevText(received, sent);
    const bool written = f.write(text) == text.size();
    f.close();
    return written && ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()) == 0;
}

inline void WriteNetDev(const QString &path, qint64 received, qint64 sent) {
    ASSERT_TRUE(ReplaceNetDev(path, received, sent)) << path.toStdString();
}

} // namespace testsupport
