// A private system bus with a stand-in for the disk service on it, for the
// tests of opening a drive through the service: dbus-daemon and dbusmock
// started by the test, DBUS_SYSTEM_BUS_ADDRESS pointing at them while the
// object lives.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace floppy_test {

// Construction starts dbus-daemon, waits for its socket, then starts the dbusmock template and
// waits until it owns org.freedesktop.UDisks2; any failure adds a test failure and leaves ready()
// false.
class DiskService {
public:
    // answer: "image" (a descriptor of image), "refuse" or "busy".
    DiskService(const std::string& device, const std::string& image, const std::string& answer) {
        // mkdtemp replaces the X's in place, so the array then holds the directory's path.
        char dir_template[] = "/tmp/qbus-XXXXXX";
        if (::mkdtemp(dir_template) == nullptr) {
            ADD_FAILURE() << "no scratch directory for the bus";
            return;
        }
        dir_ = dir_template;
        const std::string socket = dir_ + "/bus";
        address_ = "unix:path=" + socket;
        log_ = dir_ + "/requests";
        // The policy lets any user own any name and send to or receive from anyone, so the
        // dbusmock process can take the UDisks2 name.
        std::ofstream(dir_ + "/bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n  <listen>" << address_ << "</listen>\n  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n    <allow user=\"*\"/>\n    <allow own=\"*\"/>\n"
               "    <allow send_destination=\"*\"/>\n    <allow receive_sender=\"*\"/>\n  </policy>\n"
               "</busconfig>\n";
        // --nofork keeps the daemon as the direct child, so the destructor can kill and reap it.
        bus_ = spawn({DBUS_DAEMON, "--nofork", "--nopidfile", "--config-file=" + dir_ + "/bus.conf"});
        // The socket file shows up once the daemon is listening.
        if (!wait_for([&] { return std::filesystem::exists(socket); })) {
            ADD_FAILURE() << "the private bus did not start";
            return;
        }
        // A JSON object for the template's -p option; the template appends each OpenDevice request
        // to log_.
        const std::string parameters = "{\"device\": \"" + device + "\", \"image\": \"" + image +
                                       "\", \"answer\": \"" + answer + "\", \"log\": \"" + log_ + "\"}";
        service_ = spawn({SYSTEM_PYTHON, "-m", "dbusmock", "--template",
                          std::string(QUILLON_SOURCE_DIR) + "/tests/floppy/udisks2_standin.py", "-p", parameters});
        // On a timeout the children's combined output is added to the failure message.
        if (!wait_for([&] { return service_ready(); })) {
            std::ifstream output(dir_ + "/output");
            ADD_FAILURE() << "the stand-in service did not appear on the bus:\n" << output.rdbuf();
            return;
        }
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
        // Set only after every step has succeeded.
        ready_ = true;
    }
    ~DiskService() {
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        // The service goes first, then the bus it is connected to; a pid of 0 means that child
        // never started.
        for (pid_t child : {service_, bus_}) {
            if (child > 0) {
                ::kill(child, SIGTERM);
                ::waitpid(child, nullptr, 0);
            }
        }
        // Empty when mkdtemp failed, which leaves nothing to remove.
        if (!dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
    }
    DiskService(const DiskService&) = delete;
    DiskService& operator=(const DiskService&) = delete;

    bool ready() const { return ready_; }
    // The OpenDevice calls the service received: "MODE FLAGS" each.
    std::vector<std::string> requests() const {
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

private:
    // The children see neither umockdev's test bed nor its preload library.
    pid_t spawn(const std::vector<std::string>& command) {
        std::vector<std::string> environment;
        // Copies the test's environment but drops LD_PRELOAD, UMOCKDEV_DIR and any earlier bus
        // address.
        for (char** variable = environ; *variable != nullptr; ++variable) {
            if (std::strncmp(*variable, "LD_PRELOAD=", 11) != 0 && std::strncmp(*variable, "UMOCKDEV_DIR=", 13) != 0 &&
                std::strncmp(*variable, "DBUS_SYSTEM_BUS_ADDRESS=", 24) != 0) {
                environment.push_back(*variable);
            }
        }
        // Added here because setenv runs only once both children are up.
        environment.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + address_);
        std::vector<char*> argv;
        for (const std::string& word : command) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& variable : environment) {
            envp.push_back(const_cast<char*>(variable.c_str()));
        }
        envp.push_back(nullptr);
        // Their chatter goes to a file, shown when they fail.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string output = dir_ + "/output";
        // The file is opened in append mode, so both children write to the same file without
        // overwriting each other.
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        // Sends stderr to the same file as stdout.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t child = 0;
        // posix_spawn does not search PATH, so DBUS_DAEMON and SYSTEM_PYTHON must be full paths.
        const int failed = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            ADD_FAILURE() << "cannot start " << command[0];
            return 0;
        }
        return child;
    }

    template <typename Condition>
    static bool wait_for(Condition condition) {
        // 300 checks 100 ms apart.
        for (int tries = 0; tries < 300; ++tries) {  // 30 s at most
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    bool service_ready() const {
        sd_bus* bus = nullptr;
        if (sd_bus_new(&bus) < 0) {
            return false;
        }
        bool owned = false;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int has_owner = 0;
        // Each step runs only if the one before it succeeded, so the reply is read only after a
        // call that worked.
        if (sd_bus_set_address(bus, address_.c_str()) >= 0 && sd_bus_set_bus_client(bus, 1) >= 0 &&
            sd_bus_start(bus) >= 0 &&
            sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", &error, &reply, "s", "org.freedesktop.UDisks2") >= 0 &&
            sd_bus_message_read(reply, "b", &has_owner) >= 0) {
            owned = has_owner != 0;
        }
        // The cleanup runs on both the success and the failure path, so this connection is never
        // left open between checks.
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        sd_bus_unref(bus);
        return owned;
    }

    std::string dir_;
    std::string address_;
    std::string log_;
    pid_t bus_ = 0;
    pid_t service_ = 0;
    bool ready_ = false;
};

}  // namespace floppy_test
