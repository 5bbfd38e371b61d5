/*
 * Implements the NT-family backend over CWin32FloppyCalls. open_exclusive opens the drive's volume
 * device, and read_sectors and write_sectors both go through transfer. transfer checks the run's
 * size, routes an unaligned buffer through an AlignedBuffer, seeks, and moves the whole run in one
 * call. Listing drives and recognising device names are left to the shared win32 helpers.
 */
#include "cntfloppybackend.h"
#include "transfer_buffer.h"

#include <cstdlib>
#include <cstring>

namespace {

// The largest run one call can address: the file position takes no high part.
constexpr std::uint64_t largest_offset = 0x7FFFFFFFU;

// A buffer whose address is a multiple of the sector size is used as it is; any other goes through
// the bounce buffer.
bool sector_aligned(const void* buffer) {
    return reinterpret_cast<std::uintptr_t>(buffer) % floppy_sector_size == 0;
}

// Memory the uncached device accepts, for callers' buffers that it does not.
// Aligned by hand: the runtime's aligned allocation (_aligned_malloc) is not
// in the C runtime of Windows 98 and 2000.
struct AlignedBuffer {
    // Allocates the sector size minus one extra byte and rounds the address up, so data lies
    // inside block with size bytes after it. With 512-byte sectors, a block at 0x1001 gives data
    // at 0x1200. Size 0 allocates nothing and leaves data null.
    explicit AlignedBuffer(std::size_t size)
        : block(size == 0 ? nullptr : std::malloc(size + floppy_sector_size - 1)),
          data(block == nullptr ? nullptr
                                : reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(block) +
                                                           floppy_sector_size - 1) /
                                                          floppy_sector_size * floppy_sector_size)) {}
    ~AlignedBuffer() { std::free(block); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    void* block;
    void* data;
};

}  // namespace

CNtFloppyBackend::CNtFloppyBackend(CWin32FloppyCalls& calls) : calls_(calls) {}

bool CNtFloppyBackend::direct_access() const {
    return true;
}

FloppyHandle CNtFloppyBackend::open_exclusive(char drive, platform::SystemError& error) {
    char name[7];
    // The name fills the 7-byte array: six characters plus the terminator.
    nt_floppy_device_name(drive, name);
    const HANDLE device = calls_.create_file(name, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING,
                                             FILE_FLAG_NO_BUFFERING | FILE_FLAG_WRITE_THROUGH);
    if (device == INVALID_HANDLE_VALUE) {
        error = platform::windows_error(calls_.last_error());  // 32: in use elsewhere; 2 or 3: no such drive
        return floppy_invalid_handle;
    }
    return reinterpret_cast<FloppyHandle>(device);
}

bool CNtFloppyBackend::transfer(FloppyHandle handle, std::uint32_t start, std::uint32_t count, void* buffer,
                                bool write, platform::SystemError& error) {
    // Computed in 64 bits so that start or count times the sector size cannot wrap before the
    // check.
    const std::uint64_t offset = std::uint64_t{start} * floppy_sector_size;
    const std::uint64_t length = std::uint64_t{count} * floppy_sector_size;
    if (offset > largest_offset || length > largest_offset) {
        error = platform::windows_error(ERROR_INVALID_PARAMETER);
        return false;
    }
    const auto device = reinterpret_cast<HANDLE>(handle);
    // The check above keeps length within a DWORD.
    const auto bytes = static_cast<DWORD>(length);

    const bool usable = sector_aligned(buffer);
    // An aligned buffer gets a zero-size bounce that allocates nothing.
    AlignedBuffer bounce(usable ? 0 : bytes);
    void* io = nullptr;
    // transfer_buffer sets io to the memory the device will use, the caller's or the bounce's; on
    // failure the device has not been touched.
    if (!transfer_buffer(buffer, usable, bounce, bytes, write, io, error)) {
        return false;
    }

    // The first check keeps the offset within a LONG, so no high part is passed.
    if (calls_.set_file_pointer(device, static_cast<LONG>(offset), FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
        error = platform::windows_error(calls_.last_error());
        return false;
    }
    DWORD moved = 0;
    const BOOL done = write ? calls_.write_file(device, io, bytes, &moved) : calls_.read_file(device, io, bytes, &moved);
    if (!done) {
        error = platform::windows_error(calls_.last_error());
        return false;
    }
    if (moved != bytes) {
        // The call succeeded but the medium ended inside the run.
        error = platform::windows_error(write ? ERROR_WRITE_FAULT : ERROR_HANDLE_EOF);
        return false;
    }
    // A read through the bounce is copied back only after the whole run has arrived.
    if (!write && io != buffer) {
        std::memcpy(buffer, io, bytes);
    }
    return true;
}

bool CNtFloppyBackend::read_sectors(FloppyHandle handle, char, std::uint32_t start, std::uint32_t count,
                                    void* buffer, platform::SystemError& error) {
    return transfer(handle, start, count, buffer, false, error);
}

bool CNtFloppyBackend::write_sectors(FloppyHandle handle, char, std::uint32_t start, std::uint32_t count,
                                     const void* buffer, platform::SystemError& error) {
    // Writes share transfer, which copies into buffer only on reads, so the const is only cast
    // away.
    return transfer(handle, start, count, const_cast<void*>(buffer), true, error);
}

void CNtFloppyBackend::close(FloppyHandle handle, char) {
    calls_.close_handle(reinterpret_cast<HANDLE>(handle));
}

std::vector<FloppyDrive> CNtFloppyBackend::find_drives() {
    return win32_find_drives(calls_, direct_access());
}

bool CNtFloppyBackend::names_device(const std::string& path) {
    // A path names a device only when its drive letter is one the helper accepts as a diskette
    // drive.
    return win32_diskette_letter(calls_, win32_drive_letter(path));
}

FloppyHandle CNtFloppyBackend::open_device(const std::string& device, platform::SystemError& error) {
    const char letter = win32_drive_letter(device);
    // A device string without a recognisable letter fails before any handle is opened.
    if (letter == 0) {
        error = platform::windows_error(ERROR_INVALID_NAME);
        return floppy_invalid_handle;
    }
    return open_exclusive(letter, error);
}
