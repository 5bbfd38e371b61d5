#include "cpath_internal.h"

bool cpa_parentdir(CPath& p) {
    const std::size_t n = std::strlen(p.dir);
    const bool drive_root = n >= 2 && p.style == platform::PathStyle::windows && p.dir[n - 2] == ':';
    if (n > 1 && !drive_root) {
        // Search backwards from the character before the trailing separator.
        const char separator = cpath_detail::directory_separator(p);
        std::size_t k = n - 1;
        while (k > 0 && p.dir[k - 1] != separator) {
            --k;
        }
        p.dir[k] = '\0';  // keeps the separator found; empty when there was none
    }
    cpath_detail::rebuild_path(p);
    cpa_applycase(p);
    return true;
}
