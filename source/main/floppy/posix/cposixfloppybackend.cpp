#include "cposixfloppybackend.h"

#include "floppy_linux.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Where the device, or the loop device an image file backs, is mounted.
std::string mount_point(const std::string& path) {
    std::string mounted = block_device_mount_point(path);
    return mounted.empty() ? loop_backing_mount_point(path) : mounted;
}

}  // namespace

CPosixFloppyBackend::CPosixFloppyBackend(FloppyAccess access) : access_(access) {}

void CPosixFloppyBackend::set_drive_path(char drive, std::string path) {
    if (drive == 'A') {
        drive_a_ = std::move(path);
    } else if (drive == 'B') {
        drive_b_ = std::move(path);
    }
}

std::string CPosixFloppyBackend::drive_path(char drive) const {
    if (drive == 'A' && !drive_a_.empty()) {
        return drive_a_;
    }
    if (drive == 'B' && !drive_b_.empty()) {
        return drive_b_;
    }
    return floppy_device_path(drive);
}

bool CPosixFloppyBackend::direct_access() const {
    return true;
}

FloppyHandle CPosixFloppyBackend::open_exclusive(char drive, platform::SystemError& error) {
    return open_path(drive_path(drive), error);
}

FloppyHandle CPosixFloppyBackend::open_device(const std::string& device, platform::SystemError& error) {
    return open_path(device, error);
}

FloppyHandle CPosixFloppyBackend::open_path(const std::string& path, platform::SystemError& error) {
    if (path.empty()) {
        error = platform::posix_error(ENODEV);
        return floppy_invalid_handle;
    }
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        error = platform::posix_error(errno);  // ENOENT: no disk present
        return floppy_invalid_handle;
    }
    const bool block_device = S_ISBLK(named.st_mode);
    if (!block_device && !S_ISREG(named.st_mode)) {
        error = platform::posix_error(ENODEV);
        return floppy_invalid_handle;
    }
    // The system uses a mounted diskette itself: it is left alone, and the
    // caller can say where it is mounted.
    if (!mount_point(path).empty()) {
        error = platform::posix_error(EBUSY);
        return floppy_invalid_handle;
    }

    const bool read_only = access_ == FloppyAccess::read_only;
    // No O_CREAT: an image file is never made here.
    int flags = (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY;
    if (block_device) {
        flags |= O_EXCL;
    }
    bool through_service = false;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        error = platform::posix_error(errno);  // EBUSY: in exclusive use elsewhere
        if (!block_device || (error.value != EACCES && error.value != EPERM)) {
            return floppy_invalid_handle;
        }
        // Not the user's to open: the disk service may open it for them.
        int refusal = 0;
        fd = udisks_open_device(path, read_only, refusal);
        if (fd < 0) {
            if (refusal == EBUSY) {
                error = platform::posix_error(EBUSY);
            }
            return floppy_invalid_handle;
        }
        through_service = true;
    }

    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        error = platform::posix_error(errno);
        ::close(fd);
        return floppy_invalid_handle;
    }
    const bool opened_regular = S_ISREG(opened.st_mode);
    // The name may have been replaced between the two looks; what the service
    // hands over is a device or an image, never anything else.
    const bool expected = through_service ? S_ISBLK(opened.st_mode) || opened_regular
                                          : static_cast<bool>(S_ISBLK(opened.st_mode)) == block_device &&
                                                (block_device || opened_regular);
    if (!expected) {
        error = platform::posix_error(ENODEV);
        ::close(fd);
        return floppy_invalid_handle;
    }
    if (opened_regular && ::flock(fd, (read_only ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        error = platform::posix_error(errno);  // EWOULDBLOCK: another opening holds the image
        ::close(fd);
        return floppy_invalid_handle;
    }
    error = platform::posix_error(0);
    return fd;
}

bool CPosixFloppyBackend::read_sectors(FloppyHandle handle, char, std::uint32_t start, std::uint32_t count,
                                       void* buffer, platform::SystemError& error) {
    const std::size_t length = static_cast<std::size_t>(count) * floppy_sector_size;
    const off_t offset = static_cast<off_t>(start) * floppy_sector_size;
    const ssize_t moved = ::pread(static_cast<int>(handle), buffer, length, offset);
    if (moved < 0) {
        error = platform::posix_error(errno);
        return false;
    }
    if (static_cast<std::size_t>(moved) != length) {
        error = platform::posix_error(EIO);  // the medium ends inside the run
        return false;
    }
    return true;
}

bool CPosixFloppyBackend::write_sectors(FloppyHandle handle, char, std::uint32_t start, std::uint32_t count,
                                        const void* buffer, platform::SystemError& error) {
    const int fd = static_cast<int>(handle);
    const std::size_t length = static_cast<std::size_t>(count) * floppy_sector_size;
    const off_t offset = static_cast<off_t>(start) * floppy_sector_size;

    struct stat medium {};
    if (::fstat(fd, &medium) != 0) {
        error = platform::posix_error(errno);
        return false;
    }
    // An image file is the medium: a run past its end would grow it.
    if (S_ISREG(medium.st_mode) && offset + static_cast<off_t>(length) > medium.st_size) {
        error = platform::posix_error(ENOSPC);
        return false;
    }

    const ssize_t moved = ::pwrite(fd, buffer, length, offset);
    if (moved < 0) {
        error = platform::posix_error(errno);
        return false;
    }
    if (static_cast<std::size_t>(moved) != length) {
        error = platform::posix_error(EIO);
        return false;
    }
    // Only data on the device counts: a diskette reported complete may be
    // ejected at once.
    if (::fdatasync(fd) != 0) {
        error = platform::posix_error(errno);
        return false;
    }
    return true;
}

void CPosixFloppyBackend::forget_cached(FloppyHandle handle, char, std::uint32_t start, std::uint32_t count) {
    const off_t offset = static_cast<off_t>(start) * floppy_sector_size;
    const off_t length = static_cast<off_t>(count) * floppy_sector_size;
    // Advice only: where the system keeps the pages anyway, the read still
    // compares what the device accepted.
    ::posix_fadvise(static_cast<int>(handle), offset, length, POSIX_FADV_DONTNEED);
}

void CPosixFloppyBackend::close(FloppyHandle handle, char) {
    // Closing also drops the flock or the exclusive claim.
    ::close(static_cast<int>(handle));
}

std::vector<FloppyDrive> CPosixFloppyBackend::find_drives() {
    std::vector<FloppyDrive> drives = udev_find_drives();
    for (const char letter : {'A', 'B'}) {
        const std::string path = drive_path(letter);
        struct stat named {};
        const bool named_device = ::stat(path.c_str(), &named) == 0 && S_ISBLK(named.st_mode);
        for (FloppyDrive& drive : drives) {
            struct stat found {};
            const bool same = named_device ? ::stat(drive.device.c_str(), &found) == 0 && S_ISBLK(found.st_mode) &&
                                                 found.st_rdev == named.st_rdev
                                           : drive.device == path;
            if (same && drive.letter == 0) {
                drive.letter = letter;
            }
        }
    }
    return drives;
}

std::unique_ptr<CFloppyDriveWatch> CPosixFloppyBackend::watch_drives() {
    return udev_watch_drives();
}

bool CPosixFloppyBackend::names_device(const std::string& path) {
    struct stat named {};
    return ::stat(path.c_str(), &named) == 0 && S_ISBLK(named.st_mode);
}

std::string CPosixFloppyBackend::mounted_at(char drive) {
    return mount_point(drive_path(drive));
}

std::string CPosixFloppyBackend::device_mounted_at(const std::string& device) {
    return mount_point(device);
}
