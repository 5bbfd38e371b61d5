// The two Windows backends through their seam: every system call they make is
// recorded by a stand-in that keeps a 1.44 MB medium in memory, so that open
// names, flags, transfer sizes, register blocks and packets are checked byte
// for byte. The NT backend also runs for real on drive A: where Wine maps it to
// an image file.
#include "cfloppybackend.h"
#include "cntfloppybackend.h"
#include "cvwin32floppybackend.h"
#include "floppy_test_support.h"
#include "platform_errors.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using floppy_test::boot_sector;
using floppy_test::pattern;
using Bytes = std::vector<std::uint8_t>;

// Size of a 1.44 MB diskette: 2880 sectors × 512 bytes.
constexpr std::size_t disk_size = 1474560;

// Copies an object's raw bytes. It is used to snapshot the DISKIO packet while the pointer to it
// is still valid, during the call.
template <typename T>
Bytes bytes_of(const T& value) {
    Bytes b(sizeof value);
    std::memcpy(b.data(), &value, sizeof value);
    return b;
}

// Little-endian bytes of v; for example, 0x084A gives {0x4A, 0x08, 0, 0}.
Bytes le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// 28 bytes in the order VWIN32 lays them out: EBX, EDX, ECX, EAX, EDI, ESI, flags.
Bytes registers(std::uint32_t ebx, std::uint32_t edx, std::uint32_t ecx, std::uint32_t eax,
                std::uint32_t flags = 0) {
    // EDI and ESI are always zero here, so blocks built this way match only calls that leave both
    // clear.
    Bytes b;
    for (std::uint32_t v : {ebx, edx, ecx, eax, 0U, 0U, flags}) {
        const Bytes part = le32(v);
        b.insert(b.end(), part.begin(), part.end());
    }
    return b;
}

// One recorded system call. Only the fields that kind of call sets are filled; the rest keep their
// defaults.
struct Call {
    std::string what;  // create, seek, read, write, ioctl, close
    std::string name;
    DWORD access = 0, share = 0, disposition = 0, flags = 0;
    HANDLE handle = nullptr;
    LONG distance = 0;
    DWORD method = 0;
    DWORD length = 0;
    const void* buffer = nullptr;
    DWORD code = 0;
    Bytes in;           // the register block as handed in
    // True when the backend passed one register block as both input and output.
    bool same_block = false;
    DWORD in_size = 0, out_size = 0;
    Bytes packet;       // the packet EBX pointed at, for the disk services
};

// The system as the backends see it, with a diskette in memory.
class FakeCalls final : public CWin32FloppyCalls {
public:
    // The diskette contents, 1474560 zero bytes at first. Reads copy out of it and writes copy
    // into it, at position.
    Bytes medium = Bytes(disk_size);
    std::vector<Call> calls;
    DWORD version = 0x0A280105;  // an NT-family system
    // Makes create_file record the call and then fail with create_error.
    bool refuse_create = false;
    DWORD create_error = ERROR_SHARING_VIOLATION;
    // Makes every seek fail with ERROR_NEGATIVE_SEEK and leave position unchanged.
    bool fail_seek = false;
    DWORD short_by = 0;           // bytes a read or write leaves undone
    bool fail_ioctl = false;
    DWORD carry_on_code = 0;      // the control code whose service sets the carry flag
    // The handle every successful create returns; tests compare seek, ioctl and close handles with
    // it.
    HANDLE next = reinterpret_cast<HANDLE>(0x1230);
    // What last_error reports. Only failing calls set it, and nothing clears it.
    DWORD error = 0;
    // Set by the last successful seek; reads and writes do not advance it.
    std::uint64_t position = 0;
    Bytes written;                // the bytes of the last write, as they arrived

    DWORD get_version() override { return version; }

