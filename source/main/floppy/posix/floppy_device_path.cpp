/*
 * Maps drive letter 'A' or 'B' to a device path, taken from an environment variable when it is
 * set, otherwise a standard node.
 */
#include "cposixfloppybackend.h"

#include <cstdlib>

std::string floppy_device_path(char drive) {
    const char* variable = nullptr;
    const char* standard = nullptr;
    if (drive == 'A') {
        variable = "QUILLON_DRIVE_A";
        standard = "/dev/fd0";
    } else if (drive == 'B') {
        variable = "QUILLON_DRIVE_B";
        standard = "/dev/fd1";
    } else {
        // Any other letter, lowercase included, yields an empty path.
        return {};
    }
    const char* chosen = std::getenv(variable);
    // An empty variable counts as unset, so the standard node is used.
    return chosen != nullptr && chosen[0] != '\0' ? chosen : standard;
}
