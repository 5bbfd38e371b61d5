// The floppy backend of Windows 95/98/Me: every call goes to the VWIN32
// device as an MS-DOS service. Opening locks the logical volume (INT 21h
// generic IOCTL, lock level 0) until the drive is closed; sectors move with
// the packet form of the absolute disk read and write (INT 25h and INT 26h).
// A call fails when DeviceIoControl fails or the service returns with the
// carry flag set.
#pragma once

#include "cfloppybackend.h"
#include "cwin32floppycalls.h"

#include <cstdint>

#pragma pack(push, 1)
// VWIN32's register block, in and out of every call.
struct DIOC_REGISTERS {
    std::uint32_t reg_EBX;
    std::uint32_t reg_EDX;
    std::uint32_t reg_ECX;
    std::uint32_t reg_EAX;
    std::uint32_t reg_EDI;
    std::uint32_t reg_ESI;
    std::uint32_t reg_Flags;
};
// The absolute disk read/write packet.
struct DISKIO {
    std::uint32_t dwStartSector;
    std::uint16_t wSectors;
    std::uint32_t dwBuffer;
};
#pragma pack(pop)
static_assert(sizeof(DIOC_REGISTERS) == 28, "VWIN32 takes 28 bytes of registers");
static_assert(sizeof(DISKIO) == 10, "the packet is 10 bytes, packed");

// VWIN32's control codes and what the registers hold for them.
constexpr DWORD vwin32_dioc_dos_ioctl = 1;  // INT 21h
constexpr DWORD vwin32_dioc_dos_int25 = 2;  // absolute disk read
constexpr DWORD vwin32_dioc_dos_int26 = 3;  // absolute disk write
constexpr std::uint32_t dos_generic_block_ioctl = 0x440D;
constexpr std::uint32_t ioctl_lock_logical_volume = 0x084A;
constexpr std::uint32_t ioctl_unlock_logical_volume = 0x086A;
constexpr std::uint32_t dos_reset_drive = 0x710D;
constexpr std::uint32_t reset_flush_and_invalidate = 0x0001;
constexpr std::uint32_t absolute_disk_packet = 0xFFFF;
constexpr std::uint32_t carry_flag = 0x0001;

class CVwin32FloppyBackend final : public CFloppyBackend {
public:
    explicit CVwin32FloppyBackend(CWin32FloppyCalls& calls);

    bool direct_access() const override;
    FloppyHandle open_exclusive(char drive, platform::SystemError& error) override;
    bool read_sectors(FloppyHandle handle, char drive, std::uint32_t start, std::uint32_t count, void* buffer,
                      platform::SystemError& error) override;
    bool write_sectors(FloppyHandle handle, char drive, std::uint32_t start, std::uint32_t count,
                       const void* buffer, platform::SystemError& error) override;
    // Flushes and invalidates the system's buffers of the drive, so that the
    // next read comes from the medium.
    void forget_cached(FloppyHandle handle, char drive, std::uint32_t start, std::uint32_t count) override;
    void close(FloppyHandle handle, char drive) override;
    // The removable drives, and a drive named as "A:", "A:\\" or "\\.\A:".
    std::vector<FloppyDrive> find_drives() override;
    bool names_device(const std::string& path) override;
    FloppyHandle open_device(const std::string& device, platform::SystemError& error) override;

private:
    bool dos_call(HANDLE device, DWORD code, DIOC_REGISTERS& registers);
    bool transfer(FloppyHandle handle, char drive, std::uint32_t start, std::uint32_t count, void* buffer,
                  bool write, platform::SystemError& error);
    char letter_of(char drive) const { return drive != 0 ? drive : device_drive_; }
    CWin32FloppyCalls& calls_;
    char device_drive_ = 0;
};
