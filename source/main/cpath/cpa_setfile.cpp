/*
 * Replaces the file name with text, whole or not at all, then rebuilds path and reapplies the case
 * rule.
 */
#include "cpath_internal.h"
#include "err_report.h"

bool cpa_setfile(CPath& p, const char* text) {
    const std::size_t n = std::strlen(text);
    // At most 511 characters fit beside the terminator.
    if (n > sizeof p.file - 1) {
        err_report("..\\source\\main\\cpath\\cpa_setfile", 11, "File is too large.");
        return false;
    }
    std::memmove(p.file, text, n + 1);
    cpath_detail::rebuild_path(p);
    cpa_applycase(p);
    return true;
}
