// Recorded devices for the drive tests: a umockdev test bed that the program's
// udev, /sys, /dev and /proc calls see instead of the machine's, while the
// test runs under umockdev's preload library (umockdev_main.cpp sees to that).
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <umockdev.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace floppy_test {

// True when umockdev's preload library is in this process.
inline bool under_umockdev() {
    void* preload = ::dlopen("libumockdev-preload.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (preload != nullptr) {
        ::dlclose(preload);
        return true;
    }
    return false;
}

class DriveTestbed {
public:
    DriveTestbed() : bed_(umockdev_testbed_new()) {}
    ~DriveTestbed() { g_object_unref(bed_); }
    DriveTestbed(const DriveTestbed&) = delete;
    DriveTestbed& operator=(const DriveTestbed&) = delete;

    // Adds the devices of a recorded file in tests/floppy/drives.
    void load(const std::string& recording) {
        const std::string path = std::string(QUILLON_SOURCE_DIR) + "/tests/floppy/drives/" + recording;
        GError* error = nullptr;
        if (!umockdev_testbed_add_from_file(bed_, path.c_str(), &error)) {
            ADD_FAILURE() << path << ": " << (error != nullptr ? error->message : "?");
            g_clear_error(&error);
        }
    }
    // Adds devices described in the recorded format.
    void add(const std::string& description) {
        GError* error = nullptr;
        if (!umockdev_testbed_add_from_string(bed_, description.c_str(), &error)) {
            ADD_FAILURE() << (error != nullptr ? error->message : "?") << "\n" << description;
            g_clear_error(&error);
        }
    }
    // Sends udev's message about a device (by its /sys path), as udev does
    // once its rules have run.
    void uevent(const std::string& sys_path, const char* action) {
        umockdev_testbed_uevent(bed_, sys_path.c_str(), action);
    }
    void set_attribute(const std::string& sys_path, const char* name, const char* value) {
        umockdev_testbed_set_attribute(bed_, sys_path.c_str(), name, value);
    }
    void remove(const std::string& sys_path) { umockdev_testbed_remove_device(bed_, sys_path.c_str()); }

    // Makes a file under /proc of the test bed (such as "self/mountinfo").
    void write_proc(const std::string& name, const std::string& text) {
        gchar* root = umockdev_testbed_get_root_dir(bed_);
        const std::filesystem::path file = std::filesystem::path(root) / "proc" / name;
        g_free(root);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

private:
    UMockdevTestbed* bed_;
};

// The /sys paths of the recorded drives.
constexpr const char* sys_teac =
    "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdb";
constexpr const char* sys_empty_drive =
    "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/host7/target7:0:0/7:0:0:0/block/sdc";

}  // namespace floppy_test
