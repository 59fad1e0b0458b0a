// The message-pumping wait, allowed hours, day counts and billing periods.
#include "core/context.h"
#include "core/timeutils.h"
#include "support/tempenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

using namespace core;
using testsupport::TempEnv;

namespace {

// Checks waits, hour ranges, day counts and billing periods at moments the tests choose, so
// midnight, month ends and leap years can be reached at will. Tests on the fixture put a Clock
// subclass into the scoped context, call the helper and compare its result; the clock has to be in
// place before that call. The DaysBetween tests pass both moments as arguments and need neither
// clock nor context.
class SetClock : public Clock {
public:
    QDateTime now() const override { return when; }
    // Invalid until a test assigns it, so each case sets it before calling the helper.
    QDateTime when;
};

// Each reading moves the clock on by a fixed step.
class SteppingClock : public Clock {
public:
    SteppingClock(QDateTime start, int stepMs) : next_(start), stepMs_(stepMs) {}
    // Returns the time before the step is added, so the first reading is exactly the start. The
    // method is const, hence the mutable members.
    QDateTime now() const override {
        ++reads;
        const QDateTime t = next_;
        next_ = next_.addMSecs(stepMs_);
        return t;
    }
    mutable int reads = 0;

private:
    mutable QDateTime next_;
    int stepMs_;
};

// Real time, shifted to start at a chosen moment.
class ShiftedClock : public Clock {
public:
    // Time runs from construction, not from the first reading.
    explicit ShiftedClock(QDateTime start) : start_(start) { timer_.start(); }
    QDateTime now() const override {
        ++reads;
        return start_.addMSecs(timer_.elapsed());
    }
    mutable std::atomic<int> reads{0};

private:
    QDateTime start_;
    QElapsedTimer timer_;
};

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

} // namespace

// Members are built in declaration order, so the temporary environment exists before the context
// and outlives it.
class TimeUtilsTest : public ::testing::Test {
protected:
    TempEnv env;
    ScopedContext context;
};

TEST_F(TimeUtilsTest, WaitSecondsStopsAtTheRoundedGoalAcrossMidnight) {
    // From 23:59:59.000 in quarter-second steps: elapsed 0.5 rounds to 0
    // (half to even), 1.5 rounds to 2, so the wait ends at 00:00:00.500.
    SteppingClock clock(at(2026, 3, 14, 23, 59, 59), 250);
    context->clock = &clock;
    WaitSeconds(2);
    // The seventh reading is six steps of 250 ms after the first, 1.5 s in. This check has to come
    // before the next one, whose now() is itself an eighth reading.
    EXPECT_EQ(clock.reads, 7);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 3, 15), QTime(0, 0, 0, 750)));
}

TEST_F(TimeUtilsTest, WaitSecondsServesEventsAndDoesNotSpin) {
    ShiftedClock clock(QDateTime(QDate(2026, 3, 14), QTime(23, 59, 59, 600)));
    context->clock = &clock;
    bool timerRan = false;
    // Can only fire if the wait processes events, as nothing else here runs an event loop.
    QTimer::singleShot(50, [&] { timerRan = true; });
    QElapsedTimer real;
    real.start();
    WaitSeconds(1);
    const qint64 ms = real.elapsed();
    EXPECT_TRUE(timerRan);
    // Elapsed time is rounded, so a one-second wait may end just after 0.5 s; hence a lower bound
    // below one second. From 23:59:59.600 even that is past midnight.
    EXPECT_GE(ms, 450);
    EXPECT_LE(ms, 1600);
    EXPECT_LT(clock.reads, 60) << "the wait polls the clock like a busy loop";
    EXPECT_EQ(clock.now().date(), QDate(2026, 3, 15));
}

TEST_F(TimeUtilsTest, WaitOfZeroOrLessDeliversPendingEventsOnce) {
    // A step of 0 freezes the time, so the wait has to return without the clock moving.
    SteppingClock clock(at(2026, 3, 14, 12), 0);
    context->clock = &clock;
    for (int seconds : {0, -5}) {
        bool delivered = false;
        // Queued, so the lambda runs only once events are processed, not inside this call.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { delivered = true; }, Qt::QueuedConnection);
        WaitSeconds(seconds);
        EXPECT_TRUE(delivered) << seconds;
    }
}

TEST_F(TimeUtilsTest, IsHourInRangeIsHalfOpenAndWrapsOverMidnight) {
    SetClock clock;
    context->clock = &clock;
    // Only the hour counts: for 8 to 17, 16:59 is in and 17:30 is out. With 22 to 6 the range
    // wraps, so 23 and 3 are in and 12 is out. Bounds are read by their leading number, "08h" as
    // 8, and "x" acts as 0.
    struct Case { const char *from, *to; int h, m; bool in; };
    const Case cases[] = {
        {"8", "17", 8, 0, true},   {"8", "17", 16, 59, true}, {"8", "17", 17, 30, false},
        {"8", "17", 7, 59, false}, {"8", "17", 0, 0, false},  {"22", "6", 23, 15, true},
        {"22", "6", 3, 0, true},   {"22", "6", 5, 59, true},  {"22", "6", 6, 30, false},
        {"22", "6", 12, 0, false}, {"22", "6", 22, 0, true},  {"0", "23", 23, 10, false},
        {"x", "12", 0, 5, true},   {"08h", " 17", 8, 0, true}, {"8", "17abc", 17, 0, false},
    };
    for (const Case &c : cases) {
        clock.when = at(2026, 3, 15, c.h, c.m);
        EXPECT_EQ(IsHourInRange(c.from, c.to), c.in) << c.from << "-" << c.to << " at " << c.h << ":" << c.m;
    }
    // Equal bounds cover the whole day rather than an empty range.
    for (int h = 0; h < 24; ++h) {
        clock.when = at(2026, 3, 15, h, 30);
        EXPECT_TRUE(IsHourInRange("5", "5")) << h;
        EXPECT_TRUE(IsHourInRange("", "")) << h;
    }
}

