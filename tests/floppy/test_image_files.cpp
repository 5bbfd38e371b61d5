// The POSIX backend on diskette image files.
#include "counting_heap.h"
#include "cposixfloppybackend.h"
#include "platform_errors.h"
#include "floppy_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using floppy_test::CountingHeap;
using floppy_test::boot_sector;
using floppy_test::read_file;
using floppy_test::ScratchDir;

// True when another opening could take an exclusive lock on the file now.
bool unlocked(const std::string& path) {
    // Opens read-only, so the probe needs no write access; a path that cannot be opened counts as
    // not unlocked, so a vanished file also fails the checks that expect a free file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // LOCK_NB makes flock fail at once instead of waiting while another descriptor holds a
    // conflicting lock; closing the descriptor on the next line drops the lock just taken, so the
    // probe leaves the file as it found it.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

class ImageFiles : public ::testing::Test {
protected:
    // The member backend is already constructed when the constructor body runs, so every cfd_ call
    // in a test goes through it; the destructor resets the backend to nullptr so no later test
    // points at a destroyed object.
    ImageFiles() { set_floppy_backend(&backend); }
    ~ImageFiles() override { set_floppy_backend(nullptr); }

    // Drive A: is an image of the test's own.
    std::string fat_image_on_a() {
        const std::string path = scratch.file("fat.img");
        floppy_test::make_fat_image(path);
        backend.set_drive_path('A', path);
        return path;
    }

    // Declared first, so it is constructed before and destroyed after the scratch directory and
    // the backend; tests expect given_back() to equal taken() once their calls are done.
    CountingHeap heap;
    ScratchDir scratch;
    CPosixFloppyBackend backend;
};

TEST_F(ImageFiles, MkfsImageIsTheHighDensityFormat) {
    // A 1.44 MB FAT image: 2880 sectors = 80 cylinders × 2 heads × 18 sectors per track, opened by
    // a lower-case letter and reported as drive 'A'.
    fat_image_on_a();
    CFloppyDisk disk;
    ASSERT_TRUE(cfd_open(disk, 'a')) << platform::error_text(disk.last_error);
    EXPECT_EQ(disk.drive, 'A');
    EXPECT_EQ(disk.media, floppy_media_1440k);
    EXPECT_EQ(disk.total_sectors, 2880);
    EXPECT_EQ(disk.sectors_per_track, 18);
    EXPECT_EQ(disk.heads, 2);
    EXPECT_EQ(disk.cylinders, 80);
    EXPECT_TRUE(disk.is_open);
    EXPECT_TRUE(disk.direct_access);
    EXPECT_GE(disk.handle, 0);
    EXPECT_EQ(heap.given_back(), heap.taken());
}

TEST_F(ImageFiles, LastCylinderWriteLandsAtItsBytesAndReadsBack) {
    const std::string path = fat_image_on_a();
    const auto before = read_file(path);
    // 18432 bytes is one cylinder: 2 heads × 18 sectors × 512 bytes.
    const auto track = floppy_test::pattern(18432, 0x5A);
    {
        CFloppyDisk disk;
        ASSERT_TRUE(cfd_open(disk, 'A'));
        // Sector 2844 = 79 × 36 starts the last cylinder, so the run of 36 ends exactly at sector
        // 2880, the end of the medium.
        ASSERT_TRUE(cfd_writesectors(disk, 2844, 36, track.data())) << platform::error_text(disk.last_error);
        std::vector<std::uint8_t> back(18432);
        ASSERT_TRUE(cfd_readsectors(disk, 2844, 36, back.data()));
        EXPECT_EQ(back, track);
        std::vector<std::uint8_t> boot(512);
        ASSERT_TRUE(cfd_readsectors(disk, 0, 1, boot.data()));
        // The boot sector must still match the bytes read before the write, so the write did not
        // land at the start of the file.
        EXPECT_TRUE(std::equal(boot.begin(), boot.end(), before.begin()));
        EXPECT_TRUE(cfd_close(disk));
    }
    const auto after = read_file(path);
    ASSERT_EQ(after.size(), 1474560U);
    // 1456128 = 2844 × 512 is the byte offset of the write: every byte before it is unchanged, the
    // 18432 bytes from it to the end are the track, and the size stays 1474560 = 2880 × 512.
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 1456128, before.begin()));
    EXPECT_TRUE(std::equal(after.begin() + 1456128, after.end(), track.begin()));
}

