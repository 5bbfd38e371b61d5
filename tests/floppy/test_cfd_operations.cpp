// The operations' own logic, over a backend that keeps a medium in memory and
// records every call.
#include "counting_heap.h"
#include "cfloppybackend.h"
#include "platform.h"
#include "platform_errors.h"
#include "floppy_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using floppy_test::CountingHeap;
using floppy_test::boot_sector;

// Keeps the medium as a byte vector of 512-byte sectors and appends a text line for each call to
// calls, such as "read 41 A 0+1", so tests compare the exact sequence of backend calls; the public
// fields let a test set the outcome of each call before running an operation.
class MemoryBackend final : public CFloppyBackend {
public:
    std::vector<std::uint8_t> medium;
    bool direct = true;
    bool refuse_open = false;
    platform::SystemError refusal = platform::posix_error(EBUSY);
    std::string mounted;  // where mounted_at says the medium is
    bool fail_transfers = false;
    // Each successful open_exclusive returns this and counts it up, so the first open in a test
    // gets handle 41.
    FloppyHandle next_handle = 41;
    std::vector<std::string> calls;

    bool direct_access() const override { return direct; }

    FloppyHandle open_exclusive(char drive, platform::SystemError& error) override {
        calls.push_back(std::string("open ") + drive);
        // A refused open records the call, hands back the chosen refusal with
        // floppy_invalid_handle, and uses up no handle.
        if (refuse_open) {
            error = refusal;
            return floppy_invalid_handle;
        }
        return next_handle++;
    }
    bool read_sectors(FloppyHandle handle, char drive, std::uint32_t start, std::uint32_t count, void* buffer,
                      platform::SystemError& error) override {
        calls.push_back(describe("read", handle, drive, start, count));
        // Range and failure are checked before copying, so a refused transfer leaves both buffer
        // and medium untouched.
        if (!fits(start, count, error)) {
            return false;
        }
        std::memcpy(buffer, medium.data() + start * 512, count * 512);
        return true;
    }
    bool write_sectors(FloppyHandle handle, char drive, std::uint32_t start, std::uint32_t count,
                       const void* buffer, platform::SystemError& error) override {
        calls.push_back(describe("write", handle, drive, start, count));
        if (!fits(start, count, error)) {
            return false;
        }
        std::memcpy(medium.data() + start * 512, buffer, count * 512);
        return true;
    }
    // The memory medium has no cache, so this only records the call; the verify test uses its
    // place in calls to see that the cache is dropped before each read.
    void forget_cached(FloppyHandle handle, char drive, std::uint32_t start, std::uint32_t count) override {
        calls.push_back(describe("forget", handle, drive, start, count));
    }
    void close(FloppyHandle handle, char drive) override {
        calls.push_back("close " + std::to_string(handle) + " " + drive);
    }
    // Returns the same string for every drive; empty unless a test sets it.
    std::string mounted_at(char drive) override {
        (void)drive;
        return mounted;
    }

private:
    static std::string describe(const char* what, FloppyHandle handle, char drive, std::uint32_t start,
                                std::uint32_t count) {
        return std::string(what) + " " + std::to_string(handle) + " " + drive + " " + std::to_string(start) +
               "+" + std::to_string(count);
    }
    // Widening start to std::size_t before adding keeps start + count from wrapping in 32 bits; a
    // run ending past the medium, such as 2879 + 2 = 2881 sectors against 2880, fails with EIO, as
    // does every transfer while fail_transfers is set.
    bool fits(std::uint32_t start, std::uint32_t count, platform::SystemError& error) const {
        if (fail_transfers || (static_cast<std::size_t>(start) + count) * 512 > medium.size()) {
            error = platform::posix_error(EIO);
            return false;
        }
        return true;
    }
};

class Operations : public ::testing::Test {
protected:
    // Each test starts with a 1.44 MB medium: descriptor 0xF0, 2880 sectors, 18 per track, 2
    // heads.
    Operations() {
        use_boot_sector(boot_sector(0xF0, 2880, 18, 2));
    }

