#include "cvwin32floppybackend.h"
#include "transfer_buffer.h"

#include <cstdlib>
#include <cstring>

namespace {

// Drive numbers: the generic IOCTL and the reset count A: as 1, the
// absolute disk services count it as 0.
std::uint32_t drive_from_one(char drive) {
    return static_cast<std::uint32_t>(drive - 'A' + 1);
}
std::uint32_t drive_from_zero(char drive) {
    return static_cast<std::uint32_t>(drive - 'A');
}

// VWIN32 takes the packet's buffer as a flat 32-bit address. Wine's emulation
// reads the packet's last two bytes, the address's upper half, as a segment
// selector as well, as for a 16-bit caller's far pointer: an upper half with
// bit 2 set names its local descriptor table, and Wine then moves the transfer
// to that segment's base plus the address. An address with bit 18 clear means
// the same to both, so the packet only ever carries such an address.
constexpr std::uintptr_t selector_table_bit = std::uintptr_t{1} << 18;

bool reads_as_flat_address(const void* buffer) {
    return (reinterpret_cast<std::uintptr_t>(buffer) & selector_table_bit) == 0;
}

// A stretch of `size` bytes at such an address. Every other 256 KiB of the
// address space has bit 18 clear: a block 256 KiB longer holds one.
struct FlatAddressBuffer {
    explicit FlatAddressBuffer(std::size_t size) : block(size == 0 ? nullptr : std::malloc(size + selector_table_bit)) {
        if (block != nullptr) {
            const auto start = reinterpret_cast<std::uintptr_t>(block);
            data = reinterpret_cast<void*>(reads_as_flat_address(block)
                                               ? start
                                               : (start + selector_table_bit) & ~(selector_table_bit - 1));
        }
    }
    ~FlatAddressBuffer() { std::free(block); }
    FlatAddressBuffer(const FlatAddressBuffer&) = delete;
    FlatAddressBuffer& operator=(const FlatAddressBuffer&) = delete;
    void* block;
    void* data = nullptr;
};

}  // namespace

CVwin32FloppyBackend::CVwin32FloppyBackend(CWin32FloppyCalls& calls) : calls_(calls) {}

bool CVwin32FloppyBackend::direct_access() const {
    return false;
}

bool CVwin32FloppyBackend::dos_call(HANDLE device, DWORD code, DIOC_REGISTERS& registers) {
    DWORD returned = 0;
    const BOOL called = calls_.device_io_control(device, code, &registers, sizeof registers, &registers,
                                                 sizeof registers, &returned);
    return called && (registers.reg_Flags & carry_flag) == 0;
}

FloppyHandle CVwin32FloppyBackend::open_exclusive(char drive, platform::SystemError& error) {
    const HANDLE device = calls_.create_file("\\\\.\\vwin32", 0, 0, 0, FILE_FLAG_DELETE_ON_CLOSE);
    if (device == INVALID_HANDLE_VALUE) {
        error = platform::windows_error(calls_.last_error());
        return floppy_invalid_handle;
    }
    DIOC_REGISTERS lock{};
    lock.reg_EAX = dos_generic_block_ioctl;
    lock.reg_ECX = ioctl_lock_logical_volume;
    lock.reg_EBX = drive_from_one(drive);  // BH = 0: lock level 0
    lock.reg_EDX = 0;                      // permissions
    if (!dos_call(device, vwin32_dioc_dos_ioctl, lock)) {
        error = platform::windows_error(ERROR_LOCK_VIOLATION);
        calls_.close_handle(device);
        return floppy_invalid_handle;
    }
    return reinterpret_cast<FloppyHandle>(device);
}

bool CVwin32FloppyBackend::transfer(FloppyHandle handle, char drive, std::uint32_t start, std::uint32_t count,
                                    void* buffer, bool write, platform::SystemError& error) {
    const auto address = reinterpret_cast<std::uintptr_t>(buffer);
    // The packet holds a 16-bit count and a 32-bit address.
    if (count > 0xFFFF || address > 0xFFFFFFFFU) {
        error = platform::windows_error(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::size_t bytes = std::size_t{count} * floppy_sector_size;
    const bool usable = reads_as_flat_address(buffer);
    FlatAddressBuffer bounce(usable ? 0 : bytes);
    void* io = nullptr;
    if (!transfer_buffer(buffer, usable, bounce, bytes, write, io, error)) {
        return false;
    }

    DISKIO packet{};
    packet.dwStartSector = start;
    packet.wSectors = static_cast<std::uint16_t>(count);
    packet.dwBuffer = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(io));

    DIOC_REGISTERS registers{};
    registers.reg_EAX = drive_from_zero(letter_of(drive));
    registers.reg_EBX = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&packet));
    registers.reg_ECX = absolute_disk_packet;
    if (!dos_call(reinterpret_cast<HANDLE>(handle), write ? vwin32_dioc_dos_int26 : vwin32_dioc_dos_int25,
                  registers)) {
        error = platform::windows_error(write ? ERROR_WRITE_FAULT : ERROR_READ_FAULT);
        return false;
    }
    if (!write && io != buffer) {
        std::memcpy(buffer, io, bytes);
    }
    return true;
}

bool CVwin32FloppyBackend::read_sectors(FloppyHandle handle, char drive, std::uint32_t start,
                                        std::uint32_t count, void* buffer, platform::SystemError& error) {
    return transfer(handle, drive, start, count, buffer, false, error);
}

bool CVwin32FloppyBackend::write_sectors(FloppyHandle handle, char drive, std::uint32_t start,
                                         std::uint32_t count, const void* buffer, platform::SystemError& error) {
    return transfer(handle, drive, start, count, const_cast<void*>(buffer), true, error);
}

void CVwin32FloppyBackend::forget_cached(FloppyHandle handle, char drive, std::uint32_t, std::uint32_t) {
    DIOC_REGISTERS reset{};
    reset.reg_EAX = dos_reset_drive;
    reset.reg_ECX = reset_flush_and_invalidate;
    reset.reg_EDX = drive_from_one(letter_of(drive));
    dos_call(reinterpret_cast<HANDLE>(handle), vwin32_dioc_dos_ioctl, reset);
}

void CVwin32FloppyBackend::close(FloppyHandle handle, char drive) {
    const auto device = reinterpret_cast<HANDLE>(handle);
    DIOC_REGISTERS unlock{};
    unlock.reg_EAX = dos_generic_block_ioctl;
    unlock.reg_ECX = ioctl_unlock_logical_volume;
    unlock.reg_EBX = drive_from_one(letter_of(drive));
    dos_call(device, vwin32_dioc_dos_ioctl, unlock);  // released with the handle in any case
    calls_.close_handle(device);
}

std::vector<FloppyDrive> CVwin32FloppyBackend::find_drives() {
    return win32_find_drives(calls_, direct_access());
}

bool CVwin32FloppyBackend::names_device(const std::string& path) {
    return win32_diskette_letter(calls_, win32_drive_letter(path));
}

FloppyHandle CVwin32FloppyBackend::open_device(const std::string& device, platform::SystemError& error) {
    const char letter = win32_drive_letter(device);
    if (letter == 0) {
        error = platform::windows_error(ERROR_INVALID_NAME);
        return floppy_invalid_handle;
    }
    const FloppyHandle handle = open_exclusive(letter, error);
    // The transfers and the close of a drive opened by its device name come
    // without its letter, which every service here needs.
    device_drive_ = handle == floppy_invalid_handle ? 0 : letter;
    return handle;
}
