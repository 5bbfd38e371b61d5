#include "cposixfloppybackend.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

FloppyHandle CPosixFloppyBackend::open_exclusive(char drive, int& error) {
    const std::string path = drive_path(drive);
    if (path.empty()) {
        error = ENODEV;
        return floppy_invalid_handle;
    }
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        error = errno;  // ENOENT: no disk present
        return floppy_invalid_handle;
    }
    const bool block_device = S_ISBLK(named.st_mode);
    if (!block_device && !S_ISREG(named.st_mode)) {
        error = ENODEV;
        return floppy_invalid_handle;
    }

    const bool read_only = access_ == FloppyAccess::read_only;
    // No O_CREAT: an image file is never made here.
    int flags = (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY;
    if (block_device) {
        flags |= O_EXCL;
    }
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        error = errno;  // EBUSY: mounted or in exclusive use elsewhere
        return floppy_invalid_handle;
    }

    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        error = errno;
        ::close(fd);
        return floppy_invalid_handle;
    }
    // The name may have been replaced between the two looks.
    if (static_cast<bool>(S_ISBLK(opened.st_mode)) != block_device || (!block_device && !S_ISREG(opened.st_mode))) {
        error = ENODEV;
        ::close(fd);
        return floppy_invalid_handle;
    }
    if (!block_device && ::flock(fd, (read_only ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        error = errno;  // EWOULDBLOCK: another opening holds the image
        ::close(fd);
        return floppy_invalid_handle;
    }
    return fd;
}

bool CPosixFloppyBackend::read_sectors(FloppyHandle handle, char, std::uint32_t start, std::uint32_t count,
                                       void* buffer, int& error) {
    const std::size_t length = static_cast<std::size_t>(count) * floppy_sector_size;
    const off_t offset = static_cast<off_t>(start) * floppy_sector_size;
    const ssize_t moved = ::pread(static_cast<int>(handle), buffer, length, offset);
    if (moved < 0) {
        error = errno;
        return false;
    }
    if (static_cast<std::size_t>(moved) != length) {
        error = EIO;  // the medium ends inside the run
        return false;
    }
    return true;
}

bool CPosixFloppyBackend::write_sectors(FloppyHandle handle, char, std::uint32_t start, std::uint32_t count,
                                        const void* buffer, int& error) {
    const int fd = static_cast<int>(handle);
    const std::size_t length = static_cast<std::size_t>(count) * floppy_sector_size;
    const off_t offset = static_cast<off_t>(start) * floppy_sector_size;

    struct stat medium {};
    if (::fstat(fd, &medium) != 0) {
        error = errno;
        return false;
    }
    // An image file is the medium: a run past its end would grow it.
    if (S_ISREG(medium.st_mode) && offset + static_cast<off_t>(length) > medium.st_size) {
        error = ENOSPC;
        return false;
    }

    const ssize_t moved = ::pwrite(fd, buffer, length, offset);
    if (moved < 0) {
        error = errno;
        return false;
    }
    if (static_cast<std::size_t>(moved) != length) {
        error = EIO;
        return false;
    }
    // Only data on the device counts: a diskette reported complete may be
    // ejected at once.
    if (::fdatasync(fd) != 0) {
        error = errno;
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