    void use_boot_sector(const std::vector<std::uint8_t>& boot) {
        // The whole medium is zeroed first, so nothing from an earlier boot sector or transfer
        // remains.
        backend.medium.assign(2880 * 512, 0);
        std::copy(boot.begin(), boot.end(), backend.medium.begin());
    }

    // The state every field must have after construction, after a failed open and after close.
    static void expect_reset(const CFloppyDisk& disk) {
        EXPECT_EQ(disk.drive, 0);
        EXPECT_EQ(disk.heads, 0);
        EXPECT_EQ(disk.sectors_per_track, 0);
        EXPECT_EQ(disk.cylinders, 0);
        EXPECT_EQ(disk.media, floppy_media_none);
        EXPECT_EQ(disk.total_sectors, 0);
        EXPECT_FALSE(disk.is_open);
        EXPECT_FALSE(disk.direct_access);
        EXPECT_EQ(disk.handle, floppy_invalid_handle);
    }

    // Counts the work buffers the operations take and give back; tests compare given_back with
    // taken to see none is left over.
    CountingHeap heap;
    MemoryBackend backend;
    // Installs backend through set_floppy_backend for the fixture; declared after backend, it is
    // destroyed before it.
    const platform::ScopedSeam<CFloppyBackend*> chosen{set_floppy_backend, &backend};
};

using Calls = std::vector<std::string>;

TEST_F(Operations, ConstructionResetsEverything) {
    CFloppyDisk disk;
    expect_reset(disk);
    EXPECT_EQ(disk.last_error, platform::posix_error(0));
}

TEST_F(Operations, OpenReadsSectorZeroOnceAndClassifies) {
    // Lowercase 'b' comes back as 'B'; cylinders follow as 2880 / (18 × 2) = 80; one work buffer
    // holds sector 0 and is given back before cfd_open returns.
    backend.direct = false;
    CFloppyDisk disk;
    ASSERT_TRUE(cfd_open(disk, 'b'));
    EXPECT_EQ(disk.drive, 'B');
    EXPECT_TRUE(disk.is_open);
    EXPECT_FALSE(disk.direct_access);
    EXPECT_EQ(disk.handle, 41);
    EXPECT_EQ(disk.media, floppy_media_1440k);
    EXPECT_EQ(disk.total_sectors, 2880);
    EXPECT_EQ(disk.sectors_per_track, 18);
    EXPECT_EQ(disk.heads, 2);
    EXPECT_EQ(disk.cylinders, 80);
    EXPECT_EQ(backend.calls, (Calls{"open B", "read 41 B 0+1"}));
    EXPECT_EQ(heap.taken(), 1);
    EXPECT_EQ(heap.given_back(), 1);
}

TEST_F(Operations, DeviceThatDoesNotOpenLeavesTheObjectReset) {
    backend.refuse_open = true;
    CFloppyDisk disk;
    EXPECT_FALSE(cfd_open(disk, 'A'));
    expect_reset(disk);
    EXPECT_EQ(disk.last_error, platform::posix_error(EBUSY));
    // No read follows the refused open, and nothing is closed because no handle was given.
    EXPECT_EQ(backend.calls, (Calls{"open A"}));
    // The work buffer goes back here too.
    EXPECT_EQ(heap.given_back(), heap.taken());
}

