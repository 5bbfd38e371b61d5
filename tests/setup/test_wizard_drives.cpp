// The wizard on recorded devices (umockdev) with the platform's own floppy
// backend: a USB floppy drive that udev reports is offered in the drive list;
// the user may not open it directly, so the disk service (a stand-in on a
// private bus) opens it, and the build writes through the descriptor it hands
// back; when the service refuses, the build shows its drive message.
#include <poll.h>

#include "disk_service.h"
#include "drive_testbed.h"
#include "refused_open.h"
#include "wizard_fixture.h"

namespace wizard_test {
namespace {

constexpr const char* teac_label = "USB floppy: TEAC FD-05PUB (sdb)";

class WizardOnRecordedDrives : public WizardBench {
protected:
    void SetUp() override {
        ASSERT_TRUE(floppy_test::under_umockdev()) << "the test program must run under umockdev's preload library";
        WizardBench::SetUp();
        set_floppy_backend(nullptr);  // the platform's own: udev, the mount table, the disk service
        bed.load("usb-floppy-with-medium.umockdev");
        medium = scratch / "teac-medium.img";
        fs::copy_file(drive_a, medium);
        floppy_test::refused_open_path = "/dev/sdb";
    }
    void TearDown() override {
        floppy_test::refused_open_path.clear();
        WizardBench::TearDown();
    }

    // The form on the drive page with the TEAC drive chosen.
    void choose_teac(TFMainform& form) {
        reach_drive_page(form);
        ASSERT_TRUE(view.choose_item(Control::CBDrive, teac_label))
            << testing::PrintToString(view.state(Control::CBDrive).items);
    }

    floppy_test::DriveTestbed bed;
    fs::path medium;
};

TEST_F(WizardOnRecordedDrives, TheBuildWritesThroughTheServicesDescriptor) {
    floppy_test::DiskService service("/dev/sdb", medium.string(), "image");
    ASSERT_TRUE(service.ready());
    TFMainform form(view);
    choose_teac(form);
    form.BNextClick();
    EXPECT_EQ(form.Page, 4);
    EXPECT_TRUE(view.journal.empty()) << testing::PrintToString(view.journal);
    EXPECT_EQ(read_bytes(medium), expected_diskette);
    EXPECT_EQ(read_bytes(drive_a), fresh_drive_a);
    EXPECT_EQ(service.requests().size(), 1U);
}

TEST_F(WizardOnRecordedDrives, ARefusalGivesTheDriveMessage) {
    floppy_test::DiskService service("/dev/sdb", medium.string(), "refuse");
    ASSERT_TRUE(service.ready());
    TFMainform form(view);
    choose_teac(form);
    form.BNextClick();
    EXPECT_EQ(view.boxes(), std::vector<std::string>{std::string("box Error: ") + text_unable_to_open_drive});
    expect_drive_page(form);
    EXPECT_EQ(read_bytes(medium), fresh_drive_a);
    EXPECT_EQ(service.requests().size(), 1U);
}

// The wizard owns its watch over the drives; a window's loop only tells it
// when the watch's descriptor turns readable.
TEST_F(WizardOnRecordedDrives, TheWizardFollowsDriveNewsThroughItsOwnWatch) {
    TFMainform form(view);
    const std::intptr_t descriptor = form.WatchDrives();
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(form.WatchDrives(), descriptor) << "one watch, however often it is asked for";
    choose_teac(form);

    bed.uevent(floppy_test::sys_teac, "remove");
    bed.remove(floppy_test::sys_teac);
    pollfd news{static_cast<int>(descriptor), POLLIN, 0};
    ASSERT_EQ(::poll(&news, 1, 5000), 1);
    form.DriveNews();
    EXPECT_EQ(view.state(Control::CBDrive).items, (std::vector<std::string>{"A:", "B:", image_file_item}));
    EXPECT_EQ(view.selected_text(Control::CBDrive), "") << "the chosen drive has gone";
    EXPECT_EQ(::poll(&news, 1, 0), 0) << "all the news was taken";

    const int changes = view.item_changes;
    form.DriveNews();  // no news
    EXPECT_EQ(view.item_changes, changes);
}

}  // namespace
}  // namespace wizard_test
