/*
 * Sets dir to the running executable's directory by cutting its path after the last separator.
 */
#include "cpath_internal.h"

#include <string>

bool cpa_setprogramdir(CPath& p) {
    std::string own = platform::executable_path();
    std::size_t cut = own.size();
    // With no separator the directory becomes empty.
    while (cut > 0 && !cpath_detail::is_separator(p, own[cut - 1])) {
        --cut;
    }
    own.resize(cut);
    return cpa_setdir(p, own.c_str());
}
