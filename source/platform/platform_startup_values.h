// The values the platform layer records before main: how each OS reads them.
// Only the platform layer's own files include this.
#pragma once

#include <cstdint>
#include <string>

namespace platform::detail {

// The running program's own path; empty when the system does not say.
std::string read_own_executable_path();

// Seconds to add to local time to obtain UTC, as the system says now.
std::int32_t read_timezone_bias();

}  // namespace platform::detail
