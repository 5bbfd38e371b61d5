#include "cpath_internal.h"

#include <ctime>
#include <random>

namespace cpath_detail {

bool find_fresh_name(CPath& p) {
    // Re-seeded from the clock on every call: two calls in the same second
    // propose the same names.
    std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(std::time(nullptr)));
    for (int attempt = 0; attempt < 256; ++attempt) {
        char name[13];
        for (int i = 0; i < 8; ++i) {
            name[i] = static_cast<char>('a' + generator() % 26);
        }
        std::memcpy(name + 8, ".tmp", 5);
        std::memcpy(p.file, name, sizeof name);
        rebuild_path(p);
        cpa_applycase(p);
        if (!platform::ordinary_file_exists(p.path)) {
            return true;
        }
    }
    return false;
}

}  // namespace cpath_detail
