#include "platform_errors.h"

#include <cerrno>

namespace platform {

namespace {

// Windows's own numbers, fixed by its documentation; spelled out here so that
// common code can read a Windows-domain code without the system's headers.
constexpr int windows_sharing_violation = 32;  // ERROR_SHARING_VIOLATION
constexpr int windows_lock_violation = 33;     // ERROR_LOCK_VIOLATION

}  // namespace

bool is_busy(const SystemError& error) {
    switch (error.domain) {
    case ErrorDomain::posix:
        return error.value == EBUSY;
    case ErrorDomain::windows:
        return error.value == windows_sharing_violation || error.value == windows_lock_violation;
    }
    return false;
}

}  // namespace platform
