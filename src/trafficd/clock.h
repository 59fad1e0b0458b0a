// The service's time sources: the wall clock that decides the day, and a
// steady clock for the time stamp and the tick schedule.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace trafficd {

class ServiceClock {
public:
    virtual ~ServiceClock() = default;
    // Local date and time; decides which day the traffic belongs to.
    virtual QDateTime now() const;
    // Milliseconds of a clock that never jumps (the kernel's monotonic clock).
    virtual qint64 monotonicMs() const;
};

// A wall clock that starts at a given local time and then runs with the real
// time (for trying day changes: --clock or VONDREL_TRAFFICD_CLOCK).
class ShiftedClock : public ServiceClock {
public:
    explicit ShiftedClock(const QDateTime &start);
    QDateTime now() const override;

private:
    qint64 startMono_ = 0;
    QDateTime start_;
};

// Reads "yyyy-MM-ddTHH:mm:ss" or "yyyy-MM-dd HH:mm:ss" (seconds optional),
// local time; nullopt when the text is no such time.
std::optional<QDateTime> parseClockStart(const QString &text);

} // namespace trafficd
