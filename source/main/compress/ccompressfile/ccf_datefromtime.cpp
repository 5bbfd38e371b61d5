#include "ccompressfile.h"

namespace {

bool is_leap(int year) { return year % 4 == 0 && year != 2100; }

}  // namespace

bool ccf_datefromtime(std::uint32_t time, platform::LocalTime& date) {
    if (time >= ccf_firstundated) {
        return false;
    }
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    date.hour = static_cast<int>((time % 86400u) / 3600u);
    date.minute = static_cast<int>((time % 3600u) / 60u);
    date.second = static_cast<int>(time % 60u);
    std::uint32_t d = time / 86400u + 1;  // day within the running year, from 1
    int year = 1990;
    for (;;) {
        const std::uint32_t length = is_leap(year) ? 366u : 365u;
        if (d <= length) {
            break;
        }
        d -= length;
        ++year;
    }
    int month = 1;
    for (;;) {
        const std::uint32_t length =
            static_cast<std::uint32_t>(month == 2 && is_leap(year) ? 29 : lengths[month - 1]);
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
