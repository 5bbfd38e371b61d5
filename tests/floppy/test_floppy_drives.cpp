// Drives as udev reports them, on recorded devices (umockdev): which ones are
// diskette drives and how they are named, their letters, hot-plugging, the
// mounted diskette, and opening through the disk service on a private bus
// when the direct opening is refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cfloppybackend.h"
#include "platform_errors.h"
#include "cposixfloppybackend.h"
#include "disk_service.h"
#include "drive_testbed.h"
#include "floppy_drives.h"
#include "floppy_test_support.h"
#include "refused_open.h"

namespace {

using floppy_test::DiskService;
using floppy_test::DriveTestbed;

class Drives : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(floppy_test::under_umockdev()) << "the test program must run under umockdev's preload library";
        ::unsetenv("QUILLON_DRIVE_A");
        ::unsetenv("QUILLON_DRIVE_B");
        for (const char* recording : {"usb-floppy-with-medium.umockdev", "usb-floppy-without-medium.umockdev",
                                      "usb-stick.umockdev", "fixed-disk.umockdev", "floppy-controller.umockdev"}) {
            bed.load(recording);
        }
    }
    void TearDown() override {
        floppy_test::refused_open_path.clear();
        set_floppy_backend(nullptr);
        ::unsetenv("QUILLON_DRIVE_A");
        ::unsetenv("QUILLON_DRIVE_B");
    }

    DriveTestbed bed;
};

// Whether the watch's descriptor turns readable within the time.
bool readable(const CFloppyDriveWatch& watch, int milliseconds) {
    pollfd wait{static_cast<int>(watch.descriptor()), POLLIN, 0};
    return ::poll(&wait, 1, milliseconds) == 1;
}

std::vector<std::string> devices(const std::vector<FloppyDrive>& drives) {
    std::vector<std::string> names;
    for (const FloppyDrive& drive : drives) {
        names.push_back(drive.device);
    }
    return names;
}

TEST_F(Drives, OnlyDisketteDrivesAreFoundAndNamedByMakerModelAndDevice) {
    const std::vector<FloppyDrive> found = floppy_find_drives();
    // Not the USB stick of 8 GB, not the fixed disk, no partition.
    const std::vector<FloppyDrive> expected{
        {"/dev/fd0", "Floppy drive (fd0)", 'A', 0},
        {"/dev/sdb", "USB floppy: TEAC FD-05PUB (sdb)", 0, 1474560},
        {"/dev/sdc", "USB floppy: Y-E DATA USB-FDU (sdc)", 0, 0},
    };
    EXPECT_EQ(found, expected) << testing::PrintToString(devices(found));
}

TEST_F(Drives, AnyRemovableDiskOfExactlyADisketteIsADiskDrive) {
    // Neither udev's floppy mark nor its names (no udev database): the
    // medium's size decides, and the SCSI device names maker and model; a
    // hostile name is cut to printable text of bounded length.
    bed.add(
        "P: /devices/pci0000:00/0000:00:1f.2/ata3/host2/target2:0:0/2:0:0:0\n"
        "E: SUBSYSTEM=scsi\nE: DEVTYPE=scsi_device\n"
        "H: vendor=494F4D454741011B5B33316D2020\n"  // "IOMEGA", ^A, ESC "[31m", blanks
        "A: model=ZIP 100 BUT REALLY A VERY LONG MODEL NAME THAT NEVER ENDS AT ALL\n\n"
        "P: /devices/pci0000:00/0000:00:1f.2/ata3/host2/target2:0:0/2:0:0:0/block/sde\n"
        "N: sde\nE: DEVNAME=/dev/sde\nE: DEVTYPE=disk\nE: SUBSYSTEM=block\nE: MAJOR=8\nE: MINOR=64\n"
        "A: dev=8:64\nA: removable=1\nA: size=2880\n\n"
        // The same without a medium of the right size is no diskette drive.
        "P: /devices/pci0000:00/0000:00:1f.2/ata4/host3/target3:0:0/3:0:0:0/block/sdf\n"
        "N: sdf\nE: DEVNAME=/dev/sdf\nE: DEVTYPE=disk\nE: SUBSYSTEM=block\nE: MAJOR=8\nE: MINOR=80\n"
        "A: dev=8:80\nA: removable=1\nA: size=1440\n");
    const std::vector<FloppyDrive> found = floppy_find_drives();
    ASSERT_EQ(devices(found), (std::vector<std::string>{"/dev/fd0", "/dev/sdb", "/dev/sdc", "/dev/sde"}));
    EXPECT_EQ(found[3].label, "Floppy drive: IOMEGA[31m ZIP 100 BUT REALLY A VERY LONG MODEL NAM (sde)");
    EXPECT_EQ(found[3].medium_bytes, 1474560U);
}

