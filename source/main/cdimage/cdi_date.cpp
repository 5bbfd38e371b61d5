/*
 * Turns a count of seconds since 1970 into a UTC calendar date and time of day. It fails on
 * negative times and on years past 2155, which a directory record's year byte cannot hold.
 */
#include "cd_image_format.h"
#include "cdimage.h"

namespace {

bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int month_length(int year, int month) {
    constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : lengths[month - 1];
}

}  // namespace

bool cdi_date(std::int64_t time, CdiDate& date) {
    if (time < 0) {
        return false;
    }
    std::int64_t days = time / 86400;
    const std::int64_t seconds = time % 86400;
    int year = 1970;
    // Whole years are taken off one at a time, then whole months. For example, 31,539,661 seconds
    // is 365 days and 3,661 seconds, so 1970 is used up and the result is year 1971, month 1, day
    // 1, at 01:01:01.
    for (;;) {
        const int length = is_leap_year(year) ? 366 : 365;
        if (days < length) {
            break;
        }
        days -= length;
        if (++year > cd_image_format::last_year) {
            return false;  // a directory record's year would not fit its byte
        }
    }
    int month = 1;
    while (days >= month_length(year, month)) {
        days -= month_length(year, month);
        ++month;
    }
    date.year = year;
    date.month = month;
    date.day = static_cast<int>(days) + 1;
    date.hour = static_cast<int>(seconds / 3600);
    date.minute = static_cast<int>(seconds / 60 % 60);
    date.second = static_cast<int>(seconds % 60);
    return true;
}
