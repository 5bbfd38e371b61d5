/*
 * Asks the current backend whether a path names a device.
 */
#include "cfloppybackend.h"

bool floppy_names_device(const std::string& path) {
    return floppy_backend().names_device(path);
}
