/*
 * Converts between calendar dates and seconds since 1970 by adding up or taking off whole years,
 * then months, then days, with lengths from fixed tables. Both directions share the leap-year rule
 * and the month lengths, so they agree on where a month or year begins. Sums are kept in 64 bits
 * and narrowed at the end.
 */
#include "core/unixtime.h"

#include <limits>

namespace core {

namespace {
constexpr int64_t kYearSeconds[2] = {31536000, 31622400};
constexpr int32_t kMonthSeconds[12] = {2678400, 2419200, 2678400, 2592000, 2678400, 2592000,
                                       2678400, 2678400, 2592000, 2678400, 2592000, 2678400};
// Years 70 to 97 summed: 21 common and 7 leap years, 21 * 31536000 + 7 * 31622400.
constexpr int64_t kSecondsTo1998 = 883612800;
} // namespace

int32_t IsLeapYear(int32_t year) {
    const int64_t y = 1900 + int64_t(year);
    return ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 1 : 0;
}

int32_t SecondsInMonth(int32_t year, int32_t month) {
    if (month < 1 || month > 12)
        return 0;
    int32_t s = kMonthSeconds[month - 1];
    if (month == 2 && IsLeapYear(year) == 1)
        s += 86400;
    return s;
}

double SecondsBeforeYear(int32_t year) {
    int32_t k = 70;
    int64_t total = 0;
    if (year > 97) {
        k = 98;
        total = kSecondsTo1998;
    }
    for (; k < year; ++k)
        total += kYearSeconds[IsLeapYear(k)];
    return static_cast<double>(total);
}

int32_t DateToUnixTime(const UnixDateRecord &rec) {
    if (rec.seconds < 0 || rec.seconds > 59 || rec.minutes < 0 || rec.minutes > 59 || rec.hours < 0 ||
        rec.hours > 23 || rec.year < 70 || rec.year > 138 || rec.month < 1 || rec.month > 12 || rec.day < 1 ||
        rec.day > 31)
        return -1;
    int64_t t = static_cast<int64_t>(SecondsBeforeYear(rec.year));
    for (int32_t m = 1; m < rec.month; ++m)
        t += SecondsInMonth(rec.year, m);
    t += int64_t(rec.day - 1) * 86400 + rec.hours * 3600 + rec.minutes * 60 + rec.seconds;
    // 19 January 2038 03:14:07 gives 2147483647 and is returned; one second more gives -1.
    if (t > std::numeric_limits<int32_t>::max())
        return -1;
    return static_cast<int32_t>(t);
}

QString UnixTimeToDate(int32_t seconds) {
    int64_t s = seconds;
    int32_t year = 70;
    // Zero and negative input skips all three loops and keeps day 1, month 1, year 70. 31536000
    // uses up year 70 exactly and leaves 0 in year 71, so the text is 01/01/1971.
    while (s >= 1 && s - kYearSeconds[IsLeapYear(year)] >= 0) {
        s -= kYearSeconds[IsLeapYear(year)];
        ++year;
    }
    int32_t month = 1;
    while (s > 0 && s - SecondsInMonth(year, month) >= 0) {
        s -= SecondsInMonth(year, month);
        ++month;
    }
    int32_t day = 1;
    while (s > 0 && s >= 86400) {
        s -= 86400;
        ++day;
    }
    return QStringLiteral("%1/%2/%3")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(1900 + year);
}

} // namespace core
