/*
 * Writes a stream's buffered data to the system with fflush, then has Windows commit it to disk.
 */
#include "platform_files.h"

#include <windows.h>

#include <io.h>

namespace platform {

bool flush_and_sync(std::FILE* file) {
    if (std::fflush(file) != 0) {
        return false;
    }
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle) != 0;
}

}  // namespace platform
