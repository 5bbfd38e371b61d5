// The floppy backend of POSIX systems. A drive letter names a path: a block
// device (a floppy drive, a USB floppy, a loop device) or a regular file
// holding a diskette image.
//
// Exclusive use: a block device is opened with O_EXCL, which Linux refuses
// while the device is mounted or claimed by another exclusive opener; an image
// file gets a non-blocking flock (exclusive for read-write use, shared for
// read-only use). A missing path is never created.
//
// A mounted block device is refused (EBUSY) before it is opened, and nothing
// is unmounted. A block device the user may not open directly is asked of the
// disk service on the system bus, which may ask the user for consent.
// Drives are found and followed through udev.
#pragma once

#include "cfloppybackend.h"

#include <string>

enum class FloppyAccess : std::uint8_t { read_write, read_only };

class CPosixFloppyBackend final : public CFloppyBackend {
public:
    explicit CPosixFloppyBackend(FloppyAccess access = FloppyAccess::read_write);

    // Makes drive (A or B) name path for this backend, ahead of the
    // environment and the default devices.
    void set_drive_path(char drive, std::string path);
    // The path drive names for this backend; empty for a letter with none.
    std::string drive_path(char drive) const;

    bool direct_access() const override;
    FloppyHandle open_exclusive(char drive, platform::SystemError& error) override;
    bool read_sectors(FloppyHandle handle, char drive, std::uint32_t start, std::uint32_t count,
                      void* buffer, platform::SystemError& error) override;
    // Never writes past the end of an image file, and flushes the data to the
    // device before it reports success.
    bool write_sectors(FloppyHandle handle, char drive, std::uint32_t start, std::uint32_t count,
                       const void* buffer, platform::SystemError& error) override;
    // Written sectors are synced when written, so their cached copies are clean
    // and can be dropped.
    void forget_cached(FloppyHandle handle, char drive, std::uint32_t start, std::uint32_t count) override;
    void close(FloppyHandle handle, char drive) override;

    // The drives udev reports, with the letter of this backend that names each.
    std::vector<FloppyDrive> find_drives() override;
    std::unique_ptr<CFloppyDriveWatch> watch_drives() override;
    // True for a block device (after links).
    bool names_device(const std::string& path) override;
    FloppyHandle open_device(const std::string& device, platform::SystemError& error) override;
    std::string mounted_at(char drive) override;
    std::string device_mounted_at(const std::string& device) override;

private:
    FloppyHandle open_path(const std::string& path, platform::SystemError& error);

    FloppyAccess access_;
    std::string drive_a_;
    std::string drive_b_;
};

// The path a drive letter maps to: A to /dev/fd0 and B to /dev/fd1, unless
// QUILLON_DRIVE_A or QUILLON_DRIVE_B names another one; empty for other letters.
std::string floppy_device_path(char drive);