// Only a refusal because someone else holds the drive asks where its medium
// is mounted, whichever numbering the backend's code is in; a Windows code
// that happens to share EBUSY's number is another reason.
TEST_F(Operations, OnlyABusyRefusalAsksWhereTheMediumIsMounted) {
    const struct Case {
        platform::SystemError refusal;
        bool busy;
    } cases[] = {
        {platform::posix_error(EBUSY), true},
        {platform::windows_error(32), true},  // ERROR_SHARING_VIOLATION
        {platform::windows_error(33), true},  // ERROR_LOCK_VIOLATION
        {platform::windows_error(EBUSY), false},  // ERROR_CURRENT_DIRECTORY, 16 as EBUSY
        {platform::posix_error(32), false},  // EPIPE, the sharing violation's number
        {platform::posix_error(EACCES), false},
    };
    backend.refuse_open = true;
    backend.mounted = "/media/floppy";
    for (const Case& c : cases) {
        // Labels each failure with the refusal's text, since one loop runs every case.
        SCOPED_TRACE(platform::error_text(c.refusal));
        backend.refusal = c.refusal;
        CFloppyDisk disk;
        EXPECT_FALSE(cfd_open(disk, 'A'));
        EXPECT_EQ(disk.last_error, c.refusal);
        EXPECT_EQ(platform::is_busy(disk.last_error), c.busy);
        // mounted_at is filled only for busy refusals and stays empty otherwise.
        EXPECT_EQ(disk.mounted_at, c.busy ? "/media/floppy" : "");
    }
}

TEST_F(Operations, UnreadableBootSectorClosesTheDrive) {
    backend.fail_transfers = true;
    CFloppyDisk disk;
    EXPECT_FALSE(cfd_open(disk, 'A'));
    expect_reset(disk);
    EXPECT_EQ(disk.last_error, platform::posix_error(EIO));
    // The failed read is followed by close with the same handle 41, and the object ends reset with
    // the read's EIO kept in last_error.
    EXPECT_EQ(backend.calls, (Calls{"open A", "read 41 A 0+1", "close 41 A"}));
    EXPECT_EQ(heap.given_back(), heap.taken());
}

TEST_F(Operations, UnknownFormatClosesTheDrive) {
    // In turn: 0xF0 with the 720 KB geometry, zero heads, zero sectors per track, and a descriptor
    // outside the table; each reads sector 0 and is then closed.
    for (const auto& boot : {boot_sector(0xF0, 1440, 9, 2), boot_sector(0xF0, 2880, 18, 0),
                             boot_sector(0xF0, 2880, 0, 2), boot_sector(0xE5, 2880, 18, 2)}) {
        use_boot_sector(boot);
        backend.calls.clear();
        CFloppyDisk disk;
        EXPECT_FALSE(cfd_open(disk, 'A'));
        expect_reset(disk);
        EXPECT_EQ(disk.last_error, platform::posix_error(0));  // the medium's fault, not the system's
        ASSERT_EQ(backend.calls.size(), 3U);
        EXPECT_EQ(backend.calls[2].substr(0, 5), "close");
    }
    EXPECT_EQ(heap.given_back(), heap.taken());
}

TEST_F(Operations, EveryTableFormatOpens) {
    // Parallel columns of the eight table rows; media code row + 1 follows the table's order, and
    // cylinders are total / (per track × heads), such as 320 / (8 × 1) = 40 and 1440 / (9 × 2) =
    // 80.
    const std::uint8_t descriptors[] = {0xFE, 0xFC, 0xFF, 0xFD, 0xF9, 0xF9, 0xF0, 0xF0};
    const std::uint16_t totals[] = {320, 360, 640, 720, 1440, 2400, 2880, 5760};
    const std::uint16_t per_track[] = {8, 9, 8, 9, 9, 15, 18, 36};
    const std::uint16_t heads[] = {1, 1, 2, 2, 2, 2, 2, 2};
    for (int row = 0; row < 8; ++row) {
        use_boot_sector(boot_sector(descriptors[row], totals[row], per_track[row], heads[row]));
        CFloppyDisk disk;
        ASSERT_TRUE(cfd_open(disk, 'A')) << row;
        EXPECT_EQ(disk.media, row + 1);
        EXPECT_EQ(disk.cylinders, row < 4 ? 40 : 80);
    }
}

