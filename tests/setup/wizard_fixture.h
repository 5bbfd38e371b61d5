// The wizard's test bench: a scratch folder with a copy of the setup program
// (the demo payload archive, or one repacked from changed members), a 1.44 MB
// diskette image behind drive A:, and the fake toolkit.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cfloppybackend.h"
#include "cposixfloppybackend.h"
#include "fake_view.h"
#include "platform.h"
#include "tfmainform.h"
#include "unattended.h"

namespace wizard_test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t track_bytes = 18432;
constexpr std::size_t diskette_bytes = 80 * track_bytes;

inline Bytes read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline int run(const std::string& command) {
    return std::system(command.c_str());
}

inline std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

inline Bytes cylinder(const Bytes& diskette, std::size_t c) {
    return Bytes(diskette.begin() + static_cast<std::ptrdiff_t>(c * track_bytes),
                 diskette.begin() + static_cast<std::ptrdiff_t>((c + 1) * track_bytes));
}

// The setup image's track records: offset of each record's length field.
inline std::vector<std::size_t> record_offsets(const Bytes& image) {
    std::vector<std::size_t> offsets;
    std::size_t offset = 10;
    for (int c = 0; c < 80; ++c) {
        offsets.push_back(offset);
        const std::uint32_t length = image[offset] | image[offset + 1] << 8 | image[offset + 2] << 16 |
                                     static_cast<std::uint32_t>(image[offset + 3]) << 24;
        offset += 4 + length;
    }
    offsets.push_back(offset);  // the final CRC
    return offsets;
}

// What the unattended mode answered to a command line (args after the program name).
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