TEST_F(ImageFiles, EveryCylinderWrittenInTurnMakesTheWholeImage) {
    const std::string path = fat_image_on_a();
    const auto image = floppy_test::pattern(1474560, 0x11);
    CFloppyDisk disk;
    ASSERT_TRUE(cfd_open(disk, 'A'));
    for (std::uint16_t cylinder = 0; cylinder < 80; ++cylinder) {
        // cylinder × 36 reaches at most 2844, which fits the 16-bit sector number, and cylinder ×
        // 18432U is the matching byte offset into the pattern; after all 80 runs the file must
        // equal the pattern byte for byte.
        ASSERT_TRUE(cfd_writesectors(disk, cylinder * 36, 36, image.data() + cylinder * 18432U)) << cylinder;
    }
    EXPECT_EQ(read_file(path), image);
}

TEST_F(ImageFiles, HandMadeBootSectorsOfTheTable) {
    struct Case {
        std::uint8_t descriptor;
        std::uint16_t total, per_track, heads;
        std::uint8_t media;
    };
    // Each case gives the boot sector's media descriptor, total sectors, sectors per track and
    // heads, then the media value the open must report; the last keeps 2880 sectors with per-track
    // and head fields far from 18 and 2 and still expects media 7.
    const Case cases[] = {
        {0xFE, 320, 8, 1, 1},    {0xFD, 720, 9, 2, 4},    {0xF9, 1440, 9, 2, 5},
        {0xF9, 2400, 15, 2, 6},  {0xF0, 5760, 36, 2, 8},  {0xF0, 2880, 0x0112, 0x0202, 7},
    };
    for (const Case& c : cases) {
        const std::string path = scratch.file("hand.img");
        // The same file is rewritten for each case with the given boot sector and c.total sectors,
        // and B: is pointed at it.
        floppy_test::write_image(path, boot_sector(c.descriptor, c.total, c.per_track, c.heads), c.total);
        backend.set_drive_path('B', path);
        CFloppyDisk disk;
        ASSERT_TRUE(cfd_open(disk, 'B')) << int(c.media);
        EXPECT_EQ(disk.media, c.media);
        EXPECT_EQ(disk.total_sectors, c.total);
        // Sector 1 of the hand-made image carries its number.
        std::vector<std::uint8_t> sector(512);
        ASSERT_TRUE(cfd_readsectors(disk, 1, 1, sector.data()));
        // Bytes 0 and 1 of sector 1 read back as 1 and 0, so the read came from sector 1 and not
        // from the boot sector.
        EXPECT_EQ(sector[0], 1);
        EXPECT_EQ(sector[1], 0);
    }
}

TEST_F(ImageFiles, FormatOutsideTheTableIsReleased) {
    const std::string path = scratch.file("odd.img");
    // Descriptor 0xF0 with 1440 sectors, a boot sector with zero heads, and one of zeros: none of
    // them is in the table.
    for (const auto& boot : {boot_sector(0xF0, 1440, 9, 2), boot_sector(0xF0, 2880, 18, 0),
                             boot_sector(0x00, 0, 0, 0)}) {
        // Each image is written 2880 sectors long, so its size alone is not what refuses it.
        floppy_test::write_image(path, boot, 2880);
        const auto before = read_file(path);
        backend.set_drive_path('A', path);
        CFloppyDisk disk;
        EXPECT_FALSE(cfd_open(disk, 'A'));
        EXPECT_FALSE(disk.is_open);
        EXPECT_EQ(disk.handle, floppy_invalid_handle);
        // posix_error(0): the refusal carries no system error, since only the format was rejected.
        EXPECT_EQ(disk.last_error, platform::posix_error(0));
        // A refused open must drop its lock and write nothing; the heap check after the loop
        // requires the counts to match as well.
        EXPECT_TRUE(unlocked(path));
        EXPECT_EQ(read_file(path), before);
    }
    EXPECT_EQ(heap.given_back(), heap.taken());
}

TEST_F(ImageFiles, SecondOpeningOfTheSameImageFails) {
    const std::string path = fat_image_on_a();
    CFloppyDisk first;
    ASSERT_TRUE(cfd_open(first, 'A'));
    // While first is open the image is locked, so the second opening's lock attempt fails with
    // EWOULDBLOCK rather than waiting.
    EXPECT_FALSE(unlocked(path));
    CFloppyDisk second;
    EXPECT_FALSE(cfd_open(second, 'A'));
    EXPECT_EQ(second.last_error, platform::posix_error(EWOULDBLOCK));
    EXPECT_FALSE(second.is_open);
    // The first opening is untouched and keeps working.
    const auto track = floppy_test::pattern(18432, 9);
    EXPECT_TRUE(cfd_writesectors(first, 36, 36, track.data()));
    EXPECT_TRUE(cfd_close(first));
    EXPECT_TRUE(unlocked(path));
    // Once first is closed its lock is gone, and the same object that failed before now opens.
    EXPECT_TRUE(cfd_open(second, 'A'));
}

