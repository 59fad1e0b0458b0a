// A fixture system tree for the traffic service: /proc/net/dev with counters
// a test advances, /sys/class/net/<if>/... and the boot id, under a folder
// that VONDREL_SYSROOT points at.
#pragma once

#include "support/tempenv.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QDebug>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace trafficdtest {

struct Link {
    int ifindex;
    int type;            // the kernel's link type number (1 Ethernet, 512 PPP, 772 loopback...)
    QString devtype;     // uevent DEVTYPE, empty for none
    QString address;     // hardware address
    QString speed;       // Mbit/s text as sysfs shows it ("1000", "-1"); empty: no file
    bool onDevice = false; // a card's interface (sysfs "device"), whose speed the kernel knows
};

class NetFixture {
public:
    explicit NetFixture(testsupport::TempEnv &env) : root_(env.root() + QStringLiteral("/sysroot")) {
        QDir().mkpath(root_ + QStringLiteral("/proc/net"));
        QDir().mkpath(root_ + QStringLiteral("/proc/sys/kernel/random"));
        QDir().mkpath(root_ + QStringLiteral("/sys/class/net"));
        env.setEnv("VONDREL_SYSROOT", root_);
        setBootId(QStringLiteral("boot-1"));
    }

    QString root() const { return root_; }
    QString devPath() const { return root_ + QStringLiteral("/proc/net/dev"); }

    // Declares an interface in /sys/class/net and gives it counters.
    void addLink(const QString &name, const Link &link, quint64 rx = 0, quint64 tx = 0) {
        const QString dir = root_ + QStringLiteral("/sys/class/net/") + name;
        QDir().mkpath(dir);
        put(dir + QStringLiteral("/ifindex"), QByteArray::number(link.ifindex) + '\n');
        put(dir + QStringLiteral("/type"), QByteArray::number(link.type) + '\n');
        put(dir + QStringLiteral("/address"), link.address.toUtf8() + '\n');
        put(dir + QStringLiteral("/uevent"),
            "INTERFACE=" + name.toUtf8() + "\nIFINDEX=" + QByteArray::number(link.ifindex) + '\n' +
                (link.devtype.isEmpty() ? QByteArray() : "DEVTYPE=" + link.devtype.toUtf8() + '\n'));
        if (!link.speed.isEmpty())
            put(dir + QStringLiteral("/speed"), link.speed.toUtf8() + '\n');
        if (link.onDevice)
            QDir().mkpath(dir + QStringLiteral("/device"));
        set(name, rx, tx);
    }

    // The name the interface of that index has now (empty when none).
    QString nameOf(int ifindex) const {
        const QDir net(root_ + QStringLiteral("/sys/class/net"));
        for (const QString &name : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(net.filePath(name) + QStringLiteral("/ifindex"));
            if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed().toInt() == ifindex)
                return name;
        }
        return QString();
    }

    // The kernel's rename: the same interface (index, counters, place in
    // /proc/net/dev) under another name.
    void renameLink(const QString &from, const QString &to) {
        const QString net = root_ + QStringLiteral("/sys/class/net/");
        ASSERT_TRUE(QDir().rename(net + from, net + to));
        put(net + to + QStringLiteral("/uevent"), "INTERFACE=" + to.toUtf8() + '\n');
        renameCounters(from, to);
    }
    // The rename as /proc/net/dev alone shows it.
    void renameCounters(const QString &from, const QString &to) {
        for (auto &e : counters_)
            if (e.first == from)
                e.first = to;
    }
    // /sys shows the interface no more (a /sys of another network
    // namespace); /proc/net/dev still does.
    void hideFromSys(const QString &name) {
        ASSERT_TRUE(QDir(root_ + QStringLiteral("/sys/class/net/") + name).removeRecursively());
    }
    // The link speed the driver reports now (Mbit/s as sysfs shows it).
    void setSpeed(const QString &name, const QString &speed) {
        put(root_ + QStringLiteral("/sys/class/net/") + name + QStringLiteral("/speed"), speed.toUtf8() + '\n');
    }
    // The interface deleted: gone from /sys and /proc/net/dev.
    void removeLink(const QString &name) {
        ASSERT_TRUE(QDir(root_ + QStringLiteral("/sys/class/net/") + name).removeRecursively());
        remove(name);
    }

    void set(const QString &name, quint64 rx, quint64 tx) {
        auto it = std::find_if(counters_.begin(), counters_.end(), [&](const auto &e) { return e.first == name; });
        if (it == counters_.end())
            counters_.push_back({name, {rx, tx}});
        else
            it->second = {rx, tx};
    }
    void add(const QString &name, quint64 rx, quint64 tx) {
        for (auto &e : counters_)
            if (e.first == name) {
                e.second.first += rx;
                e.second.second += tx;
                return;
            }
        set(name, rx, tx);
    }
    void remove(const QString &name) {
        counters_.erase(std::remove_if(counters_.begin(), counters_.end(), [&](const auto &e) { return e.first == name; }),
                        counters_.end());
    }

    // The file as the kernel writes it.
    QByteArray devText() const {
        QByteArray out = "Inter-|   Receive                                                |  Transmit\n"
                         " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs "
                         "drop fifo colls carrier compressed\n";
        for (const auto &[name, c] : counters_) {
            out += name.toUtf8().rightJustified(6) + ": " + QByteArray::number(c.first).rightJustified(8) +
                   "     100    0    0    0     0          0         0 " +
                   QByteArray::number(c.second).rightJustified(8) + "     100    0    0    0     0       0          0\n";
        }
        return out;
    }
    // Writes /proc/net/dev whole (a new file renamed into place).
    void writeDev() const { writeDevRaw(devText()); }
    void writeDevRaw(const QByteArray &text) const { put(devPath(), text); }
    void removeDev() const { QFile::remove(devPath()); }

    void setBootId(const QString &id) const {
        put(root_ + QStringLiteral("/proc/sys/kernel/random/boot_id"), id.toUtf8() + '\n');
    }

    static void put(const QString &path, const QByteArray &data) {
        const QString tmp = path + QStringLiteral(".new");
        QFile f(tmp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << tmp.toStdString();
        ASSERT_EQ(f.write(data), data.size());
        f.close();
        ASSERT_TRUE(::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) == 0);
    }

