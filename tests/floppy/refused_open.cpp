/*
 * Intercepts the program's open calls: the mode is read only when O_CREAT or O_TMPFILE says the
 * caller passed one, a call for refused_open_path fails with EACCES, and every other call reaches
 * __real_open.
 */
#include "refused_open.h"

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <sys/types.h>

extern "C" int __real_open(const char* path, int flags, ...);

namespace floppy_test {

std::string refused_open_path;

}  // namespace floppy_test

extern "C" int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if (!floppy_test::refused_open_path.empty() && floppy_test::refused_open_path == path) {
        errno = EACCES;
        return -1;
    }
    return __real_open(path, flags, mode);
}