TEST_F(ImageFiles, OpenOnAnOpenObjectFailsAndTheFirstDriveKeepsWorking) {
    const std::string path = fat_image_on_a();
    const std::string other = scratch.file("other.img");
    floppy_test::make_fat_image(other);
    backend.set_drive_path('B', other);
    CFloppyDisk disk;
    ASSERT_TRUE(cfd_open(disk, 'A'));
    const FloppyHandle handle = disk.handle;
    // Opening an object that is already open fails without closing or replacing the first opening:
    // drive and handle stay, and B: is never locked.
    EXPECT_FALSE(cfd_open(disk, 'B'));
    EXPECT_EQ(disk.drive, 'A');
    EXPECT_EQ(disk.handle, handle);
    EXPECT_TRUE(unlocked(other));  // B: was never taken
    const auto sector = floppy_test::pattern(512, 77);
    ASSERT_TRUE(cfd_writesectors(disk, 100, 1, sector.data()));
    const auto after = read_file(path);
    // The write of sector 100 lands at byte 51200 = 100 × 512 of the A: image, so the kept handle
    // still reaches the first drive.
    EXPECT_TRUE(std::equal(sector.begin(), sector.end(), after.begin() + 100 * 512));
}

TEST_F(ImageFiles, MissingFileIsNoDiskAndIsNotCreated) {
    const std::string path = scratch.file("absent.img");
    backend.set_drive_path('A', path);
    CFloppyDisk disk;
    // A missing image gives ENOENT, and the open must not create the file.
    EXPECT_FALSE(cfd_open(disk, 'A'));
    EXPECT_EQ(disk.last_error, platform::posix_error(ENOENT));
    EXPECT_FALSE(disk.is_open);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ImageFiles, NeitherFileNorBlockDeviceDoesNotOpen) {
    backend.set_drive_path('A', scratch.file(""));  // the scratch directory
    backend.set_drive_path('B', "/dev/null");
    CFloppyDisk disk;
    EXPECT_FALSE(cfd_open(disk, 'A'));
    // A directory, a character device and a letter with no path all give ENODEV.
    EXPECT_EQ(disk.last_error, platform::posix_error(ENODEV));
    EXPECT_FALSE(cfd_open(disk, 'B'));
    EXPECT_EQ(disk.last_error, platform::posix_error(ENODEV));
    EXPECT_FALSE(cfd_open(disk, 'C'));  // no device for other letters
    EXPECT_EQ(disk.last_error, platform::posix_error(ENODEV));
}

TEST_F(ImageFiles, EmptyOrShortImageDoesNotOpen) {
    const std::string path = scratch.file("short.img");
    backend.set_drive_path('A', path);
    // Sizes 0, 100 and 511 are all shorter than one 512-byte sector, so no boot sector can be
    // read; each gives EIO, the lock is released and the file keeps its size.
    for (std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{511}}) {
        auto boot = boot_sector(0xF0, 2880, 18, 2);
        boot.resize(size);
        floppy_test::write_file(path, boot);
        CFloppyDisk disk;
        EXPECT_FALSE(cfd_open(disk, 'A')) << size;
        EXPECT_EQ(disk.last_error, platform::posix_error(EIO));
        EXPECT_TRUE(unlocked(path));
        EXPECT_EQ(std::filesystem::file_size(path), size);
    }
}

TEST_F(ImageFiles, CloseOnAClosedObjectIsFalse) {
    fat_image_on_a();
    CFloppyDisk disk;
    // A default-constructed object is closed, so close is false before the open and again after
    // the first close.
    EXPECT_FALSE(cfd_close(disk));
    ASSERT_TRUE(cfd_open(disk, 'A'));
    EXPECT_TRUE(cfd_close(disk));
    EXPECT_FALSE(cfd_close(disk));
    // Transfers on a closed object reach no device.
    std::vector<std::uint8_t> sector(512);
    // After close the transfers fail with EBADF and leave the image alone.
    EXPECT_FALSE(cfd_readsectors(disk, 0, 1, sector.data()));
    EXPECT_EQ(disk.last_error, platform::posix_error(EBADF));
    EXPECT_FALSE(cfd_writesectors(disk, 0, 1, sector.data()));
    EXPECT_EQ(disk.last_error, platform::posix_error(EBADF));
}

