/*
 * Commits a stream's buffered data to disk on POSIX systems.
 */
#include "platform_files.h"

#include <unistd.h>

namespace platform {

bool flush_and_sync(std::FILE* file) {
    // fsync sees only the descriptor, so the buffer must reach it first.
    if (std::fflush(file) != 0) {
        return false;
    }
    return ::fsync(::fileno(file)) == 0;
}

}  // namespace platform
