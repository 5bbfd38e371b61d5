// Fresh files beside a target, on every system: the name is made here, the
// exclusive creation by the system's create_new_file.
#include <cerrno>
#include <cstring>
#include <random>

#include "platform_names.h"

namespace platform {

std::FILE* create_file_beside(const char* target, const char* suffix, std::string& name, NewFileCreator create) {
    const std::string path = target;
    const bool windows = native_path_style() == PathStyle::windows;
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
        if (std::FILE* file = create(name.c_str())) {
            return file;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    name.clear();
    return nullptr;
}

}  // namespace platform
