// The Linux services behind the POSIX floppy backend: udev for finding and
// following drives, UDisks2 on the system bus for opening a drive the user
// may not open directly, and the mount table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "floppy_drives.h"

// The drives udev reports: whole disks that are removable or on USB and
// either hold a 1,474,560-byte medium or are floppy drives by udev's own
// word, and the floppy controller's drives. Sorted by device; letter is 0.
std::vector<FloppyDrive> udev_find_drives();

// A watch on udev's news about disks; nullptr when udev cannot be listened to.
std::unique_ptr<CFloppyDriveWatch> udev_watch_drives();

// Asks the disk service on the system bus to open device ("rw", or "r" when
// read_only) exclusively on the user's behalf; the system asks the user for
// consent where its policy wants that. The descriptor, or -1 with error set
// (EACCES when the service is absent, does not know the device or refuses;
// EBUSY when the device is in use).
int udisks_open_device(const std::string& device, bool read_only, int& error);

// Where device or one of its partitions is mounted (the first such mount
// point in mount_table, in the form of /proc/self/mountinfo); empty when
// neither is mounted or device is no block device.
std::string block_device_mount_point(const std::string& device,
                                     const char* mount_table = "/proc/self/mountinfo");

// The first line of a small text file such as a sysfs attribute; empty when
// it cannot be read.
std::string sysfs_first_line(const std::string& path);

// Where the disk of this "major:minor" number or one of its partitions is
// mounted, as block_device_mount_point; empty when neither is.
std::string disk_mount_point(const std::string& disk, const char* mount_table = "/proc/self/mountinfo");

// Where a loop device that the ordinary file at path backs is mounted (the
// kernel writes such a file system back through the loop device, so the file
// is in use as a mounted diskette is); empty when no such device is mounted.
// The loop devices are those of sysfs_block (the form of /sys/block).
std::string loop_backing_mount_point(const std::string& path, const char* mount_table = "/proc/self/mountinfo",
                                     const char* sysfs_block = "/sys/block");