    // The call is recorded before the refusal is decided, so a refused open still shows up in
    // order().
    HANDLE create_file(const char* name, DWORD access, DWORD share, DWORD disposition, DWORD flags) override {
        Call c;
        c.what = "create";
        c.name = name;
        c.access = access;
        c.share = share;
        c.disposition = disposition;
        c.flags = flags;
        calls.push_back(c);
        if (refuse_create) {
            error = create_error;
            return INVALID_HANDLE_VALUE;
        }
        return next;
    }
    DWORD set_file_pointer(HANDLE file, LONG distance, DWORD method) override {
        Call c;
        c.what = "seek";
        c.handle = file;
        c.distance = distance;
        c.method = method;
        calls.push_back(c);
        if (fail_seek) {
            error = ERROR_NEGATIVE_SEEK;
            return INVALID_SET_FILE_POINTER;
        }
        // Only distance becomes the new position. method is recorded but not applied, so the fake
        // treats every seek as counted from the start.
        position = static_cast<std::uint64_t>(distance);
        return static_cast<DWORD>(distance);
    }
    BOOL read_file(HANDLE file, void* buffer, DWORD length, DWORD* done) override {
        // Transfers stop at the end of the medium. At position 1456128, a request for 36864 bytes
        // gets done = 18432. With short_by 1, a request for 18432 bytes at position 0 gets 18431.
        // short_by must not exceed length, since the subtraction is unsigned.
        calls.push_back(transfer("read", file, buffer, length));
        *done = std::min<std::uint64_t>(length - short_by, disk_size - position);
        std::memcpy(buffer, medium.data() + position, *done);
        return TRUE;
    }
    BOOL write_file(HANDLE file, const void* buffer, DWORD length, DWORD* done) override {
        calls.push_back(transfer("write", file, buffer, length));
        *done = std::min<std::uint64_t>(length - short_by, disk_size - position);
        const auto* from = static_cast<const std::uint8_t*>(buffer);
        // written keeps all length bytes handed in, even when done reports fewer.
        written.assign(from, from + length);
        std::memcpy(medium.data() + position, buffer, *done);
        return TRUE;
    }
    BOOL device_io_control(HANDLE device, DWORD code, void* in, DWORD in_size, void* out, DWORD out_size,
                           DWORD* returned) override {
        Call c;
        c.what = "ioctl";
        c.handle = device;
        c.code = code;
        c.in_size = in_size;
        c.out_size = out_size;
        c.same_block = in == out;
        const auto* block = static_cast<const std::uint8_t*>(in);
        c.in.assign(block, block + in_size);
        // The register block is read through out; same_block records whether it is also the in
        // block.
        auto* regs = static_cast<DIOC_REGISTERS*>(out);
        if (code == vwin32_dioc_dos_int25 || code == vwin32_dioc_dos_int26) {
            // For the two disk services, EBX holds a 32-bit pointer to the DISKIO packet, and its
            // dwBuffer holds a 32-bit pointer to the data. Sector 2844 with 36 sectors covers
            // bytes 1456128 to 1474560.
            const auto* packet = reinterpret_cast<const DISKIO*>(static_cast<std::uintptr_t>(regs->reg_EBX));
            c.packet = bytes_of(*packet);
            // A failing call, or a service set to raise carry, moves no data, so the medium stays
            // as it was.
            if (!fail_ioctl && carry_on_code != code) {
                std::uint8_t* data = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(packet->dwBuffer));
                const std::size_t offset = std::size_t{packet->dwStartSector} * 512;
                const std::size_t length = std::size_t{packet->wSectors} * 512;
                if (code == vwin32_dioc_dos_int25) {
                    std::memcpy(data, medium.data() + offset, length);
                } else {
                    std::memcpy(medium.data() + offset, data, length);
                }
            }
        }
        // Recorded after the packet is captured, even when the call then fails. returned is set to
        // a full register block in every case.
        calls.push_back(c);
        *returned = sizeof(DIOC_REGISTERS);
        if (fail_ioctl) {
            error = ERROR_INVALID_FUNCTION;
            return FALSE;
        }
        // Success clears every flag; carry is set only for the code held in carry_on_code.
        regs->reg_Flags = carry_on_code == code ? carry_flag : 0;
        return TRUE;
    }
    BOOL close_handle(HANDLE object) override {
        Call c;
        c.what = "close";
        c.handle = object;
        calls.push_back(c);
        return TRUE;
    }
    // Bit n set means drive 'A'+n is present; for example, (1<<2)|(1<<4) is C: and E:.
    DWORD drives = 0;                    // GetLogicalDrives' bits
    // Drive type per letter; letters left unset answer DRIVE_NO_ROOT_DIR.
    std::vector<UINT> types = std::vector<UINT>(26, DRIVE_NO_ROOT_DIR);
    DWORD logical_drives() override { return drives; }
    UINT drive_type(const char* root) override {
        const char letter = root[0];
        // Only a root of the exact form "X:\" with an upper-case letter is looked up; any other
        // string answers DRIVE_UNKNOWN.
        return letter >= 'A' && letter <= 'Z' && std::strcmp(root + 1, ":\\") == 0 ? types[letter - 'A']
                                                                                   : DRIVE_UNKNOWN;
    }
    DWORD last_error() override { return error; }

    // Names the calls in order, each ioctl with its control code in decimal. Tests can then
    // compare sequences such as {"create", "ioctl 1", "ioctl 2"}.
    std::vector<std::string> order() const {
        std::vector<std::string> names;
        for (const Call& c : calls) {
            names.push_back(c.what == "ioctl" ? "ioctl " + std::to_string(c.code) : c.what);
        }
        return names;
    }

private:
    // Shared recording for read and write, which need only the handle, buffer and length.
    Call transfer(const char* what, HANDLE file, const void* buffer, DWORD length) {
        Call c;
        c.what = what;
        c.handle = file;
        c.buffer = buffer;
        c.length = length;
        return c;
    }
};

// Overwrites only the start of the medium; the rest stays as it was.
void put_boot_sector(FakeCalls& fake, const Bytes& boot) {
    std::copy(boot.begin(), boot.end(), fake.medium.begin());
}

