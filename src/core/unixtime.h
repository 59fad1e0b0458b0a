// Unix time (seconds since 1 January 1970 00:00, no time zone) and calendar
// dates, counted with our own year and month tables. Years are counted from
// 1900; the supported range is 1970 to 2038.
#pragma once

#include <QString>
#include <cstdint>

namespace core {

struct UnixDateRecord {
    int32_t seconds = 0;   // 0 to 59
    int32_t minutes = 0;   // 0 to 59
    int32_t hours = 0;     // 0 to 23
    int32_t day = 1;       // 1 to 31
    int32_t month = 1;     // 1 to 12
    int32_t year = 70;     // from 1900: 70 to 138
};

// 1 for a leap year (Gregorian rule), else 0.
int32_t IsLeapYear(int32_t year);
// Length of a month in seconds.
int32_t SecondsInMonth(int32_t year, int32_t month);
// Seconds from 1970 to 1 January of year.
double SecondsBeforeYear(int32_t year);
// -1 for a field out of range (or a result past 2038's last second). A day
// beyond the month's length runs on into the next month.
int32_t DateToUnixTime(const UnixDateRecord &rec);
// "dd/mm/yyyy"; 0 and negative values give 01/01/1970.
QString UnixTimeToDate(int32_t seconds);

} // namespace core
