/*
 * Forwards drive discovery to whichever backend is current at call time.
 */
#include "cfloppybackend.h"

std::vector<FloppyDrive> floppy_find_drives() {
    return floppy_backend().find_drives();
}
