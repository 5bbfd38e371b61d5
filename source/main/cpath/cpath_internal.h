// Helpers shared by the CPath operations.
#pragma once

#include <cstring>

#include "cpath.h"

namespace cpath_detail {

// True when c ends a directory part in this record's path style.
inline bool is_separator(const CPath& p, char c) {
    if (p.style == platform::PathStyle::windows) {
        return c == '\\' || c == ':';
    }
    return c == '/';
}

// The separator appended to a directory that does not end in one.
inline char directory_separator(const CPath& p) {
    return p.style == platform::PathStyle::windows ? '\\' : '/';
}

// The longest dir and path (terminator not counted) the record's style takes.
inline std::size_t dir_limit(const CPath& p) {
    const std::size_t style_size = p.style == platform::PathStyle::windows ? cpath_size::windows_dir
                                                                           : cpath_size::posix_dir;
    return (style_size < sizeof p.dir ? style_size : sizeof p.dir) - 1;
}
inline std::size_t path_limit(const CPath& p) {
    const std::size_t style_size = p.style == platform::PathStyle::windows ? cpath_size::windows_path
                                                                           : cpath_size::posix_path;
    return (style_size < sizeof p.path ? style_size : sizeof p.path) - 1;
}

// path := dir followed by file (both fit by the fields' sizes).
inline void rebuild_path(CPath& p) {
    const std::size_t d = std::strlen(p.dir);
    std::memcpy(p.path, p.dir, d);
    std::strcpy(p.path + d, p.file);
}

// Fills file with eight pseudo-random letters and ".tmp", seeded from the
// clock in whole seconds, until the name is free in dir. Up to 256 tries.
bool find_fresh_name(CPath& p);

}  // namespace cpath_detail