TEST_F(Operations, RefusedWorkBufferChangesNothing) {
    CFloppyDisk disk;
    disk.drive = 'Q';
    disk.last_error = platform::posix_error(5);
    // With the work buffer refused, cfd_open fails before touching the object or the backend:
    // drive stays 'Q', the earlier last_error stays, and no call is made.
    heap.refuse(true);
    EXPECT_FALSE(cfd_open(disk, 'A'));
    EXPECT_EQ(disk.drive, 'Q');
    EXPECT_EQ(disk.last_error, platform::posix_error(5));
    EXPECT_FALSE(disk.is_open);
    EXPECT_TRUE(backend.calls.empty());
}

TEST_F(Operations, RefusedWorkBufferLeavesAnOpenDriveAlone) {
    CFloppyDisk disk;
    ASSERT_TRUE(cfd_open(disk, 'A'));
    heap.refuse(true);
    // The same refusal on an open object keeps drive A open with its handle.
    EXPECT_FALSE(cfd_open(disk, 'B'));
    EXPECT_TRUE(disk.is_open);
    EXPECT_EQ(disk.drive, 'A');
    EXPECT_EQ(disk.handle, 41);
}

TEST_F(Operations, OpenOnAnOpenObjectFailsAndTheFirstKeepsWorking) {
    CFloppyDisk disk;
    ASSERT_TRUE(cfd_open(disk, 'A'));
    // The second open never reaches the backend, as calls shows no open of B, and the read that
    // follows still goes to handle 41.
    EXPECT_FALSE(cfd_open(disk, 'B'));
    EXPECT_TRUE(disk.is_open);
    EXPECT_EQ(disk.drive, 'A');
    EXPECT_EQ(disk.handle, 41);
    EXPECT_EQ(disk.media, floppy_media_1440k);
    std::vector<std::uint8_t> sector(512);
    EXPECT_TRUE(cfd_readsectors(disk, 0, 1, sector.data()));
    EXPECT_EQ(backend.calls, (Calls{"open A", "read 41 A 0+1", "read 41 A 0+1"}));
    EXPECT_EQ(heap.given_back(), heap.taken());
}

TEST_F(Operations, TransfersMoveWholeRunsInOneCall) {
    CFloppyDisk disk;
    ASSERT_TRUE(cfd_open(disk, 'A'));
    const auto track = floppy_test::pattern(36 * 512, 3);
    // 2844 = 2880 − 36, the final 36 sectors; 2844 × 512 = 1,456,128 is where the run must start
    // in the medium.
    ASSERT_TRUE(cfd_writesectors(disk, 2844, 36, track.data()));
    // The last cylinder: bytes 1,456,128 to 1,474,559.
    EXPECT_TRUE(std::equal(track.begin(), track.end(), backend.medium.begin() + 1456128));
    // The byte just before the run stays zero, so the run did not start early.
    EXPECT_EQ(backend.medium[1456127], 0);
    std::vector<std::uint8_t> back(36 * 512);
    ASSERT_TRUE(cfd_readsectors(disk, 2844, 36, back.data()));
    EXPECT_EQ(back, track);
    // Each 36-sector run is one backend call, not one per sector.
    EXPECT_EQ(backend.calls, (Calls{"open A", "read 41 A 0+1", "write 41 A 2844+36", "read 41 A 2844+36"}));
}

TEST_F(Operations, FailedTransferLeavesTheDriveOpen) {
    CFloppyDisk disk;
    ASSERT_TRUE(cfd_open(disk, 'A'));
    std::vector<std::uint8_t> buffer(2 * 512);
    // Sector 2879 is the last, so a two-sector run ends past the medium and the backend fails it
    // with EIO.
    EXPECT_FALSE(cfd_writesectors(disk, 2879, 2, buffer.data()));
    EXPECT_EQ(disk.last_error, platform::posix_error(EIO));
    EXPECT_TRUE(disk.is_open);
    EXPECT_EQ(disk.media, floppy_media_1440k);
    EXPECT_TRUE(cfd_readsectors(disk, 2879, 1, buffer.data()));
    // A successful transfer sets last_error back to 0.
    EXPECT_EQ(disk.last_error, platform::posix_error(0));
}

