/*
 * Copies text into dir, adds the style's separator when text does not end in one, then rebuilds
 * path and reapplies the case rule.
 */
#include "cpath_internal.h"
#include "err_report.h"

bool cpa_setdir(CPath& p, const char* text) {
    const std::size_t n = std::strlen(text);
    const bool needs_separator = n > 0 && !cpath_detail::is_separator(p, text[n - 1]);
    // Example: on Windows style, 258 characters without a separator need 259, over the limit of
    // 258, so they are refused.
    if (n + (needs_separator ? 1 : 0) > cpath_detail::dir_limit(p)) {
        err_report("..\\source\\main\\cpath\\cpa_setdir", 11, "Dir is too large.");
        return false;
    }
    std::memmove(p.dir, text, n);
    if (needs_separator) {
        p.dir[n] = cpath_detail::directory_separator(p);
        p.dir[n + 1] = '\0';
    } else {
        p.dir[n] = '\0';
    }
    cpath_detail::rebuild_path(p);
    cpa_applycase(p);
    return true;
}
