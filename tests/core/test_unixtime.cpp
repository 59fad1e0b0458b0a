// Unix seconds to and from calendar dates with our own tables.
#include "core/unixtime.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace core;

namespace {
// The reference: Qt's own UTC calendar.
int64_t utcSeconds(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    // Takes the full year and a month from 1. The explicit Qt::UTC keeps the machine's time zone
    // out of the expected values.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
}
} // namespace

TEST(UnixTime, LeapYearsFollowTheGregorianRule) {
    // Years count from 1900, so 100 is 2000 and leap by the 400 rule, as 500 (2400) is, while 0
    // (1900) and 200 (2100) are not.
    const std::pair<int, int> cases[] = {{70, 0}, {72, 1}, {99, 0}, {100, 1}, {101, 0}, {104, 1},
                                         {136, 1}, {138, 0}, {0, 0}, {200, 0}, {500, 1}};
    for (const auto &[y, leap] : cases)
        EXPECT_EQ(IsLeapYear(y), leap) << 1900 + y;
    EXPECT_EQ(SecondsInMonth(100, 2), 29 * 86400);
    EXPECT_EQ(SecondsInMonth(101, 2), 28 * 86400);
    EXPECT_EQ(SecondsInMonth(101, 4), 30 * 86400);
    EXPECT_EQ(SecondsInMonth(101, 12), 31 * 86400);
}

TEST(UnixTime, SecondsBeforeYearMatchesTheCalendar) {
    EXPECT_EQ(SecondsBeforeYear(70), 0.0);
    // Years before 70 give 0, the same as 1970 itself, rather than a negative count.
    EXPECT_EQ(SecondsBeforeYear(60), 0.0);
    // 1970 to 1997 is 28 * 365 days plus 7 leap days, 10227 days of 86400 seconds.
    EXPECT_EQ(SecondsBeforeYear(98), 883612800.0);
    for (int y = 70; y <= 138; ++y)
        EXPECT_EQ(SecondsBeforeYear(y), double(utcSeconds(1900 + y, 1, 1))) << 1900 + y;
}

TEST(UnixTime, DateToUnixTimeCountsFieldsAndRejectsOutOfRange) {
    struct Case { UnixDateRecord rec; int64_t expected; };
    // Fields run from seconds up to the year since 1900, and -1 marks a refused record. The day is
    // checked against 31 only, not against its month, so 31 February 2001 counts three days past
    // the 28th.
    const Case cases[] = {
        {{0, 0, 0, 1, 1, 70}, 0},
        {{0, 0, 0, 1, 3, 100}, utcSeconds(2000, 3, 1)},
        {{0, 0, 0, 29, 2, 100}, utcSeconds(2000, 2, 29)},
        {{12, 45, 13, 5, 3, 126}, utcSeconds(2026, 3, 5, 13, 45, 12)},
        {{59, 59, 23, 31, 12, 136}, utcSeconds(2036, 12, 31, 23, 59, 59)},
        {{7, 14, 3, 19, 1, 138}, 2147483647},
        {{0, 0, 0, 31, 2, 101}, utcSeconds(2001, 3, 3)},   // runs on into March
        {{60, 0, 0, 1, 1, 100}, -1},
        {{-1, 0, 0, 1, 1, 100}, -1},
        {{0, 60, 0, 1, 1, 100}, -1},
        {{0, 0, 24, 1, 1, 100}, -1},
        {{0, 0, 0, 1, 13, 100}, -1},
        {{0, 0, 0, 1, 0, 100}, -1},
        {{0, 0, 0, 0, 1, 100}, -1},
        {{0, 0, 0, 32, 1, 100}, -1},
        {{0, 0, 0, 1, 1, 69}, -1},
        {{0, 0, 0, 1, 1, 139}, -1},
        {{8, 14, 3, 19, 1, 138}, -1},   // one second past what 32 bits hold
    };
    for (const Case &c : cases)
        EXPECT_EQ(DateToUnixTime(c.rec), c.expected)
            << c.rec.year << "-" << c.rec.month << "-" << c.rec.day << " " << c.rec.hours << ":" << c.rec.minutes
            << ":" << c.rec.seconds;
}

TEST(UnixTime, UnixTimeToDateDropsTheTimeOfDay) {
    // A negative count reads as the first day of 1970. The pairs one second apart, such as 86399
    // and 86400, pin the change of day to midnight UTC.
    const std::pair<int64_t, const char *> cases[] = {
        {0, "01/01/1970"},
        {-5, "01/01/1970"},
        {86399, "01/01/1970"},
        {86400, "02/01/1970"},
        {utcSeconds(2000, 2, 29), "29/02/2000"},
        {utcSeconds(2000, 2, 29, 23, 59, 59), "29/02/2000"},
        {utcSeconds(2000, 3, 1), "01/03/2000"},
        {utcSeconds(1972, 12, 31, 12), "31/12/1972"},
        {utcSeconds(1973, 1, 1), "01/01/1973"},
        {utcSeconds(2026, 3, 5, 13, 45, 12), "05/03/2026"},
        {2147483647, "19/01/2038"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(UnixTimeToDate(static_cast<int32_t>(seconds)), QString(text)) << seconds;
}

TEST(UnixTime, EveryDayRoundTrips) {
    // Stops at the end of 2037 because 32 bits run out during 19 January 2038.
    for (QDate d(1970, 1, 1); d <= QDate(2037, 12, 31); d = d.addDays(1)) {
        const UnixDateRecord rec{30, 15, 18, d.day(), d.month(), d.year() - 1900};
        const int32_t t = DateToUnixTime(rec);
        // ASSERT ends the walk at the first wrong day, where EXPECT could report thousands.
        ASSERT_EQ(t, utcSeconds(d.year(), d.month(), d.day(), 18, 15, 30)) << d.toString().toStdString();
        ASSERT_EQ(UnixTimeToDate(t), d.toString("dd/MM/yyyy"));
    }
}
