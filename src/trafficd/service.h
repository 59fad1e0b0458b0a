// The traffic service: once a second it samples the kernel's counters,
// counts the day's traffic of the chosen adapter and publishes it in the
// store ("NetworkStats"), logs each finished day and keeps the adapter
// records up to date.
#pragma once

#include "trafficd/clock.h"
#include "trafficd/counter.h"
#include "trafficd/netdev.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <memory>

namespace platform {
class Registry;
}

namespace trafficd {

class Service : public QObject {
    Q_OBJECT
public:
    // The store and the clock must outlive the service.
    Service(platform::Registry &store, const ServiceClock &clock, QObject *parent = nullptr);
    ~Service() override;

    // Takes over the running state kept in the store.
    void load();
    // load(), a first sample at once, then one sample a second.
    void start();
    // One sample: count, roll the day when it ended, publish.
    void tick();
    // Stops sampling and saves the running state.
    void stop();

    const TrafficCounter &counter() const { return counter_; }
    // The time stamp the next sample publishes.
    qint64 timeStamp() const;

private:
    void scheduleNext();
    void readSettings(bool withReduction);
    void checkSample(const NetDevSample &sample);
    void flushPending();
    bool saveState(bool force);
    void writeStats();
    void publishAdapters(const QStringList &names);
    bool isLoopback(const QString &name);
    bool writeValue(const QString &key, const QString &name, const QString &value);
    // A line on standard error once while the condition lasts.
    void report(const QString &key, const QString &text);
    void settle(const QString &key);

    platform::Registry &store_;
    const ServiceClock &clock_;
    TrafficCounter counter_;
    std::unique_ptr<NetDevReader> reader_;
    QTimer timer_;
    QString selection_;
    QString dataFolder_;
    qint64 stampOffset_ = 0;
    quint64 ticks_ = 0;
    quint64 adaptersTick_ = 0;
    QStringList adapterNames_;
    QHash<QString, int> linkTypes_;
    QString savedState_;
    QString savedStats_;
    QHash<QString, QString> notices_;
    bool loaded_ = false;
};

} // namespace trafficd
