#include "cpath_internal.h"
#include "err_report.h"

bool cpa_setpath(CPath& p, const char* text) {
    const std::size_t n = std::strlen(text);
    std::size_t split = n;  // index just after the last separator, 0 when none
    while (split > 0 && !cpath_detail::is_separator(p, text[split - 1])) {
        --split;
    }
    if (n > cpath_detail::path_limit(p) || split > cpath_detail::dir_limit(p) || n - split > sizeof p.file - 1) {
        err_report("..\\source\\main\\cpath\\cpa_setpath", 13, "Path is too large.");
        return false;
    }
    char copy[sizeof p.path];  // text may point into this very record
    std::memcpy(copy, text, n + 1);
    std::memcpy(p.path, copy, n + 1);
    std::memcpy(p.dir, copy, split);
    p.dir[split] = '\0';
    std::memcpy(p.file, copy + split, n - split + 1);
    cpa_applycase(p);
    return true;
}