inline Outcome unattended(std::vector<const char*> args) {
    args.insert(args.begin(), "quillon-setup");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = quillon_unattended(static_cast<int>(args.size()), args.data());
    Outcome o{status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return o;
}

// Drive A: as the platform's own backend sees it, except that a write to a
// chosen sector fails or a read of a chosen sector comes back changed.
class FaultyDrive final : public CFloppyBackend {
public:
    std::uint32_t fail_write_at = 0xFFFFFFFF;
    std::uint32_t corrupt_read_at = 0xFFFFFFFF;
    int writes = 0;

    bool direct_access() const override { return inner_.direct_access(); }
    FloppyHandle open_exclusive(char drive, platform::SystemError& error) override { return inner_.open_exclusive(drive, error); }
    bool read_sectors(FloppyHandle h, char d, std::uint32_t start, std::uint32_t count, void* buffer,
                      platform::SystemError& error) override {
        if (!inner_.read_sectors(h, d, start, count, buffer, error)) {
            return false;
        }
        if (start == corrupt_read_at) {
            static_cast<std::uint8_t*>(buffer)[100] ^= 0x20;
        }
        return true;
    }
    bool write_sectors(FloppyHandle h, char d, std::uint32_t start, std::uint32_t count, const void* buffer,
                       platform::SystemError& error) override {
        ++writes;
        if (start == fail_write_at) {
            error = platform::posix_error(5);  // EIO
            return false;
        }
        return inner_.write_sectors(h, d, start, count, buffer, error);
    }
    void close(FloppyHandle h, char d) override { inner_.close(h, d); }

private:
    CPosixFloppyBackend inner_;
};

// The platform's own backend, except that the drives the system reports are
// the test's: none unless a test adds some. A reported drive's device is
// usually an image file, which the backend opens as it opens a device; one
// with a mount point is refused as mounted.
class ReportedDrives final : public CFloppyBackend {
public:
    std::vector<FloppyDrive> drives;
    std::map<std::string, std::string> mount_points;  // device -> where mounted
    std::vector<std::string> opened_devices;          // every open_device, in order

    bool direct_access() const override { return inner_.direct_access(); }
    FloppyHandle open_exclusive(char drive, platform::SystemError& error) override { return inner_.open_exclusive(drive, error); }
    bool read_sectors(FloppyHandle h, char d, std::uint32_t start, std::uint32_t count, void* buffer,
                      platform::SystemError& error) override {
        return inner_.read_sectors(h, d, start, count, buffer, error);
    }
    bool write_sectors(FloppyHandle h, char d, std::uint32_t start, std::uint32_t count, const void* buffer,
                       platform::SystemError& error) override {
        return inner_.write_sectors(h, d, start, count, buffer, error);
    }
    void close(FloppyHandle h, char d) override { inner_.close(h, d); }

    std::vector<FloppyDrive> find_drives() override { return drives; }
    bool names_device(const std::string& path) override {
        for (const FloppyDrive& drive : drives) {
            if (drive.device == path) {
                return true;
            }
        }
        return false;
    }
    FloppyHandle open_device(const std::string& device, platform::SystemError& error) override {
        opened_devices.push_back(device);
        if (mount_points.count(device) != 0) {
            error = platform::posix_error(EBUSY);
            return floppy_invalid_handle;
        }
        return inner_.open_device(device, error);
    }
    std::string device_mounted_at(const std::string& device) override {
        const auto found = mount_points.find(device);
        return found != mount_points.end() ? found->second : std::string();
    }

private:
    CPosixFloppyBackend inner_;
};

class WizardBench : public ::testing::Test {
public:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        scratch = fs::temp_directory_path() /
                  ("qwizard-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        program = scratch / "setup";
        fs::copy_file(PAYLOAD_ARCHIVE, program);
        platform::set_executable_path(program.string());
        drive_a = scratch / "a.img";
        format_drive_a(1440);
        ::setenv("QUILLON_DRIVE_A", drive_a.c_str(), 1);
        ::setenv("QUILLON_DRIVE_B", (scratch / "b.img").c_str(), 1);
        temp = scratch / "temp";
        fs::create_directories(temp);
        ::setenv("TEMP", temp.c_str(), 1);
        expected_diskette = read_bytes(DISKETTE_IMAGE);
        ASSERT_EQ(expected_diskette.size(), diskette_bytes);
        setup_image = read_bytes(fs::path(PAYLOAD_MEMBER_DIR) / "diskbldr.img");
        // The machine's own drives stay out of the tests.
        set_floppy_backend(&reported);
    }
    void TearDown() override {
        set_floppy_backend(nullptr);
        ::unsetenv("QUILLON_DRIVE_A");
        ::unsetenv("QUILLON_DRIVE_B");
        ::unsetenv("TEMP");
        platform::set_executable_path("");
        fs::remove_all(scratch);
    }

    void format_drive_a(int kilobytes) {
        fs::remove(drive_a);
        ASSERT_EQ(run("mkfs.fat -C " + quoted(drive_a) + " " + std::to_string(kilobytes) + " >/dev/null 2>&1"), 0);
        fresh_drive_a = read_bytes(drive_a);
    }

    // Replaces the program by one whose setup image is image (the manuals stay).
    void repack_program(const Bytes& image) {
        const fs::path members = scratch / "members";
        fs::create_directories(members);
        write_bytes(members / "diskbldr.img", image);
        std::string command = std::string(QARC) + " create " + quoted(program) + " " + quoted(members / "diskbldr.img");
        for (const char* manual : {"Quillon Getting Started Manual.htm", "Quillon Getting Started Manual.pdf",
                                   "Quillon Advanced Manual.htm", "Quillon Advanced Manual.pdf"}) {
            command += " " + quoted(fs::path(PAYLOAD_MEMBER_DIR) / manual);
        }
        fs::remove(program);
        ASSERT_EQ(run(command + " >/dev/null"), 0) << command;
    }

    // A fresh try at an image file in out: the folder holds only target, with
    // earlier's bytes, and the program is the build's own again.
    void fresh_attempt(const fs::path& out, const fs::path& target, const Bytes& earlier) {
        fs::remove_all(out);
        fs::create_directories(out);
        write_bytes(target, earlier);
        fs::remove(program);
        fs::copy_file(PAYLOAD_ARCHIVE, program);
    }

    // The user closes the window at dispatch count `at` of a build and answers
    // yes to stopping it.
    static void stop_build_at(FakeView& on_view, int at) {
        on_view.on_dispatch = [&on_view, at](int count) {
            if (count == at) {
                on_view.answers = {platform::id_yes};
                on_view.request_close();
            }
        };
    }

    // The form shown on on_view, drive page reached with drive item chosen.
    static void reach_drive_page(FakeView& on_view, TFMainform& form, int drive_item = 0) {
        on_view.run();
        on_view.check(Control::RBBUILD);
        form.BNextClick();
        ASSERT_EQ(form.Page, WizardPage::drive);
        on_view.select_item(Control::CBDrive, drive_item);
    }
    void reach_drive_page(TFMainform& form, int drive_item = 0) { reach_drive_page(view, form, drive_item); }

    void expect_drive_page(const TFMainform& form) {
        EXPECT_EQ(form.Page, WizardPage::drive);
        EXPECT_EQ(view.visible_panel(), Control::Panel3);
        EXPECT_TRUE(view.state(Control::BNext).enabled);
        EXPECT_TRUE(view.state(Control::BBack).enabled);
        EXPECT_EQ(view.state(Control::BCancel).caption, "Cancel");
        EXPECT_EQ(view.focused, Control::BNext);  // where the user pressed it: Enter tries again
        EXPECT_EQ(view.state(Control::PBStatus).position, 0);
        EXPECT_EQ(form.Close().state(), CloseProtocol::State::idle);  // no build, no stop pending
    }

    fs::path scratch;
    fs::path program;
    fs::path drive_a;
    fs::path temp;
    Bytes fresh_drive_a;
    Bytes expected_diskette;
    Bytes setup_image;
    ReportedDrives reported;
    FakeView view;
};

}  // namespace wizard_test
