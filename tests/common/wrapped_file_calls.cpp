/*
 * Records each fsync and rename the program makes into calls, in call order. It then either fails
 * the call with the staged errno or forwards it to the real function, which the linker keeps as
 * __real_*. A staged failure stays in force until it is set back to zero. Nothing here clears
 * calls.
 */
#include "wrapped_file_calls.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

namespace wrapped_file_calls {

std::vector<std::string> calls;
int fsync_failure = 0;
int rename_failure = 0;

}  // namespace wrapped_file_calls

namespace {

// Names the descriptor by reading its /proc/self/fd link, so this needs a /proc file system. A
// failed or empty read gives "?". readlink writes no terminator, so the string takes exactly n
// bytes.
std::string path_of(int fd) {
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "?";
}

}  // namespace

extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
    wrapped_file_calls::calls.push_back("fsync " + path_of(fd));
    // A staged failure returns before the real call, so nothing reaches the disk.
    if (wrapped_file_calls::fsync_failure != 0) {
        errno = wrapped_file_calls::fsync_failure;
        return -1;
    }
    return __real_fsync(fd);
}

extern "C" int __real_rename(const char* from, const char* to);
extern "C" int __wrap_rename(const char* from, const char* to) {
    wrapped_file_calls::calls.push_back(std::string("rename ") + from + " " + to);
    if (wrapped_file_calls::rename_failure != 0) {
        errno = wrapped_file_calls::rename_failure;
        return -1;
    }
    return __real_rename(from, to);
}
