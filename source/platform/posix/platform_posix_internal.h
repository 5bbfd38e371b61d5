// Helpers shared by the POSIX files of the platform layer.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>

#include "platform.h"

namespace platform {

// The permission bits (of mode) that the archive's attribute bits ask for:
// read-only clears every write bit; otherwise the owner may write, and group
// and others as the umask allows.
mode_t mode_with_attributes(mode_t mode, std::uint32_t attributes);

// The system's time of a local wall-clock time; -1 when it has none.
std::time_t system_time_of(const LocalTime& local);

}  // namespace platform
