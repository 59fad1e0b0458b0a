#include "core/timeutils.h"

#include "base/values.h"
#include "core/context.h"
#include "platform/idle.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace core {

float SecondsSinceMidnight(const QDateTime &when) {
    return static_cast<float>(when.time().msecsSinceStartOfDay() / 1000.0);
}

float SecondsSinceMidnight() { return SecondsSinceMidnight(ctx().clock->now()); }

void WaitSeconds(int32_t seconds) {
    const double start = SecondsSinceMidnight();
    int wakeMs = 1;
    // Checks the clock; when not done, sets wakeMs to the time until the
    // rounded elapsed time can reach the goal (at most 100 ms, so a clock
    // that jumps is noticed soon).
    auto done = [&]() {
        const double raw = std::fmod(double(SecondsSinceMidnight()) + 86400.0 - start, 86400.0);
        const double elapsed = std::fmod(vb::Round(raw), 86400.0);
        if (elapsed >= seconds)
            return true;
        const double remaining = (seconds - 0.5 - raw) * 1000.0;
        wakeMs = static_cast<int>(std::clamp(remaining, 1.0, 100.0));
        return false;
    };

    QCoreApplication::processEvents();
    if (done())
        return;
    if (!QCoreApplication::instance()) {
        while (!done())
            QThread::msleep(static_cast<unsigned long>(wakeMs));
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&]() {
        if (done())
            loop.quit();
        else
            timer.start(wakeMs);
    });
    timer.start(wakeMs);
    loop.exec();
}

bool IsHourInRange(const QString &fromHour, const QString &toHour) {
    const int h = ctx().clock->now().time().hour();
    const double f = vb::Val(fromHour);
    const double t = vb::Val(toHour);
    if (h == f)
        return true;
    if (h == t)
        return false;
    if (t > f)
        return f <= h && h <= t;
    return h >= f || h <= t;
}

void AdvanceIdleCounter(int32_t &counter, const QDateTime &asked, const QDateTime &answered,
                        const std::optional<platform::IdleReading> &reading) {
    constexpr qint64 kReadingSlackMs = 250;
    AppState &state = ctx().app;
    const bool compared = reading && state.IdleLastReading && state.IdleLastCall.isValid();
    bool input = false;
    if (compared) {
        // The previous reading was taken by its answer, this one after its
        // ask. A clock set back counts as no time gone by.
        const qint64 sinceLastReading = std::max<qint64>(0, state.IdleLastCall.msecsTo(asked));
        const qint64 expected = static_cast<qint64>(*state.IdleLastReading) + sinceLastReading;
        const qint64 tolerance = kReadingSlackMs + static_cast<qint64>(reading->resolution);
        input = static_cast<qint64>(reading->milliseconds) + tolerance < expected;
    }
    state.IdleLastCall = answered;
    state.IdleLastReading = reading ? std::optional<std::uint64_t>(reading->milliseconds) : std::nullopt;
    if (!compared || input) {
        state.IdleLastActivity = answered;
        state.IdleLastActivityWasInput = input;
        counter = 0;
    } else if (!state.IdleLastActivity.isValid() || state.IdleLastActivity.secsTo(asked) >= 1) {
        ++counter;
    } else if (state.IdleLastActivityWasInput) {
        // Input that a call less than a second ago read: the speed-test
        // timer advances two counters one after the other, and the second
        // must start again as well as the first, though the reading it
        // compares with was taken after the input.
        counter = 0;
    }
}

void UpdateIdleCounter(int32_t &counter) {
    // Never waits: a reading from the bus was asked for after an earlier
    // call and answered by now, or there is none.
    const platform::IdleAnswer answer = ctx().userIdle().read();
    AdvanceIdleCounter(counter, answer.asked, answer.answered, answer.reading);
}

int16_t DaysBetween(const QDateTime &fromDate, const QDateTime &toDate, bool weekdaysOnly) {
    if (fromDate > toDate)
        return 0;
    const QDate from = fromDate.date();
    const QDate to = toDate.date();
    qint64 days = from.daysTo(to);
    if (days > std::numeric_limits<int16_t>::max())
        return 0;
    if (weekdaysOnly) {
        for (QDate d = from; d < to; d = d.addDays(1)) {
            if (d.dayOfWeek() >= 6)
                --days;
        }
    }
    return static_cast<int16_t>(days);
}

PeriodDates GetPeriodDate(const QString &mode, int16_t resetDay) {
    const PeriodDates error{QStringLiteral("Error"), QStringLiteral("Error")};
    if (mode != QLatin1String("nearestOccurence"))
        return error;
    const QDate today = ctx().clock->now().date();
    const int d = today.day();
    int nm = today.month(), ny = today.year();
    if (d >= resetDay && ++nm > 12) {
        nm = 1;
        ++ny;
    }
    int pm = today.month(), py = today.year();
    if (d < resetDay && --pm < 1) {
        pm = 12;
        --py;
    }
    // QDate refuses a day the month does not have; such a date is never
    // moved to a neighbouring day.
    const QDate next(ny, nm, resetDay);
    const QDate prev(py, pm, resetDay);
    if (!next.isValid() || !prev.isValid())
        return error;
    const QDateTime todayStart(today, QTime(0, 0));
    const int daysLeft = DaysBetween(todayStart, QDateTime(next, QTime(0, 0)), false);
    const int length = DaysBetween(QDateTime(prev, QTime(0, 0)), QDateTime(next, QTime(0, 0)), false);
    return {QString::number(length - daysLeft), QString::number(length)};
}

} // namespace core
