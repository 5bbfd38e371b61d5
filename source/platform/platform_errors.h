// The system's reasons for a failure, and their words.
//
// The platform layer answers a failure with false (or nullptr) and gives the
// reason as an errno value: in errno itself right after the call, or in the
// field or out-parameter the function names. The Windows implementation
// translates the system's own codes into errno values, so that common code
// sees one numbering on both systems. The codes error_device_name and its
// neighbours below extend errno's for reasons errno has no word for.
//
// Where a layer passes on a code of the system as it came (the floppy
// backends do: Windows's GetLastError codes are finer than any errno), it
// carries a SystemError that says which numbering the value belongs to; the
// two overlap, so a bare number must never be compared across them.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class ErrorDomain : std::uint8_t {
    posix,    // an errno value
    windows,  // a Windows error code (GetLastError)
};

struct SystemError {
    ErrorDomain domain = ErrorDomain::posix;
    int value = 0;  // 0: no error

    friend constexpr bool operator==(const SystemError&, const SystemError&) = default;
};

constexpr SystemError posix_error(int value) { return {ErrorDomain::posix, value}; }
constexpr SystemError windows_error(unsigned long value) {
    return {ErrorDomain::windows, static_cast<int>(value)};
}

// True when the reason is that someone else holds the thing: EBUSY, or
// Windows's sharing or lock violation.
bool is_busy(const SystemError& error);

// Reasons of this system's own for refusing an image file target, beyond
// errno's; error_text words them.
constexpr int error_device_name = 0x7101;    // a name the system keeps for a device
constexpr int error_drive_name = 0x7102;     // a drive's name, not a file's
constexpr int error_read_only_file = 0x7103; // a read-only file stands there
constexpr int error_own_program = 0x7104;    // the running program's own file

// The system's words for an errno value (or one of the codes above).
std::string error_text(int error);
// The words for a code of either numbering.
std::string error_text(const SystemError& error);

}  // namespace platform
