/*
 * Gets a drive watch from the current backend; nullptr when it offers none.
 */
#include "cfloppybackend.h"

std::unique_ptr<CFloppyDriveWatch> floppy_watch_drives() {
    return floppy_backend().watch_drives();
}
