/*
 * Opens a drive through the current backend, reads sector 0 into a heap buffer and classifies it.
 * Any failure after the handle opens closes it again. On failure the object is reset, but
 * last_error and, for a busy drive, mounted_at record why.
 */
#include "cfd_opentarget.h"

#include "alloc_buffer.h"
#include "cfloppybackend.h"

bool cfd_opentarget(CFloppyDisk& disk, char drive, const std::string* device) {
    void* boot_sector = alloc_buffer(floppy_sector_size);
    if (boot_sector == nullptr) {
        return false;
    }

    bool opened = false;
    if (!disk.is_open) {
        CFloppyBackend& backend = floppy_backend();
        disk.drive = drive;
        disk.direct_access = backend.direct_access();
        // Cleared up front so a mount point from an earlier refusal never survives a later open.
        disk.mounted_at.clear();
        platform::SystemError error;
        disk.handle = device != nullptr ? backend.open_device(*device, error) : backend.open_exclusive(drive, error);
        if (disk.handle == floppy_invalid_handle) {
            cfd_reset(disk);
            disk.last_error = error;
            if (platform::is_busy(error)) {
                disk.mounted_at = device != nullptr ? backend.device_mounted_at(*device) : backend.mounted_at(drive);
            }
        } else {
            disk.is_open = true;
            disk.backend = &backend;
            // Provisional geometry until the boot sector tells.
            disk.sectors_per_track = 1;
            disk.heads = 1;
            // Sector 0, one sector; a failed read leaves last_error set by cfd_transfer.
            opened = cfd_transfer(disk, 0, 1, boot_sector, FloppyDirection::read);
            if (opened) {
                // The successful read cleared last_error, so an unknown format fails with no
                // error.
                opened = cfd_classify(disk, static_cast<const std::uint8_t*>(boot_sector)) != floppy_media_none;
            }
            if (!opened) {
                // Releases the handle through the backend just recorded, then resets the object.
                cfd_close(disk);
            }
        }
    }

    // The work buffer goes back on every path, also when the drive did not open.
    buffer_heap().release(boot_sector);
    return opened;
}
