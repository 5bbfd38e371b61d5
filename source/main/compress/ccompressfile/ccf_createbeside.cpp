#include <cerrno>
#include <random>

#include "ccompressfile_internal.h"

namespace ccf_detail {

std::FILE* createbeside(const CcfFileOps& ops, const char* target, const char* suffix, std::string& name) {
    const std::string path = target;
    const bool windows = platform::native_path_style() == platform::PathStyle::windows;
    const std::size_t cut = path.find_last_of(windows ? "\\/:" : "/");
    const std::size_t start = cut == std::string::npos ? 0 : cut + 1;
    // A file name holds at most 255 bytes: "." + leaf + ".XXXXXX" + suffix.
    const std::size_t room = 255 - 8 - std::strlen(suffix);
    const std::string leaf = path.substr(start, room);
    static std::minstd_rand generator(std::random_device{}());
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string random(6, 'x');
        for (char& c : random) {
            c = letters[generator() % 36];
        }
        name = path.substr(0, start) + "." + leaf + "." + random + suffix;
        errno = 0;
        if (std::FILE* file = ops.createnew(name.c_str())) {
            return file;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    name.clear();
    return nullptr;
}

}  // namespace ccf_detail