private:
    QString root_;
    std::vector<std::pair<QString, std::pair<quint64, quint64>>> counters_;
};

// Many busy interfaces on a fixture tree ("veth0", "veth1"... by index
// from 100, each its own address), their counters far from zero: each
// second() adds a megabyte or so to every one, and keeps what went through.
// One interface can read a misreading above its track meanwhile.
class BusyLinks {
public:
    BusyLinks(NetFixture &fx, int count) : fx_(fx) {
        for (int i = 0; i < count; ++i) {
            counters_.emplace_back(quint64(3) << 30 | quint64(i), quint64(1) << 30 | quint64(i));
            fx.addLink(name(i),
                       Link{100 + i, 1, QString(),
                            QStringLiteral("02:00:00:00:%1:%2")
                                .arg(i / 256, 2, 16, QLatin1Char('0'))
                                .arg(i % 256, 2, 16, QLatin1Char('0')),
                            QString()},
                       counters_.back().first, counters_.back().second);
        }
        fx.writeDev();
    }
    static QString name(int i) { return QStringLiteral("veth%1").arg(i); }
    // One second of traffic; the interface "misread" (-1: none) reads
    // "above" bytes over what it really holds.
    void second(int misread = -1, quint64 above = 0) {
        for (int i = 0; i < int(counters_.size()); ++i) {
            const quint64 rx = 1000000 + quint64(i) * 997, tx = 20000 + quint64(i);
            counters_[size_t(i)].first += rx;
            counters_[size_t(i)].second += tx;
            received += rx;
            sent += tx;
            fx_.set(name(i), counters_[size_t(i)].first + (i == misread ? above : 0), counters_[size_t(i)].second);
        }
        fx_.writeDev();
    }
    // What interface i really holds now, received.
    quint64 holds(int i) const { return counters_[size_t(i)].first; }
    quint64 received = 0, sent = 0; // what went through since they were made

private:
    NetFixture &fx_;
    std::vector<std::pair<quint64, quint64>> counters_; // what each interface really holds
};

// A state file as the service wrote it before its slots were sized to what
// they hold: two slots of 64 KiB, each "VONDREL-STATE <sequence> <length>
// <SHA-256 of the text, hex>\n" <text>, the rest of a slot zeros.
inline QByteArray earlierStateSlot(quint64 sequence, const QByteArray &text) {
    return "VONDREL-STATE " + QByteArray::number(sequence) + ' ' + QByteArray::number(text.size()) + ' ' +
           QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + '\n' + text;
}
inline QByteArray earlierStateFile(const QByteArray &first, const QByteArray &second) {
    constexpr qsizetype kSlot = 64 * 1024;
    return first.leftJustified(kSlot, '\0', true) + second.leftJustified(kSlot, '\0', true);
}

// Collects the messages the code under test writes to standard error.
class MessageLog {
public:
    MessageLog() {
        current() = this;
        previous_ = qInstallMessageHandler(&MessageLog::handler);
    }
    ~MessageLog() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    QStringList lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    int count(const QString &part) const {
        int n = 0;
        for (const QString &l : lines())
            n += l.contains(part) ? 1 : 0;
        return n;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

private:
    static MessageLog *&current() {
        static MessageLog *log = nullptr;
        return log;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &msg) {
        if (MessageLog *log = current()) {
            std::lock_guard<std::mutex> lock(log->mutex_);
            log->lines_ << msg;
        }
    }
    QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_;
    QStringList lines_;
};

// "marker;sent;received;seconds" as published.
struct Stats {
    QString marker;
    quint64 sent = 0;
    quint64 received = 0;
    qint64 seconds = 0;
    bool valid = false;
};

inline Stats parseStats(const QString &text) {
    Stats s;
    const QStringList f = text.split(u';');
    if (f.size() != 4)
        return s;
    bool a = false, b = false, c = false;
    s.marker = f[0];
    s.sent = f[1].toULongLong(&a);
    s.received = f[2].toULongLong(&b);
    s.seconds = f[3].toLongLong(&c);
    s.valid = a && b && c && s.marker.size() == 8;
    return s;
}

} // namespace trafficdtest
