/*
 * Supplies the local date and time, and a steady millisecond count for measuring spans.
 * ServiceClock asks the system, keeping the UTC offset between calls to today(); ShiftedClock
 * replaces the wall clock by a start time plus the steady time passed since its construction.
 */
#include "trafficd/clock.h"
#include "base/everysecond.h"

#include <ctime>

namespace trafficd {

VONDREL_EVERY_SECOND QDate ServiceClock::today() const {
    // The system's clock as such: the time zone's offset is asked of Qt only
    // now and then (below).
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 utcMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    constexpr qint64 day = 86400000;
    const qint64 localMs = utcMs + offsetSeconds_ * 1000;
    // The second remainder is needed because % keeps the sign: -1 becomes 86399999, not -1.
    const qint64 intoDay = ((localMs % day) + day) % day;
    const bool nearMidnight = intoDay < 120000 || intoDay > day - 120000;
    // Asks again on the first call (-1), within two minutes of midnight, after a minute, or when
    // the clock was set back.
    if (offsetCheckedMs_ < 0 || nearMidnight || utcMs - offsetCheckedMs_ >= 60000 || utcMs < offsetCheckedMs_) {
        offsetSeconds_ = QDateTime::fromMSecsSinceEpoch(utcMs).offsetFromUtc();
        offsetCheckedMs_ = utcMs;
    }
    // Whole days since 1970-01-01 (Julian day 2440588), rounded down.
    const qint64 local = utcMs + offsetSeconds_ * 1000;
    // Division alone would round towards zero: -1 ms must give day -1, 1969-12-31.
    const qint64 days = local >= 0 ? local / day : -((-local + day - 1) / day);
    return QDate::fromJulianDay(2440588 + days);
}

QDateTime ServiceClock::now() const { return QDateTime::currentDateTime(); }

VONDREL_EVERY_SECOND qint64 ServiceClock::monotonicMs() const {
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

ShiftedClock::ShiftedClock(const QDateTime &start) : startMono_(ServiceClock::monotonicMs()), start_(start) {}

QDate ShiftedClock::today() const { return now().date(); }

// Counting on the monotonic clock keeps this time running evenly when the system's clock is set.
QDateTime ShiftedClock::now() const { return start_.addMSecs(monotonicMs() - startMono_); }

std::optional<QDateTime> parseClockStart(const QString &text) {
    const QString t = text.trimmed();
    for (const char *format : {"yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss",
                               "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm", "yyyy-MM-dd HH:mm"}) {
        // The whole text must match a format, so a shorter one cannot accept a longer text by
        // dropping its end.
        QDateTime when = QDateTime::fromString(t, QLatin1String(format));
        if (when.isValid())
            return when;
    }
    return std::nullopt;
}

} // namespace trafficd
