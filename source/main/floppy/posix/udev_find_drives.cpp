/*
 * Lists diskette drives from udev. Every block device is enumerated, and describe_drive keeps
 * floppy-controller nodes outright. It keeps other whole disks only when they are removable or on
 * USB and either hold a diskette-sized medium or carry udev's floppy flag, then labels each from
 * its maker, model and kernel name. The result is sorted by device node so that repeated scans
 * give the same order.
 */
#include "floppy_linux.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <libudev.h>

#include "setup_image_format.h"

namespace {

constexpr std::uint64_t diskette_bytes = setup_image_format::disk_size;
constexpr std::size_t longest_name_part = 40;

bool is_true(const char* value) {
    // Only exactly "1" counts; a missing value is false.
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// The controller's drives: fd0, fd1, ...
bool is_controller_drive(const char* name) {
    // Needs "fd" followed by one or more digits and nothing else: "fd0" and "fd12" pass, "fd" and
    // "fd0p1" fail.
    if (std::strncmp(name, "fd", 2) != 0 || name[2] == '\0') {
        return false;
    }
    for (const char* c = name + 2; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
    }
    return true;
}

// The medium's size from the disk's size in 512-byte units; 0 when unknown.
std::uint64_t medium_bytes(udev_device* disk) {
    const char* size = udev_device_get_sysattr_value(disk, "size");
    // Requiring a leading digit rules out signs and blanks, which strtoull would otherwise accept.
    if (size == nullptr || *size < '0' || *size > '9') {
        return 0;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long units = std::strtoull(size, &end, 10);
    // A trailing newline is allowed, and the bound keeps units * 512 from wrapping; for example
    // "2880" gives 1,474,560 bytes.
    if (errno != 0 || (*end != '\0' && *end != '\n') || units > UINT64_MAX / 512) {
        return 0;
    }
    return static_cast<std::uint64_t>(units) * 512;
}

// A maker's or model's name as a device reports it, made fit for a list
// entry: printable ASCII only, udev's '_' for a space undone, blanks
// collapsed, trimmed and shortened.
std::string name_part(const char* reported) {
    std::string part;
    if (reported == nullptr) {
        return part;
    }
    // The cap is checked before each character, so at most 40 characters are kept before trailing
    // blanks are trimmed.
    for (const char* c = reported; *c != '\0' && part.size() < longest_name_part; ++c) {
        char shown = *c == '_' ? ' ' : *c;
        if (shown < 0x20 || shown > 0x7E) {
            continue;
        }
        // Leading blanks and runs of blanks are dropped, so "  TEAC__FD  " becomes "TEAC FD" once
        // the trailing blank is trimmed.
        if (shown == ' ' && (part.empty() || part.back() == ' ')) {
            continue;
        }
        part += shown;
    }
    while (!part.empty() && part.back() == ' ') {
        part.pop_back();
    }
    return part;
}

// udev's names first; without udev's database, the SCSI device's own.
std::string maker_and_model(udev_device* disk) {
    std::string maker = name_part(udev_device_get_property_value(disk, "ID_VENDOR"));
    std::string model = name_part(udev_device_get_property_value(disk, "ID_MODEL"));
    if (maker.empty() && model.empty()) {
        if (udev_device* scsi = udev_device_get_parent_with_subsystem_devtype(disk, "scsi", "scsi_device")) {
            maker = name_part(udev_device_get_sysattr_value(scsi, "vendor"));
            model = name_part(udev_device_get_sysattr_value(scsi, "model"));
        }
    }
    // A space joins the two only when both are present, so a lone maker or model is not padded.
    if (maker.empty() || model.empty()) {
        return maker + model;
    }
    return maker + " " + model;
}

bool on_usb(udev_device* disk) {
    const char* bus = udev_device_get_property_value(disk, "ID_BUS");
    if (bus != nullptr && std::strcmp(bus, "usb") == 0) {
        return true;
    }
    // Without ID_BUS, as when udev's database is absent, a USB device ancestor in sysfs still
    // marks the disk.
    return udev_device_get_parent_with_subsystem_devtype(disk, "usb", "usb_device") != nullptr;
}

// One drive from one udev disk, or false when the disk is no diskette drive.
bool describe_drive(udev_device* disk, FloppyDrive& drive) {
    const char* node = udev_device_get_devnode(disk);
    const char* name = udev_device_get_sysname(disk);
    const char* type = udev_device_get_devtype(disk);
    // Partitions have another devtype, so only whole disks get past here.
    if (node == nullptr || name == nullptr || type == nullptr || std::strcmp(type, "disk") != 0) {
        return false;
    }
    drive.device = node;
    // Controller drives skip the removable and size checks, and no medium size is read for them.
    if (is_controller_drive(name)) {
        drive.label = std::string("Floppy drive (") + name + ")";
        return true;
    }
    const bool usb = on_usb(disk);
    if (!usb && !is_true(udev_device_get_sysattr_value(disk, "removable"))) {
        return false;
    }
    drive.medium_bytes = medium_bytes(disk);
    // A medium of another size passes only when udev marks the drive as a floppy.
    if (drive.medium_bytes != diskette_bytes && !is_true(udev_device_get_property_value(disk, "ID_DRIVE_FLOPPY"))) {
        return false;
    }
    const std::string made = maker_and_model(disk);
    // With maker and model both empty, a removable disk sdb becomes "Floppy drive (sdb)".
    drive.label = std::string(usb ? "USB floppy" : "Floppy drive") + (made.empty() ? "" : ": " + made) + " (" +
                  name_part(name) + ")";
    return true;
}

}  // namespace

std::vector<FloppyDrive> udev_find_drives() {
    std::vector<FloppyDrive> drives;
    udev* context = udev_new();
    if (context == nullptr) {
        return drives;
    }
    udev_enumerate* disks = udev_enumerate_new(context);
    // If creating, filtering or scanning fails, the loop is skipped and the list stays empty.
    if (disks != nullptr && udev_enumerate_add_match_subsystem(disks, "block") >= 0 &&
        udev_enumerate_scan_devices(disks) >= 0) {
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(disks)) {
            udev_device* disk = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
            if (disk == nullptr) {
                continue;
            }
            FloppyDrive drive;
            if (describe_drive(disk, drive)) {
                drives.push_back(std::move(drive));
            }
            // Each device made from a syspath holds a reference that is dropped once it is
            // described; drive keeps its own copies of the strings.
            udev_device_unref(disk);
        }
    }
    udev_enumerate_unref(disks);
    udev_unref(context);
    // No letters are assigned here; sorting by node string puts "/dev/fd0" before "/dev/sdb".
    std::sort(drives.begin(), drives.end(),
              [](const FloppyDrive& a, const FloppyDrive& b) { return a.device < b.device; });
    return drives;
}
