#include "cfloppybackend.h"

bool cfd_transfer(CFloppyDisk& disk, std::uint16_t start, std::uint16_t count, void* buffer,
                  FloppyDirection direction) {
    // A closed object has no backend of its own; the current one then fails
    // the invalid handle with the system's own error.
    CFloppyBackend& backend = disk.backend != nullptr ? *disk.backend : floppy_backend();
    platform::SystemError error;
    // The whole run in one device call: no retry, no split, no verify.
    const bool done = direction == FloppyDirection::read
                          ? backend.read_sectors(disk.handle, disk.drive, start, count, buffer, error)
                          : backend.write_sectors(disk.handle, disk.drive, start, count, buffer, error);
    disk.last_error = done ? platform::SystemError{} : error;
    return done;
}
