/*
 * Orders two texts byte by byte as unsigned values, lower-cased on request, and stops at a
 * terminator, a difference or the length limit. A null text sorts before any other, and a shorter
 * text sorts before a longer one.
 */
#include "cpath.h"

#include <cctype>

std::int16_t compare_names(const char* a, const char* b, std::uint16_t flags) {
    if (a == nullptr || b == nullptr) {
        if (a == nullptr && b == nullptr) return 0;
        return a == nullptr ? -1 : 1;
    }
    // Example: flags 0x4005 compares at most 5 characters ignoring case, so "Hello!" and "HELLOX"
    // give 0.
    const unsigned limit = (flags & 0x3FFU) == 0 ? 1024U : (flags & 0x3FFU);
    const bool ignore_case = (flags & compare_ignore_case) != 0;
    for (unsigned i = 0; i < limit; ++i) {
        int ca = static_cast<unsigned char>(a[i]);
        int cb = static_cast<unsigned char>(b[i]);
        if (ignore_case) {
            ca = std::tolower(ca);
            cb = std::tolower(cb);
        }
        if (ca == 0 || cb == 0) {
            if (ca == 0 && cb == 0) return 0;
            return ca == 0 ? -1 : 1;
        }
        if (ca != cb) {
            return ca > cb ? 1 : -1;
        }
    }
    return 0;
}
