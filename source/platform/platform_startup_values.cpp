// The program's path and the time-zone bias, recorded before main and the
// same on every OS; each OS reads them in its own way (platform_startup_values.h).
#include "platform.h"
#include "platform_startup_values.h"

namespace platform {
namespace {

// Each is recorded on first use, which may come from another file's static
// initialiser: a function-local value is built by then, a namespace-scope one
// need not be.
std::string& own_path() {
    static std::string path = detail::read_own_executable_path();
    return path;
}
std::int32_t& bias() {
    static std::int32_t seconds = detail::read_timezone_bias();
    return seconds;
}

// Both are read before main, as the program expects of them.
[[maybe_unused]] const bool recorded_at_startup = (own_path(), bias(), true);

}  // namespace

const std::string& executable_path() { return own_path(); }
void set_executable_path(const std::string& path) { own_path() = path; }
std::int32_t timezone_bias() { return bias(); }
void set_timezone_bias(std::int32_t seconds) { bias() = seconds; }

}  // namespace platform
