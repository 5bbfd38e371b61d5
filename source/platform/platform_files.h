// File operations of the platform layer beyond platform.h.
#pragma once

#include <cstdio>

namespace platform {

// Flushes the stream's buffer and commits the file's data to the disk, so
// that a following rename cannot expose a file that a crash would truncate.
// False when either step fails.
bool flush_and_sync(std::FILE* file);

}  // namespace platform