TEST_F(Drives, ALetterThatNamesADriveIsTold) {
    // Both letters name the TEAC drive: A: comes first; fd0 is no letter's.
    ::setenv("QUILLON_DRIVE_A", "/dev/sdb", 1);
    ::setenv("QUILLON_DRIVE_B", "/dev/sdb", 1);
    std::vector<FloppyDrive> found = floppy_find_drives();
    ASSERT_EQ(found.size(), 3U);
    EXPECT_EQ(found[0].letter, 0);
    EXPECT_EQ(found[1].letter, 'A');
    EXPECT_EQ(found[2].letter, 0);

    ::setenv("QUILLON_DRIVE_A", "/dev/fd0", 1);
    found = floppy_find_drives();
    EXPECT_EQ(found[0].letter, 'A');
    EXPECT_EQ(found[1].letter, 'B');
}

TEST_F(Drives, DevicesAreToldFromFiles) {
    floppy_test::ScratchDir scratch;
    const std::string image = scratch.file("disk.img");
    floppy_test::make_fat_image(image);
    EXPECT_TRUE(floppy_names_device("/dev/sdb"));
    EXPECT_TRUE(floppy_names_device("/dev/fd0"));
    EXPECT_FALSE(floppy_names_device(image));
    EXPECT_FALSE(floppy_names_device(scratch.file("missing.img")));
    EXPECT_FALSE(floppy_names_device("/dev/sdz"));
}

TEST_F(Drives, HotPluggingIsFollowed) {
    const std::unique_ptr<CFloppyDriveWatch> watch = floppy_watch_drives();
    ASSERT_NE(watch, nullptr);
    EXPECT_FALSE(watch->changed()) << "nothing has happened yet, and changed() does not wait";

    // A second TEAC drive is plugged in.
    const std::string sys_second =
        "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0/host9/target9:0:0/9:0:0:0/block/sdg";
    bed.add("P: /devices/pci0000:00/0000:00:14.0/usb1/1-4\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n\n"
            "P: " + sys_second.substr(4) +
            "\nN: sdg\nE: DEVNAME=/dev/sdg\nE: DEVTYPE=disk\nE: SUBSYSTEM=block\nE: MAJOR=8\nE: MINOR=96\n"
            "E: ID_BUS=usb\nE: ID_VENDOR=TEAC\nE: ID_MODEL=FD-05PUB\nE: ID_DRIVE_FLOPPY=1\n"
            "A: dev=8:96\nA: removable=1\nA: size=0\n");
    bed.uevent(sys_second, "add");
    ASSERT_TRUE(readable(*watch, 5000));
    EXPECT_TRUE(watch->changed());
    EXPECT_FALSE(watch->changed()) << "the news is taken once";
    EXPECT_EQ(floppy_find_drives().size(), 4U);

    // A diskette goes into it.
    bed.set_attribute(sys_second, "size", "2880");
    bed.uevent(sys_second, "change");
    ASSERT_TRUE(readable(*watch, 5000));
    EXPECT_TRUE(watch->changed());
    EXPECT_EQ(floppy_find_drives().back().medium_bytes, 1474560U);

    // The first TEAC drive is pulled out.
    bed.uevent(floppy_test::sys_teac, "remove");
    bed.remove(floppy_test::sys_teac);
    ASSERT_TRUE(readable(*watch, 5000));
    EXPECT_TRUE(watch->changed());
    EXPECT_EQ(devices(floppy_find_drives()), (std::vector<std::string>{"/dev/fd0", "/dev/sdc", "/dev/sdg"}));
}

TEST_F(Drives, NewsOfPartitionsIsNoNews) {
    const std::unique_ptr<CFloppyDriveWatch> watch = floppy_watch_drives();
    ASSERT_NE(watch, nullptr);
    bed.uevent("/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host8/target8:0:0/8:0:0:0/block/sdd/sdd1",
               "change");
    EXPECT_FALSE(readable(*watch, 300) && watch->changed());
}

