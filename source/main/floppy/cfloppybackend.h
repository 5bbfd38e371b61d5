// The seam between CFloppyDisk's operations and the operating system: the five
// things a platform must offer for a drive (whether its volume is read like a
// file, opening it for exclusive use, reading and writing sectors, closing
// it), and what it may offer beyond them (dropping cached sectors, the drives
// the system reports, opening a drive by its device, where a medium is
// mounted). The operations themselves (order of steps, classification,
// results) stay the same on every platform.
//
// A backend that fails answers false or floppy_invalid_handle and sets error
// to the system's code in the system's own numbering: an errno value on POSIX,
// a GetLastError code on Windows, tagged with its domain.
#pragma once

#include "cfloppydisk.h"
#include "floppy_drives.h"
#include "platform_errors.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFloppyBackend {
public:
    virtual ~CFloppyBackend() = default;

    // True when the volume is read and written like a file (the drive's
    // direct_access field).
    virtual bool direct_access() const = 0;

    // Opens drive `drive` (upper case) for exclusive use, taking any lock the
    // platform needs. floppy_invalid_handle on failure, with error set.
    virtual FloppyHandle open_exclusive(char drive, platform::SystemError& error) = 0;

    // Moves count sectors from sector start on, in one call. Anything short of
    // count x 512 bytes is a failure, with error set.
    virtual bool read_sectors(FloppyHandle handle, char drive, std::uint32_t start,
                              std::uint32_t count, void* buffer, platform::SystemError& error) = 0;
    // Succeeds only once the data has reached the device.
    virtual bool write_sectors(FloppyHandle handle, char drive, std::uint32_t start,
                               std::uint32_t count, const void* buffer, platform::SystemError& error) = 0;

    // Drops whatever copy of these sectors the system keeps, so that the next
    // read comes from the medium. Nothing to do where reads are never cached.
    virtual void forget_cached(FloppyHandle handle, char drive, std::uint32_t start, std::uint32_t count) {
        (void)handle, (void)drive, (void)start, (void)count;
    }

    // Releases what open_exclusive took; failures are of no interest here.
    virtual void close(FloppyHandle handle, char drive) = 0;

    // ---- Drives the system reports (a platform without them keeps these) ----

    // The drives the system reports, with the letter that already names each.
    virtual std::vector<FloppyDrive> find_drives() { return {}; }
    virtual std::unique_ptr<CFloppyDriveWatch> watch_drives() { return nullptr; }
    virtual bool names_device(const std::string& path) {
        (void)path;
        return false;
    }
    // As open_exclusive, for a drive named by its device; the transfers and
    // the close then take drive 0.
    virtual FloppyHandle open_device(const std::string& device, platform::SystemError& error) {
        (void)device;
        error = platform::posix_error(ENODEV);
        return floppy_invalid_handle;
    }
    // Where the medium of a drive is mounted, for the message that refuses it;
    // empty when it is not mounted.
    virtual std::string mounted_at(char drive) {
        (void)drive;
        return {};
    }
    virtual std::string device_mounted_at(const std::string& device) {
        (void)device;
        return {};
    }
};

// The backend every CFloppyDisk uses: the platform's own unless one was set.
CFloppyBackend& floppy_backend();

// Makes backend the one in use (tests, and tools that open a drive read-only);
// nullptr returns to the platform's own. The caller keeps it alive while set.
void set_floppy_backend(CFloppyBackend* backend);

// The platform's own backend, defined by the platform's backend directory.
CFloppyBackend& floppy_platform_backend();
