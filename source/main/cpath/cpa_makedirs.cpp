/*
 * Creates each missing directory along dir, from the outermost prefix inward. It returns false at
 * the first one that still does not exist after the attempt.
 */
#include "cpath_internal.h"

#include <string>

bool cpa_makedirs(CPath& p) {
    const std::string dir = p.dir;
    const char separator = cpath_detail::directory_separator(p);
    const bool windows = p.style == platform::PathStyle::windows;
    // A leading drive such as "C:" is skipped, and a prefix ending in ':' is never created.
    std::size_t position = windows && dir.size() >= 2 && dir[1] == ':' ? 2 : 0;
    for (;;) {
        const std::size_t k = dir.find(separator, position);
        const std::string prefix = k == std::string::npos ? dir : dir.substr(0, k);
        // An empty prefix, from a leading separator, is the root and is skipped.
        if (!prefix.empty() && !(windows && prefix.back() == ':') &&
            !platform::name_exists(prefix.c_str())) {
            platform::make_directory(prefix.c_str());
            if (!platform::name_exists(prefix.c_str())) {
                return false;
            }
        }
        if (k == std::string::npos) {
            return true;
        }
        position = k + 1;
    }
}