// fake_ is declared before nt_ and vwin32_, so it exists by the time both are constructed with a
// reference to it.
class Win32Backends : public ::testing::Test {
protected:
    // Each test starts with a 1.44 MB boot sector: media 0xF0, 2880 sectors, 18 per track, 2
    // heads.
    void SetUp() override { put_boot_sector(fake_, boot_sector(0xF0, 2880, 18, 2)); }
    // Clears the installed backend, so no later test reaches backends destroyed with this fixture.
    void TearDown() override { set_floppy_backend(nullptr); }
    FakeCalls fake_;
    CNtFloppyBackend nt_{fake_};
    CVwin32FloppyBackend vwin32_{fake_};
};

}  // namespace

// Only the top bit counts: any value below 0x80000000 is NT, and 0x80000000 or above is not.
TEST(Win32Family, TopBitOfTheVersionPicksTheFamily) {
    struct Case {
        DWORD version;
        bool nt;
    } cases[] = {
        {0xC3B60004, false},  // Windows 95
        {0xC0000A04, false},  // Windows 98
        {0xC0005A04, false},  // Windows Me
        {0x05650004, true},   // NT 4.0
        {0x0A280105, true},   // XP
        {0x23F00206, true},   // 8 and later, as the call reports them
        {0x7FFFFFFF, true},
        {0x80000000, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win32_nt_family(c.version), c.nt) << std::hex << c.version;
    }
}

TEST(Win32Family, TheRunningSystemIsOfTheNtFamily) {
    // Wine, like every Windows since 2000, reports the NT family.
    EXPECT_TRUE(win32_nt_family(win32_floppy_system_calls().get_version()));
    // direct_access is expected from the default backend on this system.
    EXPECT_TRUE(floppy_platform_backend().direct_access());
}

TEST(Win32Family, DeviceNames) {
    // "\\.\A:" is six characters plus the terminator, hence seven bytes.
    char name[7];
    nt_floppy_device_name('A', name);
    EXPECT_STREQ(name, "\\\\.\\A:");
    nt_floppy_device_name('B', name);
    EXPECT_STREQ(name, "\\\\.\\B:");
}

TEST_F(Win32Backends, NtOpensTheVolumeWithoutSharingAndReadsTheBootSector) {
    set_floppy_backend(&nt_);
    CFloppyDisk disk;
    // Lower-case 'a' still produces the device name with upper-case A.
    ASSERT_TRUE(cfd_open(disk, 'a'));
    EXPECT_TRUE(disk.direct_access);
    EXPECT_EQ(disk.media, floppy_media_1440k);
    EXPECT_EQ(disk.handle, reinterpret_cast<FloppyHandle>(fake_.next));
    // Opening is exactly one create, one seek to 0 and one 512-byte read of the boot sector, from
    // which media is derived.
    ASSERT_EQ(fake_.order(), (std::vector<std::string>{"create", "seek", "read"}));
    const Call& open = fake_.calls[0];
    EXPECT_EQ(open.name, "\\\\.\\A:");
    EXPECT_EQ(open.access, DWORD{GENERIC_READ | GENERIC_WRITE});
    // Share mode 0 takes the volume exclusively; NtDriveUnderWine expects a second open to fail
    // because of it.
    EXPECT_EQ(open.share, 0U);
    EXPECT_EQ(open.disposition, DWORD{OPEN_EXISTING});
    // Uncached, so that a read-back comes from the medium.
    EXPECT_EQ(open.flags, DWORD{FILE_FLAG_NO_BUFFERING | FILE_FLAG_WRITE_THROUGH});
    EXPECT_EQ(fake_.calls[1].distance, 0);
    EXPECT_EQ(fake_.calls[1].method, DWORD{FILE_BEGIN});
    EXPECT_EQ(fake_.calls[2].length, 512U);
    // Unbuffered handles need buffers aligned to the sector size, so the boot sector is read into
    // 512-aligned memory.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(fake_.calls[2].buffer) % 512, 0U);

    EXPECT_TRUE(cfd_close(disk));
    EXPECT_EQ(fake_.order().back(), "close");
    // The handle closed is the one create returned.
    EXPECT_EQ(fake_.calls.back().handle, fake_.next);
}