TEST(DaysBetween, CountsDayBoundariesIgnoringTheTimeOfDay) {
    // Two minutes across midnight count as 1, while an end before the start gives 0, not a
    // negative count. 32767 is the largest result; one day more gives 0.
    struct Case { QDateTime from, to; int days; };
    const Case cases[] = {
        {at(2026, 3, 1, 23, 59), at(2026, 3, 2, 0, 1), 1},
        {at(2026, 3, 1, 12, 0), at(2026, 3, 1, 12, 0), 0},
        {at(2026, 3, 1, 12, 1), at(2026, 3, 1, 12, 0), 0},   // later by a minute
        {at(2026, 3, 2), at(2026, 3, 1), 0},
        {at(2026, 2, 10), at(2026, 3, 10), 28},
        {at(2028, 2, 10), at(2028, 3, 10), 29},
        {at(2026, 12, 15), at(2027, 1, 15), 31},
        {at(1990, 1, 1), at(2079, 9, 18), 32767},
        {at(1990, 1, 1), at(2079, 9, 19), 0},   // beyond a 16-bit count
    };
    for (const Case &c : cases)
        EXPECT_EQ(DaysBetween(c.from, c.to, false), c.days) << c.from.toString().toStdString();
}

TEST(DaysBetween, WeekdaysOnlyLeavesOutWeekends) {
    // 2 March 2026 is a Monday.
    EXPECT_EQ(DaysBetween(at(2026, 3, 2), at(2026, 3, 9), true), 5);
    // The start day is counted and the end day is not: Saturday to Monday gives 0, Friday to
    // Saturday gives 1.
    EXPECT_EQ(DaysBetween(at(2026, 3, 7), at(2026, 3, 9), true), 0);
    EXPECT_EQ(DaysBetween(at(2026, 3, 6), at(2026, 3, 7), true), 1);
}

TEST_F(TimeUtilsTest, BillingPeriodAroundMonthEndsAndMissingResetDays) {
    SetClock clock;
    context->clock = &clock;
    // Expected values are the days since the last reset and the length of the period, both as
    // text. For 5 March with reset day 10, the period runs from 10 February to 10 March: day 23 of
    // 28. If either end falls on a date that does not exist, both texts are "Error".
    struct Case { QDate today; int resetDay; const char *day, *length; };
    const Case cases[] = {
        {{2026, 3, 15}, 10, "5", "31"},
        {{2026, 3, 10}, 10, "0", "31"},
        {{2026, 3, 5}, 10, "23", "28"},
        {{2026, 4, 9}, 10, "30", "31"},     // the day before the next reset
        {{2026, 12, 20}, 15, "5", "31"},    // next reset in the next year
        {{2027, 1, 3}, 15, "19", "31"},     // previous reset in the last year
        {{2026, 3, 1}, 1, "0", "31"},
        {{2026, 2, 1}, 1, "0", "28"},
        {{2028, 2, 1}, 1, "0", "29"},
        {{2026, 2, 28}, 1, "27", "28"},
        {{2028, 3, 5}, 29, "5", "29"},      // 29 February exists in 2028
        {{2026, 4, 5}, 31, "Error", "Error"},   // 31 April
        {{2026, 3, 31}, 31, "Error", "Error"},  // next: 31 April
        {{2026, 3, 5}, 30, "Error", "Error"},   // previous: 30 February
        {{2027, 3, 5}, 29, "Error", "Error"},   // previous: 29 February 2027
        {{2026, 5, 31}, 31, "Error", "Error"},  // next: 31 June
        {{2026, 7, 31}, 31, "0", "31"},
        {{2026, 3, 15}, 0, "Error", "Error"},
        {{2026, 3, 15}, 32, "Error", "Error"},
        {{2026, 3, 15}, -1, "Error", "Error"},
    };
    for (const Case &c : cases) {
        // An evening time shows that the time of day adds nothing to the count: on the reset day
        // itself it is still "0".
        clock.when = QDateTime(c.today, QTime(18, 45));
        const PeriodDates p = GetPeriodDate("nearestOccurence", static_cast<int16_t>(c.resetDay));
        EXPECT_EQ(p[0], QString(c.day)) << c.today.toString(Qt::ISODate).toStdString() << " reset " << c.resetDay;
        EXPECT_EQ(p[1], QString(c.length)) << c.today.toString(Qt::ISODate).toStdString() << " reset " << c.resetDay;
    }
}
