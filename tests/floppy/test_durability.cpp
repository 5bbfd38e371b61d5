// A write run counts as done only once the device has the data: the POSIX
// backend's fdatasync is interposed here (linked with --wrap=fdatasync), so
// that the order of calls shows and a failing sync can be staged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "cfloppydisk.h"
#include "cposixfloppybackend.h"
#include "floppy_test_support.h"

namespace {

std::vector<int> synced_descriptors;
int sync_failure = 0;  // errno to fail with; 0: pass through

}  // namespace

extern "C" int __real_fdatasync(int fd);
extern "C" int __wrap_fdatasync(int fd) {
    synced_descriptors.push_back(fd);
    if (sync_failure != 0) {
        errno = sync_failure;
        return -1;
    }
    return __real_fdatasync(fd);
}

namespace {

class WriteDurability : public ::testing::Test {
protected:
    void SetUp() override {
        floppy_test::make_fat_image(image_.file("a.img"));
        backend_.set_drive_path('A', image_.file("a.img"));
        synced_descriptors.clear();
        sync_failure = 0;
    }
    void TearDown() override { sync_failure = 0; }

    floppy_test::ScratchDir image_;
    CPosixFloppyBackend backend_;
};

TEST_F(WriteDurability, EveryWriteRunIsSyncedBeforeItCounts) {
    platform::SystemError error;
    const FloppyHandle handle = backend_.open_exclusive('A', error);
    ASSERT_NE(handle, floppy_invalid_handle);
    const auto track = floppy_test::pattern(36 * 512, 9);
    ASSERT_TRUE(backend_.write_sectors(handle, 'A', 36, 36, track.data(), error));
    EXPECT_EQ(synced_descriptors, (std::vector<int>{static_cast<int>(handle)}));

    sync_failure = EIO;  // the device refuses the data at the sync
    EXPECT_FALSE(backend_.write_sectors(handle, 'A', 72, 36, track.data(), error));
    EXPECT_EQ(error, platform::posix_error(EIO));
    EXPECT_EQ(synced_descriptors.size(), 2u);
    backend_.close(handle, 'A');
}

}  // namespace
