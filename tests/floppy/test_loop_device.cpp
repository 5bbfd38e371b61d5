// The POSIX backend on a block device: a loop device over a 1.44 MB image,
// where the machine lets the test attach one.
#include "counting_heap.h"
#include "cposixfloppybackend.h"
#include "platform_errors.h"
#include "floppy_linux.h"
#include "floppy_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using floppy_test::CountingHeap;
using floppy_test::read_file;
using floppy_test::ScratchDir;

// Output of a shell command, or empty when it fails.
std::string command_output(const std::string& command) {
    // Runs the command through the shell and collects its standard output in chunks of up to 255
    // characters.
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    std::string text;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
        text += chunk;
    }
    // A nonzero exit status discards any output, so a failed command gives empty text just as a
    // failed popen does.
    if (::pclose(pipe) != 0) {
        return {};
    }
    // Trailing newlines and blanks are stripped, so a device path printed by losetup comes back
    // bare.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

class LoopDevice {
public:
    // losetup --find --show attaches the image to a free loop device and prints its path; when
    // attaching fails, device_ stays empty, which the tests take as the signal to skip.
    explicit LoopDevice(const std::string& image) {
        device_ = command_output("losetup --find --show '" + image + "' 2>/dev/null");
    }
    // Detaching on destruction keeps a skipped or failed test from leaving the loop device
    // attached; copying is deleted so only one object detaches it.
    ~LoopDevice() { detach(); }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    const std::string& device() const { return device_; }
    // Clearing device_ makes a second call, such as the destructor's after an explicit detach, do
    // nothing.
    void detach() {
        if (!device_.empty()) {
            std::system(("losetup -d '" + device_ + "' 2>/dev/null").c_str());
            device_.clear();
        }
    }

private:
    std::string device_;
};

TEST(LoopDeviceDrive, OpensExclusivelyWritesAndReadsBack) {
    CountingHeap heap;
    ScratchDir scratch;
    const std::string image = scratch.file("loop.img");
    floppy_test::make_fat_image(image);
    // Read before attaching, so the end of the test can compare the file with what was written
    // through the device.
    const auto before = read_file(image);

    LoopDevice loop(image);
    if (loop.device().empty()) {
        GTEST_SKIP() << "losetup could not attach a loop device here (needs root and /dev/loop-control); "
                        "the block-device path is not exercised";
    }

    CPosixFloppyBackend backend;
    backend.set_drive_path('A', loop.device());
    set_floppy_backend(&backend);
    const auto track = floppy_test::pattern(18432, 0xC3);
    {
        CFloppyDisk disk;
        ASSERT_TRUE(cfd_open(disk, 'A')) << loop.device() << ": " << platform::error_text(disk.last_error);
        EXPECT_EQ(disk.media, floppy_media_1440k);
        EXPECT_EQ(disk.cylinders, 80);

        // O_EXCL: a second exclusive opening of the device is refused.
        CFloppyDisk second;
        // The second opening of the same device, while disk holds it, fails with EBUSY.
        EXPECT_FALSE(cfd_open(second, 'A'));
        EXPECT_EQ(second.last_error, platform::posix_error(EBUSY));

        // 2844 = 79 × 36 starts the last cylinder; 36 sectors of 512 bytes make the 18432-byte
        // track.
        ASSERT_TRUE(cfd_writesectors(disk, 2844, 36, track.data())) << platform::error_text(disk.last_error);
        std::vector<std::uint8_t> back(18432);
        ASSERT_TRUE(cfd_readsectors(disk, 2844, 36, back.data()));
        EXPECT_EQ(back, track);
        // The device ends with the medium.
        EXPECT_FALSE(cfd_writesectors(disk, 2880, 1, track.data()));
        // Reading sectors 2879 and 2880 fails like the write at 2880 above: the device ends with
        // sector 2879.
        EXPECT_FALSE(cfd_readsectors(disk, 2879, 2, back.data()));
        EXPECT_TRUE(cfd_close(disk));
        // After disk is closed the exclusive hold is gone and second opens.
        EXPECT_TRUE(cfd_open(second, 'A'));
        EXPECT_TRUE(cfd_close(second));

        // Named by its device, as a drive the system reports.
        ASSERT_TRUE(cfd_opendevice(disk, loop.device())) << platform::error_text(disk.last_error);
        EXPECT_EQ(disk.media, floppy_media_1440k);
        EXPECT_TRUE(disk.mounted_at.empty());
    }
    // The backend is reset and the loop device detached before the image file is read back.
    set_floppy_backend(nullptr);
    loop.detach();

    const auto after = read_file(image);
    ASSERT_EQ(after.size(), 1474560U);
    // 1456128 = 2844 × 512: the bytes before the written track are unchanged and the last 18432
    // bytes are the track.
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 1456128, before.begin()));
    EXPECT_TRUE(std::equal(after.begin() + 1456128, after.end(), track.begin()));
}

