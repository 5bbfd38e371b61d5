#include "alloc_buffer.h"
#include "cfloppybackend.h"

namespace {

char upper_case(char letter) {
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

}  // namespace

bool cfd_open(CFloppyDisk& disk, char letter) {
    void* boot_sector = alloc_buffer(floppy_sector_size);
    if (boot_sector == nullptr) {
        return false;
    }

    bool opened = false;
    if (!disk.is_open) {
        CFloppyBackend& backend = floppy_backend();
        disk.drive = upper_case(letter);
        disk.direct_access = backend.direct_access();
        int error = 0;
        disk.handle = backend.open_exclusive(disk.drive, error);
        if (disk.handle == floppy_invalid_handle) {
            cfd_reset(disk);
            disk.last_error = error;
        } else {
            disk.is_open = true;
            disk.backend = &backend;
            // Provisional geometry until the boot sector tells.
            disk.sectors_per_track = 1;
            disk.heads = 1;
            opened = cfd_transfer(disk, 0, 1, boot_sector, FloppyDirection::read);
            if (opened) {
                opened = cfd_classify(disk, static_cast<const std::uint8_t*>(boot_sector)) != floppy_media_none;
            }
            if (!opened) {
                cfd_close(disk);
            }
        }
    }

    // The work buffer goes back on every path, also when the drive did not open.
    buffer_heap().release(boot_sector);
    return opened;
}
