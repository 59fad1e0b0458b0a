// Driving the service's sampling directly with a clock the test moves.
#pragma once

#include "netfixture.h"
#include "platform/registry.h"
#include "trafficd/clock.h"
#include "trafficd/paths.h"
#include "trafficd/service.h"

#include <memory>

namespace trafficdtest {

class ManualClock : public trafficd::ServiceClock {
public:
    explicit ManualClock(const QDateTime &start) : now_(start) {}
    QDate today() const override { return now_.date(); }
    QDateTime now() const override { return now_; }
    qint64 monotonicMs() const override { return mono_; }
    void advance(int seconds) {
        now_ = now_.addSecs(seconds);
        mono_ += qint64(seconds) * 1000;
    }
    // Moves the wall clock only (the user sets the time).
    void shiftWall(int seconds) { now_ = now_.addSecs(seconds); }
    void setMonotonicMs(qint64 ms) { mono_ = ms; }

private:
    QDateTime now_;
    qint64 mono_ = 5000500;
};

inline const Link kLoopback{1, 772, QString(), QStringLiteral("00:00:00:00:00:00"), QString()};
inline const Link kWired{2, 1, QString(), QStringLiteral("52:54:00:12:34:56"), QStringLiteral("1000"), true};
inline const Link kWireless{3, 1, QStringLiteral("wlan"), QStringLiteral("a4:c3:f0:11:22:33"), QStringLiteral("-1")};
inline const Link kDialUp{4, 512, QString(), QString(), QString()};

// A store, a fixture tree, a clock and a service over them.
class ServiceBench {
public:
    explicit ServiceBench(const QDateTime &start = QDateTime(QDate(2024, 3, 14), QTime(10, 0, 0)))
        : fx(env), clock(start) {
        fx.addLink("lo", kLoopback, 1000, 1000);
        fx.addLink("eth0", kWired, 50000, 20000);
        fx.addLink("wlan0", kWireless, 7000, 3000);
        fx.writeDev();
        store = std::make_unique<platform::Registry>(env.registryPath());
    }

    // A new service on the same store (a restart).
    trafficd::Service &startService() {
        service.reset();
        service = std::make_unique<trafficd::Service>(*store, clock);
        service->load();
        service->tick();
        return *service;
    }
    void stopService() {
        if (service)
            service->stop();
        service.reset();
    }
    // One second later, with the counters the fixture holds now.
    void second(int seconds = 1) {
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1);
            service->tick();
        }
    }
    // A setting of the program reaches the service within a few seconds.
    void settle() { second(5); }
    void addAndTick(const QString &name, quint64 rx, quint64 tx) {
        fx.add(name, rx, tx);
        fx.writeDev();
        second();
    }

    QString machine(const QString &key, const QString &name) const {
        return store->getString(platform::HKEY_LOCAL_MACHINE, key, name).value_or(QString());
    }
    void setMachine(const QString &key, const QString &name, const QString &value) {
        ASSERT_TRUE(store->setString(platform::HKEY_LOCAL_MACHINE, key, name, value));
    }
    Stats stats() const { return parseStats(machine(trafficd::kServiceKey, trafficd::kNetworkStats)); }
    void choose(const QString &adapter) { setMachine(trafficd::kSettingsKey, "MonitorAdapter", adapter); }
    QString logPath() const { return env.dataFolder() + "/" + trafficd::kLogFileName; }
    QByteArray logText() const {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    testsupport::TempEnv env;
    NetFixture fx;
    ManualClock clock;
    std::unique_ptr<platform::Registry> store;
    std::unique_ptr<trafficd::Service> service;
};

} // namespace trafficdtest
