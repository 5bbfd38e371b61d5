/*
 * Turns a count of seconds from the start of 1990 into a calendar date and time; values at or past
 * ccf_firstundated give false and leave the date untouched.
 */
#include "ccompressfile_internal.h"

using ccf_detail::is_leap_year;
using ccf_detail::month_length;

bool ccf_datefromtime(std::uint32_t time, platform::LocalTime& date) {
    if (time >= ccf_firstundated) {
        return false;
    }
    date.hour = static_cast<int>((time % 86400u) / 3600u);
    date.minute = static_cast<int>((time % 3600u) / 60u);
    date.second = static_cast<int>(time % 60u);
    // The year loop subtracts whole years, so time 86400 * 365 gives d 366, which passes 1990's
    // 365 days and ends at 1991, day 1.
    std::uint32_t d = time / 86400u + 1;  // day within the running year, from 1
    int year = 1990;
    for (;;) {
        const std::uint32_t length = is_leap_year(year) ? 366u : 365u;
        if (d <= length) {
            break;
        }
        d -= length;
        ++year;
    }
    int month = 1;
    for (;;) {
        const std::uint32_t length = static_cast<std::uint32_t>(month_length(year, month));
        if (d <= length) {
            break;
        }
        d -= length;
        ++month;
    }
    date.year = year;
    date.month = month;
    date.day = static_cast<int>(d);
    return true;
}
