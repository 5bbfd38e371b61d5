#include "floppy_linux.h"

#include <cstring>
#include <libudev.h>

namespace {

// At most this many messages are taken per call, so that a flood of them
// cannot hold the window's loop.
constexpr int most_per_call = 256;

class CUdevDriveWatch final : public CFloppyDriveWatch {
public:
    CUdevDriveWatch(udev* context, udev_monitor* monitor) : context_(context), monitor_(monitor) {}
    ~CUdevDriveWatch() override {
        udev_monitor_unref(monitor_);
        udev_unref(context_);
    }
    CUdevDriveWatch(const CUdevDriveWatch&) = delete;
    CUdevDriveWatch& operator=(const CUdevDriveWatch&) = delete;

    std::intptr_t descriptor() const override { return udev_monitor_get_fd(monitor_); }

    bool changed() override {
        bool news = false;
        // The monitor's socket does not block: null once it is drained.
        for (int taken = 0; taken < most_per_call; ++taken) {
            udev_device* disk = udev_monitor_receive_device(monitor_);
            if (disk == nullptr) {
                break;
            }
            const char* action = udev_device_get_action(disk);
            if (action != nullptr && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0 ||
                                      std::strcmp(action, "change") == 0)) {
                news = true;
            }
            udev_device_unref(disk);
        }
        return news;
    }

private:
    udev* context_;
    udev_monitor* monitor_;
};

}  // namespace

std::unique_ptr<CFloppyDriveWatch> udev_watch_drives() {
    udev* context = udev_new();
    if (context == nullptr) {
        return nullptr;
    }
    // udev's own messages, sent once its rules have named the device.
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    if (monitor == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor, "block", "disk") < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::make_unique<CUdevDriveWatch>(context, monitor);
}