TEST_F(Drives, AMountedDisketteIsRefusedWithItsMountPoint) {
    // The diskette in the TEAC drive is mounted, or a partition on it is.
    for (const char* mounted : {"8:16", "8:17"}) {
        SCOPED_TRACE(mounted);
        if (std::strcmp(mounted, "8:17") == 0) {
            bed.add("P: /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1\n"
                    "N: sdb1\nE: DEVNAME=/dev/sdb1\nE: DEVTYPE=partition\nE: SUBSYSTEM=block\n"
                    "A: dev=8:17\nA: partition=1\nA: size=2879\n");
        }
        bed.write_proc("self/mountinfo",
                       "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
                       "31 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                       "95 31 " + std::string(mounted) +
                           " / /media/user/MY\\040DISK rw,nosuid,nodev - vfat /dev/sdb rw\n");
        CFloppyDisk disk;
        EXPECT_FALSE(cfd_opendevice(disk, "/dev/sdb"));
        EXPECT_FALSE(disk.is_open);
        EXPECT_EQ(disk.last_error, platform::posix_error(EBUSY));
        EXPECT_EQ(disk.mounted_at, "/media/user/MY DISK");

        // By letter, the same.
        ::setenv("QUILLON_DRIVE_A", "/dev/sdb", 1);
        CFloppyDisk by_letter;
        EXPECT_FALSE(cfd_open(by_letter, 'a'));
        EXPECT_EQ(by_letter.mounted_at, "/media/user/MY DISK");
    }
    // A drive whose diskette is not mounted tells no mount point.
    CFloppyDisk other;
    EXPECT_FALSE(cfd_opendevice(other, "/dev/sdc"));
    EXPECT_TRUE(other.mounted_at.empty());
}

// Opening through the disk service: the direct opening of /dev/sdb is refused.
class ThroughService : public Drives {
protected:
    void SetUp() override {
        Drives::SetUp();
        image = scratch.file("teac.img");
        floppy_test::make_fat_image(image);
        floppy_test::refused_open_path = "/dev/sdb";
    }
    floppy_test::ScratchDir scratch;
    std::string image;
};

TEST_F(ThroughService, TheServicesDescriptorIsReadAndWritten) {
    DiskService service("/dev/sdb", image, "image");
    ASSERT_TRUE(service.ready());
    const auto track = floppy_test::pattern(18432, 0x5A);
    {
        CFloppyDisk disk;
        ASSERT_TRUE(cfd_opendevice(disk, "/dev/sdb")) << platform::error_text(disk.last_error);
        EXPECT_EQ(disk.media, floppy_media_1440k);
        EXPECT_EQ(disk.drive, 0);
        std::vector<std::uint8_t> back(18432);
        ASSERT_TRUE(cfd_writesectors(disk, 36, 36, track.data()));
        EXPECT_TRUE(cfd_verifysectors(disk, 36, 36, track.data(), back.data()));
        EXPECT_TRUE(cfd_close(disk));
    }
    const auto written = floppy_test::read_file(image);
    ASSERT_EQ(written.size(), 1474560U);
    EXPECT_TRUE(std::equal(track.begin(), track.end(), written.begin() + 36 * 512));
    // Read-write and exclusive, as the direct opening.
    EXPECT_EQ(service.requests(), std::vector<std::string>{"rw " + std::to_string(O_EXCL)});
}

TEST_F(ThroughService, ARefusalOrABusyDriveFailsTheOpen) {
    for (const auto& [answer, error] : {std::pair<const char*, int>{"refuse", EACCES}, {"busy", EBUSY}}) {
        SCOPED_TRACE(answer);
        DiskService service("/dev/sdb", image, answer);
        ASSERT_TRUE(service.ready());
        CFloppyDisk disk;
        EXPECT_FALSE(cfd_opendevice(disk, "/dev/sdb"));
        EXPECT_FALSE(disk.is_open);
        EXPECT_EQ(disk.last_error, platform::posix_error(error));
        EXPECT_EQ(service.requests().size(), 1U);
    }
}

TEST_F(ThroughService, WithoutASystemBusTheRefusalStands) {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + scratch.file("no-bus")).c_str(), 1);
    CFloppyDisk disk;
    EXPECT_FALSE(cfd_opendevice(disk, "/dev/sdb"));
    EXPECT_EQ(disk.last_error, platform::posix_error(EACCES));
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

TEST_F(ThroughService, AnImageFileIsNeverAskedOf) {
    // The service opens devices only; a refused image file stays refused.
    DiskService service(image, image, "image");
    ASSERT_TRUE(service.ready());
    floppy_test::refused_open_path = image;
    CFloppyDisk disk;
    EXPECT_FALSE(cfd_opendevice(disk, image));
    EXPECT_EQ(disk.last_error, platform::posix_error(EACCES));
    EXPECT_TRUE(service.requests().empty());
}

}  // namespace