TEST(LoopDeviceDrive, AMountedDisketteIsRefusedAndStaysMounted) {
    ScratchDir scratch;
    const std::string image = scratch.file("mounted.img");
    // A file system this kernel mounts without further modules.
    ASSERT_EQ(std::system(("mke2fs -q -F '" + image + "' 1440 >/dev/null 2>&1").c_str()), 0);
    const auto before = read_file(image);
    ASSERT_EQ(before.size(), 1474560U);
    LoopDevice loop(image);
    if (loop.device().empty()) {
        GTEST_SKIP() << "losetup could not attach a loop device here (needs root and /dev/loop-control)";
    }
    // The mount point's name holds a blank, which the mount table writes as \040, so the test
    // shows that the reported point is decoded.
    const std::string point = scratch.file("mount point");
    std::filesystem::create_directory(point);
    // If the mount fails the test skips, and the loop device is still detached by its destructor.
    if (std::system(("mount -t ext2 '" + loop.device() + "' '" + point + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "the loop device could not be mounted here";
    }

    CPosixFloppyBackend backend;
    backend.set_drive_path('B', loop.device());
    set_floppy_backend(&backend);
    CFloppyDisk disk;
    EXPECT_FALSE(cfd_opendevice(disk, loop.device()));
    EXPECT_EQ(disk.last_error, platform::posix_error(EBUSY));
    EXPECT_EQ(disk.mounted_at, point) << "the mount table writes the blank as \\040";
    EXPECT_FALSE(cfd_open(disk, 'B'));
    EXPECT_EQ(disk.mounted_at, point);
    EXPECT_FALSE(disk.is_open);
    // The image file behind the mounted loop device is just as much in use:
    // the kernel writes the file system back through the device.
    backend.set_drive_path('A', image);
    // A: names the image file itself, not the device, and is refused with EBUSY and the same mount
    // point because the file backs the mounted loop device.
    EXPECT_FALSE(cfd_open(disk, 'A'));
    EXPECT_EQ(disk.last_error, platform::posix_error(EBUSY));
    EXPECT_EQ(disk.mounted_at, point);
    EXPECT_FALSE(disk.is_open);
    set_floppy_backend(nullptr);

    // Nothing was unmounted behind the user's back.
    EXPECT_NE(command_output("findmnt -n -o TARGET '" + loop.device() + "'"), "");
    // The refused openings must have left the mount in place, as the findmnt check shows; the test
    // then unmounts before detaching the loop device.
    EXPECT_EQ(std::system(("umount '" + point + "'").c_str()), 0);
    loop.detach();
}

// Which loop devices an image file backs comes from sysfs, where they are
// mounted from the mount table: both staged here, so that no root is needed.
TEST(LoopDeviceDrive, AnImageFileBackingAMountedLoopDeviceIsFoundInTheMountTable) {
    ScratchDir scratch;
    const std::string image = scratch.file("backing.img");
    const std::string other = scratch.file("other.img");
    floppy_test::make_fat_image(image);
    floppy_test::make_fat_image(other);
    const std::string sys = scratch.file("block");
    const auto put = [](const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    // loop3 backs the other image and loop5 this one, each with its major:minor in dev; sda has a
    // dev file but no loop directory.
    put(sys + "/loop3/loop/backing_file", other + "\n");
    put(sys + "/loop3/dev", "7:3\n");
    put(sys + "/loop5/loop/backing_file", image + "\n");
    put(sys + "/loop5/dev", "7:5\n");
    put(sys + "/sda/dev", "8:0\n");
    // The table follows the mountinfo layout: the third field is the device's major:minor and the
    // fifth its mount point.
    const std::string table = scratch.file("mountinfo");
    struct Case {
        const char* what;
        std::string mounts;
        std::string expected;
    };
    // Only a mount of 7:5, the device backing the image, yields a point; a mount of loop3, which
    // backs the other file, or of sda gives empty text.
    for (const Case& c : {Case{"loop5 mounted", "30 1 8:0 / / rw\n41 30 7:5 / /media/my\\040disk rw\n",
                               "/media/my disk"},
                          Case{"only the other file's loop device mounted", "41 30 7:3 / /mnt rw\n", ""},
                          Case{"nothing mounted", "30 1 8:0 / / rw\n", ""}}) {
        SCOPED_TRACE(c.what);
        put(table, c.mounts);
        // The same file spelled with "./" must give the same answer, so the match does not depend
        // on the path text.
        EXPECT_EQ(loop_backing_mount_point(image, table.c_str(), sys.c_str()), c.expected);
        // Also under another name of the same file.
        EXPECT_EQ(loop_backing_mount_point(scratch.file("./backing.img"), table.c_str(), sys.c_str()), c.expected);
    }
    // A file that does not exist backs no loop device and gives empty text.
    EXPECT_EQ(loop_backing_mount_point(scratch.file("missing.img"), table.c_str(), sys.c_str()), "");
}

}  // namespace