TEST_F(Operations, CloseReleasesOnceAndResets) {
    CFloppyDisk disk;
    // Closing an object that was never opened returns false and calls nothing.
    EXPECT_FALSE(cfd_close(disk));
    ASSERT_TRUE(cfd_open(disk, 'A'));
    EXPECT_TRUE(cfd_close(disk));
    expect_reset(disk);
    EXPECT_FALSE(cfd_close(disk));
    // Only one close reaches the backend across the three cfd_close calls.
    EXPECT_EQ(backend.calls, (Calls{"open A", "read 41 A 0+1", "close 41 A"}));
}

TEST_F(Operations, DestructionClosesAnOpenDriveOnly) {
    {
        CFloppyDisk disk;
        ASSERT_TRUE(cfd_open(disk, 'A'));
    }
    { CFloppyDisk closed; }
    // The open disk's destructor closed handle 41; the never-opened one added no call.
    EXPECT_EQ(backend.calls, (Calls{"open A", "read 41 A 0+1", "close 41 A"}));
}

TEST_F(Operations, TheBackendThatOpenedTheDriveKeepsIt) {
    CFloppyDisk disk;
    ASSERT_TRUE(cfd_open(disk, 'A'));
    MemoryBackend other;
    // The disk keeps the backend it was opened with, so the read and the close below still reach
    // backend, and other records nothing.
    set_floppy_backend(&other);
    std::vector<std::uint8_t> buffer(512);
    EXPECT_TRUE(cfd_readsectors(disk, 1, 1, buffer.data()));
    EXPECT_TRUE(cfd_close(disk));
    EXPECT_TRUE(other.calls.empty());
    EXPECT_EQ(backend.calls, (Calls{"open A", "read 41 A 0+1", "read 41 A 1+1", "close 41 A"}));
    // other is destroyed when the test ends, so backend is installed again first.
    set_floppy_backend(&backend);
}

TEST_F(Operations, VerifyReadsTheMediumPastTheCacheAndCompares) {
    CFloppyDisk disk;
    std::vector<std::uint8_t> scratch(36 * 512);
    const auto track = floppy_test::pattern(36 * 512, 5);
    // On a closed object verify fails without any backend call, as calls begins with the open.
    EXPECT_FALSE(cfd_verifysectors(disk, 36, 36, track.data(), scratch.data()));  // not open
    ASSERT_TRUE(cfd_open(disk, 'A'));
    ASSERT_TRUE(cfd_writesectors(disk, 36, 36, track.data()));
    // Each verify drops the run from the cache, reads it again into scratch and compares it with
    // track.
    EXPECT_TRUE(cfd_verifysectors(disk, 36, 36, track.data(), scratch.data()));
    // 36 × 512 + 36 × 512 − 1 = 36863, the final byte of sector 71.
    backend.medium[36 * 512 + 36 * 512 - 1] ^= 1;  // the last byte of the run differs
    EXPECT_FALSE(cfd_verifysectors(disk, 36, 36, track.data(), scratch.data()));
    backend.fail_transfers = true;
    // A failed read makes verify fail with the read's EIO in last_error.
    EXPECT_FALSE(cfd_verifysectors(disk, 36, 36, track.data(), scratch.data()));
    EXPECT_EQ(disk.last_error, platform::posix_error(EIO));
    EXPECT_EQ(backend.calls, (Calls{"open A", "read 41 A 0+1", "write 41 A 36+36", "forget 41 A 36+36",
                                    "read 41 A 36+36", "forget 41 A 36+36", "read 41 A 36+36",
                                    "forget 41 A 36+36", "read 41 A 36+36"}));
}

}  // namespace
