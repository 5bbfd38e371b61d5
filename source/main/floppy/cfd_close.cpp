#include "cfloppybackend.h"

bool cfd_close(CFloppyDisk& disk) {
    if (!disk.is_open) {
        return false;
    }
    // The backend also gives up any lock it took on opening.
    disk.backend->close(disk.handle, disk.drive);
    cfd_reset(disk);
    return true;
}