TEST_F(Win32Backends, NtRefusedOpenResetsTheObjectAndKeepsTheSystemError) {
    set_floppy_backend(&nt_);
    fake_.refuse_create = true;
    CFloppyDisk disk;
    EXPECT_FALSE(cfd_open(disk, 'B'));
    // 'B' maps to "\\.\B:" in the same way.
    EXPECT_EQ(fake_.calls[0].name, "\\\\.\\B:");
    EXPECT_FALSE(disk.is_open);
    EXPECT_EQ(disk.handle, floppy_invalid_handle);
    // The error comes from the fake's last_error, i.e. create_error, passed through windows_error.
    EXPECT_EQ(disk.last_error, platform::windows_error(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(fake_.order(), (std::vector<std::string>{"create"}));
}

TEST_F(Win32Backends, NtWritesTheLastCylinderInOneCall) {
    set_floppy_backend(&nt_);
    CFloppyDisk disk;
    ASSERT_TRUE(cfd_open(disk, 'A'));
    // One byte past an aligned start: the run goes through aligned memory.
    std::vector<std::uint8_t> storage(18432 + 512 + 1);
    // Steps to the next 512 boundary and one byte past it. With storage at 0x1010 the offset is
    // 512 - 16 + 1 = 497, giving address 0x1201. The extra 513 bytes let the run fit even when
    // storage is already aligned, where the offset is 513.
    std::uint8_t* unaligned = storage.data() + (512 - reinterpret_cast<std::uintptr_t>(storage.data()) % 512) + 1;
    const Bytes data = pattern(18432, 9);
    std::memcpy(unaligned, data.data(), data.size());
    fake_.calls.clear();

    // 2844 × 512 = 1456128, and 36 sectors = 18432 bytes end exactly at the medium's last byte.
    ASSERT_TRUE(cfd_writesectors(disk, 2844, 36, unaligned));
    ASSERT_EQ(fake_.order(), (std::vector<std::string>{"seek", "write"}));
    EXPECT_EQ(fake_.calls[0].distance, 1456128);
    EXPECT_EQ(fake_.calls[1].length, 18432U);
    // The write buffer is aligned though the caller's is not, yet written holds the same bytes.
    // The run was therefore copied to aligned memory and sent in one call.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(fake_.calls[1].buffer) % 512, 0U);
    EXPECT_EQ(fake_.written, data);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), fake_.medium.begin() + 1456128));

    std::fill(unaligned, unaligned + 18432, 0);
    // The read must also land intact in the unaligned caller buffer.
    ASSERT_TRUE(cfd_readsectors(disk, 2844, 36, unaligned));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), unaligned));
    EXPECT_TRUE(cfd_close(disk));
}

TEST_F(Win32Backends, NtShortTransfersAndFailedSeeksFailButKeepTheDriveOpen) {
    set_floppy_backend(&nt_);
    CFloppyDisk disk;
    ASSERT_TRUE(cfd_open(disk, 'A'));
    Bytes track = pattern(18432, 3);

    // done falls one byte below the request while the call still returns TRUE.
    fake_.short_by = 1;  // the call succeeds, one byte short
    EXPECT_FALSE(cfd_writesectors(disk, 0, 36, track.data()));
    // A short write is reported as ERROR_WRITE_FAULT and a short read as ERROR_HANDLE_EOF, not as
    // the fake's error value.
    EXPECT_EQ(disk.last_error, platform::windows_error(ERROR_WRITE_FAULT));
    EXPECT_FALSE(cfd_readsectors(disk, 0, 36, track.data()));
    EXPECT_EQ(disk.last_error, platform::windows_error(ERROR_HANDLE_EOF));
    fake_.short_by = 0;

    fake_.fail_seek = true;
    fake_.calls.clear();
    EXPECT_FALSE(cfd_writesectors(disk, 36, 36, track.data()));
    EXPECT_EQ(disk.last_error, platform::windows_error(ERROR_NEGATIVE_SEEK));
    // A failed seek must stop the transfer before any write call.
    EXPECT_EQ(fake_.order(), (std::vector<std::string>{"seek"}));  // nothing written
    fake_.fail_seek = false;

    // None of these failures closes the drive; the next write succeeds on the same handle.
    EXPECT_TRUE(disk.is_open);
    EXPECT_TRUE(cfd_writesectors(disk, 36, 36, track.data()));
    EXPECT_TRUE(cfd_close(disk));
}

