#include "floppy_linux.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace {

constexpr const char* service = "org.freedesktop.UDisks2";
constexpr const char* manager_path = "/org/freedesktop/UDisks2/Manager";
constexpr const char* manager_interface = "org.freedesktop.UDisks2.Manager";
constexpr const char* block_interface = "org.freedesktop.UDisks2.Block";
constexpr const char* busy_error = "org.freedesktop.UDisks2.Error.DeviceBusy";
// The user may take a while over the system's request for consent.
constexpr std::uint64_t consent_timeout_usec = 300ull * 1000 * 1000;

// The bus objects of one request, released together.
struct Request {
    sd_bus* bus = nullptr;
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;

    ~Request() {
        release();
        sd_bus_unref(bus);
    }
    void release() {
        sd_bus_error_free(&error);
        call = sd_bus_message_unref(call);
        reply = sd_bus_message_unref(reply);
    }
};

// The service's object for device; empty when it knows none.
std::string resolve(Request& request, const std::string& device) {
    request.release();
    std::string object;
    if (sd_bus_message_new_method_call(request.bus, &request.call, service, manager_path, manager_interface,
                                       "ResolveDevice") < 0 ||
        sd_bus_message_append(request.call, "a{sv}", 1, "path", "s", device.c_str()) < 0 ||
        sd_bus_message_append(request.call, "a{sv}", 0) < 0 ||
        sd_bus_call(request.bus, request.call, 0, &request.error, &request.reply) < 0) {
        return object;
    }
    const char* path = nullptr;
    if (sd_bus_message_enter_container(request.reply, 'a', "o") > 0 &&
        sd_bus_message_read(request.reply, "o", &path) > 0 && path != nullptr) {
        object = path;
    }
    return object;
}

}  // namespace

int udisks_open_device(const std::string& device, bool read_only, int& error) {
    error = EACCES;
    Request request;
    if (sd_bus_open_system(&request.bus) < 0) {
        return -1;  // no system bus: nobody to ask
    }
    // The service may have the system ask the user before it opens the device.
    sd_bus_set_allow_interactive_authorization(request.bus, 1);

    const std::string object = resolve(request, device);
    if (object.empty()) {
        return -1;
    }

    request.release();
    if (sd_bus_message_new_method_call(request.bus, &request.call, service, object.c_str(), block_interface,
                                       "OpenDevice") < 0 ||
        sd_bus_message_append(request.call, "s", read_only ? "r" : "rw") < 0 ||
        // Exclusive, as a direct opening would be.
        sd_bus_message_append(request.call, "a{sv}", 1, "flags", "i", static_cast<std::int32_t>(O_EXCL)) < 0) {
        return -1;
    }
    if (sd_bus_call(request.bus, request.call, consent_timeout_usec, &request.error, &request.reply) < 0) {
        if (sd_bus_error_has_name(&request.error, busy_error)) {
            error = EBUSY;
        }
        return -1;
    }
    int passed = -1;
    if (sd_bus_message_read(request.reply, "h", &passed) < 0 || passed < 0) {
        return -1;
    }
    // The reply owns the descriptor it carries: keep a copy of our own.
    const int fd = ::fcntl(passed, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    error = 0;
    return fd;
}