TEST_F(ImageFiles, RunsPastTheEndFailAndNeverGrowTheImage) {
    const std::string path = fat_image_on_a();
    const auto before = read_file(path);
    CFloppyDisk disk;
    ASSERT_TRUE(cfd_open(disk, 'A'));
    const auto run = floppy_test::pattern(36 * 512, 1);
    struct Case {
        std::uint16_t start, count;
    };
    // Each run ends past sector 2879: 2879 + 2 = 2881, 2880 + 1 = 2881, 2845 + 36 = 2881, and a
    // start of 65535, the largest 16-bit value; writes fail with ENOSPC, reads with EIO.
    for (const Case c : {Case{2879, 2}, Case{2880, 1}, Case{2845, 36}, Case{65535, 1}}) {
        EXPECT_FALSE(cfd_writesectors(disk, c.start, c.count, run.data())) << c.start;
        EXPECT_EQ(disk.last_error, platform::posix_error(ENOSPC));
        std::vector<std::uint8_t> back(36 * 512);
        EXPECT_FALSE(cfd_readsectors(disk, c.start, c.count, back.data())) << c.start;
        EXPECT_EQ(disk.last_error, platform::posix_error(EIO));
    }
    EXPECT_TRUE(disk.is_open);
    // No failed write grew or changed the file, and the object stays open, so a one-sector write
    // of 2879, the last sector, still succeeds.
    EXPECT_EQ(read_file(path), before);
    // The drive still works after the failures.
    EXPECT_TRUE(cfd_writesectors(disk, 2879, 1, run.data()));
}

TEST_F(ImageFiles, ReadOnlyAccessSharesTheImageButNeverWrites) {
    const std::string path = fat_image_on_a();
    const auto before = read_file(path);
    // A second backend in read-only mode on the same image; both openings take shared locks, so
    // they coexist.
    CPosixFloppyBackend reader(FloppyAccess::read_only);
    reader.set_drive_path('A', path);
    set_floppy_backend(&reader);
    CFloppyDisk first;
    CFloppyDisk second;
    ASSERT_TRUE(cfd_open(first, 'A'));
    ASSERT_TRUE(cfd_open(second, 'A'));  // shared locks
    const auto sector = floppy_test::pattern(512, 4);
    // Writing through a read-only opening fails with EBADF.
    EXPECT_FALSE(cfd_writesectors(first, 10, 1, sector.data()));
    EXPECT_EQ(first.last_error, platform::posix_error(EBADF));
    // A writer is kept out while readers hold the image.
    set_floppy_backend(&backend);
    CFloppyDisk writer;
    EXPECT_FALSE(cfd_open(writer, 'A'));
    EXPECT_EQ(writer.last_error, platform::posix_error(EWOULDBLOCK));
    // The reader backend is put back while first and second, opened through it, are still alive.
    set_floppy_backend(&reader);
    EXPECT_EQ(read_file(path), before);
}

TEST_F(ImageFiles, DriveLettersFollowTheEnvironment) {
    const std::string path = fat_image_on_a();
    // The strings getenv returns may not stay valid after setenv or unsetenv, so the values are
    // copied before the environment changes and restored from the copies at the end.
    const char* saved_a = std::getenv("QUILLON_DRIVE_A");
    const char* saved_b = std::getenv("QUILLON_DRIVE_B");
    const std::string keep_a = saved_a != nullptr ? saved_a : "";
    const std::string keep_b = saved_b != nullptr ? saved_b : "";

    ::unsetenv("QUILLON_DRIVE_A");
    ::unsetenv("QUILLON_DRIVE_B");
    // With no variables set, A: and B: map to /dev/fd0 and /dev/fd1 and any other letter to an
    // empty path; an empty variable counts as unset, and setting B leaves A at its default.
    EXPECT_EQ(floppy_device_path('A'), "/dev/fd0");
    EXPECT_EQ(floppy_device_path('B'), "/dev/fd1");
    EXPECT_EQ(floppy_device_path('C'), "");
    ::setenv("QUILLON_DRIVE_A", "", 1);
    EXPECT_EQ(floppy_device_path('A'), "/dev/fd0");
    ::setenv("QUILLON_DRIVE_B", path.c_str(), 1);
    EXPECT_EQ(floppy_device_path('B'), path);
    EXPECT_EQ(floppy_device_path('A'), "/dev/fd0");

    // The platform's own backend opens B: from the environment.
    set_floppy_backend(nullptr);
    {
        CFloppyDisk disk;
        EXPECT_TRUE(cfd_open(disk, 'b')) << platform::error_text(disk.last_error);
        EXPECT_EQ(disk.media, floppy_media_1440k);
    }

    // Each variable gets its saved value back, or is unset if it was unset, so later tests see the
    // environment they started with.
    saved_a != nullptr ? ::setenv("QUILLON_DRIVE_A", keep_a.c_str(), 1) : ::unsetenv("QUILLON_DRIVE_A");
    saved_b != nullptr ? ::setenv("QUILLON_DRIVE_B", keep_b.c_str(), 1) : ::unsetenv("QUILLON_DRIVE_B");
}

}  // namespace
