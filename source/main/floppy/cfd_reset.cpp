/*
 * Returns the identity, geometry and handle fields to the closed state, leaving last_error and
 * mounted_at as they were.
 */
#include "cfloppydisk.h"

void cfd_reset(CFloppyDisk& disk) {
    disk.drive = 0;
    disk.heads = 0;
    disk.sectors_per_track = 0;
    disk.cylinders = 0;
    disk.media = floppy_media_none;
    disk.total_sectors = 0;
    disk.is_open = false;
    disk.direct_access = false;
    disk.handle = floppy_invalid_handle;
    disk.backend = nullptr;
}
