/*
 * Verifies written sectors by dropping cached copies, rereading them into scratch and comparing
 * bytes.
 */
#include <cstring>

#include "cfloppybackend.h"

bool cfd_verifysectors(CFloppyDisk& disk, std::uint16_t start, std::uint16_t count, const void* expected,
                       void* scratch) {
    // Checked first because backend is null on a closed object.
    if (!disk.is_open) {
        return false;
    }
    disk.backend->forget_cached(disk.handle, disk.drive, start, count);
    if (!cfd_transfer(disk, start, count, scratch, FloppyDirection::read)) {
        return false;
    }
    // Count is widened before multiplying by 512.
    return std::memcmp(scratch, expected, static_cast<std::size_t>(count) * floppy_sector_size) == 0;
}
