#include "trafficd/clock.h"

#include <ctime>

namespace trafficd {

QDateTime ServiceClock::now() const { return QDateTime::currentDateTime(); }

qint64 ServiceClock::monotonicMs() const {
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

ShiftedClock::ShiftedClock(const QDateTime &start) : startMono_(ServiceClock::monotonicMs()), start_(start) {}

QDateTime ShiftedClock::now() const { return start_.addMSecs(monotonicMs() - startMono_); }

std::optional<QDateTime> parseClockStart(const QString &text) {
    const QString t = text.trimmed();
    for (const char *format : {"yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm", "yyyy-MM-dd HH:mm"}) {
        QDateTime when = QDateTime::fromString(t, QLatin1String(format));
        if (when.isValid())
            return when;
    }
    return std::nullopt;
}

} // namespace trafficd
