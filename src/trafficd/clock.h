// The service's time sources: the wall clock that decides the day, and a
// steady clock for the time stamp and the tick schedule.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace trafficd {

class ServiceClock {
public:
    virtual ~ServiceClock() = default;
    // The local date; decides which day the traffic belongs to.
    virtual QDate today() const;
    // The local date and time; asked when the date went back (a clock set
    // back), to tell how far.
    virtual QDateTime now() const;
    // Milliseconds of a clock that never jumps (the kernel's monotonic clock).
    virtual qint64 monotonicMs() const;

private:
    // The local time's offset from UTC, looked up again every minute and
    // near midnight (working it out costs more than the rest of a sample).
    mutable qint64 offsetSeconds_ = 0;
    mutable qint64 offsetCheckedMs_ = -1;
};

// A wall clock that starts at a given local time and then runs with the real
// time (for trying day changes: --clock or VONDREL_TRAFFICD_CLOCK).
class ShiftedClock : public ServiceClock {
public:
    explicit ShiftedClock(const QDateTime &start);
    QDate today() const override;
    QDateTime now() const override;

private:
    qint64 startMono_ = 0;
    QDateTime start_;
};

// Reads "yyyy-MM-ddTHH:mm:ss.zzz" or "yyyy-MM-dd HH:mm:ss.zzz" (seconds and
// milliseconds optional), local time; nullopt when the text is no such time.
std::optional<QDateTime> parseClockStart(const QString &text);

} // namespace trafficd
