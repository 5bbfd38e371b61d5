// Where a sector transfer's bytes go: the caller's buffer when the device
// takes it as it is, else a bounce buffer of the backend's own kind.
#pragma once

#include <windows.h>

#include "platform_errors.h"

#include <cstddef>
#include <cstring>

// io becomes buffer when it is usable, else bounce.data (allocated by the
// caller for that case), which holds the caller's bytes for a write. False,
// with ERROR_NOT_ENOUGH_MEMORY, when there is no bounce buffer to be had.
template <class Bounce>
bool transfer_buffer(void* buffer, bool usable, const Bounce& bounce, std::size_t bytes, bool write, void*& io,
                     platform::SystemError& error) {
    io = buffer;
    if (usable) {
        return true;
    }
    if (bounce.data == nullptr) {
        error = platform::windows_error(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    io = bounce.data;
    if (write) {
        std::memcpy(io, buffer, bytes);
    }
    return true;
}
