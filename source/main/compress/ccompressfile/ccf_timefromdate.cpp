/*
 * Converts a local calendar date to archive time, in seconds since 1990-01-01, after refusing any
 * field that is out of range.
 */
#include "ccompressfile_internal.h"

using ccf_detail::month_length;

std::uint32_t ccf_timefromdate(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1990 || year > 2125 || month < 1 || month > 12 || day < 1 ||
        day > month_length(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        return ccf_notime;
    }
    // (year - 1989) / 4 counts the leap years since 1992, and 2100 is no leap year; for example,
    // 1993 gives 3 * 365 + 1 = 1096 days.
    std::uint32_t days = 365u * static_cast<std::uint32_t>(year - 1990) +
                         static_cast<std::uint32_t>((year - 1989) / 4) - (year > 2100 ? 1u : 0u);
    for (int m = 1; m < month; ++m) {
        days += static_cast<std::uint32_t>(month_length(year, m));
    }
    days += static_cast<std::uint32_t>(day - 1);
    return days * 86400u + static_cast<std::uint32_t>(hour * 3600 + minute * 60 + second);
}
