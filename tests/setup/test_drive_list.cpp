// The drive list as the system's drives come and go: its entries, the chosen
// entry kept or dropped, the list followed only on the drive page, a build on
// a reported drive through its device, a mounted diskette refused by name,
// and the unattended mode's device paths and drive listing.
#include "unattended.h"
#include "wizard_fixture.h"

namespace wizard_test {
namespace {

using Items = std::vector<std::string>;
using Journal = Items;

constexpr const char* teac_label = "USB floppy: TEAC FD-05PUB (sdb)";
constexpr const char* second_label = "USB floppy: Y-E DATA USB-FDU (sdc)";

class DriveList : public WizardBench {
protected:
    void SetUp() override {
        WizardBench::SetUp();
        teac = (scratch / "sdb").string();
        second = (scratch / "sdc").string();
        // The reported drives' devices are image files: a 1.44 MB diskette each.
        fs::copy_file(drive_a, teac);
        fs::copy_file(drive_a, second);
        reported.drives = {{"/dev/fd0", "Floppy drive (fd0)", 'A', 0}, {teac, teac_label, 0, 1474560}};
    }
    const Items& items() { return view.state(Control::CBDrive).items; }

    std::string teac;
    std::string second;
};

TEST_F(DriveList, ReportedDrivesStandBetweenTheLettersAndTheImageFile) {
    TFMainform form(view);
    view.run();
    // fd0 is already A:, so it has no entry of its own.
    EXPECT_EQ(items(), (Items{"A:", "B:", teac_label, "Image file..."}));
    EXPECT_EQ(view.selected_text(Control::CBDrive), "A:");
}

TEST_F(DriveList, OnTheDrivePageTheListFollowsTheDrivesAndKeepsTheChoice) {
    TFMainform form(view);
    reach_drive_page(form);
    ASSERT_TRUE(view.choose_item(Control::CBDrive, teac_label));

    reported.drives.push_back({second, second_label, 0, 0});  // plugged in
    form.DrivesChanged();
    EXPECT_EQ(items(), (Items{"A:", "B:", teac_label, second_label, "Image file..."}));
    EXPECT_EQ(view.selected_text(Control::CBDrive), teac_label);

    const int changes = view.item_changes;
    form.DrivesChanged();  // news that changed nothing leaves the list alone
    EXPECT_EQ(view.item_changes, changes);

    reported.drives.erase(reported.drives.begin() + 1);  // the chosen drive is pulled out
    form.DrivesChanged();
    EXPECT_EQ(items(), (Items{"A:", "B:", second_label, "Image file..."}));
    EXPECT_EQ(view.selected_text(Control::CBDrive), "") << "no other drive is chosen in its place";

    // Next without a chosen drive writes nothing anywhere.
    const Bytes before = read_bytes(second);
    form.BNextClick();
    EXPECT_EQ(view.boxes(), (Journal{std::string("box Error: ") + text_unable_to_open_drive}));
    expect_drive_page(form);
    EXPECT_EQ(read_bytes(second), before);
    EXPECT_EQ(read_bytes(drive_a), fresh_drive_a);
    EXPECT_TRUE(reported.opened_devices.empty());
}

TEST_F(DriveList, OffTheDrivePageNewsWaitsUntilThePageIsShown) {
    TFMainform form(view);
    view.run();
    const int changes = view.item_changes;
    reported.drives.push_back({second, second_label, 0, 0});
    form.DrivesChanged();  // page 1
    EXPECT_EQ(view.item_changes, changes);

    view.check(Control::RBBUILD);
    form.BNextClick();  // the drive page lists the drives anew
    EXPECT_EQ(items(), (Items{"A:", "B:", teac_label, second_label, "Image file..."}));
    EXPECT_EQ(view.selected_text(Control::CBDrive), "A:");

    // During the build (page 3) news changes nothing: the build goes on to
    // the drive that was chosen.
    ASSERT_TRUE(view.choose_item(Control::CBDrive, teac_label));
    view.on_dispatch = [&](int count) {
        if (count == 10) {
            reported.drives.pop_back();
            form.DrivesChanged();
            EXPECT_EQ(items().size(), 5U);
        }
    };
    form.BNextClick();
    EXPECT_EQ(form.Page, WizardPage::complete);
    EXPECT_EQ(read_bytes(teac), expected_diskette);
}

TEST_F(DriveList, AReportedDriveIsBuiltThroughItsDevice) {
    TFMainform form(view);
    reach_drive_page(form);
    ASSERT_TRUE(view.choose_item(Control::CBDrive, teac_label));
    form.BNextClick();
    EXPECT_EQ(form.Page, WizardPage::complete);
    EXPECT_TRUE(view.journal.empty()) << testing::PrintToString(view.journal);
    EXPECT_EQ(reported.opened_devices, Items{teac});
    EXPECT_EQ(read_bytes(teac), expected_diskette);
    EXPECT_EQ(read_bytes(drive_a), fresh_drive_a);
}

TEST_F(DriveList, AMountedDisketteIsRefusedNamingWhereItIsMounted) {
    reported.mount_points[teac] = "/media/user/QUILLON";
    TFMainform form(view);
    reach_drive_page(form);
    ASSERT_TRUE(view.choose_item(Control::CBDrive, teac_label));
    form.BNextClick();
    EXPECT_EQ(view.boxes(),
              (Journal{"box Error: Unable to open drive.\n\nThe diskette in it is mounted at /media/user/QUILLON. "
                       "Unmount it first (it is not unmounted for you), then try again."}));
    expect_drive_page(form);
    EXPECT_EQ(read_bytes(teac), fresh_drive_a);
}

TEST_F(DriveList, UnattendedListsTheDrivesAndBuildsOnADevice) {
    reported.drives.push_back({second, second_label, 0, 737280});
    const Outcome listed = unattended({"--list-drives"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, "/dev/fd0\tA:\tFloppy drive (fd0)\n" + teac + "\t-\t" + teac_label +
                              "\t1.44 MB medium\n" + second + "\t-\t" + second_label +
                              "\tmedium of 737280 bytes\n");
    EXPECT_EQ(unattended({"--list-drives", "x"}).status, 2);

    const Outcome built = unattended({"--build-diskette", second.c_str()});
    EXPECT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(reported.opened_devices, Items{second});
    EXPECT_EQ(read_bytes(second), expected_diskette);
    EXPECT_EQ(read_bytes(drive_a), fresh_drive_a);

    reported.mount_points[teac] = "/mnt/floppy";
    const Outcome mounted = unattended({"--build-diskette", teac.c_str()});
    EXPECT_EQ(mounted.status, 1);
    EXPECT_NE(mounted.err.find("mounted at /mnt/floppy"), std::string::npos) << mounted.err;
    EXPECT_EQ(read_bytes(teac), fresh_drive_a);

    reported.drives.clear();
    const Outcome none = unattended({"--list-drives"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "quillon-setup: no diskette drives found\n");
}

}  // namespace
}  // namespace wizard_test
