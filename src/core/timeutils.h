// Time routines of the core: the message-pumping wait, the allowed-hours
// test, the user-idle counter, day counts and billing periods. "Now" is
// always ctx().clock.
#pragma once

#include "platform/idle.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

namespace core {

// Seconds since midnight with their fraction, single precision.
float SecondsSinceMidnight(const QDateTime &when);
float SecondsSinceMidnight();   // of ctx().clock's now

// Waits while timers, input and sockets keep being served (a local event
// loop woken by a timer). Ends once the elapsed time, rounded half to even to
// whole seconds, reaches seconds (so up to half a second early); survives
// midnight. seconds <= 0 returns after one round of event delivery. Must be
// below 86400.
void WaitSeconds(int32_t seconds);

// True when the current hour lies in the half-open window fromHour up to
// toHour (leading numbers of the texts); the window wraps over midnight when
// toHour <= fromHour, equal values allow the whole day.
bool IsHourInRange(const QString &fromHour, const QString &toHour);

// Called once a minute: sets counter to 0 after user activity since the
// previous call (key or pointer, through the session's idle time,
// ctx().userIdle(); where no source answers the user counts as active), else
// adds 1 when at least a second lies between the last activity and now.
// Returns at once: on a session whose idle time comes over the bus, the
// reading is the answer to the question an earlier call sent (see
// platform::UserIdleTime::read), and a call that finds none counts activity.
void UpdateIdleCounter(int32_t &counter);

// The step of UpdateIdleCounter for a reading asked for at asked and
// answered at answered: the source took it somewhere between the two, and a
// source may answer late on a busy machine. Input since the previous call
// shows as an idle time that fell behind the previous one plus the time that
// surely went by between the two readings (from the previous answer to this
// ask), by more than the reading's resolution and a quarter second. The
// first call, and any call without a reading, counts as activity. A call
// asked less than a second after one that read input was answered sets its
// counter to 0 too (the timer's second counter).
void AdvanceIdleCounter(int32_t &counter, const QDateTime &asked, const QDateTime &answered,
                        const std::optional<platform::IdleReading> &reading);
// The same for a reading answered at once.
inline void AdvanceIdleCounter(int32_t &counter, const QDateTime &now,
                               const std::optional<platform::IdleReading> &reading) {
    AdvanceIdleCounter(counter, now, now, reading);
}

// Day boundaries from fromDate to toDate (times of day play no part); 0 when
// fromDate is later than toDate. weekdaysOnly leaves out the Saturdays and
// Sundays from fromDate up to the day before toDate. 0 when the count does
// not fit.
int16_t DaysBetween(const QDateTime &fromDate, const QDateTime &toDate, bool weekdaysOnly);

// Element 0: day number within the current billing period (0 on the reset
// day); element 1: the period's length in days. Both "Error" when a reset
// date the month does not have would be needed, or for a mode other than
// "nearestOccurence".
using PeriodDates = std::array<QString, 2>;
PeriodDates GetPeriodDate(const QString &mode, int16_t resetDay);

} // namespace core