TEST_F(Win32Backends, NtRefusesARunBeyondWhatOneSeekAddresses) {
    platform::SystemError error;
    Bytes sector(512);
    // 0x400000 sectors × 512 = 0x80000000 bytes, one past the largest LONG a single seek takes.
    // The run must be refused with ERROR_INVALID_PARAMETER before any system call; handle 1 is
    // never used.
    EXPECT_FALSE(nt_.read_sectors(1, 'A', 0x400000, 1, sector.data(), error));  // byte 2 GiB
    EXPECT_EQ(error, platform::windows_error(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(fake_.calls.empty());
}

TEST_F(Win32Backends, Vwin32LocksTheVolumeAndReadsWithAPacket) {
    set_floppy_backend(&vwin32_);
    CFloppyDisk disk;
    ASSERT_TRUE(cfd_open(disk, 'A'));
    // The VWIN32 backend reports no direct access.
    EXPECT_FALSE(disk.direct_access);
    EXPECT_EQ(disk.media, floppy_media_1440k);
    // Opening is: create the VWIN32 device, ioctl code 1 to lock the volume, then ioctl code 2 to
    // read the boot sector through a packet.
    ASSERT_EQ(fake_.order(), (std::vector<std::string>{"create", "ioctl 1", "ioctl 2"}));

    const Call& open = fake_.calls[0];
    EXPECT_EQ(open.name, "\\\\.\\vwin32");
    EXPECT_EQ(open.access, 0U);
    EXPECT_EQ(open.share, 0U);
    EXPECT_EQ(open.disposition, 0U);
    // The device is opened with access, share and disposition all zero and only
    // FILE_FLAG_DELETE_ON_CLOSE.
    EXPECT_EQ(open.flags, DWORD{FILE_FLAG_DELETE_ON_CLOSE});

    const Call& lock = fake_.calls[1];
    EXPECT_EQ(lock.handle, fake_.next);
    EXPECT_EQ(lock.in, registers(1, 0, 0x084A, 0x440D));  // A: = 1, lock level 0
    // The lock block is passed as both in and out, 28 bytes each way.
    EXPECT_TRUE(lock.same_block);
    EXPECT_EQ(lock.in_size, 28U);
    EXPECT_EQ(lock.out_size, 28U);

    const Call& read = fake_.calls[2];
    ASSERT_EQ(read.packet.size(), 10U);
    // Packet bytes 6..9 are dwBuffer, little-endian. The test takes whatever address the backend
    // chose and requires only that it is non-zero.
    const std::uint32_t buffer = read.packet[6] | read.packet[7] << 8 | read.packet[8] << 16 |
                                 static_cast<std::uint32_t>(read.packet[9]) << 24;
    // dwStartSector 0 in bytes 0..3 and wSectors 1 in bytes 4..5.
    Bytes expected_packet = {0, 0, 0, 0, 1, 0};  // sector 0, one sector
    const Bytes address = le32(buffer);
    expected_packet.insert(expected_packet.end(), address.begin(), address.end());
    EXPECT_EQ(read.packet, expected_packet);
    EXPECT_NE(buffer, 0U);
    // EAX: A: counted from 0; EBX: the packet; ECX: the packet form.
    const Bytes in = read.in;
    // Bytes 8..15 are ECX = 0xFFFF and EAX = 0, and bytes 16..27 (EDI, ESI, flags) are zero. EBX
    // is not compared because it holds a pointer.
    EXPECT_EQ(Bytes(in.begin() + 8, in.begin() + 16), (Bytes{0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(in.begin() + 16, in.end()), Bytes(12, 0));
    EXPECT_TRUE(read.same_block);
    EXPECT_EQ(read.in_size, 28U);

    fake_.calls.clear();
    EXPECT_TRUE(cfd_close(disk));
    // Close unlocks with ioctl 1, ECX 0x086A instead of 0x084A, before closing the device handle.
    ASSERT_EQ(fake_.order(), (std::vector<std::string>{"ioctl 1", "close"}));
    EXPECT_EQ(fake_.calls[0].in, registers(1, 0, 0x086A, 0x440D));
    EXPECT_EQ(fake_.calls[1].handle, fake_.next);
}

TEST_F(Win32Backends, Vwin32WritesACylinderWithTheWriteService) {
    set_floppy_backend(&vwin32_);
    CFloppyDisk disk;
    ASSERT_TRUE(cfd_open(disk, 'A'));
    const Bytes data = pattern(18432, 5);
    fake_.calls.clear();
    ASSERT_TRUE(cfd_writesectors(disk, 2844, 36, data.data()));
    ASSERT_EQ(fake_.order(), (std::vector<std::string>{"ioctl 3"}));
    // 2844 is 0x0B1C, so dwStartSector is {0x1C, 0x0B, 0, 0}; wSectors 36 is {36, 0}.
    Bytes expected_packet = {0x1C, 0x0B, 0, 0, 36, 0};
    // The caller's buffer itself, unless its address has bit 18 set (see
    // Vwin32PacketCarriesAnAddressWithBit18Clear).
    const auto own = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data.data()));
    const Bytes& packet = fake_.calls[0].packet;
    ASSERT_EQ(packet.size(), 10U);
    // Rebuilds dwBuffer from packet bytes 6..9.
    const std::uint32_t carried = packet[6] | packet[7] << 8 | packet[8] << 16 | std::uint32_t{packet[9]} << 24;
    EXPECT_EQ(carried & 0x40000U, 0U);
    // Only a caller buffer whose own address has bit 18 clear must appear unchanged in the packet.
    if ((own & 0x40000U) == 0) {
        EXPECT_EQ(carried, own);
    }
    const Bytes address = le32(carried);
    expected_packet.insert(expected_packet.end(), address.begin(), address.end());
    EXPECT_EQ(packet, expected_packet);
    // The fake copies from dwBuffer, so the data arriving at byte 1456128 shows the packet's
    // address held the caller's bytes.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), fake_.medium.begin() + 1456128));
    EXPECT_TRUE(cfd_close(disk));
}

TEST_F(Win32Backends, Vwin32DriveBCountsFromOneForTheLockAndFromZeroForTransfers) {
    set_floppy_backend(&vwin32_);
    CFloppyDisk disk;
    ASSERT_TRUE(cfd_open(disk, 'b'));
    // The lock counts drives from 1, so B: is 2 in EBX. The read's EAX (block bytes 12..15) counts
    // from 0, so B: is 1.
    EXPECT_EQ(fake_.calls[1].in, registers(2, 0, 0x084A, 0x440D));
    EXPECT_EQ(Bytes(fake_.calls[2].in.begin() + 12, fake_.calls[2].in.begin() + 16), le32(1));
    fake_.calls.clear();
    // forget_cached sends a single ioctl code 1 with EAX 0x710D and the drive, 2 for B:, in EDX.
    vwin32_.forget_cached(disk.handle, disk.drive, 0, 36);
    ASSERT_EQ(fake_.order(), (std::vector<std::string>{"ioctl 1"}));
    EXPECT_EQ(fake_.calls[0].in, registers(0, 2, 1, 0x710D));  // flush and invalidate B:
    EXPECT_TRUE(cfd_close(disk));
}

TEST_F(Win32Backends, Vwin32RefusedLockClosesTheDevice) {
    struct Case {
        bool fail_call;
        DWORD carry_on;
    } cases[] = {{true, 0}, {false, vwin32_dioc_dos_ioctl}};
    for (const Case& c : cases) {
        // Every setting a case uses is reset here, since both passes share one fixture.
        fake_.calls.clear();
        fake_.fail_ioctl = c.fail_call;
        fake_.carry_on_code = c.carry_on;
        set_floppy_backend(&vwin32_);
        CFloppyDisk disk;
        EXPECT_FALSE(cfd_open(disk, 'A'));
        EXPECT_FALSE(disk.is_open);
        EXPECT_EQ(disk.handle, floppy_invalid_handle);
        EXPECT_EQ(disk.last_error, platform::windows_error(ERROR_LOCK_VIOLATION));
        // After a failed lock no unlock is sent; the device handle is closed at once.
        EXPECT_EQ(fake_.order(), (std::vector<std::string>{"create", "ioctl 1", "close"}));
    }
}

TEST_F(Win32Backends, Vwin32CarryFlagFailsATransferAndTheDriveStaysOpen) {
    set_floppy_backend(&vwin32_);
    CFloppyDisk disk;
    ASSERT_TRUE(cfd_open(disk, 'A'));
    Bytes track = pattern(18432, 1);
    // Carry on the write service (ioctl 3) must give ERROR_WRITE_FAULT, and carry on the read
    // service (ioctl 2) ERROR_READ_FAULT.
    fake_.carry_on_code = vwin32_dioc_dos_int26;
    EXPECT_FALSE(cfd_writesectors(disk, 0, 36, track.data()));
    EXPECT_EQ(disk.last_error, platform::windows_error(ERROR_WRITE_FAULT));
    fake_.carry_on_code = vwin32_dioc_dos_int25;
    EXPECT_FALSE(cfd_readsectors(disk, 0, 36, track.data()));
    EXPECT_EQ(disk.last_error, platform::windows_error(ERROR_READ_FAULT));
    EXPECT_TRUE(disk.is_open);
    fake_.carry_on_code = 0;
    EXPECT_TRUE(cfd_readsectors(disk, 0, 36, track.data()));
    EXPECT_TRUE(cfd_close(disk));
}

TEST_F(Win32Backends, Vwin32UnknownFormatUnlocksBeforeClosing) {
    // The same media byte with a 1440-sector, 9-per-track layout is expected to fail the format
    // check after the boot sector is read.
    put_boot_sector(fake_, boot_sector(0xF0, 1440, 9, 2));
    set_floppy_backend(&vwin32_);
    CFloppyDisk disk;
    EXPECT_FALSE(cfd_open(disk, 'A'));
    EXPECT_FALSE(disk.is_open);
    // The volume locked by the first ioctl 1 is unlocked by the second before the handle closes.
    ASSERT_EQ(fake_.order(), (std::vector<std::string>{"create", "ioctl 1", "ioctl 2", "ioctl 1", "close"}));
    EXPECT_EQ(fake_.calls[3].in, registers(1, 0, 0x086A, 0x440D));
}

TEST_F(Win32Backends, Vwin32RefusesRunsThePacketCannotHold) {
    platform::SystemError error;
    Bytes sector(512);
    // 0x10000 sectors does not fit wSectors, a 16-bit field in packet bytes 4..5, so the run is
    // refused before any call.
    EXPECT_FALSE(vwin32_.read_sectors(1, 'A', 0, 0x10000, sector.data(), error));
    EXPECT_EQ(error, platform::windows_error(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(fake_.calls.empty());
}

// Drive A: backed by an image file through Wine's dosdevices "a::" link. The
// test command makes the link and names the image in QUILLON_WINE_DRIVE_A_IMAGE.
TEST_F(Win32Backends, Vwin32PacketCarriesAnAddressWithBit18Clear) {
    // VWIN32 reads the packet's buffer as a flat address; Wine also as a
    // selector (the upper half) and offset, where an upper half with bit 2
    // set moves the transfer elsewhere. Both readings agree on the packet's
    // address when its bit 18 is clear: the caller's buffer where it already
    // is, else a copy.
    constexpr std::uintptr_t bit18 = std::uintptr_t{1} << 18;
    // Three times 2^18 bytes leave room for one 18432-byte run, 512 bytes in from a 2^18 boundary
    // with bit 18 set, and one 512 bytes in from a 2^19 boundary with bit 18 clear.
    std::vector<std::uint8_t> arena(3 * bit18);
    const auto base = reinterpret_cast<std::uintptr_t>(arena.data());
    // If base has bit 18 clear, base | bit18 is base + bit18. If it is set, base | bit18 is base,
    // and adding 2 × bit18 moves past base while keeping bit 18 set. Base 0x10000000 gives
    // 0x10040000.
    const std::uintptr_t set_start = (base | bit18) + ((base & bit18) != 0 ? 2 * bit18 : 0);
    // Rounding down to a multiple of 2^18 keeps bit 18: 0x10040000 gives with_bit 0x10040200.
    auto* with_bit = reinterpret_cast<std::uint8_t*>((set_start & ~(bit18 - 1)) + 512);
    // Rounding base + 2^19 down to a multiple of 2^19 clears bit 18 and stays above base. Base
    // 0x10000000 gives 0x10080200, whose run ends below the arena end at 0x100C0000.
    auto* without_bit = reinterpret_cast<std::uint8_t*>(((base + 2 * bit18) & ~(2 * bit18 - 1)) + 512);
    ASSERT_LE(reinterpret_cast<std::uintptr_t>(with_bit) + 18432, base + arena.size());
    ASSERT_LE(reinterpret_cast<std::uintptr_t>(without_bit) + 18432, base + arena.size());
    ASSERT_NE(reinterpret_cast<std::uintptr_t>(with_bit) & bit18, 0U);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(without_bit) & bit18, 0U);

    // The fake's handle is used with write_sectors and read_sectors directly, without opening or
    // locking the drive.
    const auto device = reinterpret_cast<FloppyHandle>(fake_.next);
    const Bytes track = pattern(18432, 9);
    struct Case {
        std::uint8_t* buffer;
        bool passed_as_is;
    } cases[] = {{with_bit, false}, {without_bit, true}};
    for (const Case& c : cases) {
        platform::SystemError error;
        std::copy(track.begin(), track.end(), c.buffer);
        fake_.calls.clear();
        ASSERT_TRUE(vwin32_.write_sectors(device, 'A', 36, 36, c.buffer, error));
        DISKIO packet{};
        std::memcpy(&packet, fake_.calls.at(0).packet.data(), sizeof packet);
        EXPECT_EQ(packet.dwBuffer & bit18, 0U);
        // A buffer with bit 18 set must reach the service through another address, and one without
        // it as is.
        EXPECT_EQ(packet.dwBuffer == reinterpret_cast<std::uintptr_t>(c.buffer), c.passed_as_is);
        EXPECT_TRUE(std::equal(track.begin(), track.end(), fake_.medium.begin() + 36 * 512));

        std::fill(c.buffer, c.buffer + 18432, 0);
        fake_.calls.clear();
        ASSERT_TRUE(vwin32_.read_sectors(device, 'A', 36, 36, c.buffer, error));
        std::memcpy(&packet, fake_.calls.at(0).packet.data(), sizeof packet);
        EXPECT_EQ(packet.dwBuffer & bit18, 0U);
        // Even when the service worked on another address, the read data must end up in the
        // caller's buffer.
        EXPECT_TRUE(std::equal(track.begin(), track.end(), c.buffer));
        // Clears the run so the next case's check cannot pass on data left by this one.
        std::fill(fake_.medium.begin() + 36 * 512, fake_.medium.begin() + 72 * 512, 0);
    }
}

TEST_F(Win32Backends, RemovableDrivesAreListedWithTheWayTheyAreReached) {
    // A: and B: missing from the logical drives (as a drive Wine defines
    // later is), but with a root; B: of no removable type, a diskette
    // drive's letter all the same. C:, E: and F: present.
    fake_.drives = (1U << 2) | (1U << 4) | (1U << 5);
    fake_.types[0] = DRIVE_REMOVABLE;
    fake_.types[1] = DRIVE_FIXED;
    fake_.types[2] = DRIVE_FIXED;
    fake_.types[4] = DRIVE_REMOVABLE;
    fake_.types[5] = DRIVE_CDROM;
    // A: and B: are listed though missing from the logical drives. C: (fixed) and F: (CD-ROM) are
    // not listed, and E: (removable) is, in letter order here.
    const std::vector<FloppyDrive> vwin32 = vwin32_.find_drives();
    ASSERT_EQ(vwin32.size(), 3U);
    EXPECT_EQ(vwin32[0].device, "A:");
    EXPECT_EQ(vwin32[0].letter, 'A');
    // Labels name the route: VWIN32 drives say VWIN32, and NT drives name the volume device they
    // open.
    EXPECT_EQ(vwin32[0].label, "Diskette drive A: (VWIN32)");
    EXPECT_EQ(vwin32[1].device, "B:");
    EXPECT_EQ(vwin32[2].device, "E:");
    const std::vector<FloppyDrive> nt = nt_.find_drives();
    ASSERT_EQ(nt.size(), 3U);
    EXPECT_EQ(nt[2].label, "Removable drive E: (volume device \\\\.\\E:)");

    // The forms a drive is typed in name it; others, and drives that are not
    // removable, do not.
    struct Case {
        const char* name;
        char letter;
        bool device;
    } cases[] = {{"A:", 'A', true},       {"a:", 'A', true},       {"A:\\", 'A', true},  {"\\\\.\\A:", 'A', true},
                 {"\\\\.\\e:", 'E', true}, {"C:", 'C', false},      {"b:", 'B', true},      {"F:", 'F', false},   {"Z:", 'Z', false},
                 {"A", 0, false},         {"A:x", 0, false},       {" A:", 0, false},    {"\\\\?\\A:", 0, false},
                 {"1:", 0, false},        {"", 0, false}};
    // win32_drive_letter returns the upper-case letter for "X:", "x:", "X:\" and "\\.\X:", and 0
    // for any other form. names_device additionally needs that letter to be one of the listed
    // drives, so C:, F: and Z: give a letter but no device.
    for (const Case& c : cases) {
        EXPECT_EQ(win32_drive_letter(c.name), c.letter) << c.name;
        EXPECT_EQ(vwin32_.names_device(c.name), c.device) << c.name;
        EXPECT_EQ(nt_.names_device(c.name), c.device) << c.name;
    }
}

TEST_F(Win32Backends, Vwin32DriveOpenedByItsDeviceNameKeepsItsLetter) {
    // Only B: is present and removable, so "\\.\B:" names a listed drive.
    fake_.drives = 1U << 1;
    fake_.types[1] = DRIVE_REMOVABLE;
    set_floppy_backend(&vwin32_);
    CFloppyDisk disk;
    ASSERT_TRUE(cfd_opendevice(disk, "\\\\.\\B:"));
    Bytes track = pattern(18432, 4);
    ASSERT_TRUE(cfd_writesectors(disk, 0, 36, track.data()));
    EXPECT_TRUE(cfd_close(disk));
    // Lock, boot sector, cylinder, unlock: B: is 2 for the lock and 1 for the services.
    ASSERT_EQ(fake_.order(), (std::vector<std::string>{"create", "ioctl 1", "ioctl 2", "ioctl 3", "ioctl 1", "close"}));
    EXPECT_EQ(fake_.calls[1].in, registers(2, 0, 0x084A, 0x440D));
    // EBX of the read is a pointer, so the expected block takes it from recorded bytes 0..3 and
    // compares the rest: EDX 0, ECX 0xFFFF, EAX 1.
    EXPECT_EQ(fake_.calls[2].in, registers(fake_.calls[2].in[0] | fake_.calls[2].in[1] << 8 |
                                               fake_.calls[2].in[2] << 16 | fake_.calls[2].in[3] << 24,
                                           0, 0xFFFF, 1));
    EXPECT_EQ(fake_.calls[3].in.at(12), 1U);  // EAX of the write: drive 1
    EXPECT_EQ(fake_.calls[4].in, registers(2, 0, 0x086A, 0x440D));
}

TEST(NtDriveUnderWine, WritesAndReadsTheImageBehindDriveA) {
    // Skipped unless the test command names the image behind drive A:.
    const char* image = std::getenv("QUILLON_WINE_DRIVE_A_IMAGE");
    if (image == nullptr || image[0] == '\0') {
        GTEST_SKIP() << "drive A: is not mapped to an image here";
    }
    // nullptr removes any installed test backend, so the running system handles drive A:.
    set_floppy_backend(nullptr);
    CFloppyDisk disk;
    ASSERT_TRUE(cfd_open(disk, 'A')) << "error " << disk.last_error.value;
    EXPECT_TRUE(disk.direct_access);
    EXPECT_EQ(disk.media, floppy_media_1440k);
    EXPECT_EQ(disk.cylinders, 80);

    // The drive is held exclusively while open.
    CFloppyDisk second;
    // The first open's exclusive share mode makes this one fail.
    EXPECT_FALSE(cfd_open(second, 'A'));
    EXPECT_EQ(second.last_error, platform::windows_error(ERROR_SHARING_VIOLATION));

    const Bytes first = pattern(18432, 11);
    const Bytes last = pattern(18432, 77);
    ASSERT_TRUE(cfd_writesectors(disk, 36, 36, first.data()));
    ASSERT_TRUE(cfd_writesectors(disk, 2844, 36, last.data()));
    Bytes back(18432);
    ASSERT_TRUE(cfd_readsectors(disk, 2844, 36, back.data()));
    EXPECT_EQ(back, last);
    // Past the end of the medium nothing moves.
    EXPECT_FALSE(cfd_readsectors(disk, 2880, 1, back.data()));
    EXPECT_TRUE(disk.is_open);
    ASSERT_TRUE(cfd_close(disk));

    // Read from the file after close, so the check sees what reached the image.
    const Bytes whole = floppy_test::read_file(image);
    ASSERT_EQ(whole.size(), disk_size);
    // The first run starts at 36 × 512 = 18432 and the last at 2844 × 512 = 1456128.
    EXPECT_TRUE(std::equal(first.begin(), first.end(), whole.begin() + 36 * 512));
    EXPECT_TRUE(std::equal(last.begin(), last.end(), whole.begin() + 1456128));

    // Closed, the drive opens again.
    ASSERT_TRUE(cfd_open(second, 'A'));
    EXPECT_TRUE(cfd_close(second));
}
